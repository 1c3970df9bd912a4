// A transfer as the window shows it: the real dialog, its bar and buttons,
// and a user who closes it half-way, against the panel simulator.

#include "PanelSettings.h"
#include "RestoreDlg.h"
#include "StopSignals.h"
#include "TransferRecord.h"
#include "WindowSupport.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <tuple>

using namespace std::chrono_literals;

namespace {

// A signal that reaches this handler was not taken by the program: by
// default it would have ended the program, and this test, at once.
volatile sig_atomic_t s_nUntakenSignal = 0;
void NoteUntakenSignal(int signal) { s_nUntakenSignal = signal; }

// What the backup's save dialog showed.
struct SaveDialogSeen {
    int nTimes = 0;
    QString strFolder;
    QString strName;  // the name it offered
    bool bSave = false;
};

// Answers the backup's save dialog: `path` is chosen (an empty one cancels).
// The choice is made once this step is done, so that a question it opens
// (the overwrite question) is the next step's.
ModalScript::Step AnswerSaveDialog(const std::string& path, SaveDialogSeen& seen)
{
    return [path, &seen](QWidget* w) {
        auto* picker = qobject_cast<QFileDialog*>(w);
        if (picker == nullptr || picker->objectName() != "backupDestination")
            return false;
        ++seen.nTimes;
        seen.strFolder = picker->directory().absolutePath();
        seen.strName = QFileInfo(picker->selectedFiles().value(0)).fileName();
        seen.bSave = picker->acceptMode() == QFileDialog::AcceptSave;
        if (path.empty()) {
            QTimer::singleShot(0, picker, &QDialog::reject);
        } else {
            picker->selectFile(QString::fromStdString(path));
            QTimer::singleShot(0, picker, &QDialog::accept);
        }
        return true;
    };
}

// Answers a message box with the button named `button` (a standard button's
// text, or an object name).
ModalScript::Step AnswerBox(const QString& button, QString* text = nullptr)
{
    return [button, text](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr)
            return false;
        if (text != nullptr)
            *text = box->text();
        for (QAbstractButton* b : box->buttons())
            if (b->objectName() == button || b->text().remove('&') == button) {
                QTimer::singleShot(0, b, &QAbstractButton::click);
                return true;
            }
        return false;
    };
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

class WindowTransferTest : public testing::Test {
protected:
    void SetUp() override { SetChunkPauseMsForTesting(15); }
    void TearDown() override { SetChunkPauseMsForTesting(kChunkPauseMs); }
    std::string Backup(size_t size) { return files.Write("backup.XML", BackupContent(size)); }
    QProgressBar* Bar() const { return static_cast<QProgressBar*>(dlg.GetDlgItem(IDC_PROGRESS)); }

    TempDir files;
    CRestoreDlg dlg;
};

TEST_F(WindowTransferTest, TheBarIsMadeOnceAndFollowsEveryTransfer)
{
    PanelSimulator panel;
    UsePanel(panel.Address());
    EXPECT_EQ(Bar(), nullptr) << "the bar comes with the first transfer";
    TypePath(dlg, Backup(300));
    ASSERT_TRUE(UploadAndWait(dlg, 30s));
    QProgressBar* bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(LogLines(dlg).last(), "Successful Completion");

    std::vector<int> values;
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int v) { values.push_back(v); });
    TypePath(dlg, Backup(600));
    ASSERT_TRUE(UploadAndWait(dlg, 30s));
    EXPECT_EQ(Bar(), bar) << "a second transfer must reuse the bar";
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 0) << "a new transfer starts the bar from 0";
    EXPECT_EQ(values.back(), 100);
}

TEST_F(WindowTransferTest, WhileATransferRunsUploadAndBrowseAreDisabled)
{
    SetChunkPauseMsForTesting(100);
    PanelSimulator panel;
    UsePanel(panel.Address());
    TypePath(dlg, Backup(1000));
    PressUpload(dlg);
    ASSERT_TRUE(dlg.IsAttemptRunning());
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(IDC_BROWSE)->isEnabled());
    dlg.OnBnClickedUpload();  // a second run is refused without a question
    EXPECT_TRUE(dlg.IsAttemptRunning());
    ASSERT_TRUE(WaitUntil([&] { return !dlg.IsAttemptRunning(); }, 30s));
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
    EXPECT_EQ(LogLines(dlg).last(), "Successful Completion");
}

// Upload and Browse go grey while the backup is sent, and the focus waits on
// the log box, wherever the Upload came from: never on Close, where the next
// Enter would ask to stop. Enter there does nothing at all.
TEST_F(WindowTransferTest, WhileATransferRunsTheFocusWaitsOnTheLogBox)
{
    SetChunkPauseMsForTesting(100);
    PanelSimulator panel;
    UsePanel(panel.Address());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QWidget* const log = dlg.GetDlgItem(IDC_LOG);
    for (const int from : {IDOK, IDC_FILE_PATH, IDC_LOG}) {
        SCOPED_TRACE(from);
        TypePath(dlg, Backup(1000));
        dlg.GetDlgItem(from)->setFocus();
        auto yes = AnswerNextMessageBox(QMessageBox::Yes);
        QTest::keyClick(dlg.GetDlgItem(from), Qt::Key_Return);
        ASSERT_TRUE(yes->bSeen) << "Enter did not run Upload";
        ASSERT_TRUE(dlg.IsAttemptRunning());
        // The window has the keyboard again once the loop has caught up.
        ASSERT_TRUE(WaitUntil([] { return QApplication::focusWidget() != nullptr; }, 2s))
            << "no window has the keyboard after the question";
        EXPECT_EQ(QApplication::focusWidget(), log);

        bool bAsked = false;
        {
            ModalScript anyBox({[&](QWidget* w) {
                bAsked = true;
                static_cast<QDialog*>(w)->reject();
                return true;
            }});
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::qWait(300);
        }
        EXPECT_FALSE(bAsked) << "Enter during the transfer opened a box";
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.IsAttemptRunning());
        ASSERT_TRUE(WaitUntil([&] { return !dlg.IsAttemptRunning(); }, 30s));
        EXPECT_EQ(LogLines(dlg).last(), "Successful Completion");
    }
}

