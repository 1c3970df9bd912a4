// The engine's parts that need no panel, where a table shows their edges
// better than a run does: the transfer's words beside the bar, and which of
// a listing's entries a backup or a comparison takes.

#include "BackupAttempt.h"
#include "TransferProgress.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(TransferProgressTest, SaysHowFarTheStoreIsAndHowLongIsLeft)
{
    const struct {
        uint64_t nSent;
        uint64_t nSize;
        unsigned nPauseMs;
        const char* words;
        int nPercent;
    } cases[] = {
        {0, 0, 1000, "0 of 0 bytes sent, about 0 s left", 0},
        {0, 1, 1000, "0 of 1 bytes sent, about 1 s left", 0},
        {0, 7552, 1000, "0 of 7552 bytes sent, about 59 s left", 0},            // 59 pieces
        {0, 7553, 1000, "0 of 7553 bytes sent, about 1 min 00 s left", 0},      // a 60th, part of a piece
        {128, 7808, 1000, "128 of 7808 bytes sent, about 1 min 00 s left", 1},
        {0, 1024 * 100, 1000, "0 of 102400 bytes sent, about 13 min 20 s left", 0},
        {0, 128 * 3599, 1000, "0 of 460672 bytes sent, about 59 min 59 s left", 0},
        {0, 128 * 3600, 1000, "0 of 460800 bytes sent, about 1 h 00 min left", 0},
        {0, 128 * 3725, 1000, "0 of 476800 bytes sent, about 1 h 02 min left", 0},
        {300, 300, 1000, "300 of 300 bytes sent, about 0 s left", 100},
        {400, 300, 1000, "400 of 300 bytes sent, about 0 s left", 133},  // never a count below nothing
        {0, 1280, 10, "0 of 1280 bytes sent, about 0 s left", 0},        // a test's short pause
        {0, 1280, 500, "0 of 1280 bytes sent, about 5 s left", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(CTransferProgress::SentWords(c.nSent, c.nSize, c.nPauseMs), c.words);
        EXPECT_EQ(CTransferProgress::Percent(c.nSent, c.nSize), c.nPercent);
    }
}

namespace {

FtpListingEntry Entry(const std::string& name, FtpEntryKind kind = FtpEntryKind::File, int64_t size = 717)
{
    return FtpListingEntry {name, size, kind};
}

std::string NameOf(const FtpListingEntry* entry)
{
    return entry == nullptr ? "(none)" : entry->name;
}

}  // namespace

// The listing's own spelling is the name a backup asks for; the very name a
// restore writes before a namesake in other letter case; a file or link
// before a directory of the name.
TEST(BackupAttemptTest, TakesTheBackupsAsTheListingNamesThem)
{
    using K = FtpEntryKind;
    const struct {
        const char* name;
        std::vector<FtpListingEntry> found;
        const char* kr;         // the KR-730's backup it takes
        const char* kn;         // the KN-730's
        const char* directory;  // a directory named like a backup
    } cases[] = {
        {"none", {Entry("other.XML")}, "(none)", "(none)", "(none)"},
        {"the KR-730's", {Entry("KR-730Backup.xml")}, "KR-730Backup.xml", "(none)", "(none)"},
        {"the KN-730's", {Entry("other.XML"), Entry("KN-730Backup.xml")}, "(none)", "KN-730Backup.xml", "(none)"},
        {"both", {Entry("KN-730Backup.xml"), Entry("KR-730Backup.xml")}, "KR-730Backup.xml", "KN-730Backup.xml",
         "(none)"},
        {"in other letter case", {Entry("KR-730BACKUP.XML")}, "KR-730BACKUP.XML", "(none)", "(none)"},
        {"the very name before a namesake", {Entry("KR-730Backup.XML"), Entry("KR-730Backup.xml")},
         "KR-730Backup.xml", "(none)", "(none)"},
        {"a link", {Entry("KR-730Backup.xml", K::Link, -1)}, "KR-730Backup.xml", "(none)", "(none)"},
        {"a directory", {Entry("KR-730Backup.xml", K::Directory, -1)}, "(none)", "(none)", "KR-730Backup.xml"},
        {"a file before a directory of the name",
         {Entry("kr-730backup.xml", K::Directory, -1), Entry("KR-730BACKUP.xml")}, "KR-730BACKUP.xml", "(none)",
         "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CBackupAttempt::Listed listed = CBackupAttempt::FindBackups(c.found);
        EXPECT_EQ(NameOf(listed.byModel[1]), c.kr);
        EXPECT_EQ(NameOf(listed.byModel[2]), c.kn);
        EXPECT_EQ(NameOf(listed.directory), c.directory);
        EXPECT_EQ(listed.Any(), listed.byModel[1] != nullptr || listed.byModel[2] != nullptr);
    }
}

// A comparison takes the backup of its file's model, or says why there is none.
TEST(BackupAttemptTest, AComparisonTakesItsModelsBackupOrSaysWhyNot)
{
    using K = FtpEntryKind;
    const struct {
        const char* name;
        std::vector<FtpListingEntry> found;
        int model;
        const char* taken;
        const char* failure;
        const char* code;
    } cases[] = {
        {"its own", {Entry("KN-730Backup.xml"), Entry("KR-730Backup.xml")}, 2, "KN-730Backup.xml", "", ""},
        {"the other model's only", {Entry("KN-730Backup.xml")}, 1, "(none)",
         "The panel lists KN-730Backup.xml and no KR-730Backup.xml: it is a KN-730 panel, and b.XML is a KR-730 "
         "backup.", "panel.other-model"},
        {"none", {Entry("other.XML")}, 1, "(none)",
         "The panel lists no KR-730Backup.xml, so it holds no KR-730 backup to compare b.XML with.",
         "listing.no-backup"},
        {"a directory", {Entry("KR-730Backup.xml", K::Directory, -1)}, 1, "(none)",
         "The panel's KR-730Backup.xml is a directory, not a file. There is no backup to compare b.XML with.",
         "listing.directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reason failure;
        EXPECT_EQ(NameOf(CBackupAttempt::FindToCompare(c.found, c.model, "/home/t/b.XML", failure)), c.taken);
        EXPECT_EQ(ReasonWords(failure), c.failure);
        EXPECT_STREQ(failure.code(), c.code);
    }
}

// The fetch's words, and what the whole file must be.
TEST(BackupAttemptTest, CountsWhatCameAgainstWhatThePanelTold)
{
    EXPECT_EQ(CBackupAttempt::ReceivedWords(100, 717), "100 of 717 bytes of the backup received");
    EXPECT_EQ(CBackupAttempt::ReceivedWords(100, -1), "100 bytes of the backup received");
    EXPECT_EQ(CBackupAttempt::ReceivedWords(0, 0), "0 bytes of the backup received");
    EXPECT_EQ(CBackupAttempt::ReceivedPercent(100, 200), 50);
    EXPECT_EQ(CBackupAttempt::ReceivedPercent(300, 200), 100);  // more than listed: never over the bar's end

    const struct {
        int64_t nListed;
        int64_t nSizeTold;
        size_t nSent;
        const char* problem;
    } cases[] = {
        {717, -1, 717, ""},
        {717, -1, 716, "The panel lists KR-730Backup.xml as 717 bytes, but it sent 716."},
        {717, 20, 717, ""},  // the listing's size is the one that counts
        {-1, 700, 717, "The panel gives the size of KR-730Backup.xml as 700 bytes, but it sent 717."},
        {-1, -1, 717, ""},   // nothing told a size: nothing to hold it to
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        CBackupAttempt attempt;
        attempt.Begin(true, false);
        attempt.Take(1, Entry("KR-730Backup.xml", FtpEntryKind::File, c.nListed));
        const Reason problem = attempt.Received(std::string(c.nSent, 'x'), c.nSizeTold);
        EXPECT_EQ(ReasonWords(problem), c.problem);
        EXPECT_STREQ(problem.code(), *c.problem != '\0' ? "backup.short" : "");
        EXPECT_EQ(attempt.ReceivedCount(), c.nSent);  // told with a failure too
    }
}
