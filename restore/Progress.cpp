// Progress and completion: the timer follows the sent count, and at the end
// reports the outcome and releases everything the attempt opened.

#include "FinisherRelay.h"
#include "RestoreEngine.h"
#include "TransferRecord.h"

#include <algorithm>
#include <system_error>

namespace {

// What the panel holds after a failed transfer.
enum class PanelHolds {
    NoCompleteBackup,  // broken off: the count is of bytes handed to the network
    Unconfirmed,       // all bytes went out, and no 226 came
    AMix,              // confirmed, but the file changed while it was sent
    WrongSize,         // confirmed, but it holds another number of bytes
};

// The closing line of a failed transfer.
std::string FailureLine(const std::string& reason, uint64_t nSent, uint64_t nSize, PanelHolds holds)
{
    std::string line = "Upload failed: " + reason + " ";
    switch (holds) {
    case PanelHolds::NoCompleteBackup:
        line += std::to_string(nSent) + " of " + std::to_string(nSize) + " bytes were handed to the network "
                "(the panel may hold fewer), so the panel holds no complete backup.";
        break;
    case PanelHolds::Unconfirmed:
        line += "All " + std::to_string(nSize) + " bytes were handed to the network, but the panel did not "
                "confirm them, so it may not hold the backup.";
        break;
    case PanelHolds::AMix:
        line += "The panel holds " + std::to_string(nSent) + " bytes, but not as one version of the file.";
        break;
    case PanelHolds::WrongSize:
        line += "All " + std::to_string(nSize) + " bytes were handed to the network.";
        break;
    }
    return line + " Upload the file again.\r\n";
}

std::string TwoDigits(uint64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string Duration(uint64_t seconds)
{
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    if (seconds < 3600)
        return std::to_string(seconds / 60) + " min " + TwoDigits(seconds % 60) + " s";
    return std::to_string(seconds / 3600) + " h " + TwoDigits((seconds % 3600) / 60) + " min";
}

}  // namespace

void CRestoreEngine::StartProgress()
{
    m_View.ShowProgress(0);  // the first transfer makes the bar; later ones reuse it
    SetTimer(ID_TIMER_PROGRESS, kProgressTimerMs);
}

void CRestoreEngine::SetTimer(int /*nIDEvent*/, int milliseconds)
{
    m_ProgressTimer.start(milliseconds);  // restarting restarts the period
}

void CRestoreEngine::KillTimer(int /*nIDEvent*/)
{
    m_ProgressTimer.stop();
}

void CRestoreEngine::ShowTransferInfo(uint64_t nSent)
{
    if (g_bStopRequested) {
        m_View.ShowTransferInfo("Stopping the transfer...");
        return;
    }
    const uint64_t nLeft = g_nFileSize - std::min(nSent, g_nFileSize);
    const uint64_t nSecondsLeft = (nLeft + kChunkSize - 1) / kChunkSize * ChunkPauseMs() / 1000;
    m_View.ShowTransferInfo(std::to_string(nSent) + " of " + std::to_string(g_nFileSize) + " bytes sent, about "
                            + Duration(nSecondsLeft) + " left");
}

void CRestoreEngine::OnTimer(int /*nIDEvent*/)
{
    const uint64_t nSent = g_nBytesSent.load();  // one value for this whole tick
    const uint64_t nPercent = g_nFileSize == 0 ? 0 : nSent * 100 / g_nFileSize;
    m_View.ShowProgress(static_cast<int>(nPercent));
    if (m_bFinishing)
        return;
    ShowTransferInfo(nSent);
    if (nSent != g_nFileSize && !g_bTransferFailed)
        return;

    KillTimer(ID_TIMER_PROGRESS);
    m_bFinishing = true;
    if (!g_bTransferFailed && !g_bStopRequested)
        m_View.ShowTransferInfo("Waiting for the panel to confirm the backup...");
    StartFinisher();
}

void CRestoreEngine::StartFinisher()
{
    try {
        m_finisher = std::thread([this] {
            FinishTransfer();
            QMetaObject::invokeMethod(m_pFinisherRelay.get(), "Finished", Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        FinishTransfer();  // no thread to be had: wait here, bounded by the link
        OnTransferFinished();
    }
}

void CRestoreEngine::FinishTransfer()
{
    // The sender may still be in its last read of the source file.
    g_evSenderEnded.Lock();
    m_bStoreConfirmed = false;
    m_nStoredSize = -1;
    m_bSourceChangedAfterSend = false;
    m_strFinishFault.clear();
    if (g_bTransferFailed) {
        g_Job.pRemoteFile->Abort();
    } else {
        try {
            g_Job.pRemoteFile->Close();  // ends the data, waits for 226, asks the stored size
            m_bStoreConfirmed = true;
            m_nStoredSize = g_Job.pRemoteFile->StoredSize();
        } catch (const CInternetException& e) {
            m_strFinishFault = e.what();
        }
        // Once more before success is said: an edit after the last read
        // still means the technician's file is not what the panel holds.
        try {
            m_bSourceChangedAfterSend = m_bStoreConfirmed && !SameContent(g_SourceIdentity, g_SourceFile.Identity());
        } catch (const CFileException&) {
            m_bSourceChangedAfterSend = true;
        }
        if (m_bSourceChangedAfterSend)
            m_bStoreConfirmed = false;
    }
    m_pConnection->Close();
}

void CRestoreEngine::OnTransferFinished()
{
    if (m_finisher.joinable())
        m_finisher.join();  // it has posted this call and is returning
    if (!m_bTransferRunning)
        return;  // already released by StopTransferAtOnce
    const uint64_t nSent = g_nBytesSent.load();
    const bool bSizeMismatch = m_bStoreConfirmed && m_nStoredSize >= 0
                               && static_cast<uint64_t>(m_nStoredSize) != g_nFileSize;
    const bool bConfirmed = m_bStoreConfirmed && !bSizeMismatch;
    std::string reason;
    if (bConfirmed) {
        m_strLog += "Output " + std::to_string(nSent) + " of " + std::to_string(g_nFileSize) + "\r\n";
        m_strLog += "Successful Completion\r\n";
    } else if (g_bTransferFailed) {
        reason = TransferFault();
        m_strLog += FailureLine(reason, nSent, g_nFileSize, PanelHolds::NoCompleteBackup);
    } else if (m_bSourceChangedAfterSend) {
        reason = kSourceChanged;
        m_strLog += FailureLine(reason, nSent, g_nFileSize, PanelHolds::AMix);
    } else if (bSizeMismatch) {
        reason = "The panel answered that the store is complete, but the panel holds "
                 + std::to_string(m_nStoredSize) + " of " + std::to_string(g_nFileSize) + " bytes.";
        m_strLog += FailureLine(reason, nSent, g_nFileSize, PanelHolds::WrongSize);
    } else {
        reason = m_strFinishFault;
        m_strLog += FailureLine(reason, nSent, g_nFileSize, PanelHolds::Unconfirmed);
    }
    m_View.UpdateData(false);
    ReleaseTransfer();
    if (!bConfirmed)
        m_View.ShowReason(reason);  // stays until the next attempt
    else if (m_nStoredSize >= 0)
        m_View.ShowTransferInfo("The panel confirmed and holds all " + std::to_string(nSent) + " bytes.");
    else
        m_View.ShowTransferInfo("The panel confirmed all " + std::to_string(nSent)
                                + " bytes; it does not tell the size it holds, so that was not checked.");
    m_View.TransferEnded(bConfirmed);
}

void CRestoreEngine::ReleaseTransfer()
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
    UnlockTransfer();
}

void CRestoreEngine::SetTransferRunning(bool bRunning)
{
    m_bTransferRunning = bRunning;
    if (bRunning)
        m_View.TransferStarted();
}

void CRestoreEngine::RequestStop(const std::string& reason)
{
    if (!m_bTransferRunning)
        return;
    RecordTransferFault(reason);
    g_bStopRequested = true;  // the sender stops after the piece in flight
    m_View.ShowTransferInfo("Stopping the transfer...");
}

void CRestoreEngine::StopTransferAtOnce()
{
    if (!m_bTransferRunning)
        return;
    g_bStopRequested = true;
    if (m_bFinishing) {
        if (m_finisher.joinable())
            m_finisher.join();
    } else {
        RecordTransferFault("The upload was stopped by the user.");
        g_Job.pRemoteFile->Abort();  // a writer waiting on the panel fails now
        FinishTransfer();
    }
    const bool bConfirmed = m_bStoreConfirmed;
    ReleaseTransfer();
    KillTimer(ID_TIMER_PROGRESS);
    m_View.TransferEnded(bConfirmed);
}

void CRestoreEngine::OnDestroy()
{
    KillTimer(ID_TIMER_PROGRESS);
}
