// Waiting for a panel that is still starting after its reset, through the
// engine, against the panel simulator on loopback (which can take its port
// and listen only later, as a starting panel does) and loopback ports that
// refuse or take no connection.

#include "FakeWindow.h"
#include "FtpLink.h"
#include "TestSupport.h"
#include "TransferRecord.h"

#include <QRegularExpression>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

const char* const kStopped = "The upload was stopped by the user.";

QString WaitLine(const QString& panel, const char* bound)
{
    return QStringLiteral("Waiting up to %1 for the panel at %2 to answer: it may still be starting after its reset.")
        .arg(bound, panel);
}

}  // namespace

class PanelWaitTest : public testing::Test {
protected:
    static void SetUpTestSuite() { SetChunkPauseMsForTesting(20); }

    void Choose(std::optional<int> seconds)
    {
        PanelLoginOverride override;
        override.waitSeconds = seconds;
        win.engine.SetLoginOverride(override);
    }
    bool WaitingShown(const QString& panel) const
    {
        return QString::fromStdString(win.strBesideBar)
            .contains(QRegularExpression("^Waiting for the panel at " + QRegularExpression::escape(panel)
                                         + " to answer: it may still be starting after its reset\\. "
                                           "\\d:\\d\\d of \\d:\\d\\d$"));
    }

    TempDir files;
    std::string path = files.Write("KR-730Backup.XML", BackupContent(300, 1));
    FakeWindow win;
};

// A panel that takes its port and listens only after some seconds: not
// chosen (the default), the attempt ends at once with today's lines; chosen,
// the window says what it waits for and how long, the restore goes on once
// the panel answers, and the record keeps the tries. A wait that runs out
// says so, at the wait's own stage.
TEST_F(PanelWaitTest, APanelThatStartsLateIsRestoredOnlyWhenTheWaitIsChosen)
{
    const QString file = QString::fromStdString(path);
    {
        SCOPED_TRACE("not chosen");
        PanelSimulator panel({"--listen-after", "4"});
        UsePanel(panel.Address());
        Choose(std::nullopt);
        ASSERT_TRUE(UploadAndWait(win, path, 3s)) << "a panel that does not answer was waited for";
        EXPECT_EQ(LogLines(win), (QStringList {file + " Opened", "Logging in to Panel",
                                               "Panel does not recognize application"}));
        EXPECT_EQ(win.lastOutcome.eStage, RestoreStage::Login);
        EXPECT_NE(win.strReason.find("nothing listens at 127.0.0.1 port "), std::string::npos) << win.strReason;
        EXPECT_NE(win.strReason.find(" If the panel has just been reset, it may still be starting: choose to wait for "
                                     "it (Wait for a Panel That Is Starting in the menu; torlund-cli --wait), then "
                                     "try again."),
                  std::string::npos)
            << win.strReason;
    }
    {
        SCOPED_TRACE("chosen");
        PanelSimulator panel({"--listen-after", "4"});
        UsePanel(panel.Address());
        Choose(30);
        const NothingLeftOpen nothingLeft(win.engine);
        win.strPathBox = path;
        win.engine.OnBnClickedUpload();
        EXPECT_TRUE(WaitUntil([&] { return WaitingShown(panel.Address()); }, 3s)) << win.strBesideBar;
        ASSERT_TRUE(WaitUntil([&] { return !win.engine.IsAttemptRunning(); }, 30s));
        EXPECT_TRUE(win.lastOutcome.bConfirmed) << win.strReason;
        const QStringList log = LogLines(win);
        ASSERT_EQ(log.size(), 8) << log.join(" | ").toStdString();
        EXPECT_EQ(log.mid(0, 3), (QStringList {file + " Opened", "Logging in to Panel", WaitLine(panel.Address(), "0:30")}));
        EXPECT_TRUE(log[3].contains(QRegularExpression("^The panel answered after 0:0[3-9]\\.$"))) << log[3].toStdString();
        EXPECT_EQ(log.mid(4), (QStringList {"Connection established.", "Sending file " + file + " to Panel",
                                           "Output 300 of 300", "Successful Completion"}));
        EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(300, 1));
        const std::string transcript = win.engine.SessionTranscript();
        EXPECT_NE(transcript.find("Nothing answered (try 1, 0:00 of 0:30): trying again in 3 s."), std::string::npos)
            << transcript;
        EXPECT_NE(transcript.find("The panel answered after"), std::string::npos) << transcript;
        EXPECT_NE(transcript.find("-> USER Corvex"), std::string::npos) << transcript;
        nothingLeft.Check();
    }
    {
        SCOPED_TRACE("chosen, and it runs out");
        const int port = ClosedLoopbackPort();
        const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
        UsePanel(address);
        Choose(5);
        ASSERT_TRUE(UploadAndWait(win, path, 15s));
        EXPECT_FALSE(win.lastOutcome.bConfirmed);
        EXPECT_EQ(win.lastOutcome.eStage, RestoreStage::Wait);
        EXPECT_EQ(LogLines(win), (QStringList {file + " Opened", "Logging in to Panel", WaitLine(address, "0:05"),
                                               "Panel does not recognize application"}));
        EXPECT_TRUE(QString::fromStdString(win.strReason)
                        .contains(QRegularExpression("^Login failed: nothing listens at 127\\.0\\.0\\.1 port \\d+: .* "
                                                     "Nothing answered in 0:05 of waiting \\([34] tries\\)\\.$")))
            << win.strReason;
    }
}

