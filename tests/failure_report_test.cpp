// What the window tells a technician when an attempt fails: the true reason
// beside the bar, kept after the end; the session's transcript; and the
// panel's own word on the size it holds.

#include "RestoreDlg.h"
#include "TransferRecord.h"
#include "WindowSupport.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest/QTest>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace std::chrono_literals;

// Drives the real upload window against a simulated panel and checks what the technician can read
// after each attempt. A test starts a PanelSimulator, points the window at it, types the path of a
// 300-byte backup and waits for the end of the upload. It then reads the text beside the bar, the
// log, the bar and the session's transcript. The simulator has to exist before the window is given
// its address, and the window is shown first because the tests ask whether its controls are
// visible.
class FailureReportTest : public testing::Test {
protected:
    static void SetUpTestSuite() { SetChunkPauseMsForTesting(15); }
    // The pause is not part of the fixture object, so it outlives each test. Without this reset,
    // later suites in the same process would go on with 15 ms.
    static void TearDownTestSuite() { SetChunkPauseMsForTesting(kChunkPauseMs); }
    void SetUp() override
    {
        dlg.show();
        // A fatal failure in SetUp makes GoogleTest skip the test body. An unexposed window would
        // otherwise fail the visibility checks for the wrong reason.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }

    // The casts here and in Bar() are unchecked: the ids must keep naming a QLabel and a
    // QProgressBar.
    QLabel* BesideBar() const { return static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO)); }
    QWidget* DetailsButton() const { return dlg.GetDlgItem(IDC_DETAILS); }
    QProgressBar* Bar() const { return static_cast<QProgressBar*>(dlg.GetDlgItem(IDC_PROGRESS)); }
    // The whole text beside the bar (the label may show it cut short).
    QString Reason() const { return BesideBar()->toolTip(); }
    // Opens Details... from the menu and returns the transcript it shows.
    QString TranscriptShown()
    {
        QString text;
        // The script has to stand before the action is triggered, because the modal dialog keeps
        // control until it is closed. A step returns false for a widget that is not the one it
        // waits for. If no transcript appears, the returned text stays empty.
        ModalScript script({[&](QWidget* w) {
            auto* shown = w->findChild<QPlainTextEdit*>("transcript");
            if (shown == nullptr)
                return false;
            // Copied before the dialog is rejected, while the text widget surely still exists.
            text = shown->toPlainText();
            static_cast<QDialog*>(w)->reject();
            return true;
        }});
        static_cast<QToolButton*>(dlg.GetDlgItem(IDC_MENU))->menu()->findChild<QAction*>("IDM_DETAILS")->trigger();
        return text;
    }

    // The order of these members matters: the backup is written into the directory, so the
    // directory must be constructed first. Destruction runs in reverse, so the window goes before
    // the files it may use.
    TempDir files;
    std::string backup = files.Write("site backup.XML", BackupContent(300));
    CRestoreDlg dlg;
};

