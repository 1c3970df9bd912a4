// The restore engine: the stages of an attempt (a restore, a backup, a
// comparison) as the panel answers, the link worker and the way its results
// come back, the stop, and the one place where every attempt ends. The
// parts it composes keep their own state: the panel's lock, the wait for a
// panel that is still starting, the backup attempt, the transfer's progress
// and verdict, and the read-back.

#include "RestoreEngine.h"

#include "BackupCheck.h"
#include "LocalNetwork.h"
#include "PanelSettings.h"
#include "ReasonText.h"
#include "ShownText.h"
#include "Thread.h"
#include "TransferRecord.h"
#include "UnexpectedFailure.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

const char* const kUploadFailed = QT_TRANSLATE_NOOP("Reason", "Upload failed:");
// Details: what a failure means for the panel, or here.
const char* const kNothingFetched = QT_TRANSLATE_NOOP("Reason", "Nothing was fetched or saved.");
const char* const kNotWholeOnOutput = QT_TRANSLATE_NOOP("Reason", "What went to standard output is not a whole backup.");
const char* const kMayBeEmptied = QT_TRANSLATE_NOOP(
    "Reason", "The store had been asked for, so the panel may have emptied its %1. Upload the file again.");

// The transfer record serves one attempt at a time in the process: the
// engine whose attempt holds it, or null.
const CRestoreEngine* s_pRecordHolder = nullptr;

const char* const kLoginRefusedLine = "Panel does not recognize application\r\n";
const char* const kNoRoomLine = "Server could not accomodate the FTP file\r\n";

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
        FailBeforeStore(MakeReason(reasons::kNoTalkerThread));
}

void CRestoreEngine::OnEventLoop(std::function<void()> call)
{
    m_EventLoop.Post(std::move(call));
}

// The Upload command: confirm the factory reset, check the file, take the
// panel's lock (a backup's too) and connect, then hand the transfer to the
// sender and the progress timer.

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
            FailBeforeStore(MakeReason(m_Backup.IsCompare() ? reasons::kBusyHereCompare : reasons::kBusyHereBackup),
                            RestoreStage::Lock);
            return false;
        }
        const Reason refusal = MakeReason(reasons::kBusyHereUpload);
        m_strLog += ReasonText(refusal) + "\r\n";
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
        RecordTransferFault(MakeReason(reasons::kNoSenderThread));
        g_evSenderEnded.SetEvent();
    }
    g_evStart.SetEvent();
}

// Logs the line that says why the file is refused; it is the attempt's
// reason too. It names the file, whose name may hold a line break.
void CRestoreEngine::RefuseBackupFile(const std::string& line)
{
    const std::string shown = ShownText(line);
    m_strLog += shown + "\r\n";
    m_View.UpdateData(false);
    m_Outcome.strReason = shown;
    m_Outcome.nFileSize = g_nFileSize;  // what was read of it: 0 when it could not be opened
}

bool CRestoreEngine::OpenBackupFile()
{
    std::memset(g_Buffer, 0, sizeof g_Buffer);
    g_nBufferBytes = 0;
    g_nBytesSent = 0;
    g_nFileSize = 0;  // not the last attempt's file's
    g_SourceDigest.clear();

    bool bRead = false;
    const std::string refusal = CheckBackupStart(g_SourceFile, m_strFilePath, g_Buffer, g_nBufferBytes, g_nFileSize,
                                                 g_SourceIdentity, m_nBackupKind, bRead);
    if (!refusal.empty()) {
        RefuseBackupFile(refusal);
        return false;
    }
    m_strLog += ShownText(m_strFilePath) + " Opened\r\n";
    m_View.UpdateData(false);
    return true;
}

// The panel connection: log in, make sure the panel lists a backup, and open
// the remote file named for the backup's model. Each request runs on the
// link worker; each step goes on when its result is back on this thread, so
// the window stays live however slowly the panel answers, and a stop between
// steps sends nothing more. A backup logs in and lists the same way, with log
// lines of its own; the Upload's fixed lines are a restore's.

