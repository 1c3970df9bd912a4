// Back Up Panel: the panel's own backup file, fetched over the session that a
// restore would use and saved where the view says, so that the technician
// has it before the factory reset. The login and the listing are the
// restore's (PanelConnection.cpp); what follows them is here. Nothing is
// written until the whole file is in and checked, and then in one step, so
// no half backup ever stands under the chosen name.

#include "BackupCheck.h"
#include "PanelSettings.h"
#include "RestoreEngine.h"
#include "ShownText.h"
#include "TransferRecord.h"
#include "WholeFile.h"

#include <QDate>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// How often the bar and the text beside it hear how far a fetch is.
constexpr std::chrono::milliseconds kReceivedShownEvery(100);

// A name for a file: the address as set, with what a file name had better
// not hold (an IPv6 address's colons, a port's) made plain.
std::string ForFileName(const std::string& text)
{
    std::string name;
    for (const char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
    return name;
}

}  // namespace

void CRestoreEngine::OnBackUpPanel()
{
    StartBackupAttempt(false);
}

void CRestoreEngine::StartBackupAttempt(bool bCompare)
{
    if (IsAttemptRunning())
        return;  // never disturb a running attempt
    ClearLastAttempt();
    m_nBackupModel = 0;
    m_strBackupName.clear();
    m_nBackupListedSize = -1;
    m_nBackupReceived = 0;
    m_strBackupDestination.clear();
    m_bCompare = bCompare;
    if (!BeginAttempt(true))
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
    if (m_bCompare) {
        ChooseBackupToCompare(found);
        return;
    }
    // The listing's own spelling is the name to ask for: a server may match
    // names case by case. A link so named is the file it names.
    const FtpListingEntry* listed[3] = {nullptr, nullptr, nullptr};
    const FtpListingEntry* directory = nullptr;
    for (const int model : {1, 2}) {
        const FtpListingEntry* entry = ListedEntry(found, RemoteBackupName(model));
        if (entry != nullptr && entry->kind == FtpEntryKind::Directory) {
            if (directory == nullptr)
                directory = entry;
        } else {
            listed[model] = entry;
        }
    }
    if (listed[1] == nullptr && listed[2] == nullptr) {
        // Nothing to take is never a reason to reset the panel: its data
        // may be all there, only not where or as this program looks.
        if (directory != nullptr)
            FailBeforeStore(DirectoryNamedLikeBackup(directory->name)
                            + " There is no backup to take: the panel's FTP service does not show its own "
                              "backup file. Do not reset the panel before its backup is taken.");
        else
            FailBeforeStore("The panel lists no KR-730Backup.xml or KN-730Backup.xml, so there is no backup to "
                            "take: the address may be another device's, or the user may not see the panel's own "
                            "files. Do not reset the panel before its backup is taken.");
        return;
    }
    m_eStage = Stage::ChoosingBackup;
    m_View.ShowTransferInfo(std::string());
    const unsigned attempt = m_nAttempt;
    int model = listed[1] != nullptr ? 1 : 2;
    if (listed[1] != nullptr && listed[2] != nullptr) {
        m_strLog += "The panel holds both " + listed[1]->name + " and " + listed[2]->name + ".\r\n";
        m_View.UpdateData(false);
        model = m_View.AskBackupModel();
        if (!StillChoosing(attempt))
            return;  // stopped while asked: the stop has ended it
        if (model != 1 && model != 2) {
            CancelBackup(m_View.UnansweredReason().empty() ? "no model was chosen" : m_View.UnansweredReason());
            return;
        }
    }
    m_nBackupModel = model;
    m_strBackupName = listed[model]->name;
    m_nBackupListedSize = listed[model]->size;
    m_strLog += "The panel holds " + m_strBackupName
                + (m_nBackupListedSize >= 0 ? " (" + std::to_string(m_nBackupListedSize) + " bytes)" : std::string())
                + ".\r\n";
    m_View.UpdateData(false);

    const std::string destination = m_View.AskBackupDestination(SuggestedBackupName());
    if (!StillChoosing(attempt))
        return;
    if (destination.empty()) {
        CancelBackup(m_View.UnansweredReason().empty() ? "no file was chosen to save it in"
                                                       : m_View.UnansweredReason());
        return;
    }
    m_strBackupDestination = destination;
    ReceiveBackup();
}

