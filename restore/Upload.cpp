// The Upload command: confirm the factory reset, check the file, connect,
// then hand the transfer to the sender and the progress timer.

#include "RestoreEngine.h"
#include "Thread.h"
#include "TransferRecord.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <cctype>

namespace {

// One lock file per panel, named by its address and port as they are
// connected to, so that two panels can be restored side by side.
QString TransferLockPath(const std::string& host, INTERNET_PORT port)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    std::string key;
    for (const char c : host)  // a valid host holds letters, digits, '-', '.' and, for IPv6, ':'
        key += c == ':' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    key += "-" + std::to_string(port ? port : INTERNET_DEFAULT_FTP_PORT);
    return folder + QStringLiteral("/Torlund-transfer-") + QString::fromStdString(key) + QStringLiteral(".lock");
}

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

bool CRestoreEngine::LockTransfer(const std::string& host, INTERNET_PORT port)
{
    m_pTransferLock = std::make_unique<QLockFile>(TransferLockPath(host, port));
    m_pTransferLock->setStaleLockTime(0);  // only a lock whose program is gone is stale
    if (m_pTransferLock->tryLock(0))
        return true;
    m_pTransferLock.reset();
    return false;
}

void CRestoreEngine::UnlockTransfer()
{
    m_pTransferLock.reset();  // unlocks
}

bool CRestoreEngine::BeginAttempt(bool bBackup)
{
    ++m_nAttempt;
    m_bBackup = bBackup;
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
                                + (m_bCompare ? "compare" : "back up") + " again.",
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
    // The panel's address names the lock; settings that cannot be read stop
    // the attempt at the login, with their reason.
    const PanelLogin panel = LoadPanelAddressAndUser(m_LoginOverride);
    if (panel.strProblem.empty() && !LockTransfer(panel.strHost, panel.nPort)) {
        const std::string address = PanelAddressText(panel.strHost, panel.nPort);
        if (bBackup) {
            FailBeforeStore("Another Torlund is using the panel at " + address + ": wait until it has finished, then "
                                + (m_bCompare ? "compare" : "back up") + " again.",
                            RestoreStage::Lock);
            return false;
        }
        const std::string refusal = "Another Torlund is sending a backup to the panel at " + address
                                    + ": wait until it has finished, then upload again.";
        m_strLog += refusal + "\r\n";
        m_View.UpdateData(false);
        FailBeforeStore(refusal, RestoreStage::Lock);
        return false;
    }
    return true;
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
    m_bCompare = false;
    if (!BeginAttempt(false))
        return;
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
