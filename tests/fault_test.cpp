// Whatever the panel, the network or the file does, the program stays alive,
// says clearly what happened, reports no success for an unconfirmed backup,
// leaves nothing open, and uploads again afterwards.

#include "FakeWindow.h"
#include "TestSupport.h"
#include "TransferRecord.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <unistd.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

const QString kRefused = "Panel does not recognize application";
const QString kNoRoom = "Server could not accomodate the FTP file";
const QString kNoMatch = "Backup File does not match system";

}  // namespace

class FaultTest : public testing::Test {
protected:
    static void SetUpTestSuite() { SetChunkPauseMsForTesting(15); }
    static void TearDownTestSuite() { SetChunkPauseMsForTesting(kChunkPauseMs); }

    void SetUp() override
    {
        path = files.Write("site backup.XML", BackupContent(700));
        // A first run brings up whatever Qt and curl keep for the process.
        PanelSimulator warmUp;
        UploadTo(warmUp);
        ASSERT_EQ(LogLines(win).last(), "Successful Completion");
        nothingLeft = std::make_unique<NothingLeftOpen>(win.engine);
    }

    void UploadTo(const PanelSimulator& panel, const QString& password = "173073")
    {
        UsePanel(panel.Address(), "Corvex", password);
        ASSERT_TRUE(UploadAndWait(win, path, 90s)) << "the attempt did not end";
    }

    // The attempt ended without success and with nothing left behind; then a
    // healthy panel takes the file.
    void ExpectNothingLeftThenSuccess()
    {
        EXPECT_FALSE(LogLines(win).contains("Successful Completion")) << LogLines(win).join("\n").toStdString();
        nothingLeft->Check();

        std::ofstream(path, std::ios::binary | std::ios::trunc) << BackupContent(700);
        PanelSimulator healthy;
        UploadTo(healthy);
        EXPECT_EQ(LogLines(win).last(), "Successful Completion");
        EXPECT_EQ(healthy.StoredFile("KR-730Backup.xml"), BackupContent(700));
    }

    TempDir files;
    std::string path;
    FakeWindow win;
    std::unique_ptr<NothingLeftOpen> nothingLeft;  // taken after the warm-up
};

struct PanelFault {
    const char* name;
    QStringList simulator;
    QStringList tail;        // the log's last lines; empty: a failed transfer
    const char* reason = ""; // part of a failed transfer's line, or else of the reason beside the bar
    size_t mostReceived = 0; // when set, the most bytes the panel may have received
};

void PrintTo(const PanelFault& fault, std::ostream* out) { *out << fault.name; }

