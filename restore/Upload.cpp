// The Upload command: confirm the factory reset, check the file, connect,
// then hand the transfer to the sender and the progress timer.

#include "RestoreDlg.h"
#include "Thread.h"
#include "TransferRecord.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// The check and the login block the window; say so with the cursor.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

bool ConfirmFactoryDefaults(QWidget* owner)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(),
                    QStringLiteral("Did you remember to set Factory Defaults?"),
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.activateWindow();
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

void CRestoreDlg::OnBnClickedUpload()
{
    if (m_bTransferRunning)
        return;  // never disturb a running transfer
    UpdateData(true);
    m_strLog.clear();
    UpdateData(false);
    ShowReason(QString());

    if (!ConfirmFactoryDefaults(this))
        return;
    {
        BusyCursor busy;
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
        g_strTransferFault = "Could not start the thread that sends the file.";
        g_bTransferFailed = true;
        g_evSenderEnded.SetEvent();
    }
    g_evStart.SetEvent();
}