std::string CRestoreEngine::SuggestedBackupName() const
{
    std::string address = m_Login.strHost;
    if (m_Login.nPort != 0 && m_Login.nPort != INTERNET_DEFAULT_FTP_PORT)
        address += "_" + std::to_string(m_Login.nPort);
    return std::string(ModelName(m_nBackupModel)) + "Backup-" + ForFileName(address) + "-"
           + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString() + ".XML";
}

void CRestoreEngine::CancelBackup(const std::string& reason)
{
    RestoreOutcome outcome;
    outcome.bBackup = true;
    outcome.bStopped = true;
    outcome.eStage = CurrentStage();  // the question after the listing, not the file check
    outcome.strReason = "The backup was cancelled: " + reason + ".";
    outcome.strDetail = "Nothing was fetched or saved.";
    m_strLog += "Backup cancelled: " + reason + ". " + outcome.strDetail + "\r\n";
    m_View.UpdateData(false);
    ReleaseThenEnd(outcome);
}

void CRestoreEngine::ShowReceived(uint64_t nReceived, int64_t nExpected)
{
    if (nExpected > 0) {
        m_View.ShowProgress(static_cast<int>(std::min<uint64_t>(nReceived, static_cast<uint64_t>(nExpected)) * 100
                                             / static_cast<uint64_t>(nExpected)));
        m_View.ShowTransferInfo(std::to_string(nReceived) + " of " + std::to_string(nExpected)
                                + " bytes of the backup received");
    } else {
        m_View.ShowTransferInfo(std::to_string(nReceived) + " bytes of the backup received");
    }
}