TEST_F(WindowTransferTest, ClosingMidTransferAsksAndStopsCleanlyOnYes)
{
    SetChunkPauseMsForTesting(200);
    const std::string path = Backup(2000);
    PanelSimulator panel;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const NothingLeftOpen nothingLeft(dlg.Engine());  // once the window has brought up what Qt keeps
    UsePanel(panel.Address());
    TypePath(dlg, path);
    PressUpload(dlg);
    ASSERT_TRUE(WaitUntil([] { return g_nBytesSent > 0; }, 10s));

    auto no = AnswerNextMessageBox(QMessageBox::No);
    static_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL))->click();
    ASSERT_TRUE(no->bSeen);
    EXPECT_TRUE(no->strText.contains("the panel will hold an incomplete backup"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.IsAttemptRunning());

    auto yes = AnswerNextMessageBox(QMessageBox::Yes);
    dlg.close();  // as the window's close button does
    ASSERT_TRUE(yes->bSeen);
    ASSERT_TRUE(WaitUntil([&] { return !dlg.isVisible(); }, 10s)) << "the dialog did not close";
    EXPECT_FALSE(dlg.IsAttemptRunning());
    EXPECT_TRUE(LogLines(dlg).last().contains("stopped by the user")) << LogLines(dlg).last().toStdString();
    EXPECT_FALSE(LogLines(dlg).contains("Successful Completion"));
    EXPECT_FALSE(dlg.Engine().IsProgressTimerRunning());
    EXPECT_LT(panel.StoredFile("KR-730Backup.xml").size(), 2000u);
    ASSERT_TRUE(WaitUntil([&] { return !panel.StoreEnds().isEmpty(); }, 5s));
    EXPECT_EQ(panel.StoreEnds(), QStringList {"reset"});
    EXPECT_EQ(panel.CompletedStores(), 0) << "the panel took the stopped store as complete";
    nothingLeft.Check();
}

// Once the panel has confirmed the whole backup and its size, the read-back
// only compares: Escape and Close stop it without the question that warns of
// an incomplete backup, since the panel holds all of it.
TEST_F(WindowTransferTest, StoppingTheReadBackAsksNothingAndKeepsTheConfirmation)
{
    SetChunkPauseMsForTesting(50);
    for (const bool bClose : {false, true}) {
        SCOPED_TRACE(bClose ? "Close" : "Escape");
        PanelSimulator panel({"--hold-retrieve-after", "100"});
        UsePanel(panel.Address());
        CRestoreDlg window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        TypePath(window, Backup(1000));
        PressUpload(window);
        const auto besideBar = [&] { return static_cast<QLabel*>(window.GetDlgItem(IDC_TRANSFER_INFO))->toolTip(); };
        ASSERT_TRUE(WaitUntil([&] { return besideBar().startsWith("Reading the backup back"); }, 30s))
            << besideBar().toStdString();
        QString asked;
        {
            ModalScript anyBox({[&](QWidget* w) {
                if (auto* box = qobject_cast<QMessageBox*>(w))
                    asked = box->text();
                static_cast<QDialog*>(w)->reject();
                return true;
            }});
            if (bClose)
                static_cast<QPushButton*>(window.GetDlgItem(IDCANCEL))->click();
            else
                QTest::keyClick(&window, Qt::Key_Escape);
            ASSERT_TRUE(WaitUntil([&] { return !window.IsAttemptRunning(); }, 5s)) << "the read-back was not stopped";
        }
        EXPECT_EQ(asked, QString()) << "a question came up at a stop of the read-back";
        EXPECT_EQ(window.isVisible(), !bClose);
        EXPECT_EQ(LogLines(window).last(), "Successful Completion");
        EXPECT_EQ(besideBar(), "The panel confirmed and holds all 1000 bytes, but its read-back was stopped, so the "
                               "content was not compared.");
        EXPECT_EQ(panel.CompletedStores(), 1);
    }
}

// While the panel's verdict is awaited every byte is out: the question says
// that the panel may hold the whole backup, not an incomplete one, and No
// lets the restore end as it would have.
TEST_F(WindowTransferTest, StoppingWhileTheVerdictIsAwaitedSaysTheBackupMayBeWhole)
{
    SetChunkPauseMsForTesting(20);
    PanelSimulator panel({"--final-reply-delay", "3"});
    UsePanel(panel.Address());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    TypePath(dlg, Backup(500));
    PressUpload(dlg);
    const auto besideBar = [&] { return static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO))->toolTip(); };
    ASSERT_TRUE(WaitUntil([&] { return besideBar().startsWith("Waiting for the panel to confirm"); }, 30s))
        << besideBar().toStdString();
    auto no = AnswerNextMessageBox(QMessageBox::No);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    ASSERT_TRUE(no->bSeen);
    EXPECT_TRUE(no->strText.contains("The whole backup was sent; the panel has not confirmed it yet.")) << no->strText.toStdString();
    EXPECT_FALSE(no->strText.contains("incomplete")) << no->strText.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !dlg.IsAttemptRunning(); }, 30s));
    EXPECT_EQ(LogLines(dlg).last(), "Successful Completion");
}

// After the panel's 226, while the size it holds is awaited, the words
// beside the bar and the question say what the panel has confirmed and what
// a stop leaves unchecked (not that it has not confirmed), for Escape and for
// Close; Yes ends with the same words beside the bar.
TEST_F(WindowTransferTest, StoppingWhileTheSizeIsAwaitedSaysTheBackupIsConfirmed)
{
    SetChunkPauseMsForTesting(20);
    for (const bool bClose : {false, true}) {
        SCOPED_TRACE(bClose ? "Close" : "Escape");
        PanelSimulator panel({"--slow", "SIZE=5"});
        UsePanel(panel.Address());
        CRestoreDlg window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        TypePath(window, Backup(500));
        PressUpload(window);
        ASSERT_TRUE(WaitUntil([&] { return panel.Commands().contains("SIZE KR-730Backup.xml"); }, 30s));
        // Beside the bar as in the question: confirmed, and its size asked.
        const auto besideBar = [&] { return static_cast<QLabel*>(window.GetDlgItem(IDC_TRANSFER_INFO))->toolTip(); };
        EXPECT_TRUE(WaitUntil(
            [&] { return besideBar() == "The panel has confirmed the backup; asking the size it holds..."; }, 2s))
            << besideBar().toStdString();
        auto yes = AnswerNextMessageBox(QMessageBox::Yes);
        if (bClose)
            static_cast<QPushButton*>(window.GetDlgItem(IDCANCEL))->click();
        else
            QTest::keyClick(&window, Qt::Key_Escape);
        ASSERT_TRUE(yes->bSeen);
        const QString asked = yes->strText;
        EXPECT_TRUE(asked.startsWith("The panel has confirmed the whole backup; what it holds is being checked. "
                                     + QString(bClose ? "Stop the check and close?" : "Stop the check?")))
            << asked.toStdString();
        EXPECT_TRUE(asked.contains("its size and content go unchecked")) << asked.toStdString();
        EXPECT_FALSE(asked.contains("not confirmed")) << asked.toStdString();
        ASSERT_TRUE(WaitUntil([&] { return !window.IsAttemptRunning(); }, 10s));
        EXPECT_EQ(window.isVisible(), !bClose);
        EXPECT_EQ(LogLines(window).last(), "Successful Completion");
        EXPECT_EQ(static_cast<QLabel*>(window.GetDlgItem(IDC_TRANSFER_INFO))->toolTip(),
                  "The panel confirmed all 500 bytes, but the check was stopped before it told the size it holds, so "
                  "neither its size nor its content was checked.");
    }
}

