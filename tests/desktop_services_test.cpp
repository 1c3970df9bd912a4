// The desktop during a restore: the sleep inhibitor held for exactly the
// transfer, one notification at the end when the technician looks elsewhere,
// the dock's progress, and a transfer that neither missing nor hanging
// services slow down. The real dialog against the panel simulator, with
// stand-in services on private buses that this process starts
// (DesktopStandIns.h); run with --no-bus, it has no bus at all.

#include "DesktopStandIns.h"
#include "RestoreApp.h"
#include "RestoreDlg.h"
#include "TransferRecord.h"
#include "WindowSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// The flag splits the run in two: the DesktopTest fixtures skip while it is false, and WithoutABus
// skips while it is true.
bool g_bPrivateBuses = false;  // set by main(): the stand-ins' buses are up

// Expected word for word in both protocols: as login1's "why" argument and as the portal's
// "reason" option.
const QString kWhy = "Restoring a panel backup";
const QString kComplete = "Restore complete: the panel holds the backup";
const QString kLoginRefused =
    "Restore failed: Login failed: the panel refused the user name or password (panel reply 530).";

// The longest the event loop went without running a timer.
class EventLoopGaps {
public:
    // Each tick takes the milliseconds since the previous one from restart() and keeps the
    // maximum. An idle loop gives about 10; a call that blocks the loop for 300 ms delays the next
    // tick and gives about 300.
    EventLoopGaps()
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_nLongest = std::max(m_nLongest, m_clock.restart());
        });
        m_timer.start();
    }
    // A gap counts once the tick that ends it has run, so a block still going on is not included.
    milliseconds Longest() const { return milliseconds(m_nLongest); }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_nLongest = 0;
};

// Turns a clock difference into fractional seconds, so that limits can be written as plain
// numbers: 1500 ms gives 1.5.
double Seconds(steady_clock::duration d) { return duration<double>(d).count(); }

}  // namespace

class DesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, but the fixture, with its dialog, is
        // already built by then, and TearDown still runs.
        if (!g_bPrivateBuses)
            GTEST_SKIP() << "runs on the private buses (without --no-bus)";
        SetChunkPauseMsForTesting(15);
    }
    // The pause is not a member of the fixture and would carry over into the next test, so the
    // regular value is put back after each one.
    void TearDown() override { SetChunkPauseMsForTesting(kChunkPauseMs); }

    // WaitFor and the direct Count and Events calls dereference standIn, so a test must call this
    // before them, and before Upload if the services are to be there when the transfer asks.
    void Services(const QStringList& arguments) { standIn = std::make_unique<DesktopStandIn>(arguments); }
    void Panel(const QStringList& arguments = {})
    {
        // The simulator has to exist before its address can be handed on; an Upload after this
        // call goes to the newest simulator.
        panel = std::make_unique<PanelSimulator>(arguments);
        UsePanel(panel->Address());
    }
    // Runs Upload on the shown dialog; when the question has closed, `window`
    // is made the active one, as a window manager does (offscreen, nothing
    // is active then).
    void Upload(size_t size, QWidget* window = nullptr)
    {
        dlg->show();
        TypePath(*dlg, files.Write("backup.XML", BackupContent(size)));
        PressUpload(*dlg);
        if (window != nullptr) {
            window->show();
            window->activateWindow();
            // A fatal assertion in a helper leaves the helper alone; the calling test goes on with
            // its next statement. Upload also returns without waiting for the transfer, so callers
            // follow it with WaitForEnd or a check of their own.
            ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == window; }, 5s));
        }
    }
    // The technician has turned to other work: another window is the active one.
    void UploadAndLookElsewhere(size_t size)
    {
        Upload(size, &elsewhere);
        ASSERT_FALSE(dlg->isActiveWindow());
    }
    // False means the time ran out, so the result belongs in an assertion. With no attempt running
    // it returns true at once.
    bool WaitForEnd(milliseconds timeout = 30s)
    {
        return WaitUntil([&] { return !dlg->IsAttemptRunning(); }, timeout);
    }
    bool WaitFor(const QString& kind, size_t count = 1, milliseconds timeout = 5s)
    {
        return WaitUntil([&] { return standIn->Count(kind) >= count; }, timeout);
    }
    // Time for a message that is on its way to arrive.
    static void Settle() { WaitUntil([] { return false; }, 700ms); }

    TempDir files;
    std::unique_ptr<DesktopStandIn> standIn;
    std::unique_ptr<PanelSimulator> panel;
    QWidget elsewhere;
    std::unique_ptr<CRestoreDlg> dlg = std::make_unique<CRestoreDlg>();
};

