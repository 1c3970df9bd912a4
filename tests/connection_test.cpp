// Logging in to the panel and opening its backup file, against the panel
// simulator on loopback, through the real dialog.

#include "FtpLink.h"
#include "PanelSettings.h"
#include "PeerCheck.h"
#include "RestoreDlg.h"
#include "Support.h"
#include "TransferRecord.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

const char* const kPanelLines[] = {"Logging in to Panel", "Connection established."};

QStringList LoggedIn(const std::string& path)
{
    return {QString::fromStdString(path) + " Opened", kPanelLines[0], kPanelLines[1],
            "Sending file " + QString::fromStdString(path) + " to Panel"};
}

QStringList Refused(const std::string& path)
{
    return {QString::fromStdString(path) + " Opened", "Logging in to Panel", "Panel does not recognize application"};
}

}  // namespace

class ConnectionTest : public testing::Test {
protected:
    static void SetUpTestSuite() { SetChunkPauseMsForTesting(20); }

    // Runs one Upload of `path` to the panel at `address` and waits for its end.
    void Upload(const std::string& path, const QString& address, const QString& password = "173073")
    {
        UsePanel(address, "Corvex", password);
        TypePath(dlg, path);
        fdsBefore = OpenDescriptorCount();
        ASSERT_TRUE(UploadAndWait(dlg, 30s));
    }
    void ExpectAllClosed()
    {
        EXPECT_FALSE(g_SourceFile.IsOpen());
        EXPECT_EQ(dlg.m_pConnection, nullptr);
        EXPECT_EQ(g_Job.pRemoteFile, nullptr);
        EXPECT_EQ(OpenDescriptorCount(), fdsBefore) << "a file or socket was left open";
    }

    TempDir files;
    std::string kr = files.Write("KR-730Backup.XML", BackupContent(300, 1));
    std::string kn = files.Write("KN-730Backup.XML", BackupContent(300, 2));
    CRestoreDlg dlg;
    int fdsBefore = 0;
};

