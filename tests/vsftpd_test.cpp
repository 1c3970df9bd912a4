// The main restore paths against a real FTP server, Debian's vsftpd, on
// loopback: what the panel simulator plays, a real server must agree with.

#include "FakeWindow.h"
#include "PrivateNetwork.h"
#include "TestSupport.h"
#include "TransferRecord.h"
#include "VsftpdServer.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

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

// What a firewall on this computer does to the server's connections back to
// us, which active mode needs for each listing and store.
enum class ConnectBack {
    Open,
    DroppedAtTheListing, // every one dropped, as a firewall that drops does
    RejectedAtTheStore,  // the listing's passes, the store's is reset
};

// An nft ruleset for the private network of the test: a new connection to
// any port but the server's control port is the server connecting back. The
// set remembers that one got through, so that the listing's passes and the
// store's does not.
std::string ConnectBackFilter(int controlPort, ConnectBack what)
{
    const std::string back = "tcp dport != " + std::to_string(controlPort) + " ct state new";
    const std::string rules = what == ConnectBack::DroppedAtTheListing
                                  ? back + " drop"
                                  : back + " ip saddr @passed reject with tcp reset\n" + back + " add @passed { ip saddr }";
    return "table inet torlund_test {\n"
           "  set passed { type ipv4_addr; flags dynamic; }\n"
           "  chain input {\n"
           "    type filter hook input priority 0; policy accept;\n"
           "    " + rules + "\n"
           "  }\n"
           "}\n";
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
        ConnectBack connectBack = ConnectBack::Open;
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
        // A real server tries its connection back before it answers the
        // command: a dropped one shows as its silence (15 s), a rejected one
        // as its 425. Last, as they skip where no private network can be had.
        {"connect-back dropped", Options(), "173073", 700, {}, {"Server could not accomodate the FTP file"},
         "Listing failed: the panel could not connect back to this computer; a firewall here may block it (the panel "
         "needs active-mode FTP).",
         false, ConnectBack::DroppedAtTheListing},
        {"connect-back rejected", Options(), "173073", 700, {}, {"Server could not accomodate the FTP file"},
         "Opening the remote file failed: the panel could not connect back to this computer; a firewall here may "
         "block it (the panel needs active-mode FTP) (panel reply 425).",
         true, ConnectBack::RejectedAtTheStore},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        // Made first: the server, and the engine's threads, start inside it.
        std::optional<PrivateNetwork> network;
        if (f.connectBack != ConnectBack::Open) {
            network.emplace();
            if (!network->SkipReason().empty()) {
                GTEST_SKIP() << network->SkipReason();
            }
        }
        VsftpdServer server(f.server);
        SKIP_WITHOUT(server);
        if (network) {
            ASSERT_EQ(network->Filter(ConnectBackFilter(server.Port(), f.connectBack)), "");
        }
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