// --- The sleep inhibitor ---------------------------------------------------

enum class Ending { Success, PanelFault, StopByUser, WindowDestroyed };

struct InhibitCase {
    const char* name;
    const char* service;  // "login1" on the system bus, or the "portal" where there is no login1
    Ending ending;
};

// GoogleTest finds this overload through the argument's namespace and prints the case by name
// instead of dumping its bytes.
void PrintTo(const InhibitCase& c, std::ostream* out) { *out << c.name; }

class InhibitorTest : public DesktopTest, public testing::WithParamInterface<InhibitCase> {};

TEST_P(InhibitorTest, IsHeldForTheTransferAndReleasedAtItsEnd)
{
    const InhibitCase& c = GetParam();
    const QString service = c.service;
    // The slower pace leaves time to see the lock while the transfer runs: the check below needs
    // 384 bytes sent, and 1116 of the 1500 are then still to come at that mark.
    SetChunkPauseMsForTesting(100);
    // One of the two lock services is started, never both, so in the portal cases there is no
    // login1 to be preferred. The launcher is there for the check of the dock's bar at the end.
    Services({"--" + service, "answer", "--launcher"});
    // The connection drops after 1024 bytes, well past the 384 at which the lock is checked, so
    // the fault cannot come before that check.
    Panel(c.ending == Ending::PanelFault ? QStringList {"--drop-data-after", "1024"} : QStringList {});
    Upload(1500);
    ASSERT_TRUE(dlg->IsAttemptRunning()) << LogLines(*dlg).join("\n").toStdString();

    // Held while pieces go out.
    ASSERT_TRUE(WaitUntil([&] { return standIn->Count(service + "-answered") == 1 && g_nBytesSent >= 384; }, 10s));
    ASSERT_TRUE(dlg->IsAttemptRunning()) << "the transfer ended before the lock could be seen held";
    EXPECT_EQ(standIn->Count(service + "-released"), 0u) << "released during the transfer";

    switch (c.ending) {
    case Ending::Success:
    case Ending::PanelFault:
        ASSERT_TRUE(WaitForEnd());
        break;
    case Ending::StopByUser: {
        // The answer has to be prepared before the click, because the click opens the question and
        // bSeen is checked right after it returns.
        auto yes = AnswerNextMessageBox(QMessageBox::Yes);
        static_cast<QPushButton*>(dlg->GetDlgItem(IDCANCEL))->click();
        ASSERT_TRUE(yes->bSeen);
        ASSERT_TRUE(WaitForEnd(10s));
        break;
    }
    case Ending::WindowDestroyed:
        dlg.reset();
        break;
    }
    if (dlg) {
        const QString last = LogLines(*dlg).last();
        // A stop by the user is logged like a fault of the panel, as an "Upload failed: " line.
        if (c.ending == Ending::Success)
            EXPECT_EQ(last, "Successful Completion");
        else
            EXPECT_TRUE(last.startsWith("Upload failed: ")) << last.toStdString();
    }

    ASSERT_TRUE(WaitFor(service + "-released")) << "the lock outlived the attempt";
    // Counted after the release, so a second request made at any point of the attempt up to then
    // would show.
    ASSERT_EQ(standIn->Count(service + "-inhibit"), 1u);
    const QJsonObject inhibit = standIn->Events(service + "-inhibit").front();
    if (service == "login1") {
        EXPECT_EQ(inhibit["what"].toString(), "sleep:idle");
        EXPECT_EQ(inhibit["who"].toString(), "Torlund");
        EXPECT_EQ(inhibit["why"].toString(), kWhy);
        EXPECT_EQ(inhibit["mode"].toString(), "block");
    } else {
        // The portal takes a bit mask where login1 takes words: 4 | 8 is 12.
        EXPECT_EQ(inhibit["flags"].toInt(), 4 | 8) << "suspend and idle";
        EXPECT_EQ(inhibit["options"].toObject()["reason"].toString(), kWhy);
        // The path that was closed must be the one recorded with the request, which shows that the
        // lock let go is the lock that was taken.
        EXPECT_EQ(standIn->Events("portal-released").front()["path"], inhibit["path"]);
    }

    // The dock's bar goes with it.
    ASSERT_TRUE(WaitUntil([&] {
        // The hiding update is a message of its own and may arrive after the release, hence the
        // polling. The empty check has to come first, since back() on an empty list is undefined.
        const auto updates = standIn->Events("launcher");
        return !updates.empty() && !updates.back()["properties"].toObject()["progress-visible"].toBool();
    }, 5s)) << "the dock still shows progress";
}

