// The paced transfer, the progress bar and the completion, through the
// engine, against the panel simulator recording every piece it receives.

#include "FakeWindow.h"
#include "TestSupport.h"
#include "TransferRecord.h"

#include <chrono>
#include <functional>
#include <fstream>
#include <numeric>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// The panel takes 128 bytes at a time.
std::vector<int> ExpectedPieces(size_t size)
{
    std::vector<int> pieces(size / 128, 128);
    if (size % 128)
        pieces.push_back(static_cast<int>(size % 128));
    return pieces;
}

}  // namespace

class TransferTest : public testing::Test {
protected:
    void SetUp() override { SetChunkPauseMsForTesting(15); }
    void TearDown() override { SetChunkPauseMsForTesting(kChunkPauseMs); }

    std::string Backup(size_t size, const char* name = "backup.XML") { return files.Write(name, BackupContent(size)); }
    void Upload(const std::string& path, const PanelSimulator& panel)
    {
        UsePanel(panel.Address());
        ASSERT_TRUE(UploadAndWait(win, path, 60s)) << "the transfer did not end";
    }
    // Starts an upload of `path` and returns while it runs.
    void StartUpload(const std::string& path, const PanelSimulator& panel)
    {
        UsePanel(panel.Address());
        win.strPathBox = path;
        win.engine.OnBnClickedUpload();
        ASSERT_TRUE(WaitUntil([&] { return win.engine.IsStoreBegun(); }, 10s)) << LogLines(win).join("\n").toStdString();
    }
    bool WaitForTheEnd() { return WaitUntil([&] { return !win.engine.IsAttemptRunning(); }, 60s); }
    // After a failure: no success, nothing left open, and Upload works again.
    void ExpectCleanFailureThenSuccess(const std::string& path, const NothingLeftOpen& nothingLeft)
    {
        const QStringList lines = LogLines(win);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_FALSE(lines.contains("Successful Completion")) << lines.join("\n").toStdString();
        EXPECT_TRUE(lines.last().startsWith("Upload failed: ")) << lines.last().toStdString();
        EXPECT_FALSE(win.bLastConfirmed);
        nothingLeft.Check();

        PanelSimulator healthy;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << BackupContent(400);
        Upload(path, healthy);
        EXPECT_EQ(LogLines(win).last(), "Successful Completion");
        EXPECT_TRUE(win.bLastConfirmed);
        EXPECT_EQ(healthy.StoredFile("KR-730Backup.xml"), BackupContent(400));
    }

    TempDir files;
    FakeWindow win;
};

TEST_F(TransferTest, SendsTheFileInPacedPiecesByteForByte)
{
    struct Case {
        size_t size;
        uint32_t lastRead;  // bytes of the sender's last read, or the first block's
    };
    // 1024 and 2048 end on a read that returns nothing; 1280 on a read of 256;
    // 1000 and 60 never read after the check.
    // The simulator tells the pieces apart by its reads: a gap that it keeps
    // up with on a loaded machine under a sanitizer too.
    SetChunkPauseMsForTesting(40);
    for (const Case c : {Case {1000, 1000}, Case {1024, 0}, Case {1280, 256}, Case {2048, 0}, Case {60, 60}}) {
        SCOPED_TRACE(c.size);
        PanelSimulator panel;
        Upload(Backup(c.size), panel);
        EXPECT_EQ(panel.Pieces(), ExpectedPieces(c.size));
        EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(c.size));
        EXPECT_EQ(panel.StoreEnds(), QStringList {"eof"}) << "an orderly end must stay an orderly end";
        EXPECT_EQ(panel.CompletedStores(), 1);
        EXPECT_EQ(g_nBufferBytes, c.lastRead);
        const QStringList lines = LogLines(win);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.mid(lines.size() - 2),
                  (QStringList {QStringLiteral("Output %1 of %1").arg(c.size), "Successful Completion"}));
        EXPECT_EQ(win.barValues.back(), 100);
        EXPECT_FALSE(win.engine.IsProgressTimerRunning());
        EXPECT_FALSE(g_SourceFile.IsOpen());
    }
}

