// The Upload command: confirm the factory reset, check the file, connect,
// then hand the transfer to the sender and the progress timer.

#include "RestoreEngine.h"
#include "Thread.h"
#include "TransferRecord.h"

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

}  // namespace

void CRestoreEngine::OnBnClickedUpload()
{
    if (m_bTransferRunning)
        return;  // never disturb a running transfer
    m_View.UpdateData(true);
    m_strLog.clear();
    m_View.UpdateData(false);
    m_View.ShowReason(std::string());

    if (!m_View.AskFactoryDefaults())
        return;
    {
        BusyView busy(m_View);
        if (!OpenBackupFile())
            return;
        if (!ConnectToPanel()) {
            g_SourceFile.Close();
            return;
        }
    }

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
