// The main restore paths against a real FTP server, Debian's vsftpd, on
// loopback: what the panel simulator plays, a real server must agree with.

#include "FakeWindow.h"
#include "TestSupport.h"
#include "TransferRecord.h"
#include "VsftpdServer.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

#define SKIP_WITHOUT(server)                   \
    if (!(server).SkipReason().empty())        \
    GTEST_SKIP() << (server).SkipReason()

// Data connections from an ephemeral port: port 20 is one for the whole
// machine, and servers of tests that run side by side would fight for it.
VsftpdOptions Options()
{
    VsftpdOptions options;
    options.bConnectFromPort20 = false;
    return options;
}

class VsftpdTest : public testing::Test {
protected:
    static void SetUpTestSuite() { SetChunkPauseMsForTesting(15); }
    static void TearDownTestSuite() { SetChunkPauseMsForTesting(kChunkPauseMs); }

    TempDir files;
    FakeWindow win;
};

TEST_F(VsftpdTest, StoresTheBackupByteForByte)
{
    VsftpdServer server(Options());
    SKIP_WITHOUT(server);
    UsePanel(QString::fromStdString(server.Address()));
    const std::string path = files.Write("site backup.XML", BackupContent(3000));
    const NothingLeftOpen nothingLeft(win.engine);
    ASSERT_TRUE(UploadAndWait(win, path, 60s));
    EXPECT_EQ(LogLines(win).mid(LogLines(win).size() - 2),
              (QStringList {"Output 3000 of 3000", "Successful Completion"}));
    EXPECT_EQ(server.StoredFile("KR-730Backup.xml"), BackupContent(3000));
    ASSERT_TRUE(server.WaitForTransfers(1, 5s));
    EXPECT_EQ(server.Transfers().back().cCompletion, 'c');
    EXPECT_EQ(server.Transfers().back().cType, 'b') << "not stored in image type";
    nothingLeft.Check();
}

TEST_F(VsftpdTest, FailuresEndAsOnAPanel)
{
    struct Failure {
        const char* name;
        VsftpdOptions server;
        QString password;
        size_t size;
        std::function<void(FakeWindow&)> during;  // once pieces flow; empty: nothing
        QStringList tail;   // the log's last lines; empty: a failed transfer
        const char* reason; // in the reason beside the bar, or in the failure line
        bool incomplete;    // the server logged a store that it did not complete
    };
    VsftpdOptions noBackup = Options();
    noBackup.strSeedName.clear();
    VsftpdOptions smallDisk = Options();
    smallDisk.nDiskBytes = 8192;
    const std::vector<Failure> failures = {
        {"wrong password", Options(), "000000", 700, {}, {"Panel does not recognize application"},
         "the panel refused the user name or password", false},
        {"no backup listed", noBackup, "173073", 700, {}, {"Server could not accomodate the FTP file"},
         "The panel lists no *.XML file.", false},
        {"disk full", smallDisk, "173073", 16000, {}, {}, "(panel reply 451 Failure writing to local file.)", true},
        {"stopped by the user", Options(), "173073", 3000,
         [](FakeWindow& w) { w.engine.RequestStop("The upload was stopped by the user."); }, {}, "stopped by the user", true},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        VsftpdServer server(f.server);
        SKIP_WITHOUT(server);
        UsePanel(QString::fromStdString(server.Address()), "Corvex", f.password);
        const std::string path = files.Write("site backup.XML", BackupContent(f.size));
        const NothingLeftOpen nothingLeft(win.engine);
        win.strPathBox = path;
        win.engine.OnBnClickedUpload();
        if (f.during) {
            ASSERT_TRUE(WaitUntil([] { return g_nBytesSent >= 256; }, 10s));
            f.during(win);
        }
        ASSERT_TRUE(WaitUntil([&] { return !win.engine.IsAttemptRunning(); }, 60s));
        const QStringList lines = LogLines(win);
        EXPECT_FALSE(lines.contains("Successful Completion"));
        if (f.tail.isEmpty()) {
            EXPECT_TRUE(lines.last().startsWith("Upload failed: ")) << lines.last().toStdString();
            EXPECT_TRUE(lines.last().contains(f.reason)) << lines.last().toStdString();
        } else {
            EXPECT_EQ(lines.mid(lines.size() - f.tail.size()), f.tail);
            EXPECT_NE(win.strReason.find(f.reason), std::string::npos) << win.strReason;
        }
        if (f.incomplete) {
            ASSERT_TRUE(server.WaitForTransfers(1, 5s));
            EXPECT_EQ(server.Transfers().back().cCompletion, 'i') << "the server took a broken-off store as complete";
        } else {
            EXPECT_TRUE(server.Transfers().empty());
        }
        nothingLeft.Check();
    }
}