// A touch moves the modification time as an edit does, and leaves the
// bytes alone: the sender reads them again to tell the two apart.
TEST_F(TransferTest, AnEditWhileSendingFailsAndARenameADeletionOrATouchDoesNot)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;  // done while the first block goes out
        bool succeeds;
    };
    const auto overwrite = [](const std::string& path, off_t at) {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(at);
        f << std::string(100, 'X');
    };
    const std::vector<Case> cases = {
        {"an in-place edit of bytes already sent", [&](const std::string& p) { overwrite(p, 0); }, false},
        {"an in-place edit of bytes not yet read", [&](const std::string& p) { overwrite(p, 1500); }, false},
        {"a new file renamed over it",
         [](const std::string& p) {
             std::ofstream(p + ".new", std::ios::binary) << std::string(2048, 'N');
             ASSERT_EQ(rename((p + ".new").c_str(), p.c_str()), 0);
         },
         true},
        {"deleted", [](const std::string& p) { ASSERT_EQ(unlink(p.c_str()), 0); }, true},
        {"touched", [](const std::string& p) { ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), nullptr, 0), 0); }, true},
        {"touched with a date of its own (touch -d)",
         [](const std::string& p) {
             const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel;
        const std::string path = Backup(2048);
        StartUpload(path, panel);
        c.change(path);
        ASSERT_TRUE(WaitForTheEnd());
        // The first block always comes from the check, not from a second read.
        EXPECT_EQ(panel.StoredFile("KR-730Backup.xml").substr(0, 1024), BackupContent(2048).substr(0, 1024));
        if (c.succeeds) {
            EXPECT_EQ(LogLines(win).last(), "Successful Completion");
            EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(2048)) << "the checked bytes were not sent";
        } else {
            EXPECT_TRUE(LogLines(win).last().contains("The backup file was changed while it was sent"))
                << LogLines(win).last().toStdString();
            EXPECT_FALSE(LogLines(win).contains("Successful Completion"));
            EXPECT_EQ(panel.CompletedStores(), 0);
        }
    }
}

// A change of the file's metadata moves only its change time, as an edit
// that puts the modification time back does: the sender reads the bytes
// again to tell them apart.
TEST_F(TransferTest, AChangeOfTheMetadataIsNoEditButAnEditThatPutsTheTimeBackIs)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;  // done once the first piece is out
        bool succeeds;
    };
    // Writes 100 bytes at `at`, then sets the times back to what they were.
    const auto editKeepingTheTime = [](const std::string& path, off_t at) {
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        {
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(at);
            f << std::string(100, 'X');
        }
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    };
    const std::vector<Case> cases = {
        {"chmod", [](const std::string& p) { ASSERT_EQ(chmod(p.c_str(), 0400), 0); }, true},
        {"an extended attribute",
         [](const std::string& p) {
             if (setxattr(p.c_str(), "user.torlund.test", "1", 1, 0) != 0) {
                 ASSERT_EQ(chmod(p.c_str(), 0600), 0);  // none here for users (tmpfs before Linux 6.6)
             }
         },
         true},
        {"a new access time",
         [](const std::string& p) {
             const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
             ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         },
         true},
        {"an edit of bytes sent, the time put back", [&](const std::string& p) { editKeepingTheTime(p, 0); }, false},
        {"an edit of bytes read but not yet sent, the time put back",
         [&](const std::string& p) { editKeepingTheTime(p, 900); }, false},
        {"an edit of bytes not yet read, the time put back",
         [&](const std::string& p) { editKeepingTheTime(p, 1500); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel;
        const std::string path = Backup(2048);
        StartUpload(path, panel);
        ASSERT_TRUE(WaitUntil([] { return g_nBytesSent.load() > 0; }, 10s));
        ASSERT_LT(g_nBytesSent.load(), 1024u) << "the change came after the block it should fall in";
        c.change(path);
        ASSERT_TRUE(WaitForTheEnd());
        if (c.succeeds) {
            EXPECT_EQ(LogLines(win).last(), "Successful Completion");
            EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(2048));
        } else {
            EXPECT_TRUE(LogLines(win).last().contains("The backup file was changed while it was sent"))
                << LogLines(win).last().toStdString();
            EXPECT_FALSE(LogLines(win).contains("Successful Completion"));
            EXPECT_EQ(panel.CompletedStores(), 0);
        }
    }
}