void CRestoreEngine::ReceiveBackup()
{
    m_eStage = Stage::Receiving;
    m_strLog += "Fetching " + m_strBackupName + " from the panel\r\n";
    m_View.UpdateData(false);
    m_View.ShowProgress(0);
    ShowReceived(0, m_nBackupListedSize);
    const std::string name = m_strBackupName;
    const int64_t listedSize = m_nBackupListedSize;
    const bool bCompare = m_bCompare;
    OnLinkWorker("Fetching the backup from the panel", [this, name, listedSize, bCompare] {
        std::string data;
        std::string failure;
        int64_t sizeTold = -1;
        try {
            // Where the listing has no size, the panel may still tell it.
            if (listedSize < 0)
                sizeTold = m_pConnection->GetFileSize(name.c_str());
            const int64_t expected = listedSize >= 0 ? listedSize : sizeTold;
            std::unique_ptr<CInternetFile> file(
                m_pConnection->OpenFile(name.c_str(), GENERIC_READ, FTP_TRANSFER_TYPE_BINARY, 1));
            std::vector<char> piece(64 * 1024);
            auto shown = std::chrono::steady_clock::now();
            while (const unsigned n = file->Read(piece.data(), static_cast<unsigned>(piece.size()))) {
                data.append(piece.data(), n);
                const auto now = std::chrono::steady_clock::now();
                if (now - shown >= kReceivedShownEvery) {
                    shown = now;
                    const uint64_t received = data.size();
                    OnEventLoop([this, received, expected] {
                        if (m_eStage == Stage::Receiving && !m_bStopRequested)
                            ShowReceived(received, expected);
                    });
                }
            }
            file->Close();
        } catch (const CInternetException& e) {
            failure = e.what();
            data.clear();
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
    m_nBackupReceived = data.size();  // told with a failure from here on too
    // What the panel sent must be all of what it has: its listing's size, or
    // its SIZE where the listing does not say.
    const int64_t expected = m_nBackupListedSize >= 0 ? m_nBackupListedSize : nSizeTold;
    if (expected >= 0 && data.size() != static_cast<uint64_t>(expected)) {
        FailBeforeStore("The panel " + std::string(m_nBackupListedSize >= 0 ? "lists " : "gives the size of ")
                        + m_strBackupName + " as " + std::to_string(expected) + " bytes, but it sent "
                        + std::to_string(data.size()) + ".");
        return;
    }
    if (m_bCompare) {
        EndComparison(data.size());  // whatever the panel holds: its bytes are the answer
        return;
    }
    // The check a backup gets before a restore: the declaration and the
    // model's tag in the first block.
    char block[kBlockSize + 1] = {};
    std::memcpy(block, data.data(), std::min<size_t>(data.size(), kBlockSize));
    if (BackupKindOf(block) != m_nBackupModel) {
        FailBeforeStore("The panel's " + m_strBackupName + " is not a valid " + ModelName(m_nBackupModel)
                        + " backup file: its first " + std::to_string(kBlockSize)
                        + " bytes hold no XML declaration and " + ModelName(m_nBackupModel) + " backup tag.");
        return;
    }
    m_strLog += "Received " + std::to_string(data.size()) + " bytes: a valid " + ModelName(m_nBackupModel)
                + " backup.\r\n";
    m_View.UpdateData(false);
    m_View.ShowTransferInfo("Saving the backup...");

    const std::string problem = SaveBackup(data);
    const bool bToStandardOutput = m_strBackupDestination == "-";
    if (!problem.empty()) {
        if (!bToStandardOutput) {
            FailBeforeStore(problem);
            return;
        }
        RestoreOutcome outcome;
        outcome.bBackup = true;
        outcome.eStage = CurrentStage();  // the fetch's end, as a failed save to a file says
        outcome.nBytesReceived = data.size();
        outcome.strReason = problem;
        outcome.strDetail = "What went to standard output is not a whole backup.";
        m_strLog += "Backup failed: " + problem + " " + outcome.strDetail + "\r\n";
        m_View.UpdateData(false);
        ReleaseThenEnd(outcome);
        return;
    }
    RestoreOutcome outcome;
    outcome.bBackup = true;
    outcome.bConfirmed = true;
    outcome.eStage = CurrentStage();
    outcome.strSavedPath = m_strBackupDestination;
    outcome.nBytesReceived = data.size();
    const std::string size = std::to_string(data.size()) + " bytes";
    if (bToStandardOutput) {
        m_strLog += "Backup written to standard output (" + size + ")\r\n";
        outcome.strConfirmation = "The panel's " + std::string(ModelName(m_nBackupModel))
                                  + " backup went to standard output: " + size + ".";
    } else {
        m_strLog += "Backup saved: " + ShownText(m_strBackupDestination) + " (" + size + ")\r\n";
        m_strFilePath = m_strBackupDestination;  // the next step is its restore
        outcome.strConfirmation = "The panel's " + std::string(ModelName(m_nBackupModel)) + " backup is saved: "
                                  + size + " in " + ShownText(m_strBackupDestination.substr(m_strBackupDestination.rfind('/') + 1))
                                  + ".";
    }
    m_View.UpdateData(false);
    m_View.ShowProgress(100);
    ReleaseThenEnd(outcome);
}

std::string CRestoreEngine::SaveBackup(const std::string& data)
{
    if (m_strBackupDestination == "-") {
        errno = 0;
        if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::fflush(stdout) != 0)
            return std::string("Writing the backup to standard output failed: ")
                   + (errno != 0 ? std::strerror(errno) : "it took only part of it") + ".";
        return std::string();
    }
    // Whole and on the disk, or the name as it was: a full disk, a failure, a
    // stop or a crash never leaves a part of a backup under the chosen name.
    const std::string reason = SaveFileWhole(m_strBackupDestination, data);
    if (!reason.empty())
        return "Saving the backup as " + ShownText(m_strBackupDestination) + " failed: " + reason + ".";
    return std::string();
}