// The store goes on while the stop question is open: asked while pieces
// still go out and left open until the panel's 226 has come, the question
// then says what a stop means now, not that the backup would be incomplete.
TEST_F(WindowTransferTest, AnOpenStopQuestionFollowsTheStore)
{
    SetChunkPauseMsForTesting(100);
    PanelSimulator panel({"--slow", "SIZE=10"});
    UsePanel(panel.Address());
    CRestoreDlg window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TypePath(window, Backup(600));
    PressUpload(window);
    ASSERT_TRUE(WaitUntil([] { return g_nBytesSent.load() > 0; }, 30s));
    QString asked, afterTheConfirmation;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        if (asked.isEmpty())
            asked = box->text();
        if (panel.Commands().contains("SIZE KR-730Backup.xml") && box->text() != asked) {
            afterTheConfirmation = box->text();
            box->button(QMessageBox::No)->click();
        }
    });
    look.start(50);
    QTimer::singleShot(20s, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::No)->click();  // the question never changed: the checks below say so
    });
    QTest::keyClick(&window, Qt::Key_Escape);
    look.stop();
    EXPECT_TRUE(asked.startsWith("A backup is being sent to the panel. Stop the transfer?")) << asked.toStdString();
    EXPECT_TRUE(afterTheConfirmation.startsWith("The panel has confirmed the whole backup; what it holds is being "
                                                "checked. Stop the check?"))
        << afterTheConfirmation.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsAttemptRunning(); }, 30s));
    EXPECT_EQ(LogLines(window).last(), "Successful Completion");
}

TEST_F(WindowTransferTest, ASignalToEndBreaksTheTransferOffFirst)
{
    SetChunkPauseMsForTesting(100);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        PanelSimulator panel;
        UsePanel(panel.Address());
        CRestoreDlg window;
        window.show();
        s_nUntakenSignal = 0;
        std::signal(signal, &NoteUntakenSignal);  // until the program's own handling replaces it
        const CStopSignals stopSignals([&](int s) { window.StopAndClose(s); });
        TypePath(window, Backup(3000));
        PressUpload(window);
        ASSERT_TRUE(WaitUntil([] { return g_nBytesSent >= 256; }, 10s));
        struct sigaction handling {};
        sigaction(signal, nullptr, &handling);
        const bool bDefault = handling.sa_handler == SIG_DFL;
        ASSERT_FALSE(bDefault) << "the signal has its default handling again: it would end the program at once, "
                                  "without breaking the transfer off";
        raise(signal);
        ASSERT_EQ(s_nUntakenSignal, 0) << "the program did not take the signal: it would have ended at once, "
                                          "without breaking the transfer off";
        ASSERT_TRUE(WaitUntil([&] { return !window.isVisible(); }, 10s)) << "the window did not close";
        EXPECT_FALSE(window.IsAttemptRunning());
        EXPECT_TRUE(LogLines(window).last().contains("the program was asked to end"))
            << LogLines(window).last().toStdString();
        ASSERT_TRUE(WaitUntil([&] { return !panel.StoreEnds().isEmpty(); }, 5s));
        EXPECT_EQ(panel.StoreEnds(), QStringList {"reset"});
        EXPECT_EQ(panel.CompletedStores(), 0) << "the panel took the broken-off store as complete";
    }
}

// A signal may land between a call that failed and the read of its errno:
// the handler must leave errno as it found it, also when its own write
// fails (a pipe full of signals the event loop has not read yet).
TEST(StopSignalsTest, TheHandlerLeavesErrnoAsItFoundIt)
{
    int nStops = 0;
    const CStopSignals stopSignals([&](int) { ++nStops; });
    constexpr int kSignals = 200000;  // past what the pipe holds (64 KiB): the later writes fail
    int nChanged = 0;
    for (int i = 0; i < kSignals; ++i) {
        errno = ENOTTY;  // what an interrupted call left for its caller to read
        raise(SIGHUP);
        if (errno != ENOTTY)
            ++nChanged;
    }
    EXPECT_EQ(nChanged, 0) << "errno was changed by " << nChanged << " of " << kSignals << " signals";
    EXPECT_TRUE(WaitUntil([&] { return nStops > 0; }, 5s)) << "no stop reached the event loop";
}

TEST_F(WindowTransferTest, ASignalWhileTheQuestionIsOpenEndsWithoutSending)
{
    PanelSimulator panel;
    UsePanel(panel.Address());
    dlg.show();
    s_nUntakenSignal = 0;
    std::signal(SIGTERM, &NoteUntakenSignal);  // until the program's own handling replaces it
    const CStopSignals stopSignals([&](int s) { dlg.StopAndClose(s); });
    TypePath(dlg, Backup(300));
    bool asked = false;
    ModalScript script({[&](QWidget* w) {
        if (qobject_cast<QMessageBox*>(w) == nullptr)
            return false;
        asked = true;
        raise(SIGTERM);  // the user does not answer; the system ends the program
        if (s_nUntakenSignal != 0)
            static_cast<QMessageBox*>(w)->button(QMessageBox::No)->click();  // so that the test goes on to say so
        return true;
    }});
    dlg.OnBnClickedUpload();
    EXPECT_TRUE(asked);
    ASSERT_EQ(s_nUntakenSignal, 0) << "the program did not take SIGTERM: it would have ended at once";
    EXPECT_TRUE(WaitUntil([&] { return !dlg.isVisible(); }, 5s));
    EXPECT_TRUE(panel.Events("connect").empty()) << "the panel was reached after the end was asked for";
}

