#include "BackupAttempt.h"

#include "BackupCheck.h"
#include "ReasonText.h"
#include "ShownText.h"
#include "TransferRecord.h"
#include "WholeFile.h"

#include <QDate>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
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

const FtpListingEntry* ListedEntry(const std::vector<FtpListingEntry>& found, const char* name)
{
    // A file or link before a directory of the same name in other letter case,
    // and the very name a restore writes before its namesakes in other case:
    // a verify after a restore compares what the restore stored.
    for (const FtpListingEntry& entry : found)
        if (entry.name == name && entry.kind != FtpEntryKind::Directory)
            return &entry;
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

void CBackupAttempt::Begin(bool bBackup, bool bCompare)
{
    m_bBackup = bBackup;
    m_bCompare = bCompare;
    m_nBackupModel = 0;
    m_strBackupName.clear();
    m_nBackupListedSize = -1;
    m_nBackupReceived = 0;
    m_strBackupDestination.clear();
}

CBackupAttempt::Listed CBackupAttempt::FindBackups(const std::vector<FtpListingEntry>& found)
{
    Listed listed;
    for (const int model : {1, 2}) {
        const FtpListingEntry* entry = ListedEntry(found, RemoteBackupName(model));
        if (entry != nullptr && entry->kind == FtpEntryKind::Directory) {
            if (listed.directory == nullptr)
                listed.directory = entry;
        } else {
            listed.byModel[model] = entry;
        }
    }
    return listed;
}

Reason CBackupAttempt::NothingToTake(const Listed& listed)
{
    // Nothing to take is never a reason to reset the panel: its data
    // may be all there, only not where or as this program looks.
    if (listed.directory != nullptr)
        return MakeReason(reasons::kDirectoryNoBackupToTake, {listed.directory->name});
    return MakeReason(reasons::kNoBackupToTake);
}

const FtpListingEntry* CBackupAttempt::FindToCompare(const std::vector<FtpListingEntry>& found, int model,
                                                     const std::string& filePath, Reason& failure)
{
    // The listing's own spelling is the name to ask for, as for a backup; a
    // link so named is the file it names, a directory is no file.
    const auto listed = [&found](int kind) -> const FtpListingEntry* {
        const FtpListingEntry* entry = ListedEntry(found, RemoteBackupName(kind));
        return entry != nullptr && entry->kind != FtpEntryKind::Directory ? entry : nullptr;
    };
    const int otherModel = model == 2 ? 1 : 2;
    if (const FtpListingEntry* own = listed(model))
        return own;
    const std::string file = ShownText(filePath.substr(filePath.rfind('/') + 1));
    if (const FtpListingEntry* directory = ListedEntry(found, RemoteBackupName(model)))
        failure = MakeReason(reasons::kCompareDirectory, {directory->name, file});
    else if (listed(otherModel) != nullptr)
        failure = MakeReason(reasons::kCompareOtherModel, {RemoteBackupName(otherModel), RemoteBackupName(model),
                                                           ModelName(otherModel), file, ModelName(model)});
    else
        failure = MakeReason(reasons::kCompareNoBackup, {RemoteBackupName(model), ModelName(model), file});
    return nullptr;
}

void CBackupAttempt::Take(int model, const FtpListingEntry& entry)
{
    m_nBackupModel = model;
    m_strBackupName = entry.name;
    m_nBackupListedSize = entry.size;
}

std::string CBackupAttempt::HoldsLine() const
{
    return "The panel holds " + m_strBackupName
           + (m_nBackupListedSize >= 0 ? " (" + std::to_string(m_nBackupListedSize) + " bytes)" : std::string())
           + ".";
}

std::string CBackupAttempt::SuggestedName(const PanelLogin& login) const
{
    std::string address = login.strHost;
    if (login.nPort != 0 && login.nPort != INTERNET_DEFAULT_FTP_PORT)
        address += "_" + std::to_string(login.nPort);
    return std::string(ModelName(m_nBackupModel)) + "Backup-" + ForFileName(address) + "-"
           + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString() + ".XML";
}

std::string CBackupAttempt::Fetch(CFtpConnection& connection, const std::string& name, int64_t nListedSize,
                                  int64_t& nSizeTold, const std::function<void(uint64_t, int64_t)>& shown)
{
    // Where the listing has no size, the panel may still tell it.
    if (nListedSize < 0)
        nSizeTold = connection.GetFileSize(name.c_str());
    const int64_t expected = nListedSize >= 0 ? nListedSize : nSizeTold;
    std::unique_ptr<CInternetFile> file(connection.OpenFile(name.c_str(), GENERIC_READ, FTP_TRANSFER_TYPE_BINARY, 1));
    std::string data;
    std::vector<char> piece(64 * 1024);
    auto shownAt = std::chrono::steady_clock::now();
    while (const unsigned n = file->Read(piece.data(), static_cast<unsigned>(piece.size()))) {
        data.append(piece.data(), n);
        const auto now = std::chrono::steady_clock::now();
        if (now - shownAt >= kReceivedShownEvery) {
            shownAt = now;
            shown(data.size(), expected);
        }
    }
    file->Close();
    return data;
}

int CBackupAttempt::ReceivedPercent(uint64_t nReceived, int64_t nExpected)
{
    if (nExpected <= 0)
        return 0;
    return static_cast<int>(std::min<uint64_t>(nReceived, static_cast<uint64_t>(nExpected)) * 100
                            / static_cast<uint64_t>(nExpected));
}

std::string CBackupAttempt::ReceivedWords(uint64_t nReceived, int64_t nExpected)
{
    if (nExpected > 0)
        return ProgressText(progress::kReceivedOf, {std::to_string(nReceived), std::to_string(nExpected)});
    return ProgressText(progress::kReceived, {std::to_string(nReceived)});
}

Reason CBackupAttempt::Received(const std::string& data, int64_t nSizeTold)
{
    m_nBackupReceived = data.size();
    // What the panel sent must be all of what it has: its listing's size, or
    // its SIZE where the listing does not say.
    const int64_t expected = m_nBackupListedSize >= 0 ? m_nBackupListedSize : nSizeTold;
    if (expected >= 0 && data.size() != static_cast<uint64_t>(expected))
        return MakeReason(m_nBackupListedSize >= 0 ? reasons::kBackupSizeListed : reasons::kBackupSizeTold,
                          {m_strBackupName, std::to_string(expected), std::to_string(data.size())});
    return Reason();
}

Reason CBackupAttempt::CheckModel(const std::string& data) const
{
    // The declaration and the model's tag in the first block.
    char block[kBlockSize + 1] = {};
    std::memcpy(block, data.data(), std::min<size_t>(data.size(), kBlockSize));
    if (BackupKindOf(block) == m_nBackupModel)
        return Reason();
    return MakeReason(reasons::kBackupNotValid,
                      {m_strBackupName, ModelName(m_nBackupModel), std::to_string(kBlockSize)});
}

Reason CBackupAttempt::Save(const std::string& data) const
{
    if (ToStandardOutput()) {
        errno = 0;
        if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::fflush(stdout) != 0)
            return MakeReason(reasons::kBackupToOutputFailed,
                              {errno != 0 ? std::string(std::strerror(errno)) : ReasonWord(reasons::kTookOnlyPart)});
        return Reason();
    }
    // Whole and on the disk, or the name as it was: a full disk, a failure, a
    // stop or a crash never leaves a part of a backup under the chosen name.
    const std::string reason = SaveFileWhole(m_strBackupDestination, data);
    if (!reason.empty())
        return MakeReason(reasons::kBackupSaveFailed, {m_strBackupDestination, reason});
    return Reason();
}

RestoreOutcome CBackupAttempt::Saved(uint64_t nSize, std::string& logLine) const
{
    RestoreOutcome outcome;
    outcome.bBackup = true;
    outcome.bConfirmed = true;
    outcome.strSavedPath = m_strBackupDestination;
    outcome.nBytesReceived = nSize;
    const std::string size = std::to_string(nSize) + " bytes";
    // The log's line stays as it is; the confirmation is in the user's words.
    if (ToStandardOutput()) {
        logLine = "Backup written to standard output (" + size + ")\r\n";
        outcome.strConfirmation =
            ReasonText(MakeReason(reasons::kBackupWentToOutput, {ModelName(m_nBackupModel), std::to_string(nSize)}));
    } else {
        logLine = "Backup saved: " + ShownText(m_strBackupDestination) + " (" + size + ")\r\n";
        outcome.strConfirmation = ReasonText(MakeReason(
            reasons::kBackupSaved, {ModelName(m_nBackupModel), std::to_string(nSize),
                                    m_strBackupDestination.substr(m_strBackupDestination.rfind('/') + 1)}));
    }
    return outcome;
}