void CRestoreEngine::StartLogin()
{
    if (!m_Backup.IsBackup())
        m_strLog += "Logging in to Panel\r\n";  // shown with the next refresh
    m_pConnection = nullptr;
    g_Job.pRemoteFile = nullptr;

    // m_Login is as ConnectToPanel read it: the lock is the panel's that is logged in to.
    if (!m_Login.strProblem.empty()) {
        // Without readable settings there is no address to go to, least of
        // all the factory one in their place.
        if (!m_Backup.IsBackup()) {
            m_strLog += kLoginRefusedLine;
            m_View.UpdateData(false);
        }
        FailBeforeStore(m_Login.problem, RestoreStage::Settings);
        return;
    }
    if (m_Backup.IsBackup()) {
        const std::string address = PanelAddressText(m_Login.strHost, m_Login.nPort);
        m_strLog += m_Backup.IsCompare() ? "Comparing " + m_strFilePath + " with the panel at " + address + "\r\n"
                               : "Backing up the panel at " + address + "\r\n";
        m_View.UpdateData(false);
    }
    m_eStage = Stage::ReadingPassword;
    if (m_LoginOverride.password) {
        LogIn(*m_LoginOverride.password, false);
        return;
    }
    const unsigned attempt = m_nAttempt;
    ReadPanelPassword(m_EventLoop, [this, attempt](const std::string& password, bool bKeyringLocked) {
        if (attempt == m_nAttempt && m_eStage == Stage::ReadingPassword)
            LogIn(password, bKeyringLocked);  // not stopped meanwhile
    });
}

void CRestoreEngine::LogIn(const std::string& password, bool bKeyringLocked)
{
    m_Login.strPassword = password;
    m_Login.bKeyringLocked = bKeyringLocked;
    m_Wait.Begin(std::clamp(m_LoginOverride.waitSeconds.value_or(WaitForPanelSetting() ? kPanelWaitDefaultSeconds : 0),
                            0, kPanelWaitMostSeconds));
    if (!m_AddressFailure.empty()) {
        m_eStage = Stage::LoggingIn;
        OnLoggedIn(m_AddressFailure, 0, 0, Reason());  // the address did not resolve: no connection to make
        return;
    }
    TryLogIn();
}

void CRestoreEngine::TryLogIn()
{
    if (!m_Wait.IsWaiting())
        m_eStage = Stage::LoggingIn;  // a try of the wait stays in the wait until the panel takes the connection
    m_Wait.TryStarted();
    const std::string panel = PanelName(m_Login.strHost, m_Login.nPort);
    if (m_Wait.IsWaiting())
        m_Session.ContinueTranscript();  // the record keeps every try
    else
        m_View.ShowTransferInfo(ProgressText(progress::kConnecting, {panel}));
    const bool bDigest = !m_Backup.IsBackup() && m_Wait.Tries() == 1;
    OnLinkWorker("Logging in to the panel", [this, panel, bDigest] {
        // What the check found, read whole here, off the event loop's thread,
        // while the engine leaves the source file alone until this job is done.
        if (bDigest)
            TakeSourceDigest();
        const PanelLogin& login = m_Login;  // not touched on the event loop's thread until this job is done
        const auto loggingIn = [this, panel] {
            OnEventLoop([this, panel] {
                if (m_bStopRequested)
                    return;
                if (m_eStage == Stage::WaitingForPanel) {
                    // It answers: the wait is over and the login's own bounds hold.
                    m_Wait.Stop();
                    m_eStage = Stage::LoggingIn;
                    const std::string answered = m_Wait.AnsweredLine();
                    m_Session.NoteInTranscript(answered + " (try " + std::to_string(m_Wait.Tries()) + ")");
                    m_strLog += answered + "\r\n";
                    m_View.UpdateData(false);
                }
                if (m_eStage == Stage::LoggingIn)
                    m_View.ShowTransferInfo(ProgressText(progress::kLoggingIn, {panel}));
            });
        };
        Reason failure;
        long nReply = 0;
        int nConnectError = 0;
        try {
            // Kept by the engine at once, so that a stop that drops this
            // job's report still releases it.
            // To the address that the lock is keyed on; the texts keep the host as written.
            m_pConnection.reset(m_Session.GetFtpConnection(login.strHost.c_str(), login.strUser.c_str(),
                                                           login.strPassword.c_str(), login.nPort, false,
                                                           loggingIn, m_strPanelIp));
        } catch (const CInternetException& e) {
            failure = !e.m_Reason.empty() ? e.m_Reason : PlainReason("login.failed", e.what());
            nReply = e.m_nReply;
            nConnectError = e.m_nConnectError;
        }
        // A refusal is an answer from the panel's address; anything else
        // that made no connection may be this computer's network.
        const Reason advice =
            nConnectError != 0 && nConnectError != ECONNREFUSED ? LocalNetworkAdviceReason(login.strHost) : Reason();
        OnEventLoop([this, failure, nReply, nConnectError, advice] {
            OnLoggedIn(failure, nReply, nConnectError, advice);
        });
    }, [this](const std::string& reason) { OnLoggedIn(PlainReason("login.failed", reason), 0, 0, Reason()); });
}