namespace {

// The simulator's options cause the failure and the password is what the window logs in with. The
// reason is compared for equality, so a change of wording in the program needs the same change
// here.
struct FailureRow {
    const char* name;
    QStringList simulator;
    QString password;
    QString reason;  // beside the bar after the end, whole
};

// GoogleTest finds this through the argument's namespace, so it must stay beside FailureRow.
void PrintTo(const FailureRow& row, std::ostream* out) { *out << row.name; }

// It has no full stop at its end: the listing's row closes the sentence with one, while the
// store's row goes on with a further sentence.
const QString kFirewall = "the panel could not connect back to this computer; a firewall here may block it "
                          "(the panel needs active-mode FTP)";
// The number after --no-data-connection picks which data connection fails: 1 is the listing's and
// 2 the store's, so the same fault is reported under two different stages. The flipped byte 0
// checks that a difference at the very first byte still counts as one.
const FailureRow kFailureRows[] = {
    {"wrong password", {}, "000000",
     "Login failed: the panel refused the user name or password (panel reply 530)."},
    {"busy panel", {"--busy"}, "173073", "Login failed: the panel is busy or allows no more sessions (panel reply 421)."},
    {"no data connection for the listing", {"--no-data-connection", "1"}, "173073", "Listing failed: " + kFirewall + "."},
    {"refused PORT", {"--fail", "PORT=550 Not allowed."}, "173073",
     "Listing failed: the panel refused the data port (panel reply 550)."},
    {"foreign computer on the listing's data port", {"--foreign-peer", "1"}, "173073",
     "Listing failed: a computer other than the panel connected to the data port."},
    {"refused listing", {"--fail", "LIST=550 No files found."}, "173073",
     "Listing failed: the panel refused the request (panel reply 550)."},
    {"no backup listed", {"--no-xml"}, "173073", "The panel lists no *.XML file."},
    // The panel took STOR: real services have emptied the file by then.
    {"no data connection for the store", {"--no-data-connection", "2"}, "173073",
     "Opening the remote file failed: " + kFirewall + ". The store had been asked for, so the panel may have "
     "emptied its KR-730Backup.xml. Upload the file again."},
    {"a bare 553 to STOR", {"--fail", "STOR=553"}, "173073",
     "Opening the remote file failed: the panel refused to store the file (panel reply 553, a code without text)."},
    {"refused store", {"--fail", "STOR=553 Not allowed."}, "173073",
     "Opening the remote file failed: the panel refused to store the file (panel reply 553)."},
    {"data connection reset", {"--drop-data-after", "200"}, "173073",
     "Writing to the panel failed: the panel broke the transfer off (panel reply 426 Connection closed; "
     "transfer aborted.)."},
    {"session lost", {"--drop-session-after", "200"}, "173073",
     "The panel did not confirm the backup: the connection to the panel was lost."},
    {"no final reply", {"--no-final-reply"}, "173073",
     "The panel did not confirm the backup: the panel did not answer in time."},
    {"wrong stored size", {"--size-reply", "wrong"}, "173073",
     "The panel answered that the store is complete, but the panel holds 299 of 300 bytes."},
    // Its size as sent, its bytes not: only the read-back sees it.
    {"a stored byte flipped", {"--flip-stored-byte", "200"}, "173073",
     "The panel answered that the store is complete, but what it holds differs from the backup at byte offset "
     "200."},
    {"a stored byte flipped, no SIZE", {"--flip-stored-byte", "0", "--size-reply", "unsupported"}, "173073",
     "The panel answered that the store is complete, but what it holds differs from the backup at byte offset "
     "0."},
};

}  // namespace

// Each failure is a test of its own.
class FailureReasonTest : public FailureReportTest, public testing::WithParamInterface<FailureRow> {};

TEST_P(FailureReasonTest, EachFailureSaysWhatWentWrongAndKeepsSayingIt)
{
    const FailureRow& row = GetParam();
    PanelSimulator panel(row.simulator);
    UsePanel(panel.Address(), "Corvex", row.password);
    TypePath(dlg, backup);
    // The limit is above the 30 s of the other tests because some rows, such as the one without a
    // final reply, end only when a wait on the panel runs out.
    ASSERT_TRUE(UploadAndWait(dlg, 60s));
    // The condition never holds, so the full 100 ms pass. A reason that is wiped by a late event
    // shows up in the checks below.
    WaitUntil([] { return false; }, 100ms);  // the window settles after the end
    EXPECT_EQ(Reason(), row.reason);
    EXPECT_FALSE(BesideBar()->text().isEmpty()) << "the reason went when the attempt ended";
    EXPECT_TRUE(DetailsButton()->isVisible()) << "no way to the session from the failure";
    EXPECT_FALSE(LogLines(dlg).contains("Successful Completion"));
    // A reply that did not fail ("125 transfer starting") belongs in no message.
    const QRegularExpression notAFailure("panel reply [123]");
    // Only the first digit of the reply decides: "panel reply 125" would match, while "panel reply
    // 426" and "panel reply 550" do not.
    EXPECT_FALSE(Reason().contains(notAFailure)) << Reason().toStdString();
    EXPECT_FALSE(LogLines(dlg).join("\n").contains(notAFailure)) << LogLines(dlg).join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureReasonTest, testing::ValuesIn(kFailureRows), RowName());

