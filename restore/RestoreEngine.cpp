// The engine's own life: the link worker and the way results come back from
// it, the stop, and the one place where every attempt ends.

#include "RestoreEngine.h"

#include "BackupCheck.h"
#include "ReasonText.h"
#include "ShownText.h"
#include "TransferRecord.h"
#include "UnexpectedFailure.h"


namespace {
const char* const kUploadFailed = QT_TRANSLATE_NOOP("Reason", "Upload failed:");
}  // namespace

CRestoreEngine::CRestoreEngine(CRestoreView& view)
    : m_View(view), m_Progress(m_EventLoop, [this] { OnTimer(ID_TIMER_PROGRESS); }),
      m_Wait(m_EventLoop,
             [this] {
                 if (m_eStage == Stage::WaitingForPanel && !m_bStopRequested)
                     TryLogIn();
             },
             [this] {
                 if (m_eStage == Stage::WaitingForPanel && !m_bStopRequested)
                     ShowWaiting();
             })
{
    // This is the event loop's thread: a request to the panel here would
    // hold the window, so the link refuses one.
    ForbidLinkRequestsOnThisThread();
}

CRestoreEngine::~CRestoreEngine()
{
    StopAtOnce();
    OnDestroy();
}

bool CRestoreEngine::PostToLinkWorker(const char* doing, std::function<void()> job,
                                      std::function<void(const std::string&)> failed)
{
    return m_LinkWorker.Post([this, doing, job = std::move(job), failed = std::move(failed)] {
        try {
            job();
        } catch (...) {
            // What was unwound has freed what it held (a backup's buffer, the
            // remote file): the failure's own few words fit again.
            const std::string reason = UnexpectedFailure(doing);
            OnEventLoop([failed, reason] { failed(reason); });
        }
    });
}

void CRestoreEngine::OnLinkWorker(const char* doing, std::function<void()> job,
                                  std::function<void(const std::string&)> failed)
{
    if (!PostToLinkWorker(doing, std::move(job), std::move(failed)))
        FailBeforeStore("Could not start the thread that talks to the panel.");
}

void CRestoreEngine::OnEventLoop(std::function<void()> call)
{
    m_EventLoop.Post(std::move(call));
}

void CRestoreEngine::RequestStop(const std::string& reason)
{
    if (!IsAttemptRunning() || m_bStopRequested)
        return;
    // After the panel's 226 a stop only leaves the check undone: say so, in
    // the window and on the terminal, where no question comes first.
    const bool bConfirmed = IsCheckingConfirmedStore() || IsReadingBack();
    m_bStopRequested = true;
    m_strStopReason = reason;
    m_View.ShowTransferInfo(bConfirmed ? "Stopping the check; the panel has confirmed the whole backup..."
                                       : "Stopping...");
    switch (m_eStage) {
    case Stage::Idle:
    case Stage::Checking:
        break;  // the check runs to its end on this thread
    case Stage::ReadingPassword:
        FailBeforeStore(reason);  // the keyring's answer will find the attempt over
        break;
    case Stage::ChoosingBackup:
        FailBeforeStore(reason);  // the question's answer will find the attempt over
        break;
    case Stage::WaitingForPanel:
        m_Wait.Stop();
        if (m_Wait.IsTryRunning())
            m_Session.Abort();  // the try ends now; its report ends the attempt
        else
            FailBeforeStore(reason);  // between tries: nothing is under way
        break;
    case Stage::Locking:
    case Stage::LoggingIn:
    case Stage::Listing:
    case Stage::OpeningFile:
    case Stage::Receiving:
        // The request running on the link worker ends now, and none after it
        // sends anything; its report ends the attempt.
        m_Session.Abort();
        break;
    case Stage::Transferring:
        RecordTransferFault(reason);
        g_bStopRequested = true;  // the sender sends nothing more
        g_Job.pRemoteFile->Abort();  // a piece on its way is cut off
        KillTimer(ID_TIMER_PROGRESS);
        StartFinisher();  // which breaks the store off, with the reset, on the link worker
        break;
    case Stage::Finishing:
        // All bytes are out; the wait for the panel's verdict is cut short.
        RecordTransferFault(reason);
        g_bStopRequested = true;
        g_Job.pRemoteFile->Abort();
        break;
    }
}

