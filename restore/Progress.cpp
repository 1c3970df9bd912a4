// Progress and completion: the timer follows the sent count, and at the end
// reports the outcome and releases everything the attempt opened.

#include "BackupCheck.h"
#include "ReasonText.h"
#include "RestoreEngine.h"
#include "TransferRecord.h"
#include "UnexpectedFailure.h"

#include <algorithm>

namespace {

// What the panel holds after a failed transfer.
enum class PanelHolds {
    NoCompleteBackup,  // broken off: the count is of bytes handed to the network
    Unconfirmed,       // all bytes went out, and no 226 came
    StoppedAfterAll,   // broken off after the last byte went out, before the verdict
    AMix,              // confirmed, but the file changed while it was sent
    WrongSize,         // confirmed, but it holds another number of bytes
    WrongBytes,        // confirmed, but what it gives back is not what was sent
};

// What a failed transfer means for the panel, after its reason on the
// closing line.
std::string FailureDetail(uint64_t nSent, uint64_t nSize, PanelHolds holds)
{
    std::string line;
    switch (holds) {
    case PanelHolds::NoCompleteBackup:
        line += std::to_string(nSent) + " of " + std::to_string(nSize) + " bytes were handed to the network "
                "(the panel may hold fewer), so the panel holds no complete backup.";
        break;
    case PanelHolds::Unconfirmed:
        line += "All " + std::to_string(nSize) + " bytes were handed to the network, but the panel did not "
                "confirm them, so it may not hold the backup.";
        break;
    case PanelHolds::StoppedAfterAll:
        line += "All " + std::to_string(nSize) + " bytes were handed to the network before that, so the panel may "
                "hold the whole backup, but it was not heard to confirm it.";
        break;
    case PanelHolds::AMix:
        line += "The panel holds " + std::to_string(nSent) + " bytes, but not as one version of the file.";
        break;
    case PanelHolds::WrongSize:
    case PanelHolds::WrongBytes:
        line += "All " + std::to_string(nSize) + " bytes were handed to the network.";
        break;
    }
    return line + " Upload the file again.";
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
    if (m_eStage != Stage::Transferring)
        return;
    ShowTransferInfo(nSent);
    if (nSent != g_nFileSize && !g_bTransferFailed)
        return;

    KillTimer(ID_TIMER_PROGRESS);
    if (!g_bTransferFailed && !g_bStopRequested)
        m_View.ShowTransferInfo("Waiting for the panel to confirm the backup...");
    StartFinisher();
}

bool CRestoreEngine::IsAwaitingConfirmation() const
{
    return m_eStage == Stage::Finishing && !m_bReadingBack && !m_bStopRequested && !g_bTransferFailed
           && g_nBytesSent == g_nFileSize && !(g_Job.pRemoteFile != nullptr && g_Job.pRemoteFile->IsConfirmed());
}

bool CRestoreEngine::IsCheckingConfirmedStore() const
{
    return m_eStage == Stage::Finishing && !m_bReadingBack && !m_bStopRequested && !g_bTransferFailed
           && g_Job.pRemoteFile != nullptr && g_Job.pRemoteFile->IsConfirmed();
}

void CRestoreEngine::StartFinisher()
{
    m_eStage = Stage::Finishing;
    m_bReadingBack = false;
    const bool bPosted = PostToLinkWorker(
        "Ending the store on the panel",
        [this] {
            FinishTransfer();
            OnEventLoop([this] { OnTransferFinished(); });
        },
        [this](const std::string& reason) {
            // Whatever the panel said, it was not all heard and checked.
            if (m_strFinishFault.empty())
                m_strFinishFault = reason;
            m_bStoreConfirmed = false;
            OnTransferFinished();
        });
    if (!bPosted) {
        // No thread to wait on: break the store off here, which waits for
        // nothing, once the sender has let go of the record.
        RecordTransferFault("Could not start the thread that talks to the panel.");
        g_Job.pRemoteFile->Abort();
        g_evSenderEnded.Lock();
        m_Session.Abort();
        OnTransferFinished();
    }
}

void CRestoreEngine::FinishTransfer()
{
    // A store broken off (a stop, a failed write) ends here and now, with
    // the reset, on this thread: the sender may still be in its pause, and
    // sends nothing more.
    if (g_bTransferFailed) {
        try {
            m_pConnection->Close();
        } catch (...) {
            // It is closed again below; the wait for the sender comes first.
        }
    }
    // The sender may still be in its last read of the source file.
    g_evSenderEnded.Lock();
    m_bStoreConfirmed = false;
    m_nStoredSize = -1;
    m_strUnreadableSize.clear();
    m_bSizeStopped = false;
    m_bSourceChangedAfterSend = false;
    m_strFinishFault.clear();
    m_FinishFault = Reason();
    m_ReadBack.Clear();
    if (g_bTransferFailed) {
        g_Job.pRemoteFile->Abort();
    } else {
        try {
            g_Job.pRemoteFile->Close();  // ends the data, waits for 226, asks the stored size
            m_bStoreConfirmed = true;
            m_nStoredSize = g_Job.pRemoteFile->StoredSize();
            m_strUnreadableSize = g_Job.pRemoteFile->UnreadableSizeReply();
            m_bSizeStopped = g_Job.pRemoteFile->StoredSizeBrokenOff();
        } catch (const CInternetException& e) {
            m_strFinishFault = e.what();
            m_FinishFault = e.m_Reason;
        }
        // Once more before success is said: an edit after the last read
        // still means the technician's file is not what the panel holds.
        m_bSourceChangedAfterSend = m_bStoreConfirmed && !SourceStillAsSent();
        if (m_bSourceChangedAfterSend)
            m_bStoreConfirmed = false;
        // The panel's word is in; now what it holds, on the same session.
        // A size that is wrong already says that it is not the backup.
        const bool bSizeAsSent = m_nStoredSize < 0 || static_cast<uint64_t>(m_nStoredSize) == g_nFileSize;
        if (m_bStoreConfirmed && bSizeAsSent && m_bReadBack && !m_bSizeStopped) {
            OnEventLoop([this] {
                if (m_eStage == Stage::Finishing && !m_bStopRequested) {
                    m_bReadingBack = true;
                    m_View.ShowTransferInfo("Reading the backup back from the panel to compare it...");
                }
            });
            try {
                m_ReadBack.ReadStoredFile(*m_pConnection, RemoteBackupName(m_nBackupKind));
            } catch (...) {
                // The panel's confirmation stands; only the compare is lost.
                m_ReadBack.Failed(UnexpectedFailure("Reading the backup back from the panel"));
            }
        }
    }
    m_pConnection->Close();
}

void CRestoreEngine::OnTransferFinished()
{
    RestoreOutcome outcome;
    outcome.eStage = RestoreStage::Transfer;
    outcome.bStoreBegun = true;
    outcome.bStopped = m_bStopRequested;
    outcome.nFileSize = g_nFileSize;
    outcome.nBytesSent = g_nBytesSent.load();
    outcome.nStoredSize = m_nStoredSize;
    const uint64_t nSent = outcome.nBytesSent;
    const bool bSizeMismatch = m_bStoreConfirmed && m_nStoredSize >= 0
                               && static_cast<uint64_t>(m_nStoredSize) != g_nFileSize;
    m_ReadBack.CopyTo(outcome);
    const bool bReadBackDiffers = m_ReadBack.Verdict() == RestoreOutcome::Different;
    outcome.bConfirmed = m_bStoreConfirmed && !bSizeMismatch && !bReadBackDiffers;
    PanelHolds holds = PanelHolds::Unconfirmed;
    if (outcome.bConfirmed) {
        m_strLog += "Output " + std::to_string(nSent) + " of " + std::to_string(g_nFileSize) + "\r\n";
        m_strLog += "Successful Completion\r\n";
        const std::string all = std::to_string(nSent) + " bytes";
        // What the size told, unless it was told: what came instead.
        const std::string sizeUnchecked =
            !m_strUnreadableSize.empty()
                ? "The panel confirmed all " + all + "; its answer to SIZE, " + Quoted(m_strUnreadableSize)
                      + ", gives no size, so that was not checked"
                : "The panel confirmed all " + all + "; it does not tell the size it holds, so that was not checked";
        if (m_bSizeStopped) {
            // The stop came after the 226, before the panel told its size.
            outcome.strConfirmation = "The panel confirmed all " + all + ", but the check was stopped before it told "
                                      "the size it holds, so "
                                      + (m_bReadBack ? "neither its size nor its content was checked."
                                                     : "its size was not checked.");
        } else if (m_ReadBack.Verdict() == RestoreOutcome::Equal) {
            outcome.confirmation = MakeReason(reasons::kConfirmedReadBack, {std::to_string(nSent)});
            outcome.strConfirmation = ReasonText(outcome.confirmation);
        } else if (m_ReadBack.Verdict() == RestoreOutcome::NotPossible) {
            // A stop during the read-back is the user's word, not the panel's failing.
            const bool bPart = !m_bStopRequested && m_ReadBack.Compared() > 0;
            const std::string notRead = m_bStopRequested ? "its read-back was stopped"
                                        : bPart ? "its read-back broke off after "
                                                      + std::to_string(m_ReadBack.Compared()) + " bytes, which match"
                                                : "it could not be read back";
            const std::string tail = bPart ? "; the rest was not compared." : ", so the content was not compared.";
            outcome.strConfirmation = m_nStoredSize >= 0
                                          ? "The panel confirmed and holds all " + all + ", but " + notRead + tail
                                          : sizeUnchecked + ", and " + notRead + tail;
        } else {
            if (m_nStoredSize >= 0) {
                outcome.confirmation = MakeReason(reasons::kConfirmedAll, {std::to_string(nSent)});
                outcome.strConfirmation = ReasonText(outcome.confirmation);
            } else {
                outcome.strConfirmation = sizeUnchecked + ".";
            }
        }
    } else if (g_bTransferFailed && !(m_bStoreConfirmed && (bSizeMismatch || bReadBackDiffers))) {
        // (A stop after the panel's word leaves that word and what was
        // found of it standing: a wrong size or a byte that differs.)
        outcome.strReason = TransferFault();
        outcome.reason = TransferFaultReason();
        // A stop after the last piece leaves a whole file on most panels, unconfirmed.
        holds = nSent == g_nFileSize ? PanelHolds::StoppedAfterAll : PanelHolds::NoCompleteBackup;
    } else if (m_bSourceChangedAfterSend) {
        outcome.strReason = kSourceChanged;
        holds = PanelHolds::AMix;
    } else if (bSizeMismatch) {
        outcome.strReason = "The panel answered that the store is complete, but the panel holds "
                            + std::to_string(m_nStoredSize) + " of " + std::to_string(g_nFileSize) + " bytes.";
        holds = PanelHolds::WrongSize;
    } else if (bReadBackDiffers) {
        outcome.strReason = "The panel answered that the store is complete, but what it holds differs from the backup "
                            "at byte offset " + std::to_string(m_ReadBack.FirstDifference());
        if (m_ReadBack.Compared() >= 0)
            outcome.strReason += std::string(m_bStopRequested ? ": its read-back was stopped after "
                                                              : ": its read-back broke off after ")
                                 + std::to_string(m_ReadBack.Compared()) + " of "
                                 + std::to_string(g_nFileSize) + " bytes";
        else if (m_ReadBack.Length() != static_cast<int64_t>(g_nFileSize))
            outcome.strReason += ": it gave back " + std::to_string(m_ReadBack.Length()) + " of "
                                 + std::to_string(g_nFileSize) + " bytes";
        outcome.strReason += ".";
        holds = PanelHolds::WrongBytes;
    } else {
        outcome.strReason = m_strFinishFault;
        outcome.reason = m_FinishFault;
    }
    if (!outcome.bConfirmed) {
        if (outcome.reason.empty())
            outcome.reason = PlainReason(StageReasonCode(RestoreStage::Transfer), outcome.strReason);
        outcome.strReason = ReasonText(outcome.reason);
        outcome.strDetail = FailureDetail(nSent, g_nFileSize, holds);
        m_strLog += ReasonWord(QT_TRANSLATE_NOOP("Reason", "Upload failed:")) + " " + outcome.strReason + " "
                    + outcome.strDetail + "\r\n";
    }
    m_View.UpdateData(false);
    ReleaseThenEnd(outcome);
}

void CRestoreEngine::OnDestroy()
{
    KillTimer(ID_TIMER_PROGRESS);
}