// The stages before the store, and the ways to stop in each.
namespace {

const QString kAsItWas = "Nothing was stored on the panel, which is as it was.";

struct StopStage {
    const char* name;
    QStringList simulator;
    QString waitingFor;  // the command the panel is slow to answer, as a pattern
    int nAsked;          // how many of it have been sent when the stop comes
    bool bStorSent;
    QString logEnd;      // what the log's last line says of the panel
};

void PrintTo(const StopStage& stage, std::ostream* out) { *out << stage.name; }

const StopStage kStopStages[] = {
    {"login", {"--slow", "PASS=3"}, "^PASS", 1, false, kAsItWas},
    {"listing", {"--slow", "NLST=3", "--slow", "LIST=3"}, "^(NLST|LIST)", 1, false, kAsItWas},
    // The file is being opened, but STOR has not gone out: the listing's
    // PORT is the first, the store's the second.
    {"opening the remote file, before STOR", {"--slow", "PORT=3"}, "^PORT", 2, false, kAsItWas},
    // Real services empty the file when they take STOR: never "as it was".
    {"opening the remote file", {"--slow", "STOR=3"}, "^STOR", 1, true,
     "The store had been asked for, so the panel may have emptied its KR-730Backup.xml. Upload the file again."},
};

enum class StopWay { Close, Escape, Signal };

const char* NameOf(StopWay way)
{
    return way == StopWay::Close ? "Close" : way == StopWay::Escape ? "Escape" : "SIGTERM";
}
void PrintTo(StopWay way, std::ostream* out) { *out << NameOf(way); }

}  // namespace

// Before the store begins, Close, Escape and a signal each end the attempt
// within about a second, and nothing more reaches the panel: above all no
// STOR, so that the panel's backup stays as it was.
// Each stage with each way to stop is a test of its own.
class WindowStopBeforeTheStoreTest : public WindowTransferTest,
                                     public testing::WithParamInterface<std::tuple<StopStage, StopWay>> {};

TEST_P(WindowStopBeforeTheStoreTest, AStopBeforeTheStoreSendsNothingMore)
{
    const StopStage& stage = std::get<0>(GetParam());
    const StopWay way = std::get<1>(GetParam());
    PanelSimulator panel(stage.simulator);
    UsePanel(panel.Address());
    CRestoreDlg window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const CStopSignals stopSignals([&](int s) { window.StopAndClose(s); });
    TypePath(window, Backup(300));
    PressUpload(window);
    const auto asked = [&] {
        return panel.Commands().filter(QRegularExpression(stage.waitingFor)).size() >= stage.nAsked;
    };
    ASSERT_TRUE(WaitUntil(asked, 10s)) << panel.Commands().join(" | ").toStdString();
    ASSERT_TRUE(window.IsAttemptRunning());
    const auto stopped = std::chrono::steady_clock::now();
    switch (way) {
    case StopWay::Close: static_cast<QPushButton*>(window.GetDlgItem(IDCANCEL))->click(); break;
    case StopWay::Escape: QTest::keyClick(&window, Qt::Key_Escape); break;
    case StopWay::Signal: raise(SIGTERM); break;
    }
    ASSERT_TRUE(WaitUntil([&] { return !window.IsAttemptRunning(); }, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1500ms) << "the stop took its time";
    EXPECT_EQ(window.isVisible(), way == StopWay::Escape) << "Escape stops; Close and a signal close too";
    EXPECT_EQ(window.ExitStatus(), way == StopWay::Signal ? 128 + SIGTERM : 0);
    EXPECT_TRUE(LogLines(window).last().contains("stopped")) << LogLines(window).last().toStdString();
    EXPECT_TRUE(LogLines(window).last().endsWith(stage.logEnd)) << LogLines(window).last().toStdString();
    EXPECT_FALSE(LogLines(window).contains("Successful Completion"));
    EXPECT_EQ(window.Engine().LastOutcome().bStoreBegun, stage.bStorSent);
    WaitUntil([] { return false; }, 3500ms);  // whatever the slow panel does next, it has done
    const QStringList commands = panel.Commands();
    if (!stage.bStorSent) {
        EXPECT_TRUE(commands.filter("STOR").isEmpty()) << commands.join(" | ").toStdString();
    }
    EXPECT_TRUE(panel.Pieces().empty()) << "data reached the panel after the stop";
    EXPECT_EQ(panel.CompletedStores(), 0);
}

INSTANTIATE_TEST_SUITE_P(StagesAndWays, WindowStopBeforeTheStoreTest,
                         testing::Combine(testing::ValuesIn(kStopStages),
                                          testing::Values(StopWay::Close, StopWay::Escape, StopWay::Signal)),
                         [](const testing::TestParamInfo<WindowStopBeforeTheStoreTest::ParamType>& row) {
                             return TestNameOf(std::string(std::get<0>(row.param).name) + ", "
                                               + NameOf(std::get<1>(row.param)));
                         });

// Back Up Panel as a technician meets it: in the menu and on Ctrl+B, a save
// dialog in the home folder and then in the last one used, the usual
// question before a file is replaced, and the path box holding the backup
// for the restore that follows.
TEST_F(WindowTransferTest, BackUpPanelSavesThePanelsBackupAndPresetsThePathBox)
{
    PanelSimulator panel;
    const std::string backup = BackupContent(4000);
    std::ofstream(panel.Directory().toStdString() + "/KR-730Backup.xml", std::ios::binary | std::ios::trunc) << backup;
    UsePanel(panel.Address());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QAction* const action =
        static_cast<QToolButton*>(dlg.GetDlgItem(IDC_MENU))->menu()->findChild<QAction*>("IDM_BACKUP");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "&Back Up Panel...");
    EXPECT_EQ(action->shortcut(), QKeySequence("Ctrl+B"));
    const auto besideBar = [&] { return static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO))->toolTip(); };
    const std::string saved = files.Path() + "/site 7.XML";
    const QString suggested = "KR-730Backup-127.0.0.1_" + QString::number(panel.Port()) + "-"
                              + QDate::currentDate().toString("yyyy-MM-dd") + ".XML";

    // From the menu: the home folder, the suggested name.
    SaveDialogSeen seen;
    {
        ModalScript script({AnswerSaveDialog(saved, seen)});
        action->trigger();
        EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled()) << "Upload stays usable during a backup";
        EXPECT_FALSE(action->isEnabled());
        ASSERT_TRUE(WaitUntil([&] { return !dlg.IsAttemptRunning(); }, 30s));
    }
    EXPECT_EQ(seen.nTimes, 1);
    EXPECT_TRUE(seen.bSave);
    EXPECT_EQ(seen.strFolder, QDir::homePath());
    EXPECT_EQ(seen.strName, suggested);
    EXPECT_EQ(Contents(saved), backup);
    EXPECT_EQ(static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FILE_PATH))->text(), QString::fromStdString(saved));
    EXPECT_EQ(LogLines(dlg).last(), "Backup saved: " + QString::fromStdString(saved) + " (4000 bytes)");
    EXPECT_EQ(besideBar(), "The panel's KR-730 backup is saved: 4000 bytes in site 7.XML.");
    EXPECT_FALSE(dlg.GetDlgItem(IDC_DETAILS)->isVisible());
    EXPECT_EQ(Bar()->value(), 100);
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
    EXPECT_TRUE(action->isEnabled());

    // Ctrl+B: the last folder used; the same name is replaced only after a Yes.
    std::ofstream(panel.Directory().toStdString() + "/KR-730Backup.xml", std::ios::binary | std::ios::trunc)
        << BackupContent(5000);
    QString question;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg)) << "the window did not get the keyboard back from the dialog";
    {
        ModalScript script({AnswerSaveDialog(saved, seen), AnswerBox("Yes", &question)});
        QTest::keyClick(&dlg, Qt::Key_B, Qt::ControlModifier);
        ASSERT_TRUE(WaitUntil([&] { return seen.nTimes == 2 && !dlg.IsAttemptRunning(); }, 30s));
        EXPECT_EQ(script.StepsDone(), 2u);
    }
    EXPECT_EQ(seen.strFolder, QString::fromStdString(files.Path()));
    EXPECT_TRUE(question.contains("already exists")) << question.toStdString();
    EXPECT_EQ(Contents(saved), BackupContent(5000));

    // No to the question, then Cancel: nothing fetched, the file as it was.
    TypePath(dlg, "c:\\KR-730Backup.XML");
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    {
        ModalScript script({AnswerSaveDialog(saved, seen), AnswerBox("No"), AnswerSaveDialog("", seen)});
        QTest::keyClick(&dlg, Qt::Key_B, Qt::ControlModifier);
        ASSERT_TRUE(WaitUntil([&] { return seen.nTimes == 4 && !dlg.IsAttemptRunning(); }, 30s));
    }
    EXPECT_EQ(Contents(saved), BackupContent(5000));
    EXPECT_EQ(LogLines(dlg).last(), "Backup cancelled: no file was chosen to save it in. Nothing was fetched or saved.");
    EXPECT_EQ(static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FILE_PATH))->text(), "c:\\KR-730Backup.XML");
    EXPECT_EQ(panel.Commands().filter("RETR").size(), 2) << "a cancelled backup fetched the file";
}