TEST_F(TransferTest, AnEditAfterTheLastByteBeforeThePanelsVerdictIsNoSuccessButATouchIs)
{
    // The panel answers the data's end two seconds late. A change then comes
    // after every byte went out and after the sender's last look at the file;
    // only the engine's look after the 226 can still see it.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        bool succeeds;
    };
    const std::vector<Case> cases = {
        {"an edit in place",
         [](const std::string& p) {
             std::fstream edit(p, std::ios::in | std::ios::out | std::ios::binary);
             edit.seekp(100);
             edit << std::string(10, 'X');
         },
         false},
        {"a touch", [](const std::string& p) { ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), nullptr, 0), 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel({"--final-reply-delay", "2"});
        const std::string path = Backup(1000);
        StartUpload(path, panel);
        ASSERT_TRUE(WaitUntil([&] { return !panel.Events("store-end").empty(); }, 30s)) << "the data did not end";
        c.change(path);
        ASSERT_EQ(panel.CompletedStores(), 0) << "the panel's verdict came before the change";
        ASSERT_TRUE(WaitForTheEnd());
        EXPECT_EQ(panel.CompletedStores(), 1) << "the panel did not answer 226";
        const QStringList lines = LogLines(win);
        if (c.succeeds) {
            EXPECT_EQ(lines.last(), "Successful Completion") << lines.join("\n").toStdString();
            EXPECT_TRUE(win.bLastConfirmed);
        } else {
            EXPECT_FALSE(lines.contains("Successful Completion")) << lines.join("\n").toStdString();
            EXPECT_TRUE(lines.last().contains("The backup file was changed while it was sent"))
                << lines.last().toStdString();
            EXPECT_FALSE(win.bLastConfirmed);
        }
    }
}

// A stop that lands after the last piece, while the panel's verdict is
// awaited: the panel may well hold the whole file, and the log must not say
// that it holds no complete backup.
TEST_F(TransferTest, AStopAfterTheLastPieceSaysThePanelMayHoldTheWholeBackup)
{
    PanelSimulator panel({"--final-reply-delay", "3"});
    StartUpload(Backup(1000), panel);
    ASSERT_TRUE(WaitUntil([&] { return !panel.Events("store-end").empty(); }, 30s)) << "the data did not end";
    win.engine.RequestStop("The upload was stopped by the user.");
    const auto stopped = steady_clock::now();
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_LT(steady_clock::now() - stopped, 2s) << "the stop waited for the panel's verdict";
    const QString last = LogLines(win).last();
    EXPECT_FALSE(last.contains("holds no complete backup")) << last.toStdString();
    EXPECT_TRUE(last.contains("All 1000 bytes were handed to the network before that, so the panel may hold the "
                              "whole backup, but it was not heard to confirm it."))
        << last.toStdString();
    EXPECT_FALSE(win.bLastConfirmed);
}