void CRestoreEngine::StopAtOnce()
{
    if (!IsAttemptRunning())
        return;
    const Stage stage = m_eStage;
    m_bStopRequested = true;
    m_Session.Abort();
    if (stage == Stage::Transferring || stage == Stage::Finishing) {
        RecordTransferFault("The upload was stopped by the user.");
        g_bStopRequested = true;
        g_Job.pRemoteFile->Abort();
        if (stage == Stage::Transferring) {
            // The store is broken off on the link worker, never here, while
            // the sender ends its pause; then the sender is done with the record.
            // The connection itself is freed by the job after this one.
            m_LinkWorker.Post([pConnection = m_pConnection.get()] {
                try {
                    if (pConnection != nullptr)
                        pConnection->Close();
                } catch (...) {
                    // Its end below breaks it off all the same; the wait must come.
                }
                g_evSenderEnded.Lock();
            });
        }
    }
    // Every job is bounded and ends soon once aborted. What they report is
    // for an attempt that is over: it is dropped.
    m_LinkWorker.Drain();
    m_LinkWorker.Post([session = TakeOpenSession()] {
        session->pFile.reset();
        session->pConnection.reset();
    });
    m_LinkWorker.Drain();
    m_EventLoop.Clear();
    KillTimer(ID_TIMER_PROGRESS);
    m_Wait.Stop();
    ReleaseTransferRecord();
    m_PanelLock.Release();
    m_eStage = Stage::Idle;
}

RestoreStage CRestoreEngine::CurrentStage() const
{
    switch (m_eStage) {
    case Stage::Idle:
    case Stage::Checking:
        break;
    case Stage::WaitingForPanel:
        return RestoreStage::Wait;
    case Stage::Locking:
    case Stage::ReadingPassword:
    case Stage::LoggingIn:
        return RestoreStage::Login;
    case Stage::Listing:
    case Stage::ChoosingBackup:
        return RestoreStage::Listing;
    case Stage::OpeningFile:
        return RestoreStage::OpeningFile;
    case Stage::Transferring:
    case Stage::Finishing:
    case Stage::Receiving:
        return RestoreStage::Transfer;
    }
    return RestoreStage::Check;
}

void CRestoreEngine::FailBeforeStore(const std::string& given, std::optional<RestoreStage> stage)
{
    FailBeforeStore(PlainReason(StageReasonCode(stage.value_or(CurrentStage())), given), stage);
}

void CRestoreEngine::FailBeforeStore(const Reason& given, std::optional<RestoreStage> stage)
{
    // A reason may name a file or quote the panel: it makes no line of its
    // own (ReasonText escapes what it quotes).
    const std::string reason = ReasonText(given);
    RestoreOutcome outcome;
    outcome.eStage = stage.value_or(CurrentStage());
    outcome.strReason = reason;
    outcome.reason = given;
    outcome.bStopped = m_bStopRequested;
    if (m_Backup.IsBackup() && m_Backup.IsCompare()) {
        // A comparison writes nothing anywhere.
        outcome.bCompare = true;
        outcome.nBytesReceived = m_Backup.ReceivedCount();
        if (m_eStage != Stage::Checking)
            outcome.nFileSize = g_nFileSize;  // as the file was checked
        outcome.strDetail = ReasonWord(QT_TRANSLATE_NOOP("Reason", "Nothing was written to the panel."));
        m_strLog += ReasonWord(QT_TRANSLATE_NOOP("Reason", "Comparison failed:")) + " " + reason + " " + outcome.strDetail + "\r\n";
        m_View.UpdateData(false);
        ReleaseThenEnd(outcome);
        return;
    }
    if (m_Backup.IsBackup()) {
        // Nothing is written before the whole backup is in and checked.
        outcome.bBackup = true;
        outcome.nBytesReceived = m_Backup.ReceivedCount();
        outcome.strDetail = ReasonWord(QT_TRANSLATE_NOOP("Reason", "Nothing was saved."));
        m_strLog += ReasonWord(QT_TRANSLATE_NOOP("Reason", "Backup failed:")) + " " + reason + " " + outcome.strDetail + "\r\n";
        m_View.UpdateData(false);
        ReleaseThenEnd(outcome);
        return;
    }
    outcome.nFileSize = g_nFileSize;
    // The store's start may have reached the panel: real FTP services
    // empty the file when they take it, before any data comes.
    const std::string mayBeEmptied = std::string("The store had been asked for, so the panel may have emptied its ")
                                     + RemoteBackupName(m_nBackupKind) + ". Upload the file again.";
    if (m_bStopRequested && m_eStage == Stage::OpeningFile) {
        outcome.strDetail = mayBeEmptied;
        m_strLog += ReasonWord(kUploadFailed) + " " + reason + " " + outcome.strDetail + "\r\n";
        m_View.UpdateData(false);
    } else if (m_eStage == Stage::OpeningFile && m_Verdict.StoreTakenAtOpen()) {
        // The same for a data connection that failed once STOR was taken;
        // the log keeps its fixed lines.
        outcome.strDetail = mayBeEmptied;
    } else if (m_bStopRequested) {
        m_strLog += ReasonWord(kUploadFailed) + " " + reason + " "
                    + ReasonWord(QT_TRANSLATE_NOOP("Reason", "Nothing was stored on the panel, which is as it was.")) + "\r\n";
        m_View.UpdateData(false);
    }
    ReleaseThenEnd(outcome);
}