void CRestoreEngine::ShowWaiting()
{
    m_View.ShowTransferInfo(m_Wait.Words(m_Login));
}

void CRestoreEngine::OnLoggedIn(const Reason& failure, long nReply, int nConnectError, const Reason& advice)
{
    m_Wait.TryEnded();
    if (m_bStopRequested) {
        FailBeforeStore(m_strStopReason);
        return;
    }
    if (m_pConnection == nullptr || !failure.empty()) {
        // Nothing answered at the panel's address: a panel still starting
        // after its reset is tried again, when chosen, until the bound.
        // Any answer (a refused login among them) ends the attempt as ever.
        const std::chrono::seconds waited = m_Wait.WaitedSoFar();
        const std::chrono::milliseconds left = m_Wait.Left();
        // A try that would come within a moment of the bound is the bound's.
        if (nConnectError != 0 && left > std::chrono::milliseconds(250)) {
            if (!m_Wait.IsWaiting()) {
                m_Wait.StartWaiting();
                m_eStage = Stage::WaitingForPanel;
                m_strLog += m_Wait.StartLine(m_Login) + "\r\n";
                m_View.UpdateData(false);
            }
            m_Session.NoteInTranscript(m_Wait.RetryIn(left, waited));
            ShowWaiting();
            return;
        }
        if (!m_Backup.IsBackup()) {
            m_strLog += kLoginRefusedLine;
            m_View.UpdateData(false);
        }
        Reason reason = failure;
        reason.Then(advice);
        if (m_Login.bKeyringLocked && nReply == 530)
            reason.Then(MakeReason(reasons::kKeyringLocked));
        if (m_Wait.IsWaiting() && nConnectError != 0) {
            reason.Then(m_Wait.InVain(waited));
        } else if (nConnectError != 0 && m_Wait.Seconds() == 0
                   && (advice.empty() || advice.code() == std::string(reasons::kOnPanelNetwork.code))) {
            // Nothing says that this computer is elsewhere: the panel may
            // be starting, which pressing Upload again and again does not tell.
            reason.Then(MakeReason(reasons::kMayBeStarting));
        }
        FailBeforeStore(reason);
        return;
    }
    if (m_Backup.IsBackup()) {
        m_strLog += "Logged in as " + m_Login.strUser + ".\r\n";
        m_View.UpdateData(false);
    } else {
        m_strLog += "Connection established.\r\n";
        m_View.UpdateData(false);
        m_strLog += "Sending file " + ShownText(m_strFilePath) + " to Panel\r\n";
        m_View.UpdateData(false);
    }

    m_eStage = Stage::Listing;
    m_View.ShowTransferInfo(ProgressText(progress::kListing));
    OnLinkWorker("Listing the panel's files", [this] {
        CFtpFileFind finder(m_pConnection.get());
        std::vector<FtpListingEntry> found;
        if (finder.FindFile("*.XML", INTERNET_FLAG_RELOAD))
            while (finder.FindNextFile())
                found.push_back(finder.GetEntry());
        Reason listingFailure = finder.Failure();
        if (listingFailure.empty() && !finder.FailureReason().empty())
            listingFailure = PlainReason("listing.failed", finder.FailureReason());
        finder.Close();
        OnEventLoop([this, found, listingFailure] { OnListed(found, listingFailure); });
    }, [this](const std::string& reason) { OnListed({}, PlainReason("listing.failed", reason)); });
}

