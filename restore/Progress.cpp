// Progress and completion: the timer follows the sent count, and at the end
// reports the outcome and releases everything the attempt opened.

#include "RestoreDlg.h"
#include "TransferRecord.h"

#include <QLabel>
#include <QProgressBar>
#include <system_error>

namespace {

std::string FailureLine(const std::string& reason, uint64_t nSent, uint64_t nSize, bool bAllSent)
{
    std::string line = "Upload failed: " + reason + " " + std::to_string(nSent) + " of "
                       + std::to_string(nSize) + " bytes were sent; ";
    line += bAllSent ? "the panel may not hold the backup. Upload the file again."
                     : "the panel now holds an incomplete backup and must be sent the file again.";
    return line + "\r\n";
}

QString Duration(uint64_t seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

void CRestoreDlg::StartProgress()
{
    if (!m_bProgressCreated) {
        m_Progress = new QProgressBar(this);
        m_Progress->setObjectName(QStringLiteral("IDC_PROGRESS"));
        m_Progress->setProperty("controlId", IDC_PROGRESS);
        m_Progress->setTextVisible(false);
        m_Progress->setGeometry(ProgressRect());
        m_Progress->show();
    }
    m_Progress->setRange(0, 100);
    m_Progress->setValue(0);
    m_bProgressCreated = true;
    SetTimer(ID_TIMER_PROGRESS, kProgressTimerMs);
}

void CRestoreDlg::SetTimer(int /*nIDEvent*/, int milliseconds)
{
    m_ProgressTimer.start(milliseconds);  // restarting restarts the period
}

void CRestoreDlg::KillTimer(int /*nIDEvent*/)
{
    m_ProgressTimer.stop();
}

void CRestoreDlg::ShowTransferInfo(uint64_t nSent)
{
    const uint64_t nLeft = g_nFileSize - std::min(nSent, g_nFileSize);
    const uint64_t nSecondsLeft = (nLeft + kChunkSize - 1) / kChunkSize * ChunkPauseMs() / 1000;
    m_pTransferInfo->setText(QStringLiteral("%1 of %2 bytes sent, about %3 left")
                                 .arg(nSent)
                                 .arg(g_nFileSize)
                                 .arg(Duration(nSecondsLeft)));
}

void CRestoreDlg::OnTimer(int /*nIDEvent*/)
{
    const uint64_t nSent = g_nBytesSent.load();  // one value for this whole tick
    const uint64_t nPercent = g_nFileSize == 0 ? 0 : nSent * 100 / g_nFileSize;
    m_Progress->setValue(static_cast<int>(nPercent));
    if (m_bFinishing)
        return;
    ShowTransferInfo(nSent);
    if (nSent != g_nFileSize && !g_bTransferFailed)
        return;

    KillTimer(ID_TIMER_PROGRESS);
    m_bFinishing = true;
    if (g_bStopRequested)
        m_pTransferInfo->setText(QStringLiteral("Stopping the transfer..."));
    else if (!g_bTransferFailed)
        m_pTransferInfo->setText(QStringLiteral("Waiting for the panel to confirm the backup..."));
    StartFinisher();
}

void CRestoreDlg::StartFinisher()
{
    try {
        m_finisher = std::thread([this] {
            FinishTransfer();
            // By name, so that nothing made on this thread crosses over; the
            // results cross through the join in OnTransferFinished.
            QMetaObject::invokeMethod(this, "OnTransferFinished", Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        FinishTransfer();  // no thread to be had: wait here, bounded by the link
        OnTransferFinished();
    }
}

void CRestoreDlg::FinishTransfer()
{
    // The sender may still be in its last read of the source file.
    g_evSenderEnded.Lock();
    m_bStoreConfirmed = false;
    m_strFinishFault.clear();
    if (g_bTransferFailed) {
        g_Job.pRemoteFile->Abort();
    } else {
        try {
            g_Job.pRemoteFile->Close();  // ends the data and waits for 226
            m_bStoreConfirmed = true;
        } catch (const CInternetException& e) {
            m_strFinishFault = e.what();
        }
    }
    m_pConnection->Close();
}

void CRestoreDlg::OnTransferFinished()
{
    if (m_finisher.joinable())
        m_finisher.join();  // it has posted this call and is returning
    const uint64_t nSent = g_nBytesSent.load();
    if (m_bStoreConfirmed) {
        m_strLog += "Output " + std::to_string(nSent) + " of " + std::to_string(g_nFileSize) + "\r\n";
        m_strLog += "Successful Completion\r\n";
    } else if (g_bTransferFailed) {
        m_strLog += FailureLine(g_strTransferFault, nSent, g_nFileSize, false);
    } else {
        m_strLog += FailureLine(m_strFinishFault, nSent, g_nFileSize, true);
    }
    UpdateData(false);
    const bool bClose = m_bCloseAfterTransfer;
    ReleaseTransfer();
    m_pTransferInfo->setText(m_bStoreConfirmed ? QStringLiteral("The panel confirmed all %1 bytes.").arg(nSent)
                                               : QString());
    if (bClose)
        QDialog::reject();
}

void CRestoreDlg::ReleaseTransfer()
{
    g_SourceFile.Close();
    if (m_pConnection != nullptr)
        m_pConnection->Close();
    delete m_pConnection;
    m_pConnection = nullptr;
    delete g_Job.pRemoteFile;
    g_Job.pRemoteFile = nullptr;
    m_bFinishing = false;
    SetTransferRunning(false);
}

void CRestoreDlg::StopTransferAtOnce()
{
    if (!m_bTransferRunning)
        return;
    g_bStopRequested = true;
    if (m_bFinishing) {
        if (m_finisher.joinable())
            m_finisher.join();
    } else {
        g_Job.pRemoteFile->Abort();  // a writer waiting on the panel fails now
        g_bTransferFailed = true;
        FinishTransfer();
    }
    ReleaseTransfer();
}

void CRestoreDlg::OnDestroy()
{
    KillTimer(ID_TIMER_PROGRESS);
}