std::shared_ptr<CRestoreEngine::OpenSession> CRestoreEngine::TakeOpenSession()
{
    // Shared, not unique: a link worker's job is a copyable std::function.
    auto session = std::make_shared<OpenSession>();
    session->pConnection = std::move(m_pConnection);
    if (HoldsTransferRecord())
        session->pFile = std::move(g_Job.pRemoteFile);
    return session;
}

void CRestoreEngine::ReleaseThenEnd(RestoreOutcome outcome)
{
    const std::shared_ptr<OpenSession> session = TakeOpenSession();
    if (session->IsEmpty()) {
        EndAttempt(std::move(outcome));
        return;
    }
    // Closing the session waits on the panel (QUIT, bounded): not here. The
    // attempt ends once it is done, so that a next one finds nothing of it.
    const bool bPosted = PostToLinkWorker(
        "Closing the session with the panel",
        [this, session, outcome] {
            // Freed however the goodbye goes.
            std::unique_ptr<CInternetFile> file = std::move(session->pFile);
            std::unique_ptr<CFtpConnection> connection = std::move(session->pConnection);
            file.reset();  // a store not confirmed by now is broken off with the reset
            if (connection != nullptr)
                connection->Close();
            connection.reset();
            OnEventLoop([this, outcome] { EndAttempt(outcome); });
        },
        // The attempt's verdict stands: only its goodbye failed.
        [this, outcome](const std::string&) { EndAttempt(outcome); });
    if (!bPosted) {
        // No thread to close them on: break the session off without a
        // goodbye, which waits for nothing.
        if (session->pFile != nullptr)
            session->pFile->Abort();
        m_Session.Abort();
        session->pFile.reset();
        session->pConnection.reset();
        EndAttempt(std::move(outcome));
    }
}

void CRestoreEngine::EndAttempt(RestoreOutcome outcome)
{
    KillTimer(ID_TIMER_PROGRESS);
    m_Wait.Stop();
    ReleaseTransferRecord();
    m_PanelLock.Release();
    m_eStage = Stage::Idle;
    // Every failure has a code: one that has none of its own yet has its stage's.
    if (!outcome.bConfirmed && outcome.reason.empty() && !outcome.strReason.empty())
        outcome.reason = PlainReason(StageReasonCode(outcome.eStage), outcome.strReason);
    // A stop is said by whoever stopped (the window, a signal): not a stage's failure.
    if (outcome.bStopped && !outcome.reason.empty() && !outcome.reason.entry->translated)
        outcome.reason = PlainReason("stopped", outcome.strReason);
    // What the view shows and the terminal prints, whatever its source.
    for (std::string* text : {&outcome.strReason, &outcome.strDetail, &outcome.strConfirmation})
        *text = ShownText(*text);
    m_Outcome = std::move(outcome);
    m_View.AttemptEnded(m_Outcome);
}