void CRestoreEngine::OnListed(const std::vector<FtpListingEntry>& found, const Reason& failure)
{
    if (m_bStopRequested) {
        FailBeforeStore(m_strStopReason);
        return;
    }
    const bool bAnyFile = std::any_of(found.begin(), found.end(), [](const FtpListingEntry& entry) {
        return entry.kind != FtpEntryKind::Directory;
    });
    if (m_Backup.IsBackup()) {
        // A listing that fails says why; one that lists no backup is
        // ChooseBackup's to word: never a reset, which would wipe the very
        // data that could not be taken.
        if (found.empty() && !failure.empty())
            FailBeforeStore(failure);
        else if (m_Backup.IsCompare() && !bAnyFile && ListedEntry(found, RemoteBackupName(m_nBackupKind)) == nullptr)
            FailBeforeStore(MakeReason(reasons::kNoXmlListed));
        else
            ChooseBackup(found);
        return;
    }
    // A link named like the backup file is that file; a directory so named
    // is no place for a store, whatever the model.
    if (const FtpListingEntry* own = ListedEntry(found, RemoteBackupName(m_nBackupKind));
        own != nullptr && own->kind == FtpEntryKind::Directory) {
        FailAfterLogin(MakeReason(reasons::kDirectoryNamedLikeBackup, {own->name}));
        return;
    }
    if (!bAnyFile) {
        FailAfterLogin(!failure.empty() ? failure : MakeReason(reasons::kNoXmlListed));
        return;
    }
    // A panel that lists the other model's backup file and not this one's is
    // the other model's. Some services store a file of any name, and the
    // panel would go on reading its own: the store's confirmation would then
    // be no restore at all.
    const auto listed = [&found](int kind) {
        const FtpListingEntry* entry = ListedEntry(found, RemoteBackupName(kind));
        return entry != nullptr && entry->kind != FtpEntryKind::Directory;
    };
    const int otherKind = m_nBackupKind == 2 ? 1 : 2;
    if (!listed(m_nBackupKind) && listed(otherKind)) {
        m_strLog += "Backup File does not match system\r\n";
        m_View.UpdateData(false);
        FailAfterLogin(MakeReason(reasons::kOtherModel,
                                  {RemoteBackupName(otherKind), RemoteBackupName(m_nBackupKind), ModelName(otherKind),
                                   m_strFilePath.substr(m_strFilePath.rfind('/') + 1), ModelName(m_nBackupKind)}));
        return;
    }
    m_eStage = Stage::OpeningFile;
    m_Verdict.SetStoreTakenAtOpen(false);
    const std::string name = RemoteBackupName(m_nBackupKind);
    m_View.ShowTransferInfo(ProgressText(progress::kOpening, {name}));
    OnLinkWorker("Opening the file on the panel", [this, name] {
        Reason openFailure;
        bool bStoreTaken = false;
        try {
            g_Job.pRemoteFile.reset(m_pConnection->OpenFile(name.c_str(), GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY, 1));
            bStoreTaken = true;  // the panel took STOR and its data connection is up
        } catch (const CInternetException& e) {
            openFailure = !e.m_Reason.empty() ? e.m_Reason : PlainReason("store.open-failed", e.what());
            bStoreTaken = e.m_bStoreTaken;
        }
        OnEventLoop([this, openFailure, bStoreTaken] { OnRemoteFileOpened(openFailure, bStoreTaken); });
    }, [this](const std::string& reason) { OnRemoteFileOpened(PlainReason("store.open-failed", reason), false); });
}

void CRestoreEngine::OnRemoteFileOpened(const Reason& failure, bool bStoreTaken)
{
    m_Verdict.SetStoreTakenAtOpen(bStoreTaken);
    if (m_bStopRequested) {
        // Stopped while the store was opened: the file goes unwritten, and
        // its reset tells the panel that this was no store.
        FailBeforeStore(m_strStopReason);
        return;
    }
    if (g_Job.pRemoteFile == nullptr || !failure.empty()) {
        m_strLog += "Backup File does not match system\r\n";
        m_View.UpdateData(false);
        FailAfterLogin(failure);
        return;
    }
    StartTransfer();
}

void CRestoreEngine::FailAfterLogin(const Reason& reason)
{
    m_strLog += kNoRoomLine;
    m_View.UpdateData(false);
    FailBeforeStore(reason);
}

// Progress and completion: the timer follows the sent count, and at the end
// reports the outcome and releases everything the attempt opened.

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
        m_View.ShowTransferInfo(ProgressText(progress::kStoppingTransfer));
        return;
    }
    m_View.ShowTransferInfo(CTransferProgress::SentWords(nSent, g_nFileSize, ChunkPauseMs()));
}

