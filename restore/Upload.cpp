// The Upload command: confirm the factory reset, check the file, connect,
// then hand the transfer to the sender and the progress timer.

#include "RestoreEngine.h"
#include "Thread.h"
#include "TransferRecord.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <functional>

namespace {

// The check and the login hold the event loop; the view may say so.
class BusyView {
public:
    explicit BusyView(CRestoreView& view) : m_View(view) { m_View.ShowBusy(true); }
    ~BusyView() { m_View.ShowBusy(false); }
    BusyView(const BusyView&) = delete;
    BusyView& operator=(const BusyView&) = delete;

private:
    CRestoreView& m_View;
};

// Lets the transfer lock go when an attempt ends before its transfer starts.
class TransferLockGuard {
public:
    explicit TransferLockGuard(std::function<void()> unlock) : m_unlock(std::move(unlock)) {}
    ~TransferLockGuard()
    {
        if (m_unlock)
            m_unlock();
    }
    void Keep() { m_unlock = nullptr; }  // the transfer has it now
    TransferLockGuard(const TransferLockGuard&) = delete;
    TransferLockGuard& operator=(const TransferLockGuard&) = delete;

private:
    std::function<void()> m_unlock;
};

QString TransferLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/Torlund-transfer.lock");
}

}  // namespace

bool CRestoreEngine::LockTransfer()
{
    m_pTransferLock = std::make_unique<QLockFile>(TransferLockPath());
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

void CRestoreEngine::OnBnClickedUpload()
{
    if (m_bTransferRunning)
        return;  // never disturb a running transfer
    m_View.UpdateData(true);
    m_strLog.clear();
    m_View.UpdateData(false);
    m_View.ResetProgress();
    m_View.ShowReason(std::string());

    if (!m_View.AskFactoryDefaults())
        return;
    m_Session.ForgetTranscript();
    if (!LockTransfer()) {
        const std::string refusal =
            "Another Torlund is sending a backup to the panel: wait until it has finished, then upload again.";
        m_strLog += refusal + "\r\n";
        m_View.UpdateData(false);
        m_View.ShowReason(refusal);
        return;
    }
    TransferLockGuard lockGuard([this] { UnlockTransfer(); });
    {
        BusyView busy(m_View);
        if (!OpenBackupFile())
            return;
        if (!ConnectToPanel()) {
            g_SourceFile.Close();
            return;
        }
    }

    lockGuard.Keep();  // released with the transfer
    ResetTransferState();
    g_nBytesSent = 0;
    StartProgress();
    SetTimer(ID_TIMER_PROGRESS, kProgressTimerMs);
    SetTransferRunning(true);
    if (!AfxBeginThread(SenderThreadProc, nullptr)) {
        // Nobody will take the start signal: let the next tick end the attempt.
        RecordTransferFault("Could not start the thread that sends the file.");
        g_evSenderEnded.SetEvent();
    }
    g_evStart.SetEvent();
}