const PanelFault kPanelFaults[] = {
    {"login refused", {"--refuse-login"}, {kRefused}, "refused the user name or password"},
    {"busy: 421 for a greeting", {"--busy"}, {kRefused},
     "Login failed: the panel is busy or allows no more sessions (panel reply 421)."},
    {"hangs up after the greeting", {"--close-after-greeting"}, {kRefused}},
    {"421 to USER", {"--fail", "USER=421 Service not available."}, {kRefused}},
    {"421 to PASS", {"--fail", "PASS=421 Service not available."}, {kRefused}},
    {"421 to PWD", {"--fail", "PWD=421 Service not available."}, {kRefused}},
    {"421 to PORT", {"--fail", "PORT=421 Service not available."}, {kNoRoom}},
    {"421 to TYPE", {"--fail", "TYPE=421 Service not available."}, {kNoRoom}},
    {"421 to LIST", {"--fail", "LIST=421 Service not available."}, {kNoRoom}},
    {"421 to STOR", {"--fail", "STOR=421 Service not available."}, {kNoMatch, kNoRoom}},
    {"listing refused with 450", {"--fail", "LIST=450 Not available."}, {kNoRoom}},
    {"listing never opens its data connection", {"--no-data-connection", "1"}, {kNoRoom}},
    {"store refused with 553", {"--fail", "STOR=553 Not allowed."}, {kNoMatch, kNoRoom}},
    {"store never opens its data connection", {"--no-data-connection", "2"}, {kNoMatch, kNoRoom}},
    {"data connection reset mid-transfer", {"--drop-data-after", "256"}, {}, "Writing to the panel failed"},
    {"session dropped mid-transfer", {"--drop-session-after", "256"}, {}, "Writing to the panel failed"},
    {"no final reply", {"--no-final-reply"}, {}, "the panel did not answer in time"},
    // A 421 after the login is a service going away, not a busy panel.
    {"421 as the store's final reply", {"--final-reply", "421 Service closing control connection."}, {},
     "The panel did not confirm the backup: the panel ended the session (its FTP service may be shutting down "
     "or restarting) (panel reply 421 Service closing control connection.)."},
    {"disk full: 452 and the data dropped", {"--no-room-after", "256"}, {},
     "Writing to the panel failed: the panel has no room for the backup (panel reply 452 Insufficient "
     "storage space.)."},
    // The 452 is seen before the next piece, not after the whole file.
    {"disk full: 452 while the data is still read", {"--refuse-while-reading", "256"}, {},
     "Writing to the panel failed: the panel has no room for the backup (panel reply 452 Insufficient "
     "storage space.).", 256 + 128},
    // The reason comes after the reset has already failed a send.
    {"disk full: the data reset, its 452 200 ms later", {"--no-room-after", "256", "--refusal-delay", "0.2"}, {},
     "Writing to the panel failed: the panel has no room for the backup (panel reply 452 Insufficient "
     "storage space.)."},
    // Late, yet well within the bound of a reply: the panel's word, not a lost connection.
    {"disk full: the data reset, its 452 3 s later", {"--no-room-after", "256", "--refusal-delay", "3"}, {},
     "Writing to the panel failed: the panel has no room for the backup (panel reply 452 Insufficient "
     "storage space.)."},
    // Confirmed with the size as sent, but not holding what was sent.
    {"a stored byte flipped", {"--flip-stored-byte", "300"}, {},
     "The panel answered that the store is complete, but what it holds differs from the backup at byte offset "
     "300. All 700 bytes were handed to the network. Upload the file again."},
    {"the stored file cut short, no SIZE", {"--cut-stored-file", "400", "--size-reply", "unsupported"}, {},
     "differs from the backup at byte offset 400: it gave back 400 of 700 bytes."},
};

// Each fault of the panel or the network, a test of its own.
class PanelFaultTest : public FaultTest, public testing::WithParamInterface<PanelFault> {};

TEST_P(PanelFaultTest, EndsClearlyThenAHealthyPanelTakesTheFile)
{
    const PanelFault& fault = GetParam();
    {
        PanelSimulator panel(fault.simulator);
        const auto start = steady_clock::now();
        UploadTo(panel);
        EXPECT_LT(steady_clock::now() - start, 40s) << "a wait on the panel was not bounded";
        if (fault.mostReceived > 0) {
            const std::vector<int> pieces = panel.Pieces();
            EXPECT_LE(std::accumulate(pieces.begin(), pieces.end(), size_t {0}), fault.mostReceived)
                << "the panel's refusal did not stop the data";
        }
    }
    const QStringList lines = LogLines(win);
    if (fault.tail.isEmpty()) {
        EXPECT_TRUE(lines.last().startsWith("Upload failed: ")) << lines.last().toStdString();
        EXPECT_TRUE(lines.last().contains(fault.reason)) << lines.last().toStdString();
    } else {
        EXPECT_EQ(lines.mid(lines.size() - fault.tail.size()), fault.tail);
        EXPECT_NE(win.strReason.find(fault.reason), std::string::npos) << win.strReason;
    }
    ExpectNothingLeftThenSuccess();
}

INSTANTIATE_TEST_SUITE_P(PanelAndNetwork, PanelFaultTest, testing::ValuesIn(kPanelFaults), RowName());

