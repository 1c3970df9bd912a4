// What a panel's own small FTP service may leave out or do differently from
// a full server, played by the panel simulator: each either restores the
// backup byte for byte or fails with words of its own.

#include "FakeWindow.h"
#include "FtpLink.h"
#include "TestSupport.h"
#include "TransferRecord.h"

#include <QRegularExpression>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

// Uploads the same 700-byte backup to simulated panels that each depart from a full FTP server,
// and checks the outcome from both ends: the window's log and reason, and what the panel recorded.
// A table holds one row per departure, with the simulator's options and the expected result, and
// one parameterised test runs the rows through the fixture's shared upload. A separate test keeps
// the panel's only session occupied from a second client, expects the refusal, frees the session
// and uploads again.
class SmallServiceTest : public testing::Test {
protected:
    // The pause is shared by the whole process, so it is set once for the suite and put back
    // afterwards. A 700-byte backup goes out as five pieces of 128 bytes and one of 60, so the
    // short pause keeps each row quick.
    static void SetUpTestSuite() { SetChunkPauseMsForTesting(15); }
    static void TearDownTestSuite() { SetChunkPauseMsForTesting(kChunkPauseMs); }

    // One Upload of a 700-byte backup to `panel`, to its end; nothing it
    // opened may be left open.
    void UploadTo(const PanelSimulator& panel)
    {
        UsePanel(panel.Address());
        const NothingLeftOpen nothingLeft(win.engine);
        // A timeout here returns from this function only: the check for things left open is
        // skipped, and the calling test goes on to its own expectations.
        ASSERT_TRUE(UploadAndWait(win, path, 90s)) << "the attempt did not end";
        nothingLeft.Check();
    }

    // Must stay above the path, whose initializer writes into this directory; members are
    // destroyed in reverse, so the window and its engine go before the directory does.
    TempDir files;
    // The local name has a space and differs from KR-730Backup.xml, the name under which the tests
    // look for the stored file.
    std::string path = files.Write("site backup.XML", BackupContent(700));
    FakeWindow win;
};

// One thing a small service does its own way.
struct SmallServiceWay {
    const char* name;
    QStringList simulator;
    QString failure = {};   // empty: the restore succeeds; else the reason beside the bar, whole
    // Empty skips the listing checks. "NLST" expects LIST and then NLST, since LIST is tried
    // first; "LIST" expects no second listing command.
    QString listedBy = {};  // the listing command that answered, where the row is about it
};

// GoogleTest finds this overload by argument type and prints the row's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const SmallServiceWay& way, std::ostream* out) { *out << way.name; }

// Must be defined before the table, whose initializers call arg() on it; %1 takes the bare reply
// code, while other reasons quote the whole reply.
const QString kRefusedListing = "Listing failed: the panel refused the request (panel reply %1).";

// Where both listing commands are refused, the reason carries the later code: LIST gets 502, NLST
// gets 500, and the row expects 500.
const SmallServiceWay kSmallServiceWays[] = {
    {"LIST in the MS-DOS style", {"--list-style", "msdos"}, {}, "LIST"},
    {"LIST with bare names", {"--list-style", "names"}, {}, "LIST"},
    {"NLST refused with 500", {"--without", "NLST=500"}, {}, "LIST"},
    {"NLST refused with 502", {"--without", "NLST"}, {}, "LIST"},
    {"LIST refused with 500: NLST instead", {"--without", "LIST=500"}, {}, "NLST"},
    {"LIST refused with 502: NLST instead", {"--without", "LIST"}, {}, "NLST"},
    {"LIST refused with 504: NLST instead", {"--fail", "LIST=504 Command not implemented for that parameter."},
     {}, "NLST"},
    {"LIST and NLST refused", {"--without", "LIST", "--without", "NLST=500"}, kRefusedListing.arg(500)},
    {"LIST refused with 550: no entry, no NLST", {"--fail", "LIST=550 No files found."},
     kRefusedListing.arg(550)},
    {"a store confirmed with 250", {"--final-reply", "250 File received OK."}},
    {"a store answered 451", {"--final-reply", "451 Local error."},
     "The panel did not confirm the backup: the panel could not write the backup; its storage may be full "
     "(panel reply 451 Local error.)."},
    {"a store answered 200", {"--final-reply", "200 Fine."},
     "The panel did not confirm the backup: its final reply is neither 226 nor 250 (panel reply 200 Fine.)."},
    {"a listing confirmed with 250", {"--listing-final-reply", "250 Listing sent."}, {}, "LIST"},
    {"a listing answered 451", {"--listing-final-reply", "451 Local error."},
     "Listing failed: the panel's final reply is neither 226 nor 250 (panel reply 451 Local error.)."},
    {"no SIZE (502)", {"--size-reply", "unsupported"}},
    {"no SIZE (500)", {"--without", "SIZE=500"}},
    {"no REST", {"--without", "REST"}},
    {"no PWD (502)", {"--without", "PWD"}},
    {"no PWD (500)", {"--without", "PWD=500"}},
    {"no FEAT", {"--without", "FEAT"}},
    {"no MDTM", {"--without", "MDTM"}},
    {"a multi-line greeting", {"--multiline-greeting"}},
    {"replies split across segments", {"--split-replies"}},
    {"125 opens each transfer", {"--preliminary-reply", "125"}},
    {"150 opens each transfer", {"--preliminary-reply", "150"}},
    {"226 before the data connection closes", {"--early-final-reply"}, {}, "LIST"},
    {"one session at a time", {"--one-session"}},
    {"slow replies", {"--reply-delay", "1"}},
    {"the small-service profile", {"--small-service"}, {}, "LIST"},
    {"the profile with the rest at once",
     {"--small-service", "--split-replies", "--early-final-reply", "--one-session", "--reply-delay", "0.2"}, {},
     "LIST"},
};