TEST_F(TransferTest, OneTransferAtATimeInTheProgram)
{
    // Two engines in one process share the one transfer record: a second
    // transfer let through would tear it from under the first. Both engines
    // are the child's own, so that they end (and their threads with them)
    // before it does.
    RunInChild("a second engine's Upload while a transfer runs (the two share one transfer record)", [&] {
        SetChunkPauseMsForTesting(100);
        PanelSimulator panel;
        UsePanel(panel.Address());
        FakeWindow first;
        first.strPathBox = Backup(1000);
        first.engine.OnBnClickedUpload();
        ASSERT_TRUE(WaitUntil([&] { return first.engine.IsStoreBegun(); }, 10s)) << LogLines(first).join("\n").toStdString();
        FakeWindow second;  // a second engine shares the process's transfer record
        const std::string other = files.Write("other.XML", BackupContent(600));
        ASSERT_TRUE(UploadAndWait(second, other, 10s));
        EXPECT_EQ(LogLines(second), QStringList {"Another restore is running in this program: wait until it has "
                                                 "finished, then upload again."});
        EXPECT_EQ(panel.Events("connect").size(), 1u) << "the second engine reached the panel";
        ASSERT_TRUE(WaitUntil([&] { return !first.engine.IsAttemptRunning(); }, 60s));
        EXPECT_EQ(LogLines(first).last(), "Successful Completion");
        ASSERT_TRUE(UploadAndWait(second, other, 30s));
        EXPECT_EQ(LogLines(second).last(), "Successful Completion") << "the record was not let go with the transfer";
    });
}

TEST_F(TransferTest, BarStepsWithEveryPieceAndRestartsFromZero)
{
    SetChunkPauseMsForTesting(800);  // well over a tick, as the real pause is
    PanelSimulator panel;
    for (const auto& [size, expected] :
         {std::pair {size_t {1000}, std::vector<int> {0, 12, 25, 38, 51, 64, 76, 89, 100}},
          std::pair {size_t {1280}, std::vector<int> {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}}}) {
        SCOPED_TRACE(size);
        win.barValues.clear();
        Upload(Backup(size), panel);
        EXPECT_EQ(win.barValues, expected);
    }
}

TEST_F(TransferTest, RealPaceKeepsASecondBetweenPiecesAndEndsAtTheNextTick)
{
    SetChunkPauseMsForTesting(kChunkPauseMs);
    PanelSimulator panel;
    StartUpload(Backup(300), panel);
    ASSERT_TRUE(WaitUntil([&] { return !win.engine.IsAttemptRunning(); }, 20s));
    const double ended = duration<double>(system_clock::now().time_since_epoch()).count();

    const std::vector<QJsonObject> pieces = panel.Events("piece");
    ASSERT_EQ(pieces.size(), 3u);
    ExpectASecondBetweenPieces(pieces);
    // The closing lines: after the last piece's pause, at the first tick after it.
    const double afterLast = ended - pieces.back()["t"].toDouble();
    EXPECT_GE(afterLast, 1.0);
    EXPECT_LE(afterLast, 1.0 + 0.5 + 0.3);
    EXPECT_EQ(LogLines(win).last(), "Successful Completion");
}

