// The Upload command: confirm the factory reset, check the file, take the
// panel's lock (a backup's too) and connect, then hand the transfer to the
// sender and the progress timer.

#include "ReasonText.h"
#include "RestoreEngine.h"
#include "Thread.h"
#include "TransferRecord.h"

namespace {

// The transfer record serves one attempt at a time in the process: the
// engine whose attempt holds it, or null.
const CRestoreEngine* s_pRecordHolder = nullptr;

}  // namespace

bool CRestoreEngine::TakeTransferRecord()
{
    if (s_pRecordHolder != nullptr && s_pRecordHolder != this)
        return false;
    s_pRecordHolder = this;
    return true;
}

bool CRestoreEngine::HoldsTransferRecord() const
{
    return s_pRecordHolder == this;
}

void CRestoreEngine::ReleaseTransferRecord()
{
    if (s_pRecordHolder != this)
        return;
    g_SourceFile.Close();
    s_pRecordHolder = nullptr;
}

bool CRestoreEngine::BeginAttempt(bool bBackup, bool bCompare)
{
    ++m_nAttempt;
    m_Backup.Begin(bBackup, bCompare);
    m_bStopRequested = false;
    m_strStopReason.clear();
    m_Outcome = RestoreOutcome();
    m_Session.ForgetTranscript();
    m_Session.ResumeRequests();
    m_eStage = Stage::Checking;
    m_View.AttemptStarted();

    if (!TakeTransferRecord()) {
        if (bBackup) {
            FailBeforeStore(std::string("Another restore or backup is running in this program: wait until it has "
                                        "finished, then ")
                                + (m_Backup.IsCompare() ? "compare" : "back up") + " again.",
                            RestoreStage::Lock);
            return false;
        }
        const std::string refusal = "Another restore is running in this program: wait until it has finished, then "
                                    "upload again.";
        m_strLog += refusal + "\r\n";
        m_View.UpdateData(false);
        FailBeforeStore(refusal, RestoreStage::Lock);
        return false;
    }
    return true;
}

void CRestoreEngine::ConnectToPanel()
{
    m_strPanelIp.clear();
    m_AddressFailure = Reason();
    m_Login = LoadPanelAddressAndUser(m_LoginOverride);
    if (!m_Login.strProblem.empty()) {
        StartLogin();  // which says it
        return;
    }
    // Resolving a name may wait on a name server: not on this thread.
    m_eStage = Stage::Locking;
    const std::string host = m_Login.strHost;
    const INTERNET_PORT port = m_Login.nPort;
    OnLinkWorker("Looking up the panel's address", [this, host, port] {
        std::string address;
        Reason failure;
        try {
            address = m_Session.ResolvePanel(host.c_str(), port);
        } catch (const CInternetException& e) {
            failure = !e.m_Reason.empty() ? e.m_Reason : PlainReason("login.failed", e.what());
        }
        OnEventLoop([this, address, failure] { OnPanelResolved(address, failure); });
    }, [this](const std::string& reason) { OnPanelResolved(std::string(), PlainReason("login.failed", reason)); });
}

void CRestoreEngine::OnPanelResolved(const std::string& address, const Reason& failure)
{
    if (m_bStopRequested) {
        FailBeforeStore(m_strStopReason);
        return;
    }
    if (!failure.empty()) {
        // Nothing can be connected to, so there is nothing to lock: the login
        // fails with the reason where a refused login would.
        m_AddressFailure = failure;
        StartLogin();
        return;
    }
    const std::string shown = PanelAddressText(m_Login.strHost, m_Login.nPort);
    switch (m_PanelLock.Take(address, m_Login.nPort, shown)) {
    case CPanelLock::Result::Taken:
        m_strPanelIp = address;
        StartLogin();
        return;
    case CPanelLock::Result::Held:
        if (m_Backup.IsBackup()) {
            FailBeforeStore(MakeReason(m_Backup.IsCompare() ? reasons::kInUseCompare : reasons::kInUseBackup, {shown}),
                            RestoreStage::Lock);
            return;
        }
        {
            const Reason refusal = MakeReason(reasons::kInUse, {shown});
            m_strLog += ReasonText(refusal) + "\r\n";
            m_View.UpdateData(false);
            FailBeforeStore(refusal, RestoreStage::Lock);
        }
        return;
    case CPanelLock::Result::CannotMake:
        if (!m_Backup.IsBackup()) {
            m_strLog += m_PanelLock.Failure() + "\r\n";
            m_View.UpdateData(false);
        }
        FailBeforeStore(m_PanelLock.FailureReason(), RestoreStage::LockFailed);
        return;
    }
}

void CRestoreEngine::ClearLastAttempt()
{
    m_View.UpdateData(true);
    m_strLog.clear();
    m_View.UpdateData(false);
    m_View.ResetProgress();
    m_View.ShowTransferInfo(std::string());  // the last attempt's words go with its bar
}

void CRestoreEngine::OnBnClickedUpload()
{
    if (IsAttemptRunning())
        return;  // never disturb a running attempt
    ClearLastAttempt();

    if (!m_View.AskFactoryDefaults())
        return;
    m_bReadBack = m_LoginOverride.readBack.value_or(ReadBackSetting());
    if (!BeginAttempt(false, false))
        return;
    // The file is checked and held open at once, the lock taken after it:
    // that needs the panel's address resolved, off this thread.
    if (!OpenBackupFile()) {
        EndAttempt(m_Outcome);
        return;
    }
    ConnectToPanel();
}

void CRestoreEngine::StartTransfer()
{
    ResetTransferState();
    g_nBytesSent = 0;
    m_eStage = Stage::Transferring;
    StartProgress();
    SetTimer(ID_TIMER_PROGRESS, kProgressTimerMs);
    m_View.TransferStarted();
    if (!AfxBeginThread(SenderThreadProc, nullptr)) {
        // Nobody will take the start signal: let the next tick end the attempt.
        RecordTransferFault("Could not start the thread that sends the file.");
        g_evSenderEnded.SetEvent();
    }
    g_evStart.SetEvent();
}
