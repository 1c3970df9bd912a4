#pragma once
// Back Up Panel and Compare with Panel: which of the panel's backups is
// taken, as the listing spells it, what it is called where it is saved, how
// far its fetch is, and the save itself. Nothing is written until the whole
// file is in and checked, and then in one step, so no half backup ever
// stands under the chosen name. Its members are the event loop's thread's;
// the fetch, on the link worker, touches none of them.

#include "FtpLink.h"
#include "PanelSettings.h"
#include "RestoreOutcome.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The entry of a listing named `name` (letter case aside), a file or link
// before a directory; null when there is none.
const FtpListingEntry* ListedEntry(const std::vector<FtpListingEntry>& found, const char* name);

class CBackupAttempt {
public:
    // The backups a listing holds, by model (1 the KR-730's, 2 the
    // KN-730's), in the listing's own spelling: a server may match names
    // case by case. A link so named is the file it names.
    struct Listed {
        const FtpListingEntry* byModel[3] = {nullptr, nullptr, nullptr};
        const FtpListingEntry* directory = nullptr;  // the first named like a backup
        bool Any() const { return byModel[1] != nullptr || byModel[2] != nullptr; }
        bool Both() const { return byModel[1] != nullptr && byModel[2] != nullptr; }
    };

    // A new attempt: a backup (`bBackup`), and then a comparison
    // (`bCompare`), or a restore; nothing chosen yet.
    void Begin(bool bBackup, bool bCompare);
    bool IsBackup() const { return m_bBackup; }
    // A backup taken only to be compared with the file (Compare with Panel).
    bool IsCompare() const { return m_bCompare; }

    static Listed FindBackups(const std::vector<FtpListingEntry>& found);
    // Why a backup finds nothing to take in `listed`, which holds none.
    static Reason NothingToTake(const Listed& listed);
    // A comparison of the backup `filePath` of `model`: the panel's entry of
    // that model, or null with `failure` saying why there is none.
    static const FtpListingEntry* FindToCompare(const std::vector<FtpListingEntry>& found, int model,
                                                const std::string& filePath, Reason& failure);

    // The panel's file to fetch, of `model`.
    void Take(int model, const FtpListingEntry& entry);
    int Model() const { return m_nBackupModel; }
    const std::string& Name() const { return m_strBackupName; }
    int64_t ListedSize() const { return m_nBackupListedSize; }  // -1: the listing did not say
    // "The panel holds KR-730Backup.xml (717 bytes).": the log's line.
    std::string HoldsLine() const;
    // A file name such as KR-730Backup-192.168.1.73-2026-12-18.XML: the
    // model, the panel's address as set in `login`, today's date.
    std::string SuggestedName(const PanelLogin& login) const;

    void SetDestination(const std::string& destination) { m_strBackupDestination = destination; }
    const std::string& Destination() const { return m_strBackupDestination; }
    bool ToStandardOutput() const { return m_strBackupDestination == "-"; }

    // The bar's percent and the words beside it while the fetch runs;
    // `nExpected` < 0 where nothing told the size.
    // On the link worker, with nothing of the attempt's own: the panel's
    // `name` fetched whole on `connection`, at full speed; `shown` hears how
    // far it is now and then. Where the listing gave no size (`nListedSize`
    // < 0) the panel is asked for it: `nSizeTold`. Raises CInternetException.
    static std::string Fetch(CFtpConnection& connection, const std::string& name, int64_t nListedSize,
                             int64_t& nSizeTold, const std::function<void(uint64_t received, int64_t expected)>& shown);
    static int ReceivedPercent(uint64_t nReceived, int64_t nExpected);
    static std::string ReceivedWords(uint64_t nReceived, int64_t nExpected);

    // The whole file came: its count is kept, and told with a failure from
    // here on too. Why it is not all the panel has (its listing's size, or
    // `nSizeTold` where the listing does not say); empty when it is.
    Reason Received(const std::string& data, int64_t nSizeTold);
    uint64_t ReceivedCount() const { return m_nBackupReceived; }
    // Why `data` is no backup of the chosen model, by the check a backup
    // gets before a restore; empty when it is one.
    Reason CheckModel(const std::string& data) const;
    // Writes the backup to its destination; the reason when it failed.
    Reason Save(const std::string& data) const;
    // A backup saved whole, of `nSize` bytes: what the attempt ends with,
    // and the log's line in `logLine`.
    RestoreOutcome Saved(uint64_t nSize, std::string& logLine) const;

private:
    bool m_bBackup = false;
    bool m_bCompare = false;
    int m_nBackupModel = 0;
    std::string m_strBackupName;
    int64_t m_nBackupListedSize = -1;
    uint64_t m_nBackupReceived = 0;  // what the panel sent of it, once all of it came
    std::string m_strBackupDestination;
};