// Two services times four endings, eight tests.
INSTANTIATE_TEST_SUITE_P(Endings, InhibitorTest,
                         testing::Values(InhibitCase {"Login1_Success", "login1", Ending::Success},
                                         InhibitCase {"Login1_PanelFault", "login1", Ending::PanelFault},
                                         InhibitCase {"Login1_StopByUser", "login1", Ending::StopByUser},
                                         InhibitCase {"Login1_WindowDestroyed", "login1", Ending::WindowDestroyed},
                                         InhibitCase {"Portal_Success", "portal", Ending::Success},
                                         InhibitCase {"Portal_PanelFault", "portal", Ending::PanelFault},
                                         InhibitCase {"Portal_StopByUser", "portal", Ending::StopByUser},
                                         InhibitCase {"Portal_WindowDestroyed", "portal", Ending::WindowDestroyed}),
                         [](const testing::TestParamInfo<InhibitCase>& param) { return std::string(param.param.name); });

TEST_F(DesktopTest, Login1IsPreferredToThePortal)
{
    Services({"--login1", "answer", "--portal", "answer"});
    Panel();
    Upload(300);
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(WaitFor("login1-released"));
    // An absence can be asserted only after a late message has had its chance to arrive.
    Settle();
    EXPECT_EQ(standIn->Count("portal-inhibit"), 0u) << "one lock is enough";
}

class LateReplyTest : public DesktopTest, public testing::WithParamInterface<const char*> {};

TEST_P(LateReplyTest, ALockGrantedAfterTheEndIsReleasedAtOnce)
{
    const QString service = GetParam();
    Services({"--" + service, "late", "--late-ms", "2500"});
    Panel();
    Upload(300);
    ASSERT_TRUE(WaitForEnd());
    // Guards the premise: had the reply come during the transfer, the rest would test the ordinary
    // release instead.
    ASSERT_EQ(standIn->Count(service + "-answered"), 0u) << "the transfer outlasted the late reply";
    EXPECT_EQ(LogLines(*dlg).last(), "Successful Completion");

    ASSERT_TRUE(WaitFor(service + "-answered"));
    ASSERT_TRUE(WaitFor(service + "-released", 1, 2s)) << "a lock granted after the end is still held";
    const double answered = standIn->Events(service + "-answered").front()["time"].toDouble();
    const double released = standIn->Events(service + "-released").front()["time"].toDouble();
    EXPECT_LT(released - answered, 1.0) << "not released at once";
}

INSTANTIATE_TEST_SUITE_P(Services, LateReplyTest, testing::Values("login1", "portal"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             // The comparison goes through std::string because comparing two const
                             // char pointers would compare addresses. A third service would also
                             // be named "Portal" here, and GoogleTest rejects duplicate names.
                             return std::string(param.param) == "login1" ? "Login1" : "Portal";
                         });

// --- The notification at the end --------------------------------------------

enum class Body {
    Empty,
    NothingSent,          // a failure before the transfer
    RestOfTheFailureLine, // what the log's failure line says beyond its reason
    MayBeEmptied          // a store's start that failed once the panel took STOR
};