// What goes wrong while the stored file is read back is no fault of the
// store: the panel's 226 and its size stand, and the window says that the
// content was not compared; the reason is in the session's record.
struct ReadBackFault {
    const char* name;
    QStringList simulator;
    const char* problem;  // in the outcome and in the transcript
    // What is beside the bar: bytes that came before the break are
    // compared, and said to match.
    QString besideBar = "The panel confirmed and holds all 700 bytes, but it could not be read back, so the content "
                        "was not compared.";
};

void PrintTo(const ReadBackFault& fault, std::ostream* out) { *out << fault.name; }

const ReadBackFault kReadBackFaults[] = {
    {"RETR refused", {"--fail", "RETR=550 Not allowed."}, "the panel refused the request (panel reply 550)"},
    {"421 to RETR", {"--fail", "RETR=421 Service not available."}, "the panel ended the session (its FTP service may be shutting down or restarting)"},
    // The third PORT is the read-back's: the listing and the store had the others.
    {"its data connection never opens", {"--no-data-connection", "3"},
     "the panel could not connect back to this computer"},
    {"a foreign computer on its data port", {"--foreign-peer", "3"},
     "a computer other than the panel connected to the data port"},
    {"the file never ends", {"--hold-retrieve-after", "100"}, "did not send the whole file within 30 s",
     "The panel confirmed and holds all 700 bytes, but its read-back broke off after 100 bytes, which match; the "
     "rest was not compared."},
};

class ReadBackFaultTest : public FaultTest, public testing::WithParamInterface<ReadBackFault> {};

TEST_P(ReadBackFaultTest, AReadBackThatCannotBeMadeKeepsTheVerdictOfThe226)
{
    const ReadBackFault& row = GetParam();
    PanelSimulator panel(row.simulator);
    const auto start = steady_clock::now();
    UploadTo(panel);
    EXPECT_LT(steady_clock::now() - start, 40s) << "a wait on the panel was not bounded";
    EXPECT_EQ(LogLines(win).last(), "Successful Completion");
    EXPECT_EQ(QString::fromStdString(win.strBesideBar), row.besideBar);
    const RestoreOutcome& outcome = win.engine.LastOutcome();
    EXPECT_EQ(outcome.eReadBack, RestoreOutcome::NotPossible);
    EXPECT_NE(outcome.strReadBackProblem.find(row.problem), std::string::npos) << outcome.strReadBackProblem;
    EXPECT_NE(win.engine.SessionTranscript().find(outcome.strReadBackProblem), std::string::npos)
        << win.engine.SessionTranscript();
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(700));
    nothingLeft->Check();
}

INSTANTIATE_TEST_SUITE_P(ReadBack, ReadBackFaultTest, testing::ValuesIn(kReadBackFaults), RowName());

TEST_F(FaultTest, SecondLoginAfterARefusalSucceeds)
{
    PanelSimulator panel;
    UploadTo(panel, "111111");
    EXPECT_EQ(LogLines(win).last(), kRefused);
    UploadTo(panel);
    EXPECT_EQ(LogLines(win).last(), "Successful Completion");
}

TEST_F(FaultTest, SlowPanelWithinTheBoundsSucceeds)
{
    PanelSimulator panel({"--reply-delay", "1.5"});
    UploadTo(panel);
    EXPECT_EQ(LogLines(win).last(), "Successful Completion");
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(700));
}

TEST_F(FaultTest, SourceDeletedDuringTheTransferIsStillSentWhole)
{
    // The open descriptor keeps the file's bytes readable after its name goes,
    // so the panel receives exactly the file that was checked.
    SetChunkPauseMsForTesting(40);
    PanelSimulator panel;
    UsePanel(panel.Address());
    win.strPathBox = path;
    win.engine.OnBnClickedUpload();
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_TRUE(WaitUntil([&] { return !win.engine.IsAttemptRunning(); }, 30s));
    SetChunkPauseMsForTesting(15);
    EXPECT_EQ(LogLines(win).last(), "Successful Completion");
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(700));
}
