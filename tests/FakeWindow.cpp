/*
 * Plays the user and the window for the engine: the boxes are plain strings, the questions get
 * answers set beforehand, and each call leaves a trace for the test to compare. The two waiting
 * helpers set the input, start the engine's handler and run the event loop until no attempt is
 * running.
 */
#include "FakeWindow.h"

#include "TestSupport.h"

bool FakeWindow::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        engine.m_strFilePath = strPathBox;
        engine.m_strLog = strLogBox;
    } else {
        strPathBox = engine.m_strFilePath;
        strLogBox = engine.m_strLog;
    }
    return true;
}

bool FakeWindow::AskFactoryDefaults()
{
    ++nQuestions;
    return bAnswerYes;
}

void FakeWindow::ShowProgress(int nPercent)
{
    bBarMade = true;
    // Repeats in a row are dropped, but a return to an earlier value is kept: 0, 10, 10, 0 is
    // recorded as 0, 10, 0.
    if (barValues.empty() || barValues.back() != nPercent)
        barValues.push_back(nPercent);
}

void FakeWindow::AttemptEnded(const RestoreOutcome& outcome)
{
    ++nEnded;
    lastOutcome = outcome;
    bLastConfirmed = outcome.bConfirmed;
    strReason = outcome.strReason;
    strBesideBar = outcome.bConfirmed ? outcome.strConfirmation : outcome.strReason;
}

int FakeWindow::AskBackupModel()
{
    ++nModelQuestions;
    return nBackupModel;
}

std::string FakeWindow::AskBackupDestination(const std::string& suggestedName)
{
    suggestedNames.push_back(suggestedName);
    // The hook runs before the answer is read, so it may still change strBackupDestination.
    if (whileAskedWhere)
        whileAskedWhere();
    return strBackupDestination;
}

bool BackUpAndWait(FakeWindow& window, const std::string& destination, std::chrono::milliseconds timeout)
{
    window.strBackupDestination = destination;
    window.engine.OnBackUpPanel();
    return WaitUntil([&] { return !window.engine.IsAttemptRunning(); }, timeout);
}

bool UploadAndWait(FakeWindow& window, const std::string& path, std::chrono::milliseconds timeout)
{
    window.strPathBox = path;
    window.engine.OnBnClickedUpload();
    return WaitUntil([&] { return !window.engine.IsAttemptRunning(); }, timeout);
}

QStringList LogLines(const FakeWindow& window)
{
    return LogLines(window.engine);
}