// With an empty summaryStart the test returns before it looks at body and urgency, so their values
// in those rows have no effect.
struct EndCase {
    const char* name;
    QStringList panel;
    bool bLookElsewhere;
    QString summaryStart;  // empty: no notification
    Body body;
    // The notification specification's levels: 1 is normal, used for success, and 2 is critical,
    // used for failures.
    int urgency;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class NotificationTest : public DesktopTest, public testing::WithParamInterface<EndCase> {};

TEST_P(NotificationTest, OneAtTheEndOnlyWhenTheWindowIsNotActive)
{
    const EndCase& c = GetParam();
    Services({"--notifications", "answer"});
    Panel(c.panel);
    // The watching cases activate the dialog itself, since offscreen it would not become active on
    // its own and would count as unwatched.
    Upload(1000, c.bLookElsewhere ? &elsewhere : static_cast<QWidget*>(dlg.get()));
    ASSERT_TRUE(WaitForEnd());

    if (c.summaryStart.isEmpty()) {
        Settle();
        EXPECT_EQ(standIn->Count("notify"), 0u) << "a notification while the window is watched";
        return;
    }
    ASSERT_TRUE(WaitFor("notify")) << LogLines(*dlg).last().toStdString();
    Settle();
    // WaitFor is content with the first notification; the Settle after it gives a second one time
    // to arrive, so that this count can catch it.
    ASSERT_EQ(standIn->Count("notify"), 1u);
    const QJsonObject n = standIn->Events("notify").front();
    const QString summary = n["summary"].toString();
    const QString body = n["body"].toString();
    EXPECT_TRUE(summary.startsWith(c.summaryStart)) << summary.toStdString();
    switch (c.body) {
    case Body::Empty:
        EXPECT_EQ(body, "");
        break;
    case Body::NothingSent:
        EXPECT_EQ(body, "Nothing was sent to the panel.");
        break;
    case Body::MayBeEmptied:
        EXPECT_EQ(body, "The store had been asked for, so the panel may have emptied its KR-730Backup.xml. Upload "
                        "the file again.");
        break;
    case Body::RestOfTheFailureLine: {
        // The summary holds the reason alone; together they are the whole line.
        const QString reason = summary.mid(QString("Restore failed: ").size());
        // The full stop shows that the failure line was divided between sentences and not inside
        // one.
        EXPECT_TRUE(reason.endsWith('.')) << reason.toStdString();
        EXPECT_FALSE(body.isEmpty());
        // Cutting the 16 characters of "Restore failed: " leaves the reason. With the log's own
        // prefix in front and the body behind a space, it must give the log line back exactly,
        // with nothing lost or repeated between the two parts.
        EXPECT_EQ("Upload failed: " + reason + " " + body, LogLines(*dlg).last());
        break;
    }
    }
    const QString id = QGuiApplication::desktopFileName();  // the program's, as InitTorlundApplication sets it
    EXPECT_EQ(n["app_name"].toString(), "Torlund");
    EXPECT_EQ(n["app_icon"].toString(), id);
    // Zero means a new notification; the dialog is fresh in each test and has no earlier one to
    // replace.
    EXPECT_EQ(n["replaces_id"].toInt(), 0);
    const QJsonObject hints = n["hints"].toObject();
    EXPECT_EQ(hints["desktop-entry"].toString(), id);
    EXPECT_EQ(hints["urgency"].toInt(), c.urgency);
    // JSON has one kind of number, so the D-Bus type is recorded separately. The specification
    // wants a byte here, and an int of the same value would be the wrong type.
    EXPECT_EQ(n["hint_types"].toObject()["urgency"].toString(), "Byte");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, NotificationTest,
    testing::Values(
        EndCase {"Complete_LookingElsewhere", {}, true, kComplete, Body::Empty, 1},
        EndCase {"Complete_WatchingTheWindow", {}, false, "", Body::Empty, 0},
        EndCase {"DataReset_LookingElsewhere", {"--drop-data-after", "256"}, true,
                 "Restore failed: Writing to the panel failed: ", Body::RestOfTheFailureLine, 2},
        EndCase {"Unconfirmed_LookingElsewhere", {"--final-reply", "451 Local error."}, true,
                 "Restore failed: The panel did not confirm the backup: the panel could not write the backup; its "
                 "storage may be full (panel reply 451 Local error.).",
                 Body::RestOfTheFailureLine, 2},
        EndCase {"NoDataConnectionForTheStore_LookingElsewhere", {"--no-data-connection", "2"}, true,
                 "Restore failed: Opening the remote file failed: ", Body::MayBeEmptied, 2},
        EndCase {"LoginRefused_LookingElsewhere", {"--refuse-login"}, true, kLoginRefused, Body::NothingSent, 2},
        EndCase {"LoginRefused_WatchingTheWindow", {"--refuse-login"}, false, "", Body::Empty, 0}),
    [](const testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

TEST_F(DesktopTest, TheNextAttemptsNotificationReplacesTheLast)
{
    Services({"--notifications", "answer"});
    Panel({"--refuse-login"});
    UploadAndLookElsewhere(300);
    ASSERT_TRUE(WaitFor("notify"));
    Settle();  // the reply carries the notification's id
    UploadAndLookElsewhere(300);
    ASSERT_TRUE(WaitFor("notify", 2));
    const auto notes = standIn->Events("notify");
    EXPECT_EQ(notes[0]["replaces_id"].toInt(), 0);
    EXPECT_EQ(notes[1]["replaces_id"].toInt(), 1) << "the stand-in numbers its first notification 1";
}

// A comparison ends in words of its own, never in a restore's: the panel
// was only read.
TEST_F(DesktopTest, AComparisonIsAnnouncedAsAComparison)
{
    Services({"--notifications", "answer"});
    Panel();
    const std::string held = BackupContent(1000);
    // Written straight into the simulator's directory, so the panel holds a backup without an
    // upload before the comparison.
    std::ofstream(panel->Directory().toStdString() + "/KR-730Backup.xml", std::ios::binary | std::ios::trunc) << held;
    std::string changed = held;
    // Flipping the lowest bit is certain to change the byte, whatever its value. The length stays
    // 1000 and byte 600, counted from 0, is the sole difference, which is the offset the second
    // case expects.
    changed[600] = static_cast<char>(changed[600] ^ 0x01);
    struct Case {
        std::string file;
        QString summary;
        QString body;
        int urgency;
    };
    const Case cases[] = {
        {held, "Compared: the panel holds exactly this backup", "The panel holds exactly this backup (1000 bytes).", 1},
        {changed, "Compared: the panel holds another backup",
         "The panel's KR-730Backup.xml differs from this backup at byte offset 600.", 2},
    };
    // Raised before each wait: the first comparison waits for one notification, the second for
    // two, and back() is then the one just sent.
    size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        dlg->show();
        TypePath(*dlg, files.Write("site.XML", c.file));
        elsewhere.show();
        // Unlike in Upload, the other window is activated before the command starts, so the dialog
        // is already inactive however soon the comparison ends.
        elsewhere.activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &elsewhere; }, 5s));
        dlg->OnCompareWithPanel();
        ASSERT_TRUE(WaitForEnd());
        ASSERT_TRUE(WaitFor("notify", ++count)) << LogLines(*dlg).last().toStdString();
        Settle();
        const QJsonObject n = standIn->Events("notify").back();
        EXPECT_EQ(n["summary"].toString(), c.summary);
        EXPECT_EQ(n["body"].toString(), c.body);
        EXPECT_EQ(n["hints"].toObject()["urgency"].toInt(), c.urgency);
    }
}