// Ctrl+B onto a good backup on a full disk, under and over Qt's 16 KiB
// buffer: the window says why it was not saved, the good file stays byte
// for byte, and the path box is not preset with a file that is not whole.
TEST_F(WindowTransferTest, ABackupOnAFullDiskIsNotSavedAndNotPresetForUpload)
{
    if (!InPrivateMounts()) {
        RerunInPrivateMounts();  // the window starts threads: the whole process goes
        return;
    }
    for (const size_t size : {size_t {2484}, size_t {40 * 1024}}) {
        SCOPED_TRACE(size);
        SmallDisk disk(256 * 1024);
        if (!disk.SkipReason().empty())
            GTEST_SKIP() << disk.SkipReason();
        PanelSimulator panel;
        std::ofstream(panel.Directory().toStdString() + "/KR-730Backup.xml", std::ios::binary | std::ios::trunc)
            << BackupContent(size);
        UsePanel(panel.Address());
        const std::string saved = disk.Path() + "/site 7.XML";
        const std::string good = BackupContent(3000);
        std::ofstream(saved, std::ios::binary) << good;
        ASSERT_TRUE(disk.Fill(size > 16 * 1024 ? 16 * 1024 : 0));
        TypePath(dlg, "c:\\KR-730Backup.XML");
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        SaveDialogSeen seen;
        QString question;
        {
            ModalScript script({AnswerSaveDialog(saved, seen), AnswerBox("Yes", &question)});
            QTest::keyClick(&dlg, Qt::Key_B, Qt::ControlModifier);
            ASSERT_TRUE(WaitUntil([&] { return seen.nTimes == 1 && !dlg.IsAttemptRunning(); }, 30s));
            EXPECT_EQ(script.StepsDone(), 2u);
        }
        EXPECT_TRUE(question.contains("already exists")) << question.toStdString();
        const QString why = "Saving the backup as " + QString::fromStdString(saved) + " failed: No space left on device.";
        EXPECT_TRUE(LogLines(dlg).last().contains(why)) << LogLines(dlg).join("\n").toStdString();
        EXPECT_TRUE(LogLines(dlg).filter("Backup saved").isEmpty());
        EXPECT_TRUE(static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO))->toolTip().contains(why))
            << static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO))->toolTip().toStdString();
        EXPECT_EQ(Contents(saved), good) << "the good backup was touched";
        EXPECT_EQ(static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FILE_PATH))->text(), "c:\\KR-730Backup.XML")
            << "a backup that was not saved was preset for Upload";
    }
}

// Compare with Panel... as a technician meets it: in the menu and on Ctrl+R
// (with the keyboard in the path box too), the file in the path box against
// the panel's backup with no question asked, the verdict beside the bar and
// in the log, and nothing written to the panel.
TEST_F(WindowTransferTest, CompareWithPanelTellsEqualFromDifferentAndWritesNothing)
{
    PanelSimulator panel;
    const std::string held = BackupContent(3000);
    std::ofstream(panel.Directory().toStdString() + "/KR-730Backup.xml", std::ios::binary | std::ios::trunc) << held;
    UsePanel(panel.Address());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QAction* const action =
        static_cast<QToolButton*>(dlg.GetDlgItem(IDC_MENU))->menu()->findChild<QAction*>("IDM_COMPARE");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "&Compare with Panel...");
    EXPECT_EQ(action->shortcut(), QKeySequence("Ctrl+R"));
    const auto besideBar = [&] { return static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO))->toolTip(); };
    auto* const pathBox = static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FILE_PATH));
    const ModalScript noBox({[](QWidget* w) {
        ADD_FAILURE() << "a comparison asked something";
        static_cast<QDialog*>(w)->reject();
        return false;
    }});

    // The same bytes, from the menu.
    const std::string same = files.Write("same.XML", held);
    TypePath(dlg, same);
    action->trigger();
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled()) << "Upload stays usable during a comparison";
    EXPECT_FALSE(action->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !dlg.IsAttemptRunning(); }, 30s));
    EXPECT_EQ(LogLines(dlg), (QStringList {QString::fromStdString(same) + " Opened",
                                           "Comparing " + QString::fromStdString(same) + " with the panel at "
                                               + panel.Address(),
                                           "Logged in as Corvex.", "The panel holds KR-730Backup.xml (3000 bytes).",
                                           "Fetching KR-730Backup.xml from the panel",
                                           "The panel holds exactly this backup (3000 bytes)."}));
    EXPECT_EQ(besideBar(), "The panel holds exactly this backup (3000 bytes).");
    EXPECT_FALSE(dlg.GetDlgItem(IDC_DETAILS)->isVisible());
    EXPECT_EQ(Bar()->value(), 100);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());

    // One byte changed, on Ctrl+R typed in the path box: where they differ.
    std::string changed = held;
    changed[1234] = static_cast<char>(changed[1234] ^ 0x01);
    const std::string other = files.Write("other.XML", changed);
    TypePath(dlg, other);
    pathBox->setFocus();
    QTest::keyClick(pathBox, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(dlg.IsAttemptRunning()) << "Ctrl+R in the path box did not compare";
    ASSERT_TRUE(WaitUntil([&] { return !dlg.IsAttemptRunning(); }, 30s));
    const QString differs = "The panel's KR-730Backup.xml differs from this backup at byte offset 1234.";
    EXPECT_EQ(LogLines(dlg).last(), differs + " Nothing was written to the panel.");
    EXPECT_EQ(besideBar(), differs);
    EXPECT_TRUE(dlg.GetDlgItem(IDC_DETAILS)->isVisible());
    EXPECT_EQ(pathBox->text(), QString::fromStdString(other)) << "the path box no longer holds the file compared";

    EXPECT_EQ(noBox.StepsDone(), 0u);
    EXPECT_EQ(panel.Commands().filter(QRegularExpression("^RETR ")).size(), 2);
    EXPECT_TRUE(panel.Commands().filter(QRegularExpression("^(STOR|STOU|APPE|DELE|RNFR|RNTO|MKD|RMD|SITE)\\b")).isEmpty())
        << panel.Commands().join(" | ").toStdString();
    EXPECT_EQ(panel.CompletedStores(), 0);
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), held);
}