TEST_F(ConnectionTest, EachOutcomeLogsExactlyItsLines)
{
    struct Row {
        const char* name;
        QStringList simulator;
        QString password;
        bool nothingListening;
        QStringList tail;  // after the logged-in lines; empty for a refused login
        bool loggedIn;
    };
    const std::vector<Row> rows = {
        {"wrong password", {}, "000000", false, {}, false},
        {"nothing listening", {}, "173073", true, {}, false},
        {"login refused by the panel", {"--refuse-login"}, "173073", false, {}, false},
        {"no *.XML entry", {"--no-xml"}, "173073", false, {"Server could not accomodate the FTP file"}, true},
        {"listing refused", {"--fail", "NLST=550 No files found."}, "173073", false,
         {"Server could not accomodate the FTP file"}, true},
        {"the other model's name refused", {"--model", "KN-730"}, "173073", false,
         {"Backup File does not match system", "Server could not accomodate the FTP file"}, true},
        {"store refused", {"--fail", "STOR=550 Permission denied."}, "173073", false,
         {"Backup File does not match system", "Server could not accomodate the FTP file"}, true},
        {"success", {}, "173073", false, {"Output 300 of 300", "Successful Completion"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PanelSimulator panel(row.simulator);
        const QString address = row.nothingListening ? QStringLiteral("127.0.0.1:%1").arg(ClosedLoopbackPort())
                                                     : panel.Address();
        Upload(kr, address, row.password);
        EXPECT_EQ(LogLines(dlg), (row.loggedIn ? LoggedIn(kr) : Refused(kr)) + row.tail);
        ExpectAllClosed();
    }
}

TEST_F(ConnectionTest, StoresUnderTheModelsNameInImageTypeOverPort)
{
    const std::string oddName = files.Write("backup from site 7.bin", BackupContent(200, 1));
    const std::vector<std::tuple<std::string, QString, QString>> cases = {
        {kr, "KR-730", "KR-730Backup.xml"},
        {kn, "KN-730", "KN-730Backup.xml"},
        {oddName, "KR-730", "KR-730Backup.xml"},
    };
    for (const auto& [path, model, remote] : cases) {
        SCOPED_TRACE(path);
        PanelSimulator panel({"--model", model});
        Upload(path, panel.Address());
        EXPECT_EQ(LogLines(dlg).last(), "Successful Completion");
        const QStringList commands = panel.Commands();
        EXPECT_TRUE(commands.contains("STOR " + remote)) << commands.join(" | ").toStdString();
        EXPECT_TRUE(commands.contains("TYPE I"));
        EXPECT_FALSE(commands.filter(QRegularExpression("^PORT 127,0,0,1,\\d+,\\d+$")).isEmpty());
        for (const char* never : {"EPRT", "PASV", "EPSV"})
            EXPECT_TRUE(commands.filter(never).isEmpty()) << never;
        EXPECT_EQ(panel.StoredFile(remote), BackupContent(path == kn ? 300 : path == kr ? 300 : 200,
                                                          path == kn ? 2 : 1));
    }
}

TEST_F(ConnectionTest, PasswordNeverReachesLogSettingsOrOutput)
{
    const QString secret = "Zq7-sekret-551";
    PanelSimulator panel({"--password", secret});
    {
        OutputCapture output;
        Upload(kr, panel.Address(), secret);
        EXPECT_EQ(LogLines(dlg).last(), "Successful Completion");
        EXPECT_EQ(output.Text().find(secret.toStdString()), std::string::npos);
    }
    EXPECT_EQ(dlg.m_strLog.find(secret.toStdString()), std::string::npos);
    QFile settings(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Halvik/Torlund.conf"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    EXPECT_TRUE(stored.contains("Panel")) << "the settings file is not where it belongs";
    EXPECT_FALSE(stored.contains(secret.toUtf8()));
    EXPECT_TRUE(panel.Commands().contains("PASS ****"));
}

TEST_F(ConnectionTest, SilentPanelFailsWithinTheBound)
{
    for (const char* fault : {"--no-greeting", "--close-after-greeting"}) {
        SCOPED_TRACE(fault);
        PanelSimulator panel({fault});
        const auto start = steady_clock::now();
        Upload(kr, panel.Address());
        EXPECT_LT(steady_clock::now() - start, 15s);
        EXPECT_EQ(LogLines(dlg), Refused(kr));
        ExpectAllClosed();
    }
}

TEST_F(ConnectionTest, ForeignPeerOnTheDataPortIsRefused)
{
    PanelSimulator panel({"--foreign-peer", "2"});
    Upload(kr, panel.Address());
    const QStringList refusal = {"Backup File does not match system", "Server could not accomodate the FTP file"};
    EXPECT_EQ(LogLines(dlg), LoggedIn(kr) + refusal);
    EXPECT_TRUE(panel.Events("piece").empty()) << "data went to a foreign peer";
    const QString reason = static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO))->text();
    EXPECT_TRUE(reason.contains("a computer other than the panel connected to the data port")) << reason.toStdString();
    ExpectAllClosed();
}

TEST(LoopbackGuardTest, RefusesOtherAddressesBeforeAnySocket)
{
    // In a network namespace of its own the child could reach nothing even if
    // the guard failed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            _exit(77);
        setenv("TORLUND_LOOPBACK_ONLY", "1", 1);
        CInternetSession session;
        for (const char* address : {kFactoryPanelAddress, "198.51.100.7", "panel.example", "::2"}) {
            try {
                delete session.GetFtpConnection(address, "Corvex", "173073", 0, false);
                _exit(1);
            } catch (const CInternetException& e) {
                if (std::string(e.what()).find("TORLUND_LOOPBACK_ONLY") == std::string::npos)
                    _exit(2);
            }
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PeerCheckTest, OnlyTheControlConnectionsPeerMayConnect)
{
    sockaddr_in v4 {};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &v4.sin_addr);
    sockaddr_in6 mapped {};
    mapped.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr);
    sockaddr_in6 v6 {};
    v6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::1", &v6.sin6_addr);
    const auto* a4 = reinterpret_cast<const sockaddr*>(&v4);
    const auto* am = reinterpret_cast<const sockaddr*>(&mapped);
    const auto* a6 = reinterpret_cast<const sockaddr*>(&v6);

    EXPECT_TRUE(IsSameAddress(a4, "127.0.0.1"));
    EXPECT_FALSE(IsSameAddress(a4, "127.0.0.2"));
    EXPECT_TRUE(IsSameAddress(am, "127.0.0.1"));
    EXPECT_FALSE(IsSameAddress(am, "127.0.0.3"));
    EXPECT_TRUE(IsSameAddress(a6, "::1"));
    EXPECT_FALSE(IsSameAddress(a6, "127.0.0.1"));
    EXPECT_FALSE(IsSameAddress(a4, ""));

    // And on real sockets: a listener on 127.0.0.1 reached from two addresses.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t len = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &len);
    listen(listener, 2);
    for (const auto& [from, expected] : {std::pair {"127.0.0.1", true}, std::pair {"127.0.0.2", false}}) {
        const int client = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in source {};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from, &source.sin_addr);
        ASSERT_EQ(bind(client, reinterpret_cast<sockaddr*>(&source), sizeof source), 0);
        ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const int accepted = accept(listener, nullptr, nullptr);
        EXPECT_EQ(IsPanelPeer(accepted, "127.0.0.1"), expected) << from;
        close(accepted);
        close(client);
    }
    close(listener);
}

TEST(PatternTest, MatchesXmlEntriesWhateverTheirCase)
{
    for (const char* name : {"KR-730Backup.xml", "backup.XML", "a.Xml"})
        EXPECT_TRUE(MatchesPattern(name, "*.XML")) << name;
    for (const char* name : {"config.txt", "KR-730Backup.xml.bak", "xml", ".XML"})
        EXPECT_FALSE(MatchesPattern(name, "*.XML")) << name;
}

TEST(LinkTest, ABrokenOffStoreIsNeverConfirmed)
{
    PanelSimulator panel;
    CInternetSession session;
    std::unique_ptr<CFtpConnection> connection(
        session.GetFtpConnection("127.0.0.1", "Corvex", "173073", static_cast<INTERNET_PORT>(panel.Port())));
    std::unique_ptr<CInternetFile> file(connection->OpenFile("KR-730Backup.xml"));
    file->Write("<?xml version", 13);
    file->Abort();
    EXPECT_THROW(file->Write("more", 4), CInternetException);
    EXPECT_THROW(file->Close(), CInternetException);
    EXPECT_THROW(file->Close(), CInternetException) << "a second close must not turn into a success";
}