// --- Progress on the dock ---------------------------------------------------

class LauncherTest : public DesktopTest, public testing::WithParamInterface<const char*> {
protected:
    void TearDown() override
    {
        // The desktop file name belongs to the whole application, so later tests that compare ids
        // would see this test's name if it stayed.
        QGuiApplication::setDesktopFileName(m_strProgramsId);
        DesktopTest::TearDown();
    }
    // Initialized when the fixture is built, before the test body sets another name.
    const QString m_strProgramsId = QGuiApplication::desktopFileName();
};

TEST_P(LauncherTest, ProgressFollowsTheTransferAndIsClearedAtTheEnd)
{
    const QString id = GetParam();
    // The dialog was already built with the fixture, so a name other than the program's own
    // reaches the bus only if it is read after construction.
    QGuiApplication::setDesktopFileName(id);
    // 1000 bytes make eight pieces, so 2000 make about sixteen; at 60 ms each that is nearly a
    // second, long enough for the bar's 500 ms tick to fall inside the transfer and report a value
    // between 0 and 1.
    SetChunkPauseMsForTesting(60);
    Services({"--launcher", "--notifications", "answer"});
    Panel();
    UploadAndLookElsewhere(2000);
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(LogLines(*dlg).last(), "Successful Completion");
    ASSERT_TRUE(WaitUntil([&] {
        const auto updates = standIn->Events("launcher");
        return !updates.empty() && !updates.back()["properties"].toObject()["progress-visible"].toBool();
    }, 5s)) << "the dock still shows progress";

    const auto updates = standIn->Events("launcher");
    ASSERT_GE(updates.size(), 3u) << "start, some progress, the end";
    std::vector<double> shown;
    for (size_t i = 0; i < updates.size(); ++i) {
        const QJsonObject u = updates[i];
        SCOPED_TRACE(QJsonDocument(u).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(u["app_uri"].toString(), "application://" + id + ".desktop");
        EXPECT_EQ(u["path"], updates.front()["path"]) << "one object of ours sends them all";
        const QJsonObject p = u["properties"].toObject();
        const bool visible = p["progress-visible"].toBool();
        // With four updates, indexes 0 to 2 must show the bar and index 3 must hide it; a bar
        // hidden early or shown again fails here.
        EXPECT_EQ(visible, i + 1 < updates.size()) << "only the last update hides the bar";
        EXPECT_EQ(u["types"].toObject()["progress-visible"].toString(), "Boolean");
        if (!visible)
            continue;
        // The type is checked apart from the value, since in JSON a whole number and a double of
        // the same value look alike.
        EXPECT_EQ(u["types"].toObject()["progress"].toString(), "Double");
        shown.push_back(p["progress"].toDouble());
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0.0);
    // Equal neighbours pass: the bar may repeat a value but not go back.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](double v) { return v > 0.0 && v < 1.0; }))
        << "no progress between start and end";
    EXPECT_LE(shown.back(), 1.0);

    // The notification names the same desktop entry.
    ASSERT_TRUE(WaitFor("notify"));
    const QJsonObject n = standIn->Events("notify").front();
    EXPECT_EQ(n["app_icon"].toString(), id);
    EXPECT_EQ(n["hints"].toObject()["desktop-entry"].toString(), id);
}

// Whatever the program's desktop file is named, its id is read at run time.
INSTANTIATE_TEST_SUITE_P(DesktopFileNames, LauncherTest, testing::Values("torlund", "com.halvik.Torlund"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             // The parameter itself cannot serve as the test's name, because
                             // GoogleTest does not accept dots in names.
                             return std::string(param.param) == "torlund" ? "Plain" : "ReverseDns";
                         });

// --- Services that are missing or hang ----------------------------------------

struct TroubleCase {
    const char* name;
    QStringList services;
    // Without this list a case could pass because the service was not called at all. When login1
    // hangs, its own request is listed and no portal request is expected.
    QStringList calls;  // what the stand-ins must have been asked
};

void PrintTo(const TroubleCase& c, std::ostream* out) { *out << c.name; }

class TroubleTest : public DesktopTest, public testing::WithParamInterface<TroubleCase> {};

TEST_P(TroubleTest, TheTransferAndTheWindowGoOnAsBefore)
{
    const TroubleCase& c = GetParam();
    Services(c.services);
    Panel();
    // The second attempt starts while the hanging services still owe their replies to the first,
    // so calls left over must not hold it up either.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // Built anew for each attempt and before the upload, so the start of the transfer is
        // measured too.
        const EventLoopGaps gaps;
        const auto start = steady_clock::now();
        UploadAndLookElsewhere(1000);
        ASSERT_TRUE(WaitForEnd(20s));
        EXPECT_EQ(LogLines(*dlg).last(), "Successful Completion");
        // Eight pieces 15 ms apart and the bar's 500 ms tick: about a second;
        // a call waiting on a hung service would take 25.
        EXPECT_LT(Seconds(steady_clock::now() - start), 5.0);
        EXPECT_LT(gaps.Longest(), 1000ms) << "the window stopped answering";
    }
    for (const QString& call : c.calls)
        EXPECT_GE(standIn->Count(call), 1u) << call.toStdString() << " was not asked";

    const auto start = steady_clock::now();
    // Destroyed here and not by the fixture, so that the time can be taken: a destructor that
    // waited for those replies would exceed the second allowed.
    dlg.reset();  // with replies still outstanding
    EXPECT_LT(Seconds(steady_clock::now() - start), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Services, TroubleTest,
    testing::Values(TroubleCase {"NoneOnTheBuses", {}, {}},
                    TroubleCase {"EveryServiceHangs",
                                 {"--login1", "hang", "--portal", "hang", "--notifications", "hang"},
                                 {"login1-inhibit", "notify"}},
                    TroubleCase {"NoLogin1AndThePortalHangs",
                                 {"--portal", "hang", "--notifications", "hang"},
                                 {"portal-inhibit", "notify"}}),
    [](const testing::TestParamInfo<TroubleCase>& param) { return std::string(param.param.name); });

// --- No bus at all (--no-bus) -----------------------------------------------

TEST(WithoutABus, TransfersSucceedAndLeaveNothingOpen)
{
    if (g_bPrivateBuses)
        GTEST_SKIP() << "runs with --no-bus";
    // With --no-bus, main() leaves the bus addresses as it finds them, so it is the environment of
    // the run that must offer no bus. These two checks make sure of it.
    ASSERT_FALSE(QDBusConnection::sessionBus().isConnected());
    ASSERT_FALSE(QDBusConnection::systemBus().isConnected());
    SetChunkPauseMsForTesting(15);
    // DesktopTest skips without the private buses, so this test builds its own files, panel,
    // windows and dialog.
    TempDir files;
    const std::string path = files.Write("backup.XML", BackupContent(1000));
    PanelSimulator panel;
    QWidget elsewhere;
    CRestoreDlg dlg;
    dlg.show();
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &elsewhere; }, 5s));
    UsePanel(panel.Address());
    TypePath(dlg, path);
    ASSERT_TRUE(UploadAndWait(dlg, 20s));
    ASSERT_EQ(LogLines(dlg).last(), "Successful Completion");

    // The state recorded here is what Check() compares with after two more attempts, one that
    // succeeds and one that is refused.
    const NothingLeftOpen nothingLeft(dlg.Engine());  // after a first run brought up what Qt keeps
    const auto start = steady_clock::now();
    ASSERT_TRUE(UploadAndWait(dlg, 20s));
    EXPECT_EQ(LogLines(dlg).last(), "Successful Completion");
    EXPECT_LT(Seconds(steady_clock::now() - start), 5.0);
    // BackupContent gives the same bytes for the same size, so a second call can stand for the
    // file that was sent.
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(1000));

    PanelSimulator refusing({"--refuse-login"});
    UsePanel(refusing.Address());
    ASSERT_TRUE(UploadAndWait(dlg, 20s));
    // A refused login ends the log with this line and not with one that starts "Upload failed: ".
    EXPECT_EQ(LogLines(dlg).last(), "Panel does not recognize application");
    nothingLeft.Check();
    SetChunkPauseMsForTesting(kChunkPauseMs);
}