TEST_F(WindowTransferTest, APanelWithBothModelsBackupsIsAskedWhichInABox)
{
    PanelSimulator panel;
    std::ofstream(panel.Directory().toStdString() + "/KR-730Backup.xml", std::ios::binary | std::ios::trunc)
        << BackupContent(600, 1);
    std::ofstream(panel.Directory().toStdString() + "/KN-730Backup.xml", std::ios::binary) << BackupContent(700, 2);
    UsePanel(panel.Address());
    const std::string saved = files.Path() + "/kn.XML";
    SaveDialogSeen seen;
    QString question;
    {
        ModalScript script({AnswerBox("KN-730", &question), AnswerSaveDialog(saved, seen)});
        dlg.OnBackUpPanel();
        ASSERT_TRUE(WaitUntil([&] { return !dlg.IsAttemptRunning(); }, 30s));
        EXPECT_EQ(script.StepsDone(), 2u);
    }
    EXPECT_EQ(question, "The panel holds a KR-730 backup and a KN-730 backup. Which is to be saved?");
    EXPECT_TRUE(seen.strName.startsWith("KN-730Backup-")) << seen.strName.toStdString();
    EXPECT_EQ(Contents(saved), BackupContent(700, 2));

    {
        ModalScript script({AnswerBox("Cancel")});
        dlg.OnBackUpPanel();
        ASSERT_TRUE(WaitUntil([&] { return !dlg.IsAttemptRunning(); }, 30s));
    }
    EXPECT_EQ(LogLines(dlg).last(), "Backup cancelled: no model was chosen. Nothing was fetched or saved.");
}

// Close, Escape and a signal stop a backup as they stop a restore before its
// store: at once, without a question, and no file under the chosen name.
TEST_F(WindowTransferTest, CloseEscapeAndASignalStopABackupAndLeaveNoFile)
{
    enum class Way { Close, Escape, Signal, SignalWhileAsked };
    for (const Way way : {Way::Close, Way::Escape, Way::Signal, Way::SignalWhileAsked}) {
        SCOPED_TRACE(static_cast<int>(way));
        PanelSimulator panel({"--hold-retrieve-after", "1000"});
        std::ofstream(panel.Directory().toStdString() + "/KR-730Backup.xml", std::ios::binary | std::ios::trunc)
            << BackupContent(5000);
        UsePanel(panel.Address());
        CRestoreDlg window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        s_nUntakenSignal = 0;
        std::signal(SIGTERM, &NoteUntakenSignal);  // until the program's own handling replaces it
        const CStopSignals stopSignals([&](int s) { window.StopAndClose(s); });
        const std::string saved = files.Path() + "/stopped.XML";
        SaveDialogSeen seen;
        bool bAsked = false;
        std::unique_ptr<ModalScript> script;
        if (way == Way::SignalWhileAsked) {
            script = std::make_unique<ModalScript>(std::vector<ModalScript::Step> {[&](QWidget* w) {
                if (qobject_cast<QFileDialog*>(w) == nullptr)
                    return false;
                raise(SIGTERM);  // the technician does not answer; the system ends the program
                return bAsked = true;
            }});
        } else {
            script = std::make_unique<ModalScript>(std::vector<ModalScript::Step> {AnswerSaveDialog(saved, seen)});
        }
        const auto start = std::chrono::steady_clock::now();
        window.OnBackUpPanel();
        if (way != Way::SignalWhileAsked) {
            ASSERT_TRUE(WaitUntil([&] { return panel.Fields("fault", "what").contains("file sent in part"); }, 20s));
            {
                // No question: nothing on the panel changes when a backup stops.
                ModalScript noBox({[](QWidget* w) {
                    ADD_FAILURE() << "a box asked about stopping a backup";
                    static_cast<QDialog*>(w)->reject();
                    return true;
                }});
                switch (way) {
                case Way::Close: static_cast<QPushButton*>(window.GetDlgItem(IDCANCEL))->click(); break;
                case Way::Escape: QTest::keyClick(&window, Qt::Key_Escape); break;
                default: raise(SIGTERM); break;
                }
                ASSERT_TRUE(WaitUntil([&] { return !window.IsAttemptRunning(); }, 5s));
            }
        }
        ASSERT_TRUE(WaitUntil([&] { return !window.IsAttemptRunning(); }, 5s));
        ASSERT_EQ(s_nUntakenSignal, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_EQ(window.isVisible(), way == Way::Escape);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(saved))) << "a file stands under the chosen name";
        EXPECT_EQ(QDir(QString::fromStdString(files.Path())).entryList(QDir::Files | QDir::Hidden), QStringList())
            << "a file was left in the folder";
        const QString last = LogLines(window).last();
        if (way == Way::Close || way == Way::Escape) {
            EXPECT_EQ(last, "Backup failed: The backup was stopped by the user. Nothing was saved.");
        } else {
            EXPECT_TRUE(last.startsWith("Backup failed: The backup was stopped: the program was asked to end ("))
                << last.toStdString();
        }
        if (way == Way::SignalWhileAsked) {
            EXPECT_TRUE(bAsked);
            EXPECT_TRUE(panel.Commands().filter("RETR").isEmpty()) << "the backup was fetched after the end was asked for";
        }
        EXPECT_TRUE(WaitUntil([&] { return panel.Commands().contains("QUIT") || way != Way::SignalWhileAsked; }, 3s));
    }
}