// What the panel confirmed, in the words beside the bar: its 226, the size it
// holds where it tells it, and what it gives back when asked (the read-back
// of Panel Settings, on unless turned off). A panel that refuses to give it
// back keeps the verdict of its 226 and its size.
TEST_F(FailureReportTest, TheStoredSizeConfirmsTheBackupWhereThePanelTellsIt)
{
    // Compared bytes say more than a size, so the rows with and without a SIZE answer end in the
    // same words.
    const QString exactly = "The panel confirmed and holds exactly this backup: 300 bytes read back and compared.";
    struct Row {
        const char* name;
        QStringList simulator;
        bool bReadBack;
        QString text;
    };
    const QStringList noSize = {"--size-reply", "unsupported"};
    // The refusal must stay the last element: the checks below use last() to recognise the rows in
    // which RETR is refused.
    const QStringList noRetr = {"--fail", "RETR=550 Not allowed."};
    const std::vector<Row> rows = {
        {"the size told, no read-back", {}, false, "The panel confirmed and holds all 300 bytes."},
        {"no size, no read-back", noSize, false,
         "The panel confirmed all 300 bytes; it does not tell the size it holds, so that was not checked."},
        {"the size told and read back", {}, true, exactly},
        {"no size, read back", noSize, true, exactly},
        {"a small service, read back", {"--small-service"}, true, exactly},
        {"the size told, RETR refused", noRetr, true,
         "The panel confirmed and holds all 300 bytes, but it could not be read back, so the content was not compared."},
        {"no size, RETR refused", noSize + noRetr, true,
         "The panel confirmed all 300 bytes; it does not tell the size it holds, so that was not checked, and it could "
         "not be read back, so the content was not compared."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PanelSimulator panel(row.simulator);
        UsePanel(panel.Address());
        // Set before the upload and kept as a named object, so that it lives until the row is
        // finished.
        const ReadBackSet readBack(row.bReadBack);
        TypePath(dlg, backup);
        ASSERT_TRUE(UploadAndWait(dlg, 30s));
        // The log ends alike in every row; only the words beside the bar tell how much was
        // checked.
        EXPECT_EQ(LogLines(dlg).mid(LogLines(dlg).size() - 2),
                  (QStringList {"Output 300 of 300", "Successful Completion"}));
        EXPECT_EQ(BesideBar()->toolTip(), row.text);
        EXPECT_FALSE(DetailsButton()->isVisible());
        const QStringList commands = panel.Commands();
        EXPECT_TRUE(commands.contains("SIZE KR-730Backup.xml")) << commands.join(" | ").toStdString();
        // indexOf gives -1 for a missing command. A missing QUIT therefore fails here, but a
        // missing SIZE would pass, which is why the line above checks for it separately.
        EXPECT_LT(commands.indexOf("SIZE KR-730Backup.xml"), commands.indexOf("QUIT")) << "SIZE after QUIT";
        EXPECT_EQ(commands.contains("RETR KR-730Backup.xml"), row.bReadBack);
        // Without a read-back there is no RETR, its index is -1 and the comparison would fail.
        if (row.bReadBack) {
            EXPECT_LT(commands.indexOf("SIZE KR-730Backup.xml"), commands.indexOf("RETR KR-730Backup.xml"));
        }
        // The reason it could not be read back is in the session's record.
        const std::string transcript = dlg.Engine().SessionTranscript();
        const std::string refused = "!! Reading the file from the panel failed: the panel refused the request (panel "
                                    "reply 550).";
        // Checked in both directions: the refusal must be in the transcript of the rows that cause
        // it and absent from the others. The window is shared by all rows, so this also shows a
        // transcript left over from an earlier row.
        EXPECT_EQ(transcript.find(refused) != std::string::npos, row.simulator.contains(noRetr.last())) << transcript;
        EXPECT_EQ(dlg.Engine().LastOutcome().eReadBack,
                  !row.bReadBack ? RestoreOutcome::NotDone
                  : row.simulator.contains(noRetr.last()) ? RestoreOutcome::NotPossible
                                                           : RestoreOutcome::Equal);
    }
}

// Three attempts on one window: a success that fills the bar, one declined at the question, and
// one that finds no listener. The first gives the other two something old to clear away.
TEST_F(FailureReportTest, ANewAttemptStartsTheBarAndTheReasonAfresh)
{
    PanelSimulator panel;
    UsePanel(panel.Address());
    TypePath(dlg, backup);
    ASSERT_TRUE(UploadAndWait(dlg, 30s));
    ASSERT_EQ(Bar()->value(), 100);

    // Prepared before the click, since the message box blocks until it is answered. The check of
    // bSeen proves that the question really came.
    auto declined = AnswerNextMessageBox(QMessageBox::No);
    dlg.OnBnClickedUpload();
    ASSERT_TRUE(declined->bSeen);
    EXPECT_EQ(Bar()->value(), 0) << "an old 100 % stands beside a new attempt";
    EXPECT_TRUE(BesideBar()->text().isEmpty());

    // The login fails before any byte is sent, so the bar must stay at 0. The port varies, hence
    // only the start of the reason is compared.
    UsePanel(QStringLiteral("127.0.0.1:%1").arg(ClosedLoopbackPort()));
    ASSERT_TRUE(UploadAndWait(dlg, 30s));
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_TRUE(Reason().startsWith("Login failed: nothing listens at 127.0.0.1 port ")) << Reason().toStdString();
}

TEST_F(FailureReportTest, TheTranscriptHoldsTheSessionButNeverThePassword)
{
    // The simulator expects this same password, so the login succeeds and the secret really passes
    // through the session. Its unusual spelling keeps the searches below from matching by chance.
    const QString secret = "Zq-7713-sekret";
    PanelSimulator panel({"--password", secret});
    UsePanel(panel.Address(), "Corvex", secret);
    TypePath(dlg, backup);
    ASSERT_TRUE(UploadAndWait(dlg, 30s));
    ASSERT_EQ(LogLines(dlg).last(), "Successful Completion");

    const QString transcript = TranscriptShown();
    QStringList sent;
    // Keeps the first word after the arrow: a line ending in " -> PASS ****" gives "PASS". Replies
    // and remarks carry no such arrow and are passed over.
    for (const QString& line : transcript.split('\n'))
        if (line.contains(" -> "))
            sent << line.section(" -> ", 1).section(' ', 0, 0);
    // The read-back follows the stored size on the same session (TYPE I stands).
    EXPECT_EQ(sent, (QStringList {"USER", "PASS", "PWD", "PORT", "TYPE", "LIST", "PORT", "TYPE", "STOR", "SIZE", "REST",
                                  "PORT", "RETR"}))
        << transcript.toStdString();
    EXPECT_TRUE(transcript.contains("The panel sent 300 bytes and confirmed them.")) << transcript.toStdString();
    // QUIT is recorded as a remark and not as a sent command, so it is absent from the list above.
    EXPECT_TRUE(transcript.contains("The session ends: QUIT.")) << transcript.toStdString();
    EXPECT_TRUE(transcript.contains("-> PASS ****"));
    EXPECT_TRUE(transcript.contains("<- 226"));
    // Pieces hold up to 128 bytes, so 300 bytes go out as 128, 128 and 44.
    EXPECT_TRUE(transcript.contains("300 bytes sent over the data connection in 3 pieces")) << transcript.toStdString();
    EXPECT_FALSE(transcript.contains(secret));
    EXPECT_FALSE(transcript.contains("<?xml")) << "the data was copied into the transcript";

    // Saved as a file for support: the same text, still without the password.
    const std::string saved = files.Path() + "/session.txt";
    ModalScript script({[&](QWidget* w) {
                            auto* save = w->findChild<QPushButton*>("save");
                            if (save == nullptr)
                                return false;
                            // The click is queued so that this step can return first. Clicked
                            // directly, the button would open the file picker from inside the
                            // step, before the script could move on to the next one.
                            QTimer::singleShot(0, save, &QPushButton::click);
                            return true;
                        },
                        [&](QWidget* w) {
                            auto* picker = qobject_cast<QFileDialog*>(w);
                            if (picker == nullptr)
                                return false;
                            picker->selectFile(QString::fromStdString(saved));
                            // QFileDialog's own accept() is protected, so it is called through
                            // QDialog, where it is public; the virtual call still runs the
                            // picker's version.
                            static_cast<QDialog*>(picker)->accept();
                            return true;
                        },
                        [&](QWidget* w) {
                            if (w->findChild<QPushButton*>("save") == nullptr)
                                return false;
                            // The transcript's dialog is still open after saving and must be
                            // closed, or the trigger below would not return.
                            static_cast<QDialog*>(w)->reject();
                            return true;
                        }});
    static_cast<QToolButton*>(dlg.GetDlgItem(IDC_MENU))->menu()->findChild<QAction*>("IDM_DETAILS")->trigger();
    // All three steps must have run: the dialog, the picker, and the dialog again.
    EXPECT_EQ(script.StepsDone(), 3u);
    std::ostringstream file;
    file << std::ifstream(saved).rdbuf();
    // Both sides are trimmed, so a line end added at the end of the file makes no difference. A
    // file that was never written reads as empty and fails here.
    EXPECT_EQ(QString::fromStdString(file.str()).trimmed(), transcript.trimmed());
    EXPECT_EQ(file.str().find(secret.toStdString()), std::string::npos);

    // An attempt that never reaches the panel shows no earlier session as its own.
    TypePath(dlg, files.Write("notes.XML", "not a backup"));
    // The file is turned down before any session begins, while the window still has the earlier
    // successful session behind it.
    PressUpload(dlg);
    EXPECT_EQ(TranscriptShown(), "The last attempt did not reach the panel.");
}