// Private buses for the whole process (libdbus reads the bus addresses once),
// or none with --no-bus; exits 77 (skipped) when the stand-ins cannot run.
int main(int argc, char** argv)
{
    TestEnvironment environment;
    bool bNoBus = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-bus") == 0) {
            bNoBus = true;
            // Closes the gap, including the null pointer that ends argv. With argc 3 and the
            // option at index 1, two pointers move down: the last argument and the null. argc
            // becomes 2, and stepping i back makes the loop look at the argument that moved into
            // index 1.
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * static_cast<size_t>(argc - i));
            --argc;
            --i;
        }
    }
    // Has to run before list_tests is read below, since it is what parses that flag.
    testing::InitGoogleTest(&argc, argv);
    // Declared before the QApplication and so destroyed after it: the buses outlast everything the
    // application still does on them.
    std::unique_ptr<PrivateBus> session;
    std::unique_ptr<PrivateBus> system;
    if (!bNoBus && !GTEST_FLAG_GET(list_tests)) {
        const std::string why = WhyNoStandIns();
        if (!why.empty()) {
            std::fprintf(stderr, "Skipped: %s\n", why.c_str());
            return 77;
        }
        session = std::make_unique<PrivateBus>();
        system = std::make_unique<PrivateBus>();  // where login1 would be
        // Set before the QApplication exists and before any connection is opened. The final 1
        // overwrites an inherited address, which keeps the tests off the desktop session they are
        // started from.
        setenv("DBUS_SESSION_BUS_ADDRESS", session->Address().toUtf8().constData(), 1);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", system->Address().toUtf8().constData(), 1);
        g_bPrivateBuses = true;
    }
    // The fixtures hold widgets, which need an application object; they are built inside
    // RUN_ALL_TESTS, after this line.
    QApplication app(argc, argv);
    // The tests expect this name as login1's "who" and as the notification's "app_name".
    QApplication::setApplicationName("Torlund");  // the executable's name in the product
    InitTorlundApplication();
    return RUN_ALL_TESTS();
}