// What the panel does while the window's heartbeat is measured.
namespace {

struct LivenessRow {
    const char* name;
    QStringList simulator;
    bool bDeaf;
    bool bBackup = false;
    bool bWait = false;  // the window's choice to wait for a panel that is still starting
    // Stopped once a piece is out, while the sender pauses (nobody drives the store then).
    bool bStopMidStore = false;
};

void PrintTo(const LivenessRow& row, std::ostream* out) { *out << row.name; }

const LivenessRow kLivenessRows[] = {
    {"2 s per reply", {"--reply-delay", "2"}, false},
    {"silent", {"--no-greeting"}, false},
    {"unreachable", {}, true},
    {"a listing that stays open", {"--hold-listing-open"}, false},
    {"a backup, 2 s per reply", {"--reply-delay", "2"}, false, true},
    {"waiting for a panel that starts late", {"--listen-after", "4"}, false, false, true},
    // Its break-off waits a moment for the panel's word, which never comes.
    {"a stop mid-store, the reset unanswered", {"--no-final-reply"}, false, false, false, true},
};

}  // namespace

// The event loop's thread never waits on the panel: a heartbeat on it is
// never held back by more than 100 ms, whatever the panel does.
class LivenessTest : public testing::TestWithParam<LivenessRow> {
protected:
    void TearDown() override { SetChunkPauseMsForTesting(kChunkPauseMs); }
};

TEST_P(LivenessTest, TheWindowAnswersWhileThePanelIsSlowSilentOrUnreachable)
{
    if (TORLUND_UNDER_SANITIZER)
        GTEST_SKIP() << "a sanitizer slows every event; the plain build measures the window's liveness";
    const LivenessRow& row = GetParam();
    SetChunkPauseMsForTesting(row.bStopMidStore ? 400 : 15);
    TempDir files;
    const std::string backup = files.Write("backup.XML", BackupContent(300));
    PanelSimulator panel(row.simulator);
    DeafLoopbackPort deaf;
    UsePanel(row.bDeaf ? deaf.Address() : panel.Address());
    QString error;
    ASSERT_TRUE(SavePanelAddressAndUser(PanelAddressSetting(), PanelUserSetting(), error, nullptr, std::nullopt,
                                        row.bWait));
    CRestoreDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    TypePath(dlg, backup);
    // The questions' own waits are the user's, not the panel's.
    SaveDialogSeen seen;
    ModalScript saveAs({AnswerSaveDialog(files.Path() + "/taken.XML", seen)});
    if (row.bBackup)
        dlg.OnBackUpPanel();
    else
        PressUpload(dlg);
    auto last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest {};
    bool bAsking = false;  // a question is open, or was at the last beat
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        // A question's making and ending (a file dialog reads a folder)
        // are the user's wait as much as its answer: not measured.
        const bool bAskingNow = QApplication::activeModalWidget() != nullptr;
        if (!bAskingNow && !bAsking)
            longest = std::max(longest, now - last);
        bAsking = bAskingNow;
        last = now;
    });
    heartbeat.start(20);
    if (row.bStopMidStore) {
        ASSERT_TRUE(WaitUntil([] { return g_nBytesSent.load() > 0; }, 30s));
        dlg.Engine().RequestStop("The upload was stopped by the user.");
    }
    ASSERT_TRUE(WaitUntil([&] { return !dlg.IsAttemptRunning(); }, 90s));
    if (row.bStopMidStore) {
        EXPECT_TRUE(LogLines(dlg).last().startsWith("Upload failed: The upload was stopped by the user."))
            << LogLines(dlg).join("\n").toStdString();
        EXPECT_TRUE(WaitUntil([&] { return panel.StoreEnds() == QStringList {"reset"}; }, 5s))
            << panel.StoreEnds().join(" ").toStdString();
    }
    if (row.bBackup) {
        EXPECT_TRUE(LogLines(dlg).last().startsWith("Backup saved: ")) << LogLines(dlg).join("\n").toStdString();
    }
    if (row.bWait) {
        EXPECT_EQ(LogLines(dlg).last(), "Successful Completion") << LogLines(dlg).join("\n").toStdString();
        SavePanelAddressAndUser(PanelAddressSetting(), PanelUserSetting(), error, nullptr, std::nullopt, false);
    }
    // A beat is due every 20 ms: a gap of more than 120 ms is a loop held past 100 ms.
    EXPECT_LE(longest, 120ms) << "the event loop was held for "
                               << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() - 20
                               << " ms";
}

INSTANTIATE_TEST_SUITE_P(Panels, LivenessTest, testing::ValuesIn(kLivenessRows), RowName());

// Names as the system gives them: a Latin-1 name (not valid UTF-8, which
// Qt shows with U+FFFD) restores whether it came from the command line, the
// picker or the path box, and the panel gets the file's own bytes.
TEST_F(WindowTransferTest, ANameThatIsNotUtf8Restores)
{
    const std::string latin1 = files.Write("Geb\xe4ude-3.xml", BackupContent(500));
    const RemovedAtEnd removed({latin1});
    const QString shown = QFile::decodeName(QByteArray::fromStdString(latin1));
    ASSERT_NE(QFile::encodeName(shown).toStdString(), latin1) << "Qt keeps these bytes itself here";
    const auto pickIt = [&] {
        ModalScript script({[&](QWidget* w) {
            auto* picker = qobject_cast<QFileDialog*>(w);
            if (picker == nullptr)
                return false;
            picker->selectFile(shown);
            QTimer::singleShot(0, picker, &QDialog::accept);
            QTimer::singleShot(3000, picker, &QDialog::reject);  // the picker would not take it
            return true;
        }});
        dlg.OnBnClickedBrowse();
        EXPECT_EQ(script.StepsDone(), 1u);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"the command line", [&] { dlg.PresetFilePath(latin1); }},
        {"the picker", pickIt},
        {"the path box, as shown", [&] { TypePath(dlg, latin1); }},
    };
    for (const auto& [way, choose] : ways) {
        SCOPED_TRACE(way);
        PanelSimulator panel;
        UsePanel(panel.Address());
        TypePath(dlg, "c:\\KR-730Backup.XML");
        choose();
        ASSERT_TRUE(UploadAndWait(dlg, 30s));
        EXPECT_EQ(dlg.m_strLog.rfind(latin1 + " Opened\r\n", 0), 0u) << dlg.m_strLog;
        EXPECT_EQ(LogLines(dlg).last(), "Successful Completion");
        EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(500));
        EXPECT_EQ(static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FILE_PATH))->text(), shown);
    }
}