void CRestoreEngine::OnTimer(int /*nIDEvent*/)
{
    if (m_eStage == Stage::Finishing) {
        // The panel's 226 is heard on the link worker, which goes straight
        // on to ask the size it holds: once it has come, the words say so.
        if (IsCheckingConfirmedStore()) {
            KillTimer(ID_TIMER_PROGRESS);
            m_View.ShowTransferInfo(ProgressText(progress::kAskingSize));
        }
        return;
    }
    const uint64_t nSent = g_nBytesSent.load();  // one value for this whole tick
    m_View.ShowProgress(CTransferProgress::Percent(nSent, g_nFileSize));
    if (m_eStage != Stage::Transferring)
        return;
    ShowTransferInfo(nSent);
    if (nSent != g_nFileSize && !g_bTransferFailed)
        return;

    if (!g_bTransferFailed && !g_bStopRequested) {
        // The timer goes on, to see the panel's confirmation come.
        m_View.ShowTransferInfo(ProgressText(progress::kConfirming));
    } else {
        KillTimer(ID_TIMER_PROGRESS);
    }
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
        RecordTransferFault(MakeReason(reasons::kNoTalkerThread));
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
                    m_View.ShowTransferInfo(ProgressText(progress::kReadingBack));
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

// Back Up Panel: the panel's own backup file, fetched over the session that a
// restore would use and saved where the view says, so that the technician
// has it before the factory reset. The login and the listing are the
// restore's; what follows them is here, and what it chooses, fetches and
// saves is the backup attempt's (CBackupAttempt).

void CRestoreEngine::OnBackUpPanel()
{
    StartBackupAttempt(false);
}

void CRestoreEngine::StartBackupAttempt(bool bCompare)
{
    if (IsAttemptRunning())
        return;  // never disturb a running attempt
    ClearLastAttempt();
    if (!BeginAttempt(true, bCompare))
        return;
    if (bCompare) {
        // The file first, as Upload checks it: its model names the panel's
        // file to compare it with.
        m_Outcome.bCompare = true;
        if (!OpenBackupFile()) {
            EndAttempt(m_Outcome);
            return;
        }
    }
    ConnectToPanel();
}

bool CRestoreEngine::StillChoosing(unsigned attempt) const
{
    return attempt == m_nAttempt && m_eStage == Stage::ChoosingBackup && !m_bStopRequested;
}

void CRestoreEngine::ChooseBackup(const std::vector<FtpListingEntry>& found)
{
    if (m_Backup.IsCompare()) {
        ChooseBackupToCompare(found);
        return;
    }
    const CBackupAttempt::Listed listed = CBackupAttempt::FindBackups(found);
    if (!listed.Any()) {
        FailBeforeStore(CBackupAttempt::NothingToTake(listed));
        return;
    }
    m_eStage = Stage::ChoosingBackup;
    m_View.ShowTransferInfo(std::string());
    const unsigned attempt = m_nAttempt;
    int model = listed.byModel[1] != nullptr ? 1 : 2;
    if (listed.Both()) {
        m_strLog += "The panel holds both " + listed.byModel[1]->name + " and " + listed.byModel[2]->name + ".\r\n";
        m_View.UpdateData(false);
        model = m_View.AskBackupModel();
        if (!StillChoosing(attempt))
            return;  // stopped while asked: the stop has ended it
        if (model != 1 && model != 2) {
            CancelBackup(m_View.UnansweredReason(), reasons::kNoModelChosen);
            return;
        }
    }
    m_Backup.Take(model, *listed.byModel[model]);
    m_strLog += m_Backup.HoldsLine() + "\r\n";
    m_View.UpdateData(false);

    const std::string destination = m_View.AskBackupDestination(m_Backup.SuggestedName(m_Login));
    if (!StillChoosing(attempt))
        return;
    if (destination.empty()) {
        CancelBackup(m_View.UnansweredReason(), reasons::kNoFileChosen);
        return;
    }
    m_Backup.SetDestination(destination);
    ReceiveBackup();
}

void CRestoreEngine::CancelBackup(const std::string& viewReason, const char* cancelled)
{
    RestoreOutcome outcome;
    outcome.bBackup = true;
    outcome.bStopped = true;
    outcome.eStage = CurrentStage();  // the question after the listing, not the file check
    // The view's words are in the user's language already; the log keeps
    // its line in English.
    const std::string reason = viewReason.empty() ? std::string(cancelled) : viewReason;
    outcome.reason = MakeReason(reasons::kBackupCancelled, {viewReason.empty() ? ReasonWord(cancelled) : viewReason});
    outcome.strReason = ReasonText(outcome.reason);
    outcome.strDetail = ReasonWord(kNothingFetched);
    m_strLog += "Backup cancelled: " + reason + ". " + kNothingFetched + "\r\n";
    m_View.UpdateData(false);
    ReleaseThenEnd(outcome);
}

void CRestoreEngine::ShowReceived(uint64_t nReceived, int64_t nExpected)
{
    if (nExpected > 0)
        m_View.ShowProgress(CBackupAttempt::ReceivedPercent(nReceived, nExpected));
    m_View.ShowTransferInfo(CBackupAttempt::ReceivedWords(nReceived, nExpected));
}

void CRestoreEngine::ReceiveBackup()
{
    m_eStage = Stage::Receiving;
    m_strLog += "Fetching " + m_Backup.Name() + " from the panel\r\n";
    m_View.UpdateData(false);
    m_View.ShowProgress(0);
    ShowReceived(0, m_Backup.ListedSize());
    const std::string name = m_Backup.Name();
    const int64_t listedSize = m_Backup.ListedSize();
    const bool bCompare = m_Backup.IsCompare();
    OnLinkWorker("Fetching the backup from the panel", [this, name, listedSize, bCompare] {
        std::string data;
        std::string failure;
        int64_t sizeTold = -1;
        try {
            data = CBackupAttempt::Fetch(*m_pConnection, name, listedSize, sizeTold,
                                         [this](uint64_t received, int64_t expected) {
                                             OnEventLoop([this, received, expected] {
                                                 if (m_eStage == Stage::Receiving && !m_bStopRequested)
                                                     ShowReceived(received, expected);
                                             });
                                         });
        } catch (const CInternetException& e) {
            failure = e.what();
        }
        if (bCompare && failure.empty())
            m_ReadBack.CompareFetched(data);  // here, since it reads the backup file again
        OnEventLoop([this, data = std::move(data), failure, sizeTold] { OnBackupReceived(data, failure, sizeTold); });
    }, [this](const std::string& reason) { OnBackupReceived(std::string(), reason, -1); });
}

void CRestoreEngine::OnBackupReceived(const std::string& data, const std::string& failure, int64_t nSizeTold)
{
    if (m_bStopRequested) {
        FailBeforeStore(m_strStopReason);
        return;
    }
    if (!failure.empty()) {
        FailBeforeStore(failure);
        return;
    }
    // Its count is told with a failure from here on too.
    if (const Reason shortfall = m_Backup.Received(data, nSizeTold); !shortfall.empty()) {
        FailBeforeStore(shortfall);
        return;
    }
    if (m_Backup.IsCompare()) {
        EndComparison(data.size());  // whatever the panel holds: its bytes are the answer
        return;
    }
    // The check a backup gets before a restore.
    if (const Reason notBackup = m_Backup.CheckModel(data); !notBackup.empty()) {
        FailBeforeStore(notBackup);
        return;
    }
    m_strLog += "Received " + std::to_string(data.size()) + " bytes: a valid " + ModelName(m_Backup.Model())
                + " backup.\r\n";
    m_View.UpdateData(false);
    m_View.ShowTransferInfo(ProgressText(progress::kSaving));

    const Reason problem = m_Backup.Save(data);
    const bool bToStandardOutput = m_Backup.ToStandardOutput();
    if (!problem.empty()) {
        if (!bToStandardOutput) {
            FailBeforeStore(problem);
            return;
        }
        RestoreOutcome outcome;
        outcome.bBackup = true;
        outcome.eStage = CurrentStage();  // the fetch's end, as a failed save to a file says
        outcome.nBytesReceived = data.size();
        outcome.reason = problem;
        outcome.strReason = ReasonText(problem);
        outcome.strDetail = ReasonWord(kNotWholeOnOutput);
        m_strLog += ReasonWord(QT_TRANSLATE_NOOP("Reason", "Backup failed:")) + " " + outcome.strReason + " "
                    + outcome.strDetail + "\r\n";
        m_View.UpdateData(false);
        ReleaseThenEnd(outcome);
        return;
    }
    std::string line;
    RestoreOutcome outcome = m_Backup.Saved(data.size(), line);
    outcome.eStage = CurrentStage();
    m_strLog += line;
    if (!bToStandardOutput)
        m_strFilePath = m_Backup.Destination();  // the next step is its restore
    m_View.UpdateData(false);
    m_View.ShowProgress(100);
    ReleaseThenEnd(outcome);
}

// Compare with Panel: is the panel still holding this backup? The file is
// checked as Upload checks it, the panel's backup of its model is taken as
// Back Up Panel takes it, and the two are compared byte for byte as the
// read-back compares (CReadBack). Nothing is stored, deleted or saved: the
// panel hears only what a backup sends.

void CRestoreEngine::OnCompareWithPanel()
{
    StartBackupAttempt(true);
}

void CRestoreEngine::ChooseBackupToCompare(const std::vector<FtpListingEntry>& found)
{
    Reason failure;
    const FtpListingEntry* own = CBackupAttempt::FindToCompare(found, m_nBackupKind, m_strFilePath, failure);
    if (own == nullptr) {
        FailBeforeStore(failure);
        return;
    }
    m_Backup.Take(m_nBackupKind, *own);
    m_strLog += m_Backup.HoldsLine() + "\r\n";
    m_View.UpdateData(false);
    ReceiveBackup();
}

void CRestoreEngine::EndComparison(uint64_t nReceived)
{
    if (m_ReadBack.Verdict() != RestoreOutcome::Equal && m_ReadBack.Verdict() != RestoreOutcome::Different) {
        FailBeforeStore(MakeReason(reasons::kCompareNotCompared, {m_Backup.Name(), m_ReadBack.ProblemText()}));
        return;
    }
    RestoreOutcome outcome;
    outcome.bCompare = true;
    outcome.eStage = CurrentStage();
    outcome.nFileSize = g_nFileSize;
    outcome.nBytesReceived = nReceived;
    m_ReadBack.CopyTo(outcome);
    if (m_ReadBack.Verdict() == RestoreOutcome::Equal) {
        outcome.bConfirmed = true;
        outcome.strConfirmation = "The panel holds exactly this backup (" + std::to_string(g_nFileSize) + " bytes).";
        m_strLog += outcome.strConfirmation + "\r\n";
    } else {
        // A verdict, not a failure of the link.
        const std::string name = m_Backup.Name();
        const std::string offset = std::to_string(m_ReadBack.FirstDifference());
        outcome.reason = m_ReadBack.Length() != static_cast<int64_t>(g_nFileSize)
                             ? MakeReason(reasons::kCompareDiffersLength, {name, offset, std::to_string(m_ReadBack.Length()),
                                                                           std::to_string(g_nFileSize)})
                             : MakeReason(reasons::kCompareDiffers, {name, offset});
        outcome.strReason = ReasonText(outcome.reason);
        outcome.strDetail = ReasonWord(QT_TRANSLATE_NOOP("Reason", "Nothing was written to the panel."));
        m_strLog += outcome.strReason + " " + outcome.strDetail + "\r\n";
    }
    m_View.UpdateData(false);
    m_View.ShowProgress(100);
    ReleaseThenEnd(outcome);
}

// The stop, and the end of every attempt.

void CRestoreEngine::RequestStop(const std::string& reason)
{
    if (!IsAttemptRunning() || m_bStopRequested)
        return;
    // After the panel's 226 a stop only leaves the check undone: say so, in
    // the window and on the terminal, where no question comes first.
    const bool bConfirmed = IsCheckingConfirmedStore() || IsReadingBack();
    m_bStopRequested = true;
    m_strStopReason = reason;
    m_View.ShowTransferInfo(ProgressText(bConfirmed ? progress::kStoppingCheck : progress::kStopping));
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
        RecordTransferFault(MakeReason(reasons::kUploadStopped));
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
    // Once the panel took STOR it may have emptied its file: real FTP
    // services do when they take it, before any data comes. Until then (a
    // stop or a failure before STOR went out, a STOR refused) it is as it was.
    const bool bStoreTaken = m_eStage == Stage::OpeningFile && m_Verdict.StoreTakenAtOpen();
    outcome.bStoreBegun = bStoreTaken;  // as the detail says, for the JSON and the notification
    if (bStoreTaken) {
        outcome.strDetail = FillReason(ReasonWord(kMayBeEmptied), {RemoteBackupName(m_nBackupKind)});
        // A failure of the store's start keeps the log's fixed lines; a stop says it there.
        if (m_bStopRequested) {
            m_strLog += ReasonWord(kUploadFailed) + " " + reason + " " + outcome.strDetail + "\r\n";
            m_View.UpdateData(false);
        }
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
