// Progress and completion: the timer follows the sent count, and at the end
// reports the outcome and releases everything the attempt opened.

#include "BackupCheck.h"
#include "ReasonText.h"
#include "RestoreEngine.h"
#include "TransferRecord.h"
#include "UnexpectedFailure.h"

void CRestoreEngine::StartProgress()
{
    m_View.ShowProgress(0);  // the first transfer makes the bar; later ones reuse it
    SetTimer(ID_TIMER_PROGRESS, kProgressTimerMs);
}

void CRestoreEngine::SetTimer(int /*nIDEvent*/, int milliseconds)
{
    m_Progress.Start(milliseconds);
}

void CRestoreEngine::KillTimer(int /*nIDEvent*/)
{
    m_Progress.Stop();
}

void CRestoreEngine::ShowTransferInfo(uint64_t nSent)
{
    if (g_bStopRequested) {
        m_View.ShowTransferInfo("Stopping the transfer...");
        return;
    }
    m_View.ShowTransferInfo(CTransferProgress::SentWords(nSent, g_nFileSize, ChunkPauseMs()));
}

void CRestoreEngine::OnTimer(int /*nIDEvent*/)
{
    const uint64_t nSent = g_nBytesSent.load();  // one value for this whole tick
    m_View.ShowProgress(CTransferProgress::Percent(nSent, g_nFileSize));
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
            m_Verdict.FinisherFailed(reason);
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
    m_Verdict.Clear();
    m_ReadBack.Clear();
    if (g_bTransferFailed) {
        g_Job.pRemoteFile->Abort();
    } else {
        m_Verdict.HearEnd(*g_Job.pRemoteFile);
        m_Verdict.CheckSourceAfterSend();
        // The panel's word is in; now what it holds, on the same session.
        if (m_Verdict.WantsReadBack(g_nFileSize) && m_bReadBack) {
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
    const RestoreOutcome outcome = m_Verdict.Outcome(m_ReadBack, m_bStopRequested, m_bReadBack);
    m_strLog += CTransferVerdict::LogLines(outcome);
    m_View.UpdateData(false);
    ReleaseThenEnd(outcome);
}

void CRestoreEngine::OnDestroy()
{
    KillTimer(ID_TIMER_PROGRESS);
}