// A line break in a file's name puts no line of its own into the window's
// log: "Successful Completion" stands there only as the panel's word, last.
TEST_F(WindowTransferTest, ALineBreakInANameForgesNoLineInTheLog)
{
    const std::string forged = files.Write("x\nSuccessful Completion\ny.XML", BackupContent(300));
    const QString shown = QString::fromStdString(files.Path()) + "/x\\nSuccessful Completion\\ny.XML";
    for (const bool bPanelTakesIt : {false, true}) {
        SCOPED_TRACE(bPanelTakesIt);
        PanelSimulator panel(bPanelTakesIt ? QStringList {} : QStringList {"--no-xml"});
        UsePanel(panel.Address());
        dlg.PresetFilePath(forged);
        // Each state of the log box while the attempt runs: the panel's word
        // may only stand last, after the byte count.
        bool bForged = false;
        auto* const logBox = static_cast<QPlainTextEdit*>(dlg.GetDlgItem(IDC_LOG));
        QObject::connect(logBox, &QPlainTextEdit::textChanged, &dlg, [&] {
            const QStringList now = logBox->toPlainText().split('\n', Qt::SkipEmptyParts);
            const qsizetype at = now.indexOf("Successful Completion");
            if (at >= 0 && (at != now.size() - 1 || now.value(at - 1) != "Output 300 of 300"))
                bForged = true;
        });
        ASSERT_TRUE(UploadAndWait(dlg, 30s));
        const QStringList lines = logBox->toPlainText().split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.value(0), shown + " Opened");
        EXPECT_TRUE(lines.contains("Sending file " + shown + " to Panel"));
        EXPECT_FALSE(bForged) << "a line forged mid-transfer";
        EXPECT_EQ(lines.count("Successful Completion"), bPanelTakesIt ? 1 : 0);
        if (bPanelTakesIt) {
            EXPECT_EQ(lines.last(), "Successful Completion");
        }
        QObject::disconnect(logBox, nullptr, &dlg, nullptr);
    }
}

// Waiting for a panel that is still starting (its port refuses until it
// listens, four seconds on): a choice in the window's menu, off by default,
// so that Upload ends at once with today's lines; once chosen (and kept in
// the settings file) the window says beside the bar what it waits for and
// for how long, and the restore goes on as soon as the panel answers.
TEST_F(WindowTransferTest, APanelThatStartsLateIsRestoredWhenTheWaitIsChosen)
{
    const QString settingsFile = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Halvik/Torlund.conf");
    const std::string path = Backup(300);
    const QString file = QString::fromStdString(path);
    auto* choice = dlg.findChild<QAction*>("IDM_WAIT_FOR_PANEL");
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->text(), "&Wait for a Panel That Is Starting");
    ASSERT_TRUE(choice->isCheckable());
    {
        PanelSimulator late({"--listen-after", "4"});
        UsePanel(late.Address());
        EXPECT_FALSE(choice->isChecked()) << "the wait is chosen without a word from the user";
        EXPECT_FALSE(WaitForPanelSetting());
        TypePath(dlg, path);
        ASSERT_TRUE(UploadAndWait(dlg, 5s)) << "a panel that does not answer was waited for";
        EXPECT_EQ(LogLines(dlg), (QStringList {file + " Opened", "Logging in to Panel",
                                               "Panel does not recognize application"}));
    }
    choice->trigger();
    EXPECT_TRUE(choice->isChecked());
    QFile kept(settingsFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains("WaitForPanel=true"));
    ASSERT_TRUE(WaitForPanelSetting());

    PanelSimulator late({"--listen-after", "4"});
    UsePanel(late.Address());
    TypePath(dlg, path);
    PressUpload(dlg);
    auto* info = static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO));
    const QRegularExpression waiting("^Waiting for the panel at " + QRegularExpression::escape(late.Address())
                                     + " to answer: it may still be starting after its reset\\. 0:0\\d of 3:00$");
    EXPECT_TRUE(WaitUntil([&] { return waiting.match(info->toolTip()).hasMatch(); }, 3s)) << info->toolTip().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !dlg.IsAttemptRunning(); }, 30s));
    const QStringList log = LogLines(dlg);
    EXPECT_EQ(log.mid(0, 3), (QStringList {file + " Opened", "Logging in to Panel",
                                           "Waiting up to 3:00 for the panel at " + late.Address()
                                               + " to answer: it may still be starting after its reset."}));
    EXPECT_EQ(log.last(), "Successful Completion") << log.join(" | ").toStdString();
    EXPECT_EQ(late.StoredFile("KR-730Backup.xml"), BackupContent(300));

    choice->trigger();  // as it was, for the tests after this one
    EXPECT_FALSE(WaitForPanelSetting());
}

// A stop question left unanswered while the store ends speaks of a transfer
// that is over ("the panel will hold an incomplete backup"): it goes when the
// attempt ends, unanswered, and the window stays to show how it ended.
TEST_F(WindowTransferTest, AnUnansweredStopQuestionGoesWhenTheAttemptEnds)
{
    SetChunkPauseMsForTesting(100);
    for (const bool bClose : {false, true}) {
        SCOPED_TRACE(bClose ? "Close" : "Escape");
        PanelSimulator panel;
        UsePanel(panel.Address());
        CRestoreDlg window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        TypePath(window, Backup(500));
        PressUpload(window);
        ASSERT_TRUE(WaitUntil([] { return g_nBytesSent >= 128; }, 10s));
        bool bAsked = false;
        bool bLeftOpen = false;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr && box->isVisible())
                bAsked = true;
            if (box != nullptr && !window.IsAttemptRunning() && panel.CompletedStores() == 1) {
                // Still asking once all is over: answered here, so the test goes on to say so.
                QTimer::singleShot(500, box, [&, box] {
                    bLeftOpen = true;
                    box->button(QMessageBox::No)->click();
                });
                watch.stop();
            }
        });
        watch.start();
        if (bClose)
            static_cast<QPushButton*>(window.GetDlgItem(IDCANCEL))->click();
        else
            QTest::keyClick(&window, Qt::Key_Escape);
        watch.stop();
        EXPECT_TRUE(bAsked);
        EXPECT_FALSE(bLeftOpen) << "the stop question outlived the attempt";
        ASSERT_TRUE(WaitUntil([&] { return !window.IsAttemptRunning(); }, 10s));
        EXPECT_EQ(LogLines(window).last(), "Successful Completion");
        EXPECT_EQ(panel.StoreEnds(), QStringList {"eof"});
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}
