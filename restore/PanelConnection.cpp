// The panel connection: log in, make sure the panel lists a backup, and open
// the remote file named for the backup's model. Each request runs on the
// link worker; each step goes on when its result is back on this thread, so
// the window stays live however slowly the panel answers, and a stop between
// steps sends nothing more. A backup (Backup.cpp) logs in and lists the same
// way, with log lines of its own; the Upload's fixed lines are a restore's.

#include "BackupCheck.h"
#include "PanelSettings.h"
#include "RestoreEngine.h"
#include "ShownText.h"
#include "TransferRecord.h"

#include <algorithm>
#include <strings.h>

namespace {

const char* const kLoginRefusedLine = "Panel does not recognize application\r\n";
const char* const kNoRoomLine = "Server could not accomodate the FTP file\r\n";

}  // namespace

const FtpListingEntry* ListedEntry(const std::vector<FtpListingEntry>& found, const char* name)
{
    // A file or link before a directory of the same name in other letter case.
    const FtpListingEntry* directory = nullptr;
    for (const FtpListingEntry& entry : found)
        if (strcasecmp(entry.name.c_str(), name) == 0) {
            if (entry.kind != FtpEntryKind::Directory)
                return &entry;
            if (directory == nullptr)
                directory = &entry;
        }
    return directory;
}

std::string DirectoryNamedLikeBackup(const std::string& name)
{
    return "The panel's " + name + " is a directory, not a file.";
}

