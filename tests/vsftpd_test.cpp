// The main restore paths against a real FTP server, Debian's vsftpd, on
// loopback: what the panel simulator plays, a real server must agree with.

#include "FakeWindow.h"
#include "PrivateNetwork.h"
#include "TestSupport.h"
#include "TransferRecord.h"
#include "VsftpdServer.h"

#include <QDate>
#include <QFile>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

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
    // Stored, then read back whole on the same session and compared.
    ASSERT_TRUE(server.WaitForTransfers(2, 5s));
    const std::vector<VsftpdTransfer> transfers = server.Transfers();
    EXPECT_EQ(transfers.at(0).cDirection, 'i');
    EXPECT_EQ(transfers.at(0).cCompletion, 'c');
    EXPECT_EQ(transfers.at(0).cType, 'b') << "not stored in image type";
    EXPECT_EQ(transfers.at(1).cDirection, 'o');
    EXPECT_EQ(transfers.at(1).cCompletion, 'c') << "the read-back did not end in order";
    EXPECT_EQ(transfers.at(1).cType, 'b') << "not read back in image type";
    EXPECT_EQ(transfers.at(1).nBytes, 3000);
    EXPECT_EQ(win.engine.LastOutcome().eReadBack, RestoreOutcome::Equal);
    EXPECT_EQ(win.strBesideBar, "The panel confirmed and holds exactly this backup: 3000 bytes read back and compared.");
    const std::vector<std::string> commands = server.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "USER Corvex"), 1) << "the read-back logged in again";
    nothingLeft.Check();
}

// The panel's own backup, taken from a real server: byte for byte, checked,
// under the name the technician was asked for.
TEST_F(VsftpdTest, BacksUpThePanelsFileByteForByteOrRefusesWhatIsNoBackup)
{
    struct Case {
        const char* name;
        std::string content;  // the server's KR-730Backup.xml
        QString last;         // the log's last line, "" for the saved backup
    };
    const std::vector<Case> cases = {
        {"a backup", BackupContent(3000), ""},
        {"not a backup", "<?xml version=\"1.0\"?>\n<Backup/>\n",
         "Backup failed: The panel's KR-730Backup.xml is not a valid KR-730 backup file: its first 1024 bytes hold no "
         "XML declaration and KR-730 backup tag. Nothing was saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VsftpdOptions options = Options();
        options.strSeedContent = c.content;
        VsftpdServer server(options);
        SKIP_WITHOUT(server);
        UsePanel(QString::fromStdString(server.Address()));
        const std::string saved = files.Path() + "/taken.XML";
        win.suggestedNames.clear();
        const NothingLeftOpen nothingLeft(win.engine);
        ASSERT_TRUE(BackUpAndWait(win, saved, 60s));
        nothingLeft.Check();
        EXPECT_EQ(win.suggestedNames, std::vector<std::string> {"KR-730Backup-127.0.0.1_" + std::to_string(server.Port()) + "-"
                                                                + QDate::currentDate().toString("yyyy-MM-dd").toStdString()
                                                                + ".XML"});
        std::ifstream in(saved, std::ios::binary);
        std::ostringstream got;
        got << in.rdbuf();
        if (c.last.isEmpty()) {
            EXPECT_EQ(LogLines(win).last(), "Backup saved: " + QString::fromStdString(saved) + " (3000 bytes)");
            EXPECT_EQ(got.str(), c.content);
            EXPECT_EQ(win.strPathBox, saved);
        } else {
            EXPECT_EQ(LogLines(win).last(), c.last);
            EXPECT_FALSE(QFile::exists(QString::fromStdString(saved)));
        }
        ASSERT_TRUE(server.WaitForTransfers(1, 5s));
        EXPECT_EQ(server.Transfers().back().cDirection, 'o');
        EXPECT_EQ(server.Transfers().back().cCompletion, 'c');
        EXPECT_EQ(server.Transfers().back().cType, 'b') << "not read in image type";
        EXPECT_EQ(server.StoredFile("KR-730Backup.xml"), c.content) << "a backup changed the panel's file";
        QFile::remove(QString::fromStdString(saved));
    }
}

struct VsftpdFailure {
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

void PrintTo(const VsftpdFailure& f, std::ostream* out) { *out << f.name; }

std::vector<VsftpdFailure> VsftpdFailures()
{
    VsftpdOptions noBackup = Options();
    noBackup.strSeedName.clear();
    VsftpdOptions smallDisk = Options();
    smallDisk.nDiskBytes = 8192;
    // A writable FTP root that vsftpd will not chroot into: it answers the
    // right password with "500 OOPS: ...", a fault of its own.
    VsftpdOptions misconfigured = Options();
    misconfigured.extraConfig.push_back("allow_writeable_chroot=NO");
    return {
        {"wrong password", Options(), "000000", 700, {}, {"Panel does not recognize application"},
         "the panel refused the user name or password", false},
        {"a misconfigured server", misconfigured, "173073", 700, {}, {"Panel does not recognize application"},
         "Login failed: the panel's FTP service failed at the login instead of answering it: a fault of its own, not "
         "a refused user name or password (panel reply 500).",
         false},
        {"no backup listed", noBackup, "173073", 700, {}, {"Server could not accomodate the FTP file"},
         "The panel lists no *.XML file.", false},
        {"disk full", smallDisk, "173073", 16000, {}, {}, "(panel reply 451 Failure writing to local file.)", true},
        {"stopped by the user", Options(), "173073", 3000,
         [](FakeWindow& w) { w.engine.RequestStop("The upload was stopped by the user."); }, {}, "stopped by the user", true},
        // A real server tries its connection back before it answers the
        // command: a dropped one shows as its silence (15 s), a rejected one
        // as its 425. Each skips where no private network can be had.
        {"connect-back dropped", Options(), "173073", 700, {}, {"Server could not accomodate the FTP file"},
         "Listing failed: the panel could not connect back to this computer; a firewall here may block it (the panel "
         "needs active-mode FTP).",
         false, ConnectBack::DroppedAtTheListing},
        {"connect-back rejected", Options(), "173073", 700, {}, {"Server could not accomodate the FTP file"},
         "Opening the remote file failed: the panel could not connect back to this computer; a firewall here may "
         "block it (the panel needs active-mode FTP) (panel reply 425).",
         true, ConnectBack::RejectedAtTheStore},
    };
}

// Each failure is a test of its own.
class VsftpdFailureTest : public VsftpdTest, public testing::WithParamInterface<VsftpdFailure> {};

TEST_P(VsftpdFailureTest, FailuresEndAsOnAPanel)
{
    const VsftpdFailure& f = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Failures, VsftpdFailureTest, testing::ValuesIn(VsftpdFailures()), RowName());