TEST_F(TransferTest, EveryFaultEndsInAClearLineWithNothingLeftOpen)
{
    struct Fault {
        const char* name;
        QStringList simulator;
        const char* reason;  // part of the failure line
    };
    const std::vector<Fault> faults = {
        {"data connection reset mid-transfer", {"--drop-data-after", "300"}, "Writing to the panel failed"},
        {"session dropped mid-transfer", {"--drop-session-after", "300"}, "Writing to the panel failed"},
        // A final reply other than 226 or 250 is quoted whole.
        {"final reply 452", {"--final-reply", "452 Insufficient storage space."},
         "(panel reply 452 Insufficient storage space.)"},
        {"final reply 426", {"--final-reply", "426 Connection closed; transfer aborted."},
         "(panel reply 426 Connection closed; transfer aborted.)"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        const std::string path = Backup(1000);
        const NothingLeftOpen nothingLeft(win.engine);
        {
            PanelSimulator panel(fault.simulator);
            Upload(path, panel);
        }
        const QString last = LogLines(win).last();
        EXPECT_TRUE(last.contains(fault.reason)) << last.toStdString();
        EXPECT_TRUE(last.contains("1000 bytes were handed to the network")) << last.toStdString();
        ExpectCleanFailureThenSuccess(path, nothingLeft);
    }
}

TEST_F(TransferTest, NoBrokenOffStoreIsEverCompleteOnThePanel)
{
    SetChunkPauseMsForTesting(100);
    struct BreakOff {
        const char* name;
        QStringList simulator;
        std::function<void(FakeWindow&, const std::string&)> during;  // called once pieces flow
        const char* how;  // how the panel saw the data end
    };
    const std::vector<BreakOff> cases = {
        {"stopped by the user", {}, [](FakeWindow& w, const std::string&) { w.engine.RequestStop("The upload was stopped by the user."); }, "reset"},
        {"the window goes", {}, [](FakeWindow& w, const std::string&) { w.engine.StopAtOnce(); }, "reset"},
        {"the source ends early", {},
         [](FakeWindow&, const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 700), 0); }, "reset"},
        {"the panel drops the data", {"--drop-data-after", "300"}, [](FakeWindow&, const std::string&) {},
         "panel-reset"},
    };
    for (const BreakOff& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Backup(3000);
        PanelSimulator panel(c.simulator);
        StartUpload(path, panel);
        ASSERT_TRUE(WaitUntil([] { return g_nBytesSent >= 256; }, 10s));
        c.during(win, path);
        ASSERT_TRUE(WaitForTheEnd());
        EXPECT_FALSE(LogLines(win).contains("Successful Completion"));
        ASSERT_TRUE(WaitUntil([&] { return !panel.StoreEnds().isEmpty(); }, 5s));
        EXPECT_EQ(panel.StoreEnds(), QStringList {c.how});
        EXPECT_EQ(panel.CompletedStores(), 0) << "the panel took a broken-off store as complete";
    }
}

TEST_F(TransferTest, APanelThatStopsTakingDataIsNoticedWithinItsBound)
{
    // Its kernel takes a window's worth; after that, every piece stays unacknowledged.
    SetChunkPauseMsForTesting(200);
    const size_t size = 40000;  // longer, at this pace, than the bound
    PanelSimulator panel({"--stall-data"});
    UsePanel(panel.Address());
    const NothingLeftOpen nothingLeft(win.engine);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(UploadAndWait(win, Backup(size), 120s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s + 10s);
    const QString last = LogLines(win).last();
    EXPECT_TRUE(last.contains("Writing to the panel failed: the panel has taken no data for 30 s.")) << last.toStdString();
    EXPECT_LT(g_nBytesSent.load(), size) << "the stall was noticed only at the end";
    nothingLeft.Check();
}

TEST_F(TransferTest, SourceThatShrinksOrGrowsIsAFailure)
{
    struct Case {
        size_t checkedSize;
        size_t newSize;
        const char* reason;
    };
    // 2000 is no whole number of pieces: the last piece must still stop at
    // the checked size when the file has grown.
    for (const Case c : {Case {2048, 500, "shorter than when it was checked"},
                         Case {2048, 3000, "changed while it was sent"},
                         Case {2000, 3000, "changed while it was sent"}}) {
        SCOPED_TRACE(testing::Message() << c.checkedSize << " -> " << c.newSize);
        const std::string path = Backup(c.checkedSize);
        PanelSimulator panel;
        const NothingLeftOpen nothingLeft(win.engine);
        StartUpload(path, panel);
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.newSize)), 0);
        ASSERT_TRUE(WaitForTheEnd());
        const QString last = LogLines(win).last();
        EXPECT_TRUE(last.contains(c.reason)) << last.toStdString();
        const std::vector<int> pieces = panel.Pieces();
        const size_t received = std::accumulate(pieces.begin(), pieces.end(), size_t {0});
        EXPECT_LE(received, c.checkedSize) << "more than the size taken at the check was sent";
        ExpectCleanFailureThenSuccess(path, nothingLeft);
    }
}

