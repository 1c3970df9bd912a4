#pragma once
// The restore engine with a small stand-in for its window: boxes that hold
// text, a question answered by the test, and a record of what was shown.

#include "RestoreEngine.h"
#include "RestoreView.h"

#include <chrono>
#include <string>
#include <vector>

class FakeWindow : public CRestoreView, public CRestoreEngine {
public:
    FakeWindow() : CRestoreEngine(static_cast<CRestoreView&>(*this)) {}
    ~FakeWindow() { StopTransferAtOnce(); }

    bool UpdateData(bool bSaveAndValidate = true) override;
    bool AskFactoryDefaults() override;
    void ShowBusy(bool bBusy) override { bBusy ? ++nBusy : --nBusy; }
    void ShowProgress(int nPercent) override;
    void ResetProgress() override
    {
        if (bBarMade)
            ShowProgress(0);
    }
    void ShowTransferInfo(const std::string& text) override { strBesideBar = text; }
    void ShowReason(const std::string& reason) override { strBesideBar = strReason = reason; }
    void TransferStarted() override { ++nStarted; }
    void TransferEnded(bool bConfirmed) override;

    // The boxes, as a user would have typed into them.
    std::string strPathBox;
    std::string strLogBox;
    bool bAnswerYes = true;
    int nQuestions = 0;
    int nBusy = 0;
    std::vector<int> barValues;  // distinct values in order, from the first transfer on
    bool bBarMade = false;
    std::string strBesideBar;    // what the text beside the bar shows now
    std::string strReason;       // the last reason shown
    int nStarted = 0;
    int nEnded = 0;
    bool bLastConfirmed = false;
};

// Types `path` into the path box, runs Upload (answering Yes) and waits until
// the transfer has ended, at most `timeout`; false when it did not end.
bool UploadAndWait(FakeWindow& window, const std::string& path, std::chrono::milliseconds timeout);
