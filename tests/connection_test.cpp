// Logging in to the panel and opening its backup file, through the engine,
// against the panel simulator on loopback.

#include "FakeWindow.h"
#include "FtpLink.h"
#include "TestSupport.h"
#include "TransferRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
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

    // Runs one Upload of `path` to the panel at `address` and waits for its
    // end; then nothing it opened may be left open.
    void Upload(const std::string& path, const QString& address, const QString& password = "173073")
    {
        UsePanel(address, "Corvex", password);
        const NothingLeftOpen nothingLeft(win.engine);
        ASSERT_TRUE(UploadAndWait(win, path, 120s));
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
        {"listing refused", {"--fail", "LIST=550 No files found."}, "173073", false,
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

// The commonest faults in the field, each in words that say where to look.
// A real FTP server tries its data connection back to us before it answers
// LIST or STOR, so a firewall here that drops that connection shows as a
// silence after the command, and one that rejects it as a 425.
struct FieldFault {
    const char* name;
    QStringList simulator;
    enum { Simulator, Deaf, Closed } where;
    QStringList tail;  // after the logged-in lines; empty for a failed login
    QString reason;    // how the reason begins, or with '*' the whole of its end
    seconds atLeast, atMost;
};

void PrintTo(const FieldFault& fault, std::ostream* out) { *out << fault.name; }

const QString kFirewall = "the panel could not connect back to this computer; a firewall here may block it "
                          "(the panel needs active-mode FTP).";
const QStringList kNoRoom = {"Server could not accomodate the FTP file"};
const QStringList kNoMatch = {"Backup File does not match system", "Server could not accomodate the FTP file"};

const FieldFault kFieldFaults[] = {
    {"nothing takes the connection", {}, FieldFault::Deaf, {}, "Login failed: the panel could not be reached at "
     "127.0.0.1 port ", 9s, 13s},
    {"the connection is refused", {}, FieldFault::Closed, {}, "Login failed: nothing listens at 127.0.0.1 port ", 0s,
     3s},
    {"taken but silent", {"--no-greeting"}, FieldFault::Simulator, {},
     "Login failed: the panel did not answer in time.", 14s, 18s},
    {"the listing's connection back dropped", {"--slow", "NLST=60", "--slow", "LIST=60"}, FieldFault::Simulator,
     kNoRoom, "*Listing failed: " + kFirewall, 14s, 18s},
    {"the listing's connection back rejected",
     {"--fail", "NLST=425 Can't open data connection.", "--fail", "LIST=425 Can't open data connection."},
     FieldFault::Simulator, kNoRoom, "*Listing failed: " + kFirewall.chopped(1) + " (panel reply 425).", 0s, 3s},
    {"the store's connection back dropped", {"--slow", "STOR=60"}, FieldFault::Simulator, kNoMatch,
     "*Opening the remote file failed: " + kFirewall, 14s, 18s},
    {"the store's connection back rejected", {"--fail", "STOR=425 Can't open data connection."},
     FieldFault::Simulator, kNoMatch,
     "*Opening the remote file failed: " + kFirewall.chopped(1) + " (panel reply 425).", 0s, 3s},
};

class FieldFaultTest : public ConnectionTest, public testing::WithParamInterface<FieldFault> {};

TEST_P(FieldFaultTest, GetsItsOwnWords)
{
    const FieldFault& row = GetParam();
    PanelSimulator panel(row.simulator);
    DeafLoopbackPort deaf;
    const QString address = row.where == FieldFault::Deaf     ? deaf.Address()
                            : row.where == FieldFault::Closed ? QStringLiteral("127.0.0.1:%1").arg(ClosedLoopbackPort())
                                                              : panel.Address();
    const auto start = steady_clock::now();
    Upload(kr, address);
    const auto took = steady_clock::now() - start;
    EXPECT_GE(took, row.atLeast);
    EXPECT_LE(took, row.atMost);
    EXPECT_EQ(LogLines(win), (row.tail.isEmpty() ? Refused(kr) : LoggedIn(kr) + row.tail));
    const QString reason = QString::fromStdString(win.strReason);
    if (row.reason.startsWith('*'))
        EXPECT_EQ(reason, row.reason.mid(1));
    else
        EXPECT_TRUE(reason.startsWith(row.reason)) << reason.toStdString();
}

INSTANTIATE_TEST_SUITE_P(FieldFaults, FieldFaultTest, testing::ValuesIn(kFieldFaults), RowName());

// A store whose data connection fails once the panel took STOR may have
// emptied the panel's file, as real services do when they take it: the end
// says so, as a stop at that stage does. A STOR that the panel refused left
// its file as it was.
struct StoreFailure {
    const char* name;
    QStringList simulator;
    std::string detail;
};

void PrintTo(const StoreFailure& failure, std::ostream* out) { *out << failure.name; }

const std::string kEmptied =
    "The store had been asked for, so the panel may have emptied its KR-730Backup.xml. Upload the file again.";

const StoreFailure kStoreFailures[] = {
    {"its data connection never comes", {"--no-data-connection", "2"}, kEmptied},
    {"a foreign computer on its data port", {"--foreign-peer", "2"}, kEmptied},
    {"its connection back rejected", {"--fail", "STOR=425 Can't open data connection."}, kEmptied},
    {"STOR refused", {"--fail", "STOR=553 Not allowed."}, ""},
    {"STOR refused with a bare code", {"--fail", "STOR=553"}, ""},
    {"STOR answered 421", {"--fail", "STOR=421 Service not available."}, ""},
};

class StoreFailureTest : public ConnectionTest, public testing::WithParamInterface<StoreFailure> {};

TEST_P(StoreFailureTest, AStoreThatFailsOnceSTORWasTakenSaysThePanelMayHaveEmptiedItsFile)
{
    const StoreFailure& row = GetParam();
    PanelSimulator panel(row.simulator);
    Upload(kr, panel.Address());
    const QStringList lines = LogLines(win);
    EXPECT_EQ(lines.mid(lines.size() - 2), kNoMatch) << "the log's fixed lines changed";
    const RestoreOutcome& outcome = win.engine.LastOutcome();
    EXPECT_FALSE(outcome.bConfirmed);
    EXPECT_EQ(outcome.eStage, RestoreStage::OpeningFile);
    EXPECT_EQ(outcome.strDetail, row.detail) << outcome.strReason;
    // What the window's notification and torlund-cli's store_begun go by.
    EXPECT_EQ(outcome.bStoreBegun, !row.detail.empty()) << outcome.strReason;
}

INSTANTIATE_TEST_SUITE_P(StoreFailures, StoreFailureTest, testing::ValuesIn(kStoreFailures), RowName());

// Each reply is bounded, not the login as a whole: a small service may take
// seconds for every answer.
TEST_F(ConnectionTest, APanelThatTakesTenSecondsPerReplyIsRestored)
{
    QStringList slow;
    for (const char* command : {"USER", "PASS", "PWD", "NLST", "LIST", "STOR"})
        slow << "--slow" << QString(command) + "=10";
    PanelSimulator panel(slow);
    const auto start = steady_clock::now();
    Upload(kr, panel.Address());
    EXPECT_GE(steady_clock::now() - start, 40s) << "the panel was not as slow as it should be";
    EXPECT_EQ(LogLines(win).last(), "Successful Completion");
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(300, 1));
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


// The listing as a small service writes it: a backup file that is a link to
// the panel's own, or lines dated in another language, still list the
// backup, and the store (and its read-back) goes through the link.
TEST_F(ConnectionTest, ALinkedOrForeignDatedBackupFileIsRestored)
{
    struct Case {
        const char* name;
        QStringList simulator;
        bool bLink;
    };
    const std::vector<Case> cases = {
        {"a link, Unix listing", {}, true},
        {"a link, German dates", {"--list-date", "Dez 18 12:00"}, true},
        {"German dates with a year", {"--list-date", "18. Dez 2025"}, false},
        {"French dates", {"--list-date", "déc. 18 12:00"}, false},
        {"Chinese dates", {"--list-date", "12月 18日 2025"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel(c.simulator);
        const std::string dir = panel.Directory().toStdString();
        const std::string stored = c.bLink ? "panel-data.xml" : "KR-730Backup.xml";
        if (c.bLink) {
            ASSERT_EQ(rename((dir + "/KR-730Backup.xml").c_str(), (dir + "/panel-data.xml").c_str()), 0);
            ASSERT_EQ(symlink("panel-data.xml", (dir + "/KR-730Backup.xml").c_str()), 0);
        }
        Upload(kr, panel.Address());
        const QStringList done = {"Output 300 of 300", "Successful Completion"};
        EXPECT_EQ(LogLines(win), LoggedIn(kr) + done);
        EXPECT_TRUE(win.lastOutcome.bConfirmed) << win.strReason;
        EXPECT_EQ(panel.StoredFile(QString::fromStdString(stored)), BackupContent(300, 1));
        EXPECT_EQ(QFileInfo(QString::fromStdString(dir + "/KR-730Backup.xml")).isSymLink(), c.bLink);
    }
}

// A directory named like the backup file cannot take a store: said as such
// before STOR, not as a backup of the other model.
TEST_F(ConnectionTest, ADirectoryNamedLikeTheBackupIsSaidToBeOne)
{
    for (const QStringList& simulator : {QStringList {}, QStringList {"--list-style", "msdos"}}) {
        SCOPED_TRACE(simulator.join(" ").toStdString());
        PanelSimulator panel(simulator);
        ASSERT_TRUE(QFile::remove(panel.Directory() + "/KR-730Backup.xml"));
        ASSERT_TRUE(QDir(panel.Directory()).mkdir("KR-730Backup.xml"));
        Upload(kr, panel.Address());
        EXPECT_EQ(LogLines(win), LoggedIn(kr) + QStringList {"Server could not accomodate the FTP file"});
        EXPECT_EQ(win.strReason, "The panel's KR-730Backup.xml is a directory, not a file. It cannot take the backup "
                                 "under that name. Nothing was sent.");
        EXPECT_TRUE(panel.Commands().filter("STOR").isEmpty());
    }
}

// Names as the system gives them: a Latin-1 name is opened by its bytes and
// logged with them; a line break or an escape in a name is shown escaped,
// so that no line of the log is the name's.
TEST_F(ConnectionTest, ANameIsOpenedByItsBytesAndShownEscaped)
{
    const std::string latin1 = files.Write("Geb\xe4ude-3.XML", BackupContent(300, 1));
    const RemovedAtEnd removed({latin1});
    const std::string forged = files.Write("x\nSuccessful Completion\ny.XML", BackupContent(300, 1));
    const QString forgedShown = QString::fromStdString(files.Path() + "/x\\nSuccessful Completion\\ny.XML");
    const std::string missing = files.Path() + "/gone\nSuccessful Completion\x1b[2J.XML";
    {
        PanelSimulator panel;
        Upload(latin1, panel.Address());
        EXPECT_EQ(win.engine.m_strLog.rfind(latin1 + " Opened\r\n", 0), 0u) << win.engine.m_strLog;
        EXPECT_TRUE(win.lastOutcome.bConfirmed) << win.strReason;
        EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(300, 1));
    }
    {
        PanelSimulator panel({"--no-xml"});
        Upload(forged, panel.Address());
        EXPECT_EQ(LogLines(win), (QStringList {forgedShown + " Opened", kPanelLines[0], kPanelLines[1],
                                               "Sending file " + forgedShown + " to Panel",
                                               "Server could not accomodate the FTP file"}));
    }
    {
        PanelSimulator panel;
        Upload(missing, panel.Address());
        const QString reason = "Couldn't open source file: " + QString::fromStdString(files.Path())
                               + "/gone\\nSuccessful Completion\\x1B[2J.XML was not found.";
        EXPECT_EQ(LogLines(win), QStringList {reason});
        EXPECT_EQ(QString::fromStdString(win.strReason), reason);
    }
}