// A stop while the wait is between tries ends the attempt at once and sends
// nothing: the panel, once it listens, sees no connection at all.
TEST_F(PanelWaitTest, AStopDuringTheWaitEndsAtOnceAndSendsNothing)
{
    PanelSimulator panel({"--listen-after", "5"});
    UsePanel(panel.Address());
    Choose(60);
    const NothingLeftOpen nothingLeft(win.engine);
    win.strPathBox = path;
    win.engine.OnBnClickedUpload();
    ASSERT_TRUE(WaitUntil([&] { return WaitingShown(panel.Address()); }, 3s)) << win.strBesideBar;
    const auto stopped = steady_clock::now();
    win.engine.RequestStop(kStopped);
    ASSERT_TRUE(WaitUntil([&] { return !win.engine.IsAttemptRunning(); }, 2s)) << "the stop waited for the panel";
    EXPECT_LT(steady_clock::now() - stopped, 1s);
    EXPECT_TRUE(win.lastOutcome.bStopped);
    EXPECT_EQ(win.lastOutcome.eStage, RestoreStage::Wait);
    EXPECT_EQ(LogLines(win).last(), QString("Upload failed: ") + kStopped
                                        + " Nothing was stored on the panel, which is as it was.");
    nothingLeft.Check();
    // Until the panel listens, and a while after: no later try came.
    ASSERT_TRUE(WaitUntil([&] { return !panel.Events("listening").empty(); }, 10s));
    WaitUntil([] { return false; }, 4s);
    EXPECT_TRUE(panel.Events("connect").empty()) << panel.Commands().join(" | ").toStdString();
}

// Where nothing takes the connection (the connect's own bound passes), that
// too is waited on; and a stop while a try is under way cuts that try off
// at once rather than after its bound.
TEST_F(PanelWaitTest, AStopCutsATryInProgressShort)
{
    const DeafLoopbackPort deaf;
    UsePanel(deaf.Address());
    Choose(60);
    win.strPathBox = path;
    win.engine.OnBnClickedUpload();
    ASSERT_TRUE(WaitUntil([&] { return LogLines(win).contains(WaitLine(deaf.Address(), "1:00")); },
                          kConnectBound + 5s))
        << "nothing that takes the connection is not waited on: " << win.strReason;
    EXPECT_NE(win.engine.SessionTranscript().find("nothing took the connection within"), std::string::npos);
    // The next try comes 3 s later and hangs for the connect's bound: stop it midway.
    WaitUntil([] { return false; }, 4500ms);
    ASSERT_TRUE(win.engine.IsAttemptRunning());
    const auto stopped = steady_clock::now();
    win.engine.RequestStop(kStopped);
    ASSERT_TRUE(WaitUntil([&] { return !win.engine.IsAttemptRunning(); }, 3s)) << "the try ran to its bound";
    EXPECT_LT(steady_clock::now() - stopped, 1500ms);
    EXPECT_TRUE(win.lastOutcome.bStopped);
    EXPECT_EQ(win.lastOutcome.eStage, RestoreStage::Wait);
    EXPECT_EQ(win.strReason, kStopped);
}

// An answer is an answer: a refused login, a refused listing or store ends
// the attempt as ever, chosen wait or not, after one session.
TEST_F(PanelWaitTest, ARefusalIsNotWaitedOn)
{
    struct Case {
        const char* name;
        QStringList simulator;
        QString password;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"the login refused", {"--refuse-login"}, "173073", "Login failed: the panel refused the user name or password"},
        {"a wrong password", {}, "000000", "Login failed: the panel refused the user name or password"},
        {"the listing refused", {"--fail", "LIST=550 No files found."}, "173073", "Listing failed"},
        {"the store refused", {"--fail", "STOR=550 Permission denied."}, "173073", "the panel refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel(c.simulator);
        UsePanel(panel.Address(), "Corvex", c.password);
        Choose(60);
        ASSERT_TRUE(UploadAndWait(win, path, 20s));
        EXPECT_FALSE(win.lastOutcome.bConfirmed);
        EXPECT_NE(win.strReason.find(c.reason), std::string::npos) << win.strReason;
        EXPECT_TRUE(LogLines(win).filter("Waiting").isEmpty()) << LogLines(win).join(" | ").toStdString();
        EXPECT_EQ(panel.Events("connect").size(), 1u);
    }
}
