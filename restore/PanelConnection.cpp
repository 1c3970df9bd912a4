// The panel connection: log in, make sure the panel lists a backup, and open
// the remote file named for the backup's model. Each request runs on the
// link worker; each step goes on when its result is back on this thread, so
// the window stays live however slowly the panel answers, and a stop between
// steps sends nothing more. A backup (Backup.cpp) logs in and lists the same
// way, with log lines of its own; the Upload's fixed lines are a restore's.

#include "BackupCheck.h"
#include "LocalNetwork.h"
#include "PanelSettings.h"
#include "ReasonText.h"
#include "RestoreEngine.h"
#include "ShownText.h"
#include "TransferRecord.h"

#include <algorithm>
#include <cerrno>
#include <strings.h>

namespace {

const char* const kLoginRefusedLine = "Panel does not recognize application\r\n";
const char* const kNoRoomLine = "Server could not accomodate the FTP file\r\n";

}  // namespace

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
        OnLoggedIn(m_AddressFailure, 0, 0, std::string());  // the address did not resolve: no connection to make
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
        m_View.ShowTransferInfo("Connecting to " + panel + "...");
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
                    m_View.ShowTransferInfo("Logging in to the panel at " + panel + "...");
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
        const std::string advice =
            nConnectError != 0 && nConnectError != ECONNREFUSED ? LocalNetworkAdvice(login.strHost) : std::string();
        OnEventLoop([this, failure, nReply, nConnectError, advice] {
            OnLoggedIn(failure, nReply, nConnectError, advice);
        });
    }, [this](const std::string& reason) { OnLoggedIn(PlainReason("login.failed", reason), 0, 0, std::string()); });
}

void CRestoreEngine::ShowWaiting()
{
    m_View.ShowTransferInfo(m_Wait.Words(m_Login));
}

void CRestoreEngine::OnLoggedIn(const Reason& failure, long nReply, int nConnectError, const std::string& advice)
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
        if (!advice.empty())
            reason.Then(PlainReason("network.advice", advice));
        if (m_Login.bKeyringLocked && nReply == 530)
            reason.Then(MakeReason(reasons::kKeyringLocked));
        if (m_Wait.IsWaiting() && nConnectError != 0) {
            reason.Then(m_Wait.InVain(waited));
        } else if (nConnectError != 0 && m_Wait.Seconds() == 0
                   && (advice.empty() || advice.rfind("This computer is on the panel's network", 0) == 0)) {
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
    m_View.ShowTransferInfo("Listing the panel's files...");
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
            FailBeforeStore("The panel lists no *.XML file.");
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
    m_View.ShowTransferInfo("Opening " + name + " on the panel...");
    OnLinkWorker("Opening the file on the panel", [this, name] {
        Reason openFailure;
        bool bStoreTaken = false;
        try {
            g_Job.pRemoteFile.reset(m_pConnection->OpenFile(name.c_str(), GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY, 1));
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
