#pragma once
// The restore engine with a small stand-in for its window: boxes that hold
// text, a question answered by the test, and a record of what was shown.

#include "RestoreEngine.h"
#include "RestoreView.h"

#include <QStringList>
#include <chrono>
#include <string>
#include <vector>

class FakeWindow : public CRestoreView {
public:
    FakeWindow() : engine(*this) {}
    ~FakeWindow() { engine.StopAtOnce(); }

    bool UpdateData(bool bSaveAndValidate = true) override;
    bool AskFactoryDefaults() override;
    void ShowProgress(int nPercent) override;
    void ResetProgress() override
    {
        if (bBarMade)
            ShowProgress(0);
    }
    void ShowTransferInfo(const std::string& text) override { strBesideBar = text; }
    void AttemptStarted() override { strBesideBar.clear(); }
    void TransferStarted() override { ++nStarted; }
    void AttemptEnded(const RestoreOutcome& outcome) override;

    CRestoreEngine engine;
    // The boxes, as a user would have typed into them.
    std::string strPathBox;
    std::string strLogBox;
    bool bAnswerYes = true;
    int nQuestions = 0;
    std::vector<int> barValues;  // distinct values in order, from the first transfer on
    bool bBarMade = false;
    std::string strBesideBar;    // what the text beside the bar shows now
    std::string strReason;       // the last attempt's reason, empty when it was confirmed
    int nStarted = 0;
    int nEnded = 0;
    bool bLastConfirmed = false;
};

// Types `path` into the path box, runs Upload (answering Yes) and waits until
// the attempt has ended, at most `timeout`; false when it did not end.
bool UploadAndWait(FakeWindow& window, const std::string& path, std::chrono::milliseconds timeout);

// The lines of the log, without their CR LF.
QStringList LogLines(const FakeWindow& window);