// After the panel's 226 and its size, the stored file is read back on the
// store's session and compared byte for byte with what was sent: a panel
// that keeps the size but not the bytes is no success, one that cannot give
// the file back keeps the verdict of its 226 and its size.
TEST_F(TransferTest, TheReadBackComparesWhatThePanelHoldsWithWhatWasSent)
{
    const QString differs = "Upload failed: The panel answered that the store is complete, but what it holds differs "
                            "from the backup at byte offset ";
    const QString again = " All 1000 bytes were handed to the network. Upload the file again.";
    const QStringList noSize = {"--size-reply", "unsupported"};
    struct Row {
        const char* name;
        QStringList simulator;
        bool bReadBack;
        RestoreOutcome::ReadBack verdict;
        QString last;  // the log's last line
        int64_t firstDifference;
        int64_t length;
    };
    const std::vector<Row> rows = {
        {"the same bytes", {}, true, RestoreOutcome::Equal, "Successful Completion", -1, 1000},
        {"the first byte flipped", {"--flip-stored-byte", "0"}, true, RestoreOutcome::Different,
         differs + "0." + again, 0, 1000},
        {"the last byte flipped", {"--flip-stored-byte", "999"}, true, RestoreOutcome::Different,
         differs + "999." + again, 999, 1000},
        {"cut short, no SIZE", QStringList {"--cut-stored-file", "700"} + noSize, true, RestoreOutcome::Different,
         differs + "700: it gave back 700 of 1000 bytes." + again, 700, 700},
        {"cut to nothing, no SIZE", QStringList {"--cut-stored-file", "0"} + noSize, true, RestoreOutcome::Different,
         differs + "0: it gave back 0 of 1000 bytes." + again, 0, 0},
        // Every byte sent is there, and more after them: no SIZE says so, only the length.
        {"grown, no SIZE", QStringList {"--grow-stored-file", "400"} + noSize, true, RestoreOutcome::Different,
         differs + "1000: it gave back 1400 of 1000 bytes." + again, 1000, 1400},
        {"RETR refused", {"--fail", "RETR=550 Not allowed."}, true, RestoreOutcome::NotPossible,
         "Successful Completion", -1, -1},
        // What the setting gives up: the flipped byte goes unseen.
        {"turned off, a byte flipped", {"--flip-stored-byte", "0"}, false, RestoreOutcome::NotDone,
         "Successful Completion", -1, -1},
        // A wrong size says enough: nothing is read back.
        {"a wrong size", {"--size-reply", "wrong"}, true, RestoreOutcome::NotDone,
         "Upload failed: The panel answered that the store is complete, but the panel holds 999 of 1000 bytes." + again,
         -1, -1},
    };
    const std::string path = Backup(1000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PanelSimulator panel(row.simulator);
        UsePanel(panel.Address());
        const ReadBackSet readBack(row.bReadBack);
        const NothingLeftOpen nothingLeft(win.engine);
        ASSERT_TRUE(UploadAndWait(win, path, 60s));
        EXPECT_EQ(LogLines(win).last(), row.last);
        const RestoreOutcome& outcome = win.engine.LastOutcome();
        EXPECT_EQ(outcome.eReadBack, row.verdict);
        EXPECT_EQ(outcome.nFirstDifference, row.firstDifference);
        EXPECT_EQ(outcome.nReadBackLength, row.length);
        EXPECT_EQ(outcome.bConfirmed, row.last == "Successful Completion");
        EXPECT_EQ(outcome.strReadBackProblem.empty(), row.verdict != RestoreOutcome::NotPossible)
            << outcome.strReadBackProblem;
        const QStringList commands = panel.Commands();
        EXPECT_EQ(commands.contains("RETR KR-730Backup.xml"), row.verdict != RestoreOutcome::NotDone)
            << commands.join(" | ").toStdString();
        EXPECT_EQ(commands.filter("USER").size(), 1) << "the read-back logged in again";
        EXPECT_EQ(commands.last(), "QUIT");
        nothingLeft.Check();
    }
}

