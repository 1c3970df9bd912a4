// Logging in to the panel and opening its backup file, through the engine,
// against the panel simulator on loopback.

#include "FakeWindow.h"
#include "FtpLink.h"
#include "TestSupport.h"
#include "TransferRecord.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <chrono>
#include <gtest/gtest.h>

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

    // Runs one Upload of `path` to the panel at `address` and waits for its
    // end; then nothing it opened may be left open.
    void Upload(const std::string& path, const QString& address, const QString& password = "173073")
    {
        UsePanel(address, "Corvex", password);
        const NothingLeftOpen nothingLeft(win.engine);
        ASSERT_TRUE(UploadAndWait(win, path, 30s));
        nothingLeft.Check();
    }

    TempDir files;
    std::string kr = files.Write("KR-730Backup.XML", BackupContent(300, 1));
    std::string kn = files.Write("KN-730Backup.XML", BackupContent(300, 2));
    FakeWindow win;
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
        EXPECT_EQ(LogLines(win), (row.loggedIn ? LoggedIn(kr) : Refused(kr)) + row.tail);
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
        EXPECT_EQ(LogLines(win).last(), "Successful Completion");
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
        EXPECT_EQ(LogLines(win).last(), "Successful Completion");
        EXPECT_EQ(output.Text().find(secret.toStdString()), std::string::npos);
    }
    EXPECT_EQ(win.engine.m_strLog.find(secret.toStdString()), std::string::npos);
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
        EXPECT_LT(steady_clock::now() - start, 17s) << "a silent panel is given 15 s for its reply";
        EXPECT_EQ(LogLines(win), Refused(kr));
    }
}

TEST_F(ConnectionTest, ForeignPeerOnTheDataPortIsRefused)
{
    PanelSimulator panel({"--foreign-peer", "2"});
    Upload(kr, panel.Address());
    const QStringList refusal = {"Backup File does not match system", "Server could not accomodate the FTP file"};
    EXPECT_EQ(LogLines(win), LoggedIn(kr) + refusal);
    EXPECT_TRUE(panel.Events("piece").empty()) << "data went to a foreign peer";
    EXPECT_NE(win.strReason.find("a computer other than the panel connected to the data port"), std::string::npos)
        << win.strReason;
}

