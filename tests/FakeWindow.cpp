#include "FakeWindow.h"

#include "TestSupport.h"

bool FakeWindow::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_strFilePath = strPathBox;
        m_strLog = strLogBox;
    } else {
        strPathBox = m_strFilePath;
        strLogBox = m_strLog;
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
    if (barValues.empty() || barValues.back() != nPercent)
        barValues.push_back(nPercent);
}

void FakeWindow::TransferEnded(bool bConfirmed)
{
    ++nEnded;
    bLastConfirmed = bConfirmed;
}

bool UploadAndWait(FakeWindow& window, const std::string& path, std::chrono::milliseconds timeout)
{
    window.strPathBox = path;
    window.OnBnClickedUpload();
    return WaitUntil([&] { return !window.IsTransferRunning(); }, timeout);
}