TEST_F(TransferTest, AStopDuringTheReadBackEndsItAtOnceWithTheReset)
{
    PanelSimulator panel({"--hold-retrieve-after", "100"});
    const std::string path = Backup(1000);
    const NothingLeftOpen nothingLeft(win.engine);
    StartUpload(path, panel);
    ASSERT_TRUE(WaitUntil([&] { return panel.Fields("fault", "what").contains("file sent in part"); }, 60s));
    const auto start = steady_clock::now();
    win.engine.RequestStop("The upload was stopped by the user.");
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_LT(steady_clock::now() - start, 2s) << "the stop did not reach the read-back";
    // The panel confirmed the store and its size before: that stands.
    EXPECT_EQ(LogLines(win).last(), "Successful Completion");
    EXPECT_EQ(win.engine.LastOutcome().eReadBack, RestoreOutcome::NotPossible);
    // The user's stop, not a panel that cannot be read back.
    EXPECT_EQ(win.strBesideBar, "The panel confirmed and holds all 1000 bytes, but its read-back was stopped, so the "
                                "content was not compared.");
    ASSERT_TRUE(WaitUntil([&] { return !panel.Fields("retrieve-end", "how").isEmpty(); }, 5s));
    EXPECT_EQ(panel.Fields("retrieve-end", "how"), QStringList {"reset"});
    nothingLeft.Check();
}

// A read-back that breaks off is compared as far as it came: a byte that
// differs there fails the restore with its offset, whatever the rest holds;
// bytes that all match keep the verdict of the 226 and the size, and say how
// many were compared.
struct ReadBackBreakOff {
    const char* name;
    QStringList simulator;
    RestoreOutcome::ReadBack verdict;
    QString text;  // the log's last line for a failure, else what is beside the bar
    int64_t firstDifference;
};

void PrintTo(const ReadBackBreakOff& breakOff, std::ostream* out) { *out << breakOff.name; }

const QString kDiffersBeforeTheBreak =
    "Upload failed: The panel answered that the store is complete, but what it holds differs from the backup at "
    "byte offset 50: its read-back broke off after 100 of 1000 bytes. All 1000 bytes were handed to the network. "
    "Upload the file again.";
const QString kMatchedBeforeTheBreak = "The panel confirmed and holds all 1000 bytes, but its read-back broke off "
                                       "after 100 bytes, which match; the rest was not compared.";

const ReadBackBreakOff kReadBackBreakOffs[] = {
    {"a byte that differs, then a stall", {"--flip-stored-byte", "50", "--hold-retrieve-after", "100"},
     RestoreOutcome::Different, kDiffersBeforeTheBreak, 50},
    {"a byte that differs, then 421", {"--flip-stored-byte", "50", "--retrieve-421-after", "100"},
     RestoreOutcome::Different, kDiffersBeforeTheBreak, 50},
    {"the bytes match, then 421", {"--flip-stored-byte", "500", "--retrieve-421-after", "100"},
     RestoreOutcome::NotPossible, kMatchedBeforeTheBreak, -1},
    {"the bytes match, then 421, no SIZE", {"--retrieve-421-after", "100", "--size-reply", "unsupported"},
     RestoreOutcome::NotPossible,
     "The panel confirmed all 1000 bytes; it does not tell the size it holds, so that was not checked, and its "
     "read-back broke off after 100 bytes, which match; the rest was not compared.",
     -1},
};

class ReadBackBreakOffTest : public TransferTest, public testing::WithParamInterface<ReadBackBreakOff> {};

TEST_P(ReadBackBreakOffTest, AReadBackThatBreaksOffIsComparedAsFarAsItCame)
{
    const ReadBackBreakOff& row = GetParam();
    const std::string path = Backup(1000);
    PanelSimulator panel(row.simulator);
    const NothingLeftOpen nothingLeft(win.engine);
    Upload(path, panel);
    const RestoreOutcome& outcome = win.engine.LastOutcome();
    EXPECT_EQ(outcome.eReadBack, row.verdict);
    EXPECT_EQ(outcome.nFirstDifference, row.firstDifference);
    EXPECT_EQ(outcome.nReadBackCompared, 100);
    EXPECT_EQ(outcome.nReadBackLength, -1) << "a read-back that broke off was taken for the whole file";
    EXPECT_FALSE(outcome.strReadBackProblem.empty());
    if (row.verdict == RestoreOutcome::Different) {
        EXPECT_FALSE(outcome.bConfirmed);
        EXPECT_EQ(LogLines(win).last(), row.text);
        EXPECT_FALSE(LogLines(win).contains("Successful Completion"));
    } else {
        EXPECT_TRUE(outcome.bConfirmed);
        EXPECT_EQ(LogLines(win).last(), "Successful Completion");
        EXPECT_EQ(QString::fromStdString(win.strBesideBar), row.text);
    }
    nothingLeft.Check();
}

