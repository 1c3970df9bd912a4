#pragma once
// The restore engine with a small stand-in for its window: boxes that hold
// text, a question answered by the test, and a record of what was shown.

#include "RestoreEngine.h"
#include "RestoreView.h"

#include <QStringList>
#include <chrono>
#include <functional>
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
    int AskBackupModel() override;
    std::string AskBackupDestination(const std::string& suggestedName) override;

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
    RestoreOutcome lastOutcome;
    // A backup's questions, answered by the test: which model (1, 2, 0 to
    // cancel), and where to save it (a path, "-", or empty to cancel).
    int nBackupModel = 1;
    std::string strBackupDestination;
    int nModelQuestions = 0;
    std::vector<std::string> suggestedNames;  // of the save question, in order
    // Runs while the save question is open, before its answer.
    std::function<void()> whileAskedWhere;
};

// Runs Back Up Panel, answering the save question with `destination`, and
// waits until the attempt has ended, at most `timeout`; false when it did not end.
bool BackUpAndWait(FakeWindow& window, const std::string& destination, std::chrono::milliseconds timeout);

// Types `path` into the path box, runs Upload (answering Yes) and waits until
// the attempt has ended, at most `timeout`; false when it did not end.
bool UploadAndWait(FakeWindow& window, const std::string& path, std::chrono::milliseconds timeout);

// The lines of the log, without their CR LF.
QStringList LogLines(const FakeWindow& window);