void CRestoreEngine::StartLogin()
{
    if (!m_bBackup)
        m_strLog += "Logging in to Panel\r\n";  // shown with the next refresh
    m_pConnection = nullptr;
    g_Job.pRemoteFile = nullptr;

    // m_Login is as ConnectToPanel read it: the lock is the panel's that is logged in to.
    if (!m_Login.strProblem.empty()) {
        // Without readable settings there is no address to go to, least of
        // all the factory one in their place.
        if (!m_bBackup) {
            m_strLog += kLoginRefusedLine;
            m_View.UpdateData(false);
        }
        FailBeforeStore(m_Login.strProblem, RestoreStage::Settings);
        return;
    }
    if (m_bBackup) {
        const std::string address = PanelAddressText(m_Login.strHost, m_Login.nPort);
        m_strLog += m_bCompare ? "Comparing " + m_strFilePath + " with the panel at " + address + "\r\n"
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
    m_eStage = Stage::LoggingIn;
    if (!m_strAddressFailure.empty()) {
        OnLoggedIn(m_strAddressFailure, 0);  // the address did not resolve: no connection to make
        return;
    }
    const std::string panel = PanelName(m_Login.strHost, m_Login.nPort);
    m_View.ShowTransferInfo("Connecting to " + panel + "...");
    OnLinkWorker([this, panel] {
        const PanelLogin& login = m_Login;  // not touched on the event loop's thread until this job is done
        const auto loggingIn = [this, panel] {
            OnEventLoop([this, panel] {
                if (m_eStage == Stage::LoggingIn && !m_bStopRequested)
                    m_View.ShowTransferInfo("Logging in to the panel at " + panel + "...");
            });
        };
        std::string failure;
        long nReply = 0;
        try {
            // Kept by the engine at once, so that a stop that drops this
            // job's report still releases it.
            // To the address that the lock is keyed on; the texts keep the host as written.
            m_pConnection = m_Session.GetFtpConnection(login.strHost.c_str(), login.strUser.c_str(),
                                                       login.strPassword.c_str(), login.nPort, false, loggingIn,
                                                       m_strPanelIp);
        } catch (const CInternetException& e) {
            failure = e.what();
            nReply = e.m_nReply;
        }
        OnEventLoop([this, failure, nReply] { OnLoggedIn(failure, nReply); });
    });
}

void CRestoreEngine::OnLoggedIn(const std::string& failure, long nReply)
{
    if (m_bStopRequested) {
        FailBeforeStore(m_strStopReason);
        return;
    }
    if (m_pConnection == nullptr) {
        if (!m_bBackup) {
            m_strLog += kLoginRefusedLine;
            m_View.UpdateData(false);
        }
        std::string reason = failure;
        if (m_Login.bKeyringLocked && nReply == 530)
            reason += " The system keyring is locked, so the panel's factory password was tried: unlock the "
                      "keyring, or enter the password for this run in Panel Settings.";
        FailBeforeStore(reason);
        return;
    }
    if (m_bBackup) {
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
    OnLinkWorker([this] {
        CFtpFileFind finder(m_pConnection);
        std::vector<FtpListingEntry> found;
        if (finder.FindFile("*.XML", INTERNET_FLAG_RELOAD))
            while (finder.FindNextFile())
                found.push_back(finder.GetEntry());
        const std::string listingFailure = finder.FailureReason();
        finder.Close();
        OnEventLoop([this, found, listingFailure] { OnListed(found, listingFailure); });
    });
}

void CRestoreEngine::OnListed(const std::vector<FtpListingEntry>& found, const std::string& failure)
{
    if (m_bStopRequested) {
        FailBeforeStore(m_strStopReason);
        return;
    }
    const bool bAnyFile = std::any_of(found.begin(), found.end(), [](const FtpListingEntry& entry) {
        return entry.kind != FtpEntryKind::Directory;
    });
    if (m_bBackup) {
        // A listing that fails says why; one that lists no backup is
        // ChooseBackup's to word: never a reset, which would wipe the very
        // data that could not be taken.
        if (found.empty() && !failure.empty())
            FailBeforeStore(failure);
        else if (m_bCompare && !bAnyFile && ListedEntry(found, RemoteBackupName(m_nBackupKind)) == nullptr)
            FailBeforeStore("The panel lists no *.XML file.");
        else
            ChooseBackup(found);
        return;
    }
    // A link named like the backup file is that file; a directory so named
    // is no place for a store, whatever the model.
    if (const FtpListingEntry* own = ListedEntry(found, RemoteBackupName(m_nBackupKind));
        own != nullptr && own->kind == FtpEntryKind::Directory) {
        FailAfterLogin(DirectoryNamedLikeBackup(own->name) + " It cannot take the backup under that name. Nothing was sent.");
        return;
    }
    if (!bAnyFile) {
        FailAfterLogin(!failure.empty() ? failure : "The panel lists no *.XML file.");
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
        FailAfterLogin(std::string("The panel lists ") + RemoteBackupName(otherKind) + " and no "
                       + RemoteBackupName(m_nBackupKind) + ": it is a " + ModelName(otherKind) + " panel, and "
                       + ShownText(m_strFilePath.substr(m_strFilePath.rfind('/') + 1)) + " is a " + ModelName(m_nBackupKind)
                       + " backup. Nothing was sent.");
        return;
    }
    m_eStage = Stage::OpeningFile;
    const std::string name = RemoteBackupName(m_nBackupKind);
    m_View.ShowTransferInfo("Opening " + name + " on the panel...");
    OnLinkWorker([this, name] {
        std::string openFailure;
        try {
            g_Job.pRemoteFile = m_pConnection->OpenFile(name.c_str(), GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY, 1);
        } catch (const CInternetException& e) {
            openFailure = e.what();
        }
        OnEventLoop([this, openFailure] { OnRemoteFileOpened(openFailure); });
    });
}

void CRestoreEngine::OnRemoteFileOpened(const std::string& failure)
{
    if (m_bStopRequested) {
        // Stopped while the store was opened: the file goes unwritten, and
        // its reset tells the panel that this was no store.
        FailBeforeStore(m_strStopReason);
        return;
    }
    if (g_Job.pRemoteFile == nullptr) {
        m_strLog += "Backup File does not match system\r\n";
        m_View.UpdateData(false);
        FailAfterLogin(failure);
        return;
    }
    StartTransfer();
}

void CRestoreEngine::FailAfterLogin(const std::string& reason)
{
    m_strLog += kNoRoomLine;
    m_View.UpdateData(false);
    FailBeforeStore(reason);
}