INSTANTIATE_TEST_SUITE_P(ReadBackBreaksOff, ReadBackBreakOffTest, testing::ValuesIn(kReadBackBreakOffs), RowName());

// A SIZE answer that gives no number is no size: the restore keeps the 226's
// verdict and the read-back's, and quotes the answer as it came.
TEST_F(TransferTest, ASizeAnswerThatGivesNoNumberIsQuotedAndTakenAsUnknown)
{
    struct Row {
        QString answer;
        bool bReadBack;
        QString besideBar;
    };
    const std::vector<Row> rows = {
        {"213 99999999999999999999999", false,
         "The panel confirmed all 717 bytes; its answer to SIZE, \"213 99999999999999999999999\", gives no size, so "
         "that was not checked."},
        {"213 717abc", false,
         "The panel confirmed all 717 bytes; its answer to SIZE, \"213 717abc\", gives no size, so that was not "
         "checked."},
        {"213 717abc", true, "The panel confirmed and holds exactly this backup: 717 bytes read back and compared."},
    };
    const std::string path = Backup(717);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer.toStdString() + (row.bReadBack ? ", read back" : ""));
        PanelSimulator panel({"--size-answer", row.answer});
        const ReadBackSet readBack(row.bReadBack);
        Upload(path, panel);
        EXPECT_EQ(LogLines(win).last(), "Successful Completion");
        EXPECT_EQ(QString::fromStdString(win.strBesideBar), row.besideBar);
        EXPECT_EQ(win.engine.LastOutcome().nStoredSize, -1);
        EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(717));
    }
}

// A stop after the panel's 226, while the size it holds is awaited: the
// panel's word stands, and the end says what was not checked, not that the
// panel "does not tell" a size it was never heard on.
TEST_F(TransferTest, AStopWhileTheSizeIsAwaitedSaysWhatWasConfirmedAndWhatWasNotChecked)
{
    for (const bool bReadBack : {true, false}) {
        SCOPED_TRACE(bReadBack ? "read-back on" : "read-back off");
        PanelSimulator panel({"--slow", "SIZE=5"});
        const ReadBackSet readBack(bReadBack);
        const NothingLeftOpen nothingLeft(win.engine);
        StartUpload(Backup(500), panel);
        ASSERT_TRUE(WaitUntil([&] { return panel.Commands().contains("SIZE KR-730Backup.xml"); }, 30s));
        EXPECT_TRUE(win.engine.IsCheckingConfirmedStore());
        EXPECT_FALSE(win.engine.IsAwaitingConfirmation()) << "the 226 came: the verdict is not awaited";
        const auto start = steady_clock::now();
        win.engine.RequestStop("The upload was stopped by the user.");
        ASSERT_TRUE(WaitUntil([&] { return !win.engine.IsAttemptRunning(); }, 10s));
        EXPECT_LT(steady_clock::now() - start, 3s) << "the stop did not reach the wait for SIZE";
        EXPECT_EQ(LogLines(win).last(), "Successful Completion");
        EXPECT_EQ(win.strBesideBar,
                  "The panel confirmed all 500 bytes, but the check was stopped before it told the size it holds, so "
                      + std::string(bReadBack ? "neither its size nor its content was checked."
                                              : "its size was not checked."));
        EXPECT_TRUE(panel.Commands().filter("RETR").isEmpty()) << "the read-back went on after the stop";
        nothingLeft.Check();
    }
}