class SmallServiceWayTest : public SmallServiceTest, public testing::WithParamInterface<SmallServiceWay> {};

TEST_P(SmallServiceWayTest, EachThingASmallServiceDoesEitherRestoresOrSaysWhy)
{
    const SmallServiceWay& row = GetParam();
    PanelSimulator panel(row.simulator);
    UploadTo(panel);
    const QStringList lines = LogLines(win);
    if (row.failure.isEmpty()) {
        // Comparing the last two lines together also fixes their order: the full count must come
        // directly before the success line.
        EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList {"Output 700 of 700", "Successful Completion"}))
            << win.strReason;
        // Compared inside EXPECT_TRUE so that a mismatch does not print both 700-byte contents.
        EXPECT_TRUE(panel.StoredFile("KR-730Backup.xml") == BackupContent(700))
            << "the panel does not hold the backup byte for byte";
        EXPECT_EQ(panel.CompletedStores(), 1) << "the panel itself did not take the store as complete";
    } else {
        EXPECT_FALSE(lines.contains("Successful Completion"));
        EXPECT_EQ(QString::fromStdString(win.strReason), row.failure);
    }
    // Holds for failing rows too: falling back from LIST to NLST must happen on the session
    // already open, not through a new login.
    EXPECT_EQ(panel.Events("connect").size(), 1u) << "more than one session with the panel";
    if (!row.listedBy.isEmpty()) {
        const QString transcript = QString::fromStdString(win.engine.SessionTranscript());
        EXPECT_TRUE(transcript.contains(row.listedBy + " answered: ")) << transcript.toStdString();
        // The transcript is the engine's account and this is the panel's. Exact equality also
        // rules out a repeated listing or one sent with an argument.
        const QStringList listings = panel.Commands().filter(QRegularExpression("^(LIST|NLST)"));
        const QStringList expected = row.listedBy == "LIST" ? QStringList {"LIST"} : QStringList {"LIST", "NLST"};
        EXPECT_EQ(listings, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(SmallService, SmallServiceWayTest, testing::ValuesIn(kSmallServiceWays), RowName());

TEST_F(SmallServiceTest, ASecondSessionIsRefusedInWordsOfItsOwnAndTheNextAttemptSucceeds)
{
    PanelSimulator panel({"--one-session"});
    {
        // Another program's session, made off the event loop's thread, where
        // the link refuses to wait on a panel.
        const auto offTheEventLoop = [](const std::function<void()>& call) { std::thread(call).join(); };
        // Declared before the holder so that the connection is destroyed before the session it
        // came from.
        CInternetSession other;
        std::unique_ptr<CFtpConnection> holder;
        // Joining the thread makes this a plain blocking call, so capturing by reference is sound
        // and the panel's one session is taken before the upload starts.
        offTheEventLoop([&] {
            holder.reset(other.GetFtpConnection("127.0.0.1", "Corvex", "173073",
                                                static_cast<INTERNET_PORT>(panel.Port())));
        });
        UploadTo(panel);
        EXPECT_EQ(LogLines(win).last(), "Panel does not recognize application");
        EXPECT_EQ(win.strReason, "Login failed: the panel is busy or allows no more sessions (panel reply 421).");
        // Closing the other connection frees the place; the wait below needs it, as connects and
        // disconnects could not become equal while it stayed open.
        offTheEventLoop([&] { holder.reset(); });
    }
    // The panel counts a session as over once its connection is closed.
    ASSERT_TRUE(WaitUntil([&] { return panel.Events("disconnect").size() == panel.Events("connect").size(); }, 5s));
    UploadTo(panel);
    EXPECT_EQ(LogLines(win).last(), "Successful Completion") << win.strReason;
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(700));
}
