// The main window as a user meets it: layout, keys, About, the file picker
// and the panel settings.

#include "HelpDlg.h"
#include "PanelSettings.h"
#include "PanelSettingsDlg.h"
#include "RestoreDlg.h"
#include "SessionDetailsDlg.h"
#include "Translations.h"
#include "WindowSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <map>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

// Fixture for the tests of the main window. Each test gets a dialog of its own that is already on
// the screen, and a temporary folder for the files it names. gtest builds the members before it
// calls SetUp, so dlg exists before the panel address is set, and the folder, declared after dlg,
// is removed before the dialog is destroyed.
class WindowTest : public testing::Test {
protected:
    // A fatal failure in here makes gtest skip the test's body, so no test works on a window that
    // did not come up.
    void SetUp() override
    {
        // The address is set before show() and before any attempt, so an upload that gets as far
        // as connecting goes to a loopback port of this computer.
        UsePanel(QStringLiteral("127.0.0.1:%1").arg(ClosedLoopbackPort()));
        dlg.show();
        // Focus, geometry and synthetic keys depend on a window that the window system has really
        // shown; show() alone returns before that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    // The static_casts in PathBox and LogBox are not checked at run time. The control id and the
    // widget type have to stay in step with the dialog, or the tests read through a pointer of the
    // wrong type.
    QLineEdit* PathBox() const { return static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FILE_PATH)); }
    QPlainTextEdit* LogBox() const { return static_cast<QPlainTextEdit*>(dlg.GetDlgItem(IDC_LOG)); }

    CRestoreDlg dlg;
    TempDir files;
};

TEST_F(WindowTest, OpensWithTheTemplatesControlsAndFocusOnUpload)
{
    // The state before any user action: preset path, empty log, Upload focused and also the
    // default button. These are read before anything below could change them.
    EXPECT_EQ(dlg.windowTitle(), "Halvik - You MUST do a Reset to Factory Defaults BEFORE Data Restore");
    EXPECT_EQ(PathBox()->text(), "c:\\KR-730Backup.XML");
    EXPECT_TRUE(LogBox()->toPlainText().isEmpty());
    EXPECT_TRUE(LogBox()->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(IDOK));
    EXPECT_TRUE(static_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->isDefault());
    // The two flags are combined, so a minimize button alone or a maximize button alone is enough
    // to fail the check.
    EXPECT_FALSE(dlg.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize()) << "the dialog has a fixed size";
    EXPECT_FALSE(dlg.windowIcon().isNull());
    // frameGeometry counts the title bar and borders, unlike geometry. manhattanLength adds the
    // distances across and down: 25 and 15 pixels off make 40 and pass, 30 and 15 make 45 and
    // fail. The tolerance leaves room for a window manager's placement.
    const QPoint offCentre = dlg.frameGeometry().center() - dlg.screen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 40) << "the dialog opens off the screen's centre";

    // One row of the expected layout. The id -1 stands for the label above the path box, which
    // GetDlgItem finds like the other controls.
    struct Control {
        int id;
        const char* text;
        QRect pixels;  // for DejaVu Sans 9 pt: dialog base units 7 x 14
    };
    // The rectangles are exact pixels and hold for one font. With base units of 7 x 14, a
    // horizontal dialog unit is 7/4 pixel and a vertical one 14/8, so a button of 50 x 16 units
    // comes to 87.5 x 28, rounded to the 88 x 28 of Upload. Another test font changes the numbers
    // without any fault in the layout.
    const std::vector<Control> controls = {
        {IDOK, "Upload", {460, 12, 88, 28}},
        {IDCANCEL, "Close", {460, 47, 88, 28}},
        {IDC_BROWSE, "Browse", {460, 82, 88, 30}},
        {-1, "File to Upload", {12, 33, 126, 18}},
        {IDC_LOG, "", {12, 117, 536, 345}},
        {IDC_FILE_PATH, "c:\\KR-730Backup.XML", {12, 53, 441, 26}},
    };
    // The casts below sort the widgets by base class, so push buttons are matched as
    // QAbstractButton. The lookup is asserted first, as the geometry is read through the pointer.
    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        QWidget* widget = dlg.GetDlgItem(c.id);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), c.pixels);
        QString text;
        // The words shown: an underlined letter is marked by '&'.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = QString(button->text()).remove('&');
        else if (auto* label = qobject_cast<QLabel*>(widget))
            text = QString(label->text()).remove('&');
        else if (auto* line = qobject_cast<QLineEdit*>(widget))
            text = line->text();
        else if (auto* box = qobject_cast<QPlainTextEdit*>(widget))
            text = box->toPlainText();
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(dlg.size(), QSize(560, 474));

    // Tab order is template order: Upload, Close, Browse, log, path.
    std::vector<int> order;
    // nextInFocusChain walks through every widget of the window, those without keyboard focus
    // included, so the inner loop steps over widgets that Tab does not stop at. The chain is a
    // ring and Upload takes Tab focus, so that loop comes to an end. It looks at the focus policy
    // and not at visibility, and five stops are compared.
    QWidget* w = dlg.GetDlgItem(IDOK);
    for (int i = 0; i < 5; ++i, w = w->nextInFocusChain()) {
        // TabFocus is one bit of the policy; StrongFocus and WheelFocus contain it, so a test for
        // equality would miss the line edit and the log.
        while (!(w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
        // A widget without the controlId property gives 0 here, which then shows up as a wrong
        // entry in the order.
        order.push_back(w->property("controlId").toInt());
    }
    EXPECT_EQ(order, (std::vector<int> {IDOK, IDCANCEL, IDC_BROWSE, IDC_LOG, IDC_FILE_PATH}));
}

// `Torlund FILE`: the file is in the path box in place of the preset path;
// nothing else changes, and Upload takes it from there.
TEST_F(WindowTest, AFileFromTheCommandLineTakesThePresetPathsPlace)
{
    // The content is no backup on purpose: the refusal quotes the path, which proves that Upload
    // read it from the box, and the test needs no panel.
    const std::string notBackup = files.Write("from the command line.XML", "plain");
    // A second window, because the path has to be given before show(), and the fixture's dlg is
    // already open with the preset path. dlg then serves as the untouched window to compare the
    // title with.
    CRestoreDlg opened;
    opened.PresetFilePath(notBackup);
    opened.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opened));
    auto* path = static_cast<QLineEdit*>(opened.GetDlgItem(IDC_FILE_PATH));
    EXPECT_EQ(path->text().toStdString(), notBackup);
    EXPECT_TRUE(static_cast<QPlainTextEdit*>(opened.GetDlgItem(IDC_LOG))->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), opened.GetDlgItem(IDOK));
    EXPECT_EQ(opened.windowTitle(), dlg.windowTitle());
    PressUpload(opened);
    // The whole log is compared, not its last line: one single line means that the file was
    // refused before any login was begun.
    EXPECT_EQ(LogLines(opened), QStringList {QString::fromStdString(notBackup) + " is not a valid backup file"});
}

namespace {

// What AT-SPI reads of `iface` and everything below it that is shown: per
// object its role, name and description.
struct Accessible {
    // The strings are copies, so an entry stays valid after the interface it was read from has
    // gone.
    QAccessible::Role role;
    QString name;
    QString description;
    // Empty for an element that has no QObject behind it.
    QString objectName;
};
// Goes depth first and puts each object before its children. The object passed in is not recorded
// itself, so callers check the window's name separately, and it must not be null. A hidden child
// is left out together with all that is below it, as recursion starts only after the check.
void WalkAccessible(QAccessibleInterface* iface, std::vector<Accessible>& seen)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (child == nullptr || child->state().invisible)
            continue;
        seen.push_back({child->role(), child->text(QAccessible::Name), child->text(QAccessible::Description),
                        child->object() != nullptr ? child->object()->objectName() : QString()});
        WalkAccessible(child, seen);
    }
}

}  // namespace

TEST_F(WindowTest, EveryControlHasANameForScreenReaders)
{
    // The calls go through the view interface, so no transfer has to run: progress first, then a
    // failed end, which leaves the bar, the reason and the Details button on the screen for the
    // walk.
    CRestoreView& view = dlg;  // the bar, the reason beside it and Details, as the engine shows them
    view.ShowProgress(40);
    RestoreOutcome failed;
    failed.strReason = "Login failed: nothing listens at 127.0.0.1 port 2121.";
    view.AttemptEnded(failed);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dlg);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(QAccessible::Name), dlg.windowTitle());
    std::vector<Accessible> seen;
    WalkAccessible(window, seen);

    // Keyed by object name, so two controls of the same name, or several without one, fall
    // together into one entry. An unnamed control still adds the empty key, which the size check
    // at the end notices.
    std::map<QString, Accessible> controls;
    for (const Accessible& a : seen) {
        // Panes that only hold others, and the log's scroll bars, which a reader names by their orientation.
        if (a.role == QAccessible::Client || a.role == QAccessible::ScrollBar)
            continue;
        SCOPED_TRACE(a.objectName.toStdString());
        EXPECT_FALSE(a.name.trimmed().isEmpty()) << "a control without a name, role " << a.role;
        EXPECT_FALSE(a.name.contains('&')) << a.name.toStdString();
        controls[a.objectName] = a;
    }
    // The path box has the same accessible name as the label above it, since a line edit has no
    // text of its own to be named by. The status label's name joins a fixed prefix and the reason
    // given above.
    const std::map<QString, std::pair<QAccessible::Role, QString>> expected = {
        {"IDOK", {QAccessible::PushButton, "Upload"}},
        {"IDCANCEL", {QAccessible::PushButton, "Close"}},
        {"IDC_BROWSE", {QAccessible::PushButton, "Browse"}},
        {"IDC_STATIC", {QAccessible::StaticText, "File to Upload"}},
        {"IDC_FILE_PATH", {QAccessible::EditableText, "File to Upload"}},
        {"IDC_LOG", {QAccessible::EditableText, "Log"}},
        {"IDC_PROGRESS", {QAccessible::ProgressBar, "Transfer progress"}},
        {"IDC_TRANSFER_INFO",
         {QAccessible::StaticText, "Transfer status: Login failed: nothing listens at 127.0.0.1 port 2121."}},
        {"IDC_DETAILS", {QAccessible::PushButton, "Details..."}},
        {"IDC_MENU", {QAccessible::ButtonMenu, "Menu"}},
    };
    for (const auto& [object, what] : expected) {
        SCOPED_TRACE(object.toStdString());
        // Asserted before the lookups below, because operator[] on a map inserts an empty entry
        // for a missing key and would falsify the size that is compared later.
        ASSERT_EQ(controls.count(object), 1u) << "not seen by a screen reader";
        EXPECT_EQ(controls[object].role, what.first);
        EXPECT_EQ(controls[object].name, what.second);
    }
    // Controls whose name alone does not say enough must have a description as well. The names are
    // all keys of the expected table, so these lookups add no entry.
    for (const char* described : {"IDC_FILE_PATH", "IDC_LOG", "IDC_PROGRESS", "IDC_TRANSFER_INFO", "IDC_MENU"})
        EXPECT_FALSE(controls[described].description.isEmpty()) << described << " has no description";
    // The loop over the expected names finds controls that are missing; this finds one too many,
    // such as a new button that nobody has added to the table.
    EXPECT_EQ(controls.size(), expected.size()) << "a control that the expectations do not name";

    // The name follows the text beside the bar.
    view.ShowTransferInfo("Sent 256 of 2048 bytes");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dlg.GetDlgItem(IDC_TRANSFER_INFO))->text(QAccessible::Name),
              "Transfer status: Sent 256 of 2048 bytes");
}

// The other dialogs as a screen reader and the keyboard meet them: every
// control named (no '&' read out), and every underlined letter once within
// its dialog, in English and in German.
TEST(OtherDialogsTest, DetailsAndPanelSettingsNameEveryControlAndNoLetterTwice)
{
    // make is a factory and not a finished dialog, since each language needs a new one: the texts
    // are looked up while the dialog is being built.
    struct Dialog {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        // These must be there, but others may be too: a control outside the list still has to have
        // a name.
        QStringList objects;  // what a reader must find, by object name
    };
    const std::vector<Dialog> dialogs = {
        {"Details", [] { return std::make_unique<CSessionDetailsDlg>("Session with the panel\n   0.001  -> USER Corvex\n"); },
         {"transcript", "copy", "save", "close"}},
        {"Panel Settings", [] { return std::make_unique<CPanelSettingsDlg>(false); },
         {"address", "user", "password", "factoryPassword", "readBack", "readBackText", "ok", "cancel"}},
    };
    // German matters for the letters above all: a translation that reads well can give two buttons
    // the same letter, which an English run cannot show.
    for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::German, QLocale::Germany)}) {
        // Lives for one round of the loop, so what is parented to it goes before the next language
        // is installed. The dialogs are made in an inner scope and are gone by then.
        QObject translations;
        InstallTranslations(translations, locale);
        for (const Dialog& d : dialogs) {
            SCOPED_TRACE(std::string(d.name) + " in " + locale.name().toStdString());
            const std::unique_ptr<QDialog> dialog = d.make();
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
            QAccessibleInterface* window = QAccessible::queryAccessibleInterface(dialog.get());
            ASSERT_NE(window, nullptr);
            EXPECT_FALSE(window->text(QAccessible::Name).isEmpty());
            std::vector<Accessible> seen;
            WalkAccessible(window, seen);
            QSet<QString> named;
            for (const Accessible& a : seen) {
                // Panes and the button row only hold the controls; scroll bars are named by their orientation.
                if (a.role == QAccessible::Client || a.role == QAccessible::Grouping || a.role == QAccessible::ScrollBar)
                    continue;
                SCOPED_TRACE(a.objectName.toStdString());
                EXPECT_FALSE(a.name.trimmed().isEmpty()) << "a control without a name, role " << a.role;
                EXPECT_FALSE(a.name.contains('&')) << a.name.toStdString();
                named << a.objectName;
            }
            for (const QString& object : d.objects)
                EXPECT_TRUE(named.contains(object)) << object.toStdString() << " is not seen by a screen reader";

            // Each button and each label that gives a letter: one letter, none twice.
            QStringList letters;
            // findChildren goes down through all levels and also returns hidden widgets, so a
            // button that is not shown at the moment still may not take another's letter.
            for (QWidget* widget : dialog->findChildren<QWidget*>()) {
                QString text;
                // Check boxes are left out because the letter that works them sits on a label
                // beside them. A label counts only if it has a buddy, since without one its letter
                // would lead nowhere.
                if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !qobject_cast<QCheckBox*>(widget))
                    text = button->text();
                else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
                    text = label->text();
                else
                    continue;
                SCOPED_TRACE(text.toStdString());
                EXPECT_EQ(text.count('&'), 1) << "no underlined letter";
                // mnemonic turns "&Save" into the key sequence Alt+S, so the comparison is about
                // the key, whatever the rest of the text says.
                letters << QKeySequence::mnemonic(text).toString();
            }
            EXPECT_FALSE(letters.isEmpty());
            // A set drops repeats: five letters with Alt+S twice give a set of four against a list
            // of five.
            EXPECT_EQ(QSet<QString>(letters.begin(), letters.end()).size(), letters.size()) << letters.join(' ').toStdString();
        }
    }
}

// Alt and the underlined letter reach each control; the visible words stay
// the template's, and no two letters clash, in the window or in the menu.
TEST_F(WindowTest, UnderlinedLettersReachTheControlsAndNeverClash)
{
    QStringList letters;
    // The order of the ids is the order of the letters expected below. The -1 is the label, whose
    // letter leads to the path box; everything else in the list has to be a button for the cast to
    // hold.
    for (const int id : std::vector<int> {IDOK, IDCANCEL, IDC_BROWSE, -1, IDC_DETAILS, IDC_MENU}) {
        QWidget* widget = dlg.GetDlgItem(id);
        const QString text = qobject_cast<QLabel*>(widget) ? static_cast<QLabel*>(widget)->text()
                                                           : static_cast<QAbstractButton*>(widget)->text();
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(text.count('&'), 1);
        letters << QKeySequence::mnemonic(text).toString();
    }
    EXPECT_EQ(letters, (QStringList {"Alt+U", "Alt+C", "Alt+B", "Alt+F", "Alt+D", "Alt+M"}));
    QStringList menuLetters;
    // Separators are actions without text and would look like entries that lack a letter.
    for (QAction* action : static_cast<QToolButton*>(dlg.GetDlgItem(IDC_MENU))->menu()->actions())
        if (!action->isSeparator())
            menuLetters << QKeySequence::mnemonic(action->text()).toString();
    EXPECT_EQ(QSet<QString>(menuLetters.begin(), menuLetters.end()).size(), menuLetters.size()) << menuLetters.join(' ').toStdString();
    // Needed next to the size comparison: a single entry without a letter gives one empty string,
    // which is unique in the set and would pass there.
    EXPECT_FALSE(menuLetters.contains(QString())) << "a menu entry without an underlined letter";

    // As a window manager does once a box that had the keyboard closes.
    const auto backToTheWindow = [&] {
        // Keys sent to a window that is not active need not reach its shortcuts, so each step
        // waits until the window is active again.
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    };
    // Alt+F goes to the path box, the label's buddy.
    dlg.GetDlgItem(IDOK)->setFocus();
    QTest::keyClick(&dlg, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), PathBox());
    // Alt+U runs Upload, Alt+B opens the picker.
    TypePath(dlg, files.Write("n.XML", "plain"));
    // The answer is arranged before the key is pressed: a message box runs its own event loop, and
    // the code after the call gets no turn until somebody closes it.
    auto seen = AnswerNextMessageBox(QMessageBox::No);
    // A button's letter presses it as a click that shows: a moment later.
    QTest::keyClick(&dlg, Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([&] { return seen->bSeen; }, 5s)) << "Alt+U did not run Upload";
    backToTheWindow();
    bool picked = false;
    {
        // A step returns whether the window was the one it was meant for. The picker is rejected
        // at once, as the test wants to know only that it opened.
        ModalScript script({[&](QWidget* w) {
            auto* picker = qobject_cast<QFileDialog*>(w);
            if (picker)
                picker->reject();
            return picked = picker != nullptr;
        }});
        QTest::keyClick(&dlg, Qt::Key_B, Qt::AltModifier);
        // The wait stands inside the script's scope, because the press comes a moment after the
        // key and the script must still be there to close the picker.
        WaitUntil([&] { return picked; }, 5s);
    }
    EXPECT_TRUE(picked) << "Alt+B did not open the picker";
    backToTheWindow();
    // Alt+C closes, as Close does.
    QTest::keyClick(&dlg, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([&] { return !dlg.isVisible(); }, 5s));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// Enter means Upload except on a button that has a meaning of its own, and Esc closes from
// everywhere. The test goes through the controls one by one, as each widget type could swallow the
// key for itself: a line edit, a text box and the buttons treat Enter differently.
TEST_F(WindowTest, EnterAndEscFromEachControl)
{
    const std::string notBackup = files.Write("n.XML", "plain");
    // Enter in the path box, the log box and on Upload runs Upload.
    for (const int id : {IDC_FILE_PATH, IDC_LOG, IDOK}) {
        SCOPED_TRACE(id);
        TypePath(dlg, notBackup);
        dlg.GetDlgItem(id)->setFocus();
        // A new answer for each round; the flag starts unset, so a box seen in an earlier round
        // cannot count for this one.
        auto seen = AnswerNextMessageBox(QMessageBox::No);
        QTest::keyClick(dlg.GetDlgItem(id), Qt::Key_Return);
        // Checked without waiting, unlike after Alt+U: Enter runs Upload within keyClick, and the
        // box has been answered by the time it returns.
        EXPECT_TRUE(seen->bSeen) << "Enter did not run Upload";
        EXPECT_TRUE(dlg.isVisible());
    }
    // Enter on Browse presses Browse.
    dlg.GetDlgItem(IDOK)->setFocus();
    bool picked = false;
    {
        ModalScript script({[&](QWidget* w) {
            auto* picker = qobject_cast<QFileDialog*>(w);
            if (picker)
                picker->reject();
            return picked = picker != nullptr;
        }});
        // Focus is moved to Browse first, since which button Enter presses depends on the focused
        // one.
        dlg.GetDlgItem(IDC_BROWSE)->setFocus();
        QTest::keyClick(dlg.GetDlgItem(IDC_BROWSE), Qt::Key_Return);
    }
    EXPECT_TRUE(picked);
    // Enter on Close, and Esc from every control, end the dialog.
    const std::vector<std::pair<int, Qt::Key>> closing = {
        {IDCANCEL, Qt::Key_Return}, {IDCANCEL, Qt::Key_Escape}, {IDOK, Qt::Key_Escape},
        {IDC_BROWSE, Qt::Key_Escape}, {IDC_LOG, Qt::Key_Escape}, {IDC_FILE_PATH, Qt::Key_Escape},
    };
    for (const auto& [id, key] : closing) {
        SCOPED_TRACE(testing::Message() << id << " key " << key);
        // The round before has closed the dialog, so it is shown again for each pair.
        dlg.show();
        // Rejected is 0 and would still be there from the last round. With -1 set first, finding
        // Rejected proves that this key ended the dialog.
        dlg.setResult(-1);
        dlg.GetDlgItem(id)->setFocus();
        QTest::keyClick(dlg.GetDlgItem(id), key);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
}

TEST_F(WindowTest, AboutBoxFromTheMenuAndF1)
{
    auto* menuButton = static_cast<QToolButton*>(dlg.GetDlgItem(IDC_MENU));
    ASSERT_NE(menuButton, nullptr);
    // value(0) gives an empty string when the list is empty, so a menu without entries fails the
    // check instead of reading past the end.
    QStringList entries;
    for (QAction* action : menuButton->menu()->actions())
        entries << action->text();
    EXPECT_EQ(entries.value(0), "&About Torlund...");
    EXPECT_TRUE(entries.contains("Panel &Settings..."));
    EXPECT_TRUE(entries.contains("&Back Up Panel..."));
    EXPECT_TRUE(entries.contains("&Compare with Panel..."));

    // Both ways must open the same box with the same content. F1 is sent to the path box, to show
    // that it works while a control has the focus.
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "F1" : "menu");
        QStringList texts;
        QString caption;
        // The script is set up before the box opens, as both ways of opening it return only after
        // it is closed. The texts are copied out while the box still exists.
        ModalScript script({[&](QWidget* w) {
            caption = w->windowTitle();
            for (QLabel* label : w->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts << label->text();
            EXPECT_FALSE(w->findChild<QLabel*>("IDR_MAINFRAME")->pixmap().isNull());
            w->findChild<QPushButton*>("IDOK")->click();
            return true;
        }});
        if (byKey)
            QTest::keyClick(PathBox(), Qt::Key_F1);
        else
            menuButton->menu()->actions().first()->trigger();
        EXPECT_EQ(script.StepsDone(), 1u);
        EXPECT_EQ(caption, "About Halvik");
        EXPECT_TRUE(texts.contains("Halvik Version 1.0"));
        // The box is the program's, as the menu entry that opens it says.
        EXPECT_TRUE(texts.contains("Torlund, the Halvik restore utility")) << texts.join(" | ").toStdString();
        // The icon's label has no text and is not collected, so exactly the version and the
        // program's line may remain. A further line of text in the box has to be added here.
        EXPECT_EQ(texts.size(), 2);
        EXPECT_TRUE(dlg.isVisible());
    }
    EXPECT_EQ(QCoreApplication::applicationVersion(), "1.0.0.1");
}

// Menu > Help shows the troubleshooting guide built into the program, with
// the row for the reason beside the bar marked and in view.
TEST_F(WindowTest, HelpShowsTheGuideAtTheReasonBesideTheBar)
{
    struct Case {
        std::string reason;  // beside the bar; empty: no failure
        const char* row;     // what the marked row says first; empty: none marked
    };
    // The reasons are complete ones with real values, while the rows hold placeholders such as
    // <address>, so the match cannot be plain equality. The row that starts with "..." stands for
    // any step in front of the cause; here the step is opening the remote file.
    const Case cases[] = {
        {"Login failed: nothing listens at 127.0.0.1 port 2121: the connection was refused (check the address and "
         "port in Panel Settings, and that the panel's FTP service is on).",
         "Login failed: nothing listens at <address>"},
        {"Login failed: the panel could not be reached at 127.0.0.1 port 2121: nothing took the connection within 10 s "
         "(check the address in Panel Settings, the cable, and that the panel is on and on this computer's network).",
         "Login failed: the panel could not be reached at <address>"},
        {"Login failed: the panel refused the user name or password (panel reply 530)",
         "Login failed: the panel refused the user name or password"},
        {"Opening the remote file failed: the panel could not connect back to this computer; a firewall here may "
         "block it (the panel needs active-mode FTP)",
         "... the panel could not connect back"},
        {"Writing to the panel failed: the panel has taken no data for 30 s", "Writing to the panel failed: the panel has taken no data"},
        {"The backup file was changed while it was sent, so what the panel received may mix its old and its new content.",
         "The backup file was changed while it was sent"},
        {"", ""},
    };
    auto* menu = static_cast<QToolButton*>(dlg.GetDlgItem(IDC_MENU))->menu();
    QAction* helpEntry = menu->findChild<QAction*>("IDM_HELP");
    ASSERT_NE(helpEntry, nullptr);
    EXPECT_EQ(helpEntry->text(), "&Help...");
    CRestoreView& view = dlg;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        RestoreOutcome failed;
        failed.strReason = c.reason;
        // Ends an attempt that never ran, which puts the reason beside the bar; Help takes it from
        // there. The call has to come before the menu entry is triggered.
        view.AttemptEnded(failed);
        QString marked;
        QString guide;
        bool bInView = false;
        ModalScript script({[&](QWidget* w) {
            auto* help = qobject_cast<CHelpDlg*>(w);
            if (help == nullptr)
                return false;
            auto* browser = help->findChild<QTextBrowser*>("guide");
            // The text and the marked selection are copied before reject(), since the checks
            // further down run after the help window has closed.
            guide = browser->toPlainText();
            if (!browser->extraSelections().isEmpty())
                marked = browser->extraSelections().first().cursor.selectedText();
            // True only if the whole cursor rectangle lies in the visible part. A row that is
            // marked but still scrolled out of sight would not help the user.
            bInView = browser->viewport()->rect().contains(browser->cursorRect());
            EXPECT_TRUE(browser->isReadOnly());
            help->reject();
            return true;
        }});
        helpEntry->trigger();
        ASSERT_EQ(script.StepsDone(), 1u) << "no help window";
        EXPECT_TRUE(guide.startsWith("When a restore fails")) << guide.left(80).toStdString();
        EXPECT_TRUE(guide.contains("what to do"));
        // Without a failure the guide opens with nothing marked; whether a position is in view has
        // no meaning then and is not checked.
        if (*c.row == '\0') {
            EXPECT_EQ(marked, "");
        } else {
            EXPECT_TRUE(marked.startsWith(c.row)) << marked.toStdString();
            EXPECT_TRUE(bInView) << "the marked row is not in view";
        }
    }
}

// Every row of the guide is found again from a reason it describes, with
// its placeholders filled in, and no other row claims it.
TEST(HelpTest, EveryRowOfTheGuideIsFoundFromItsReason)
{
    const QList<QStringList> rows = CHelpDlg::ReasonPatterns();
    // Guards the loop below, which would pass without a single check if the table were empty.
    ASSERT_GE(rows.size(), 15) << "the guide's table is missing from the program";
    for (int row = 0; row < rows.size(); ++row) {
        ASSERT_FALSE(rows[row].isEmpty()) << "row " << row << " says no reason";
        // Taken by value, because the placeholders are replaced in this copy while the table stays
        // as it is.
        for (QString reason : rows[row]) {
            SCOPED_TRACE(reason.toStdString());
            // The order of the replacements matters. A leading "..." stands for a step and becomes
            // one, so "... the panel could not connect back" turns into "Writing to the panel
            // failed: the panel could not connect back". Any "..." left after that is filled with
            // a neutral word. The other way round, the leading one would become "something" and no
            // longer look like a real reason.
            reason.replace(QRegularExpression("<[^>]*>"), "127.0.0.1");
            if (reason.startsWith("..."))
                reason.replace(0, 3, "Writing to the panel failed:");
            reason.replace("...", "something");
            // Comparing the index, not merely asking for some match, also catches a row that
            // claims a reason of another.
            EXPECT_EQ(CHelpDlg::RowFor(reason), row);
        }
    }
    // -1 means no row, so that an unknown reason is not sent to advice for another failure.
    EXPECT_EQ(CHelpDlg::RowFor("Nothing the guide knows of"), -1);
}

// A backup that finds nothing to take must not send the technician to reset
// the panel, which would wipe the very data that could not be taken: the
// row Help marks for each such reason says so.
TEST(HelpTest, ABackupWithNothingToTakeIsNeverAdvisedAReset)
{
    // Read from the Markdown source instead of the shown text, as there each table row is one line
    // that starts with a bar and can be split into its columns.
    QStringList rows;
    for (const QString& line : CHelpDlg::GuideMarkdown().split('\n'))
        if (line.startsWith('|'))
            rows << line;
    // After the two lines are gone, the positions in this list are the row numbers that RowFor
    // returns. This holds while the guide has one table and nothing else that starts with a bar.
    rows = rows.mid(2);  // the heading and the line under it
    const char* const reasons[] = {
        "The panel lists no KR-730Backup.xml or KN-730Backup.xml, so there is no backup to take: the address may be "
        "another device's, or the user may not see the panel's own files. Do not reset the panel before its backup "
        "is taken.",
        "The panel's KR-730Backup.xml is a directory, not a file. There is no backup to take: the panel's FTP service "
        "does not show its own backup file. Do not reset the panel before its backup is taken.",
    };
    for (const char* reason : reasons) {
        SCOPED_TRACE(reason);
        const int row = CHelpDlg::RowFor(reason);
        // Both bounds are asserted before the row is used as an index: -1 would mean that the
        // guide does not know the reason at all.
        ASSERT_GE(row, 0);
        ASSERT_LT(row, rows.size());
        // The line starts with a bar, so section 0 is the empty text before it. For "| a | b | c
        // |" section 3 is " c ", the third column.
        const QString advice = rows[row].section('|', 3, 3);
        EXPECT_TRUE(advice.contains("not reset")) << advice.toStdString();
        // Looked for separately, since advice could hold a "not reset" and still send the user to
        // a reset in another sentence.
        EXPECT_FALSE(advice.contains("reset it to factory defaults")) << advice.toStdString();
    }
}

// A right click anywhere on the window, here on the label, opens the menu.
TEST_F(WindowTest, ARightClickOnTheWindowOpensTheMenu)
{
    QStringList entries;
    QTimer poll;
    poll.setInterval(5);
    // The menu runs an event loop of its own, so sendEvent returns only once it is closed. The
    // timer fires inside that loop, reads the entries and closes the menu; without it the test
    // would hang there.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                entries << action->text();
            menu->close();
        }
    });
    poll.start();
    QWidget* label = dlg.GetDlgItem(-1);
    // Carries the same point twice, relative to the label and on the screen. The label does not
    // handle the event itself, and Qt then passes it on to the window around it.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(label, &click);
    EXPECT_EQ(entries.value(0), "&About Torlund...");
    EXPECT_TRUE(entries.contains("Panel &Settings..."));
    EXPECT_TRUE(entries.contains("&Back Up Panel..."));
    EXPECT_TRUE(entries.contains("&Compare with Panel..."));
}

TEST_F(WindowTest, PickerTakesOnlyLowerCaseXmlAndLeavesTheLogAlone)
{
    // All three files exist, so a refusal can only be about the name's ending. They differ in
    // nothing else.
    const std::string good = files.Write("site.xml", "x");
    const std::string capital = files.Write("site.XML", "x");
    const std::string bare = files.Write("site", "x");
    dlg.m_strLog = "earlier line\r\n";
    // Writes the members into the controls, so that the box and m_strLog start out the same and a
    // change to either can be noticed at the end.
    dlg.UpdateData(false);

    // Picks `chosen`; when `refused`, expects the message box and the picker
    // back on the refused file, then cancels.
    const auto pick = [&](const std::string& chosen, bool refused) {
        QString reopenedOn;
        std::shared_ptr<BoxSeen> box;
        std::vector<ModalScript::Step> steps = {[&](QWidget* w) {
            auto* picker = qobject_cast<QFileDialog*>(w);
            if (!picker)
                return false;
            picker->selectFile(QString::fromStdString(chosen));
            // accept() is protected in QFileDialog but public in QDialog, so the call goes through
            // the base class; being virtual, it still runs the picker's own version.
            static_cast<QDialog*>(picker)->accept();  // as the Open button does
            return true;
        }};
        if (refused) {
            steps.push_back([&](QWidget* w) {
                auto* message = qobject_cast<QMessageBox*>(w);
                if (!message)
                    return false;
                // Described before OK is clicked, because the box is gone afterwards.
                box = std::make_shared<BoxSeen>(DescribeBox(*message));
                message->button(QMessageBox::Ok)->click();
                return true;
            });
            steps.push_back([&](QWidget* w) {
                auto* picker = qobject_cast<QFileDialog*>(w);
                if (!picker)
                    return false;
                reopenedOn = picker->selectedFiles().value(0);
                picker->reject();
                return true;
            });
        }
        ModalScript script(steps);
        dlg.OnBnClickedBrowse();
        // Fewer steps than planned mean that a window did not come, for example that the picker
        // closed on a refused file.
        EXPECT_EQ(script.StepsDone(), steps.size());
        if (refused) {
            ASSERT_TRUE(box);
            EXPECT_EQ(box->strCaption, "Error");
            EXPECT_EQ(box->strText, "Invalid File Type");
            EXPECT_EQ(box->strInformative, "The name must end in .xml.");
            EXPECT_EQ(box->nIcon, QMessageBox::Warning);
            EXPECT_EQ(reopenedOn, QString::fromStdString(chosen));
        }
    };

    // A pattern typed as the name filters the list instead of being refused.
    {
        QStringList filters;
        ModalScript script({[&](QWidget* w) {
                                auto* picker = qobject_cast<QFileDialog*>(w);
                                if (!picker)
                                    return false;
                                EXPECT_EQ(picker->nameFilters(), QStringList {"*.XML"});
                                // The second step expects a picker and not a message box, so it
                                // also shows that the pattern was not treated as a file with a bad
                                // name.
                                picker->selectFile("*.x?l");
                                static_cast<QDialog*>(picker)->accept();
                                return true;
                            },
                            [&](QWidget* w) {
                                auto* picker = qobject_cast<QFileDialog*>(w);
                                if (!picker)
                                    return false;
                                filters = picker->nameFilters();
                                picker->reject();
                                return true;
                            }});
        dlg.OnBnClickedBrowse();
        EXPECT_EQ(filters, QStringList {"*.x?l"});
    }

    for (const std::string& path : {capital, bare}) {
        SCOPED_TRACE(path);
        // Both refusals come before the good pick, while the path box still holds the preset path
        // that it is compared with.
        pick(path, true);
        EXPECT_EQ(PathBox()->text(), "c:\\KR-730Backup.XML") << "a refusal changed the path box";
    }
    pick(good, false);
    EXPECT_EQ(PathBox()->text().toStdString(), good);
    EXPECT_EQ(dlg.m_strFilePath, good);
    // Checked after refusals, filtering and a successful pick, so none of them may have written to
    // the log. The member keeps its CR LF, while the text box gives plain line feeds.
    EXPECT_EQ(dlg.m_strLog, "earlier line\r\n");
    EXPECT_EQ(LogBox()->toPlainText(), "earlier line\n");
}

TEST(PanelAddressTest, AcceptsHostsAndPortsAndExplainsTheRest)
{
    // A port of 0 stands for "none given". An empty said asks for no certain wording, as every
    // string contains the empty one.
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        INTERNET_PORT port;
        const char* said = "";  // in the error
    };
    // An IPv6 address needs brackets to carry a port, since its own colons could not be told from
    // the one before the port; bare, it is taken whole and has no port. 65536 is one more than 16
    // bits hold, and an explicit 0 is refused although 0 is used inside for "none".
    const std::vector<Case> cases = {
        {kFactoryPanelAddress, true, kFactoryPanelAddress, 0},
        {" 127.0.0.1:2121 ", true, "127.0.0.1", 2121},
        {"panel-7.site.lan:21", true, "panel-7.site.lan", 21},
        {"[::1]:2100", true, "::1", 2100},
        {"::1", true, "::1", 0},
        {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:ftp", false, "", 0},
        {"127.0.0.1:+21", false, "", 0, "The port \"+21\" must be a number"},
        {"127.0.0.1: 21", false, "", 0, "must be a number"},
        {"ftp://127.0.0.1", false, "", 0, "without ftp:// or http://"},
        {"http://127.0.0.1:2121/", false, "", 0, "without ftp:// or http://"},
        {"", false, "", 0},
        {"user@host", false, "", 0},
        {"host/path", false, "", 0},
        {"[::1", false, "", 0},
        {"host/with/a/very/long/path/that/goes/on/and/on/and/on/and/on", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host;
        // Starts at a value that no case expects, so a port that the parser left unset cannot pass
        // for a 0 it returned.
        INTERNET_PORT port = 99;
        QString error;
        EXPECT_EQ(ParsePanelAddress(c.text, host, port, error), c.ok) << error.toStdString();
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        } else {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(error.contains(c.said)) << error.toStdString();
            // The message appears in a small dialog, so its length is bounded whatever was typed.
            EXPECT_LT(error.size(), 120) << "a bad value is quoted whole: " << error.toStdString();
        }
    }
}

// Without a settings file the panel's factory settings stand, as the label
// on a panel that was reset gives them: written out here, never taken from
// the program's own constants, so that a wrong constant cannot pass for
// right. Only read: nothing connects to the factory address.
TEST(PanelSettingsDialogTest, WithoutASettingsFileThePanelsFactorySettingsStand)
{
    // Earlier tests may have saved settings in the same configuration folder.
    QFile::remove(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Halvik/Torlund.conf"));
    EXPECT_EQ(PanelAddressSetting(), "192.168.1.73");
    EXPECT_EQ(PanelUserSetting(), "Corvex");
    const PanelLogin login = LoadPanelAddressAndUser();
    EXPECT_EQ(login.strProblem, "");
    EXPECT_EQ(login.strHost, "192.168.1.73");
    // The setting names no port, yet the text shown to the user does: FTP's standard port 21 is
    // filled in.
    EXPECT_EQ(PanelAddressText(login.strHost, login.nPort), "192.168.1.73:21");
    EXPECT_EQ(PanelName(login.strHost, login.nPort), "192.168.1.73 port 21");
    EXPECT_EQ(login.strUser, "Corvex");
    EXPECT_EQ(LoadPanelLogin().strPassword, "173073");
    CPanelSettingsDlg settings(false);
    EXPECT_EQ(settings.findChild<QLineEdit*>("address")->text(), "192.168.1.73");
    EXPECT_EQ(settings.findChild<QLineEdit*>("user")->text(), "Corvex");
}

TEST(PanelSettingsDialogTest, SettingsThatCannotBeReadOrWrittenAreSaidNeverReplaced)
{
    // A settings file that is a folder can be neither read nor written, even by root.
    const QString file = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Halvik/Torlund.conf");
    QFile::remove(file);
    // Makes a folder under the file's own name, with the folders above it.
    ASSERT_TRUE(QDir().mkpath(file));
    // The destructor also runs when an ASSERT leaves the test early, so later tests do not find a
    // folder where their settings file belongs.
    struct Cleanup {
        QString path;
        ~Cleanup() { QDir(path).removeRecursively(); }
    } cleanup {file};

    CPanelSettingsDlg settings(false);
    settings.show();
    auto* error = settings.findChild<QLabel*>("error");
    EXPECT_TRUE(error->text().contains("cannot be read")) << error->text().toStdString();
    settings.findChild<QLineEdit*>("address")->setText("127.0.0.1:2121");
    // Called directly, as the Save button would. A failed Save has to leave the dialog open, or
    // the user would lose what was typed.
    settings.accept();
    EXPECT_TRUE(settings.isVisible()) << "a Save that was not written closed the dialog as if it worked";
    EXPECT_TRUE(error->text().contains("cannot be written")) << error->text().toStdString();
    EXPECT_TRUE(error->text().endsWith("Nothing was saved.")) << error->text().toStdString();

    // The window says so at once, and Upload goes nowhere, least of all to the factory address.
    CRestoreDlg dlg;
    const QString beside = static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO))->toolTip();
    EXPECT_TRUE(beside.contains(file)) << beside.toStdString();
    TempDir files;
    TypePath(dlg, files.Write("b.XML", BackupContent(300)));
    PressUpload(dlg);
    // The first log line is skipped, as it depends on the temporary file. The two that remain are
    // those of a refused login, so broken settings look in the log like any other failed login and
    // the true cause stands beside the bar.
    EXPECT_EQ(LogLines(dlg).mid(1), (QStringList {"Logging in to Panel", "Panel does not recognize application"}));
    EXPECT_TRUE(static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO))->toolTip().contains("cannot be read"));
    EXPECT_FALSE(QString::fromStdString(dlg.Engine().SessionTranscript()).contains(kFactoryPanelAddress))
        << "the link was asked for the factory address";
}

// A settings file whose format is broken is set aside whole before a Save
// writes the settings afresh, and the user is told where it went; where it
// cannot be set aside, nothing is written and the dialog says so.
TEST(PanelSettingsDialogTest, ASaveOverABrokenSettingsFileKeepsItAndSaysSo)
{
    const QDir config(qEnvironmentVariable("XDG_CONFIG_HOME"));
    const QString file = config.filePath("Halvik/Torlund.conf");
    const QString kept = file + ".broken";
    // The kept copy is a folder in the first half and a file in the second, so both ways of
    // removing it are tried; the one that does not fit does nothing.
    struct Cleanup {
        QString file, kept;
        ~Cleanup()
        {
            QFile::remove(file);
            QFile::remove(kept);
            QDir(kept).removeRecursively();
        }
    } cleanup {file, kept};
    const QByteArray broken = "[Panel\nAddress=127.9.8.7\nUserName=Tech\n";  // the section never closes
    // Returns whether everything was written instead of asserting inside, as a fatal gtest check
    // cannot stand in a function that returns a value.
    const auto writeBroken = [&] {
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(broken) == broken.size();
    };
    const auto contentOf = [](const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(unreadable)");
    };

    // A folder in the copy's place: the file cannot be set aside.
    ASSERT_TRUE(writeBroken());
    // The folder is not empty, so it cannot be replaced by a rename or removed like an empty one.
    ASSERT_TRUE(QDir().mkpath(kept + "/inside"));
    {
        CPanelSettingsDlg settings(false);
        settings.show();
        auto* error = settings.findChild<QLabel*>("error");
        EXPECT_TRUE(error->text().contains("format is broken")) << error->text().toStdString() << " visible " << error->isVisible() << " problem " << SettingsReadProblem().toStdString();
        settings.findChild<QLineEdit*>("address")->setText("127.0.0.1:2121");
        settings.accept();
        EXPECT_TRUE(settings.isVisible());
        EXPECT_TRUE(error->text().contains(kept)) << error->text().toStdString();
        EXPECT_TRUE(error->text().endsWith("Nothing was saved.")) << error->text().toStdString();
        // The broken file must still be whole here: it may hold settings that the technician wants
        // to copy out by hand.
        EXPECT_EQ(contentOf(file), broken) << "a Save that said nothing was saved wrote the file";
    }
    QDir(kept).removeRecursively();

    // An older copy gives way to the file broken now.
    ASSERT_TRUE(writeBroken());
    {
        // In a block of its own, so that the older copy is closed and on disk before the Save has
        // to replace it.
        QFile older(kept);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older copy");
    }
    CPanelSettingsDlg settings(false);
    settings.show();
    settings.findChild<QLineEdit*>("address")->setText("127.0.0.1:2121");
    settings.findChild<QLineEdit*>("user")->setText("Installer");
    std::shared_ptr<BoxSeen> box;
    // The note about the replaced file is a modal box inside accept(), so the script that answers
    // it has to exist before the call.
    ModalScript script({[&](QWidget* w) {
        auto* message = qobject_cast<QMessageBox*>(w);
        if (message == nullptr)
            return false;
        box = std::make_shared<BoxSeen>(DescribeBox(*message));
        message->button(QMessageBox::Ok)->click();
        return true;
    }});
    settings.accept();
    ASSERT_TRUE(box) << "the Save did not say that the broken file was replaced";
    EXPECT_TRUE(box->strText.contains(kept)) << box->strText.toStdString();
    EXPECT_EQ(box->nIcon, QMessageBox::Information);
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(contentOf(kept), broken);
    EXPECT_EQ(SettingsReadProblem(), "");
    EXPECT_EQ(PanelAddressSetting(), "127.0.0.1:2121");
    EXPECT_EQ(PanelUserSetting(), "Installer");
    // The broken file's address must be found in the kept copy alone; parts of it in the new file
    // would mean that it was half understood.
    EXPECT_FALSE(contentOf(file).contains("127.9.8.7")) << "the new settings were merged into the broken ones";
}

// QSettings shares one copy of a file among its objects, and the next of
// them to sync writes what an earlier one could not: a Save that failed
// must leave nothing there to turn up in the file later.
TEST(PanelSettingsDialogTest, AFailedSaveLeavesNothingToBeWrittenLater)
{
    const QString file = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Halvik/Torlund.conf");
    struct Cleanup {
        QString path;
        ~Cleanup() { QDir(path).removeRecursively(); QFile::remove(path); }
    } cleanup {file};
    // Removes the file first, so that each call makes a new one, as an editor that saves by
    // replacing would.
    const auto write = [&](const QByteArray& content) {
        QFile::remove(file);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(content) == content.size();
    };
    ASSERT_TRUE(write("[Panel]\nAddress=127.0.0.1:2100\n"));
    EXPECT_EQ(PanelAddressSetting(), "127.0.0.1:2100");  // read once, as the window does
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));  // a folder: it cannot be written
    QString error;
    // The address and the user name given here are used nowhere else in the test, so a trace of
    // this Save can be recognized below.
    EXPECT_FALSE(SavePanelAddressAndUser("127.0.0.1:3300", "Later", error));
    EXPECT_TRUE(error.contains("cannot be written")) << error.toStdString();
    ASSERT_TRUE(QDir(file).removeRecursively());

    // Holds an address but no user name. The factory user must therefore appear; "Later" would
    // mean that the failed Save is still kept in memory.
    const QByteArray byHand = "[Panel]\nAddress=127.0.0.1:4400\n";
    ASSERT_TRUE(write(byHand));
    EXPECT_EQ(PanelAddressSetting(), "127.0.0.1:4400");
    EXPECT_EQ(PanelUserSetting(), "Corvex");
    EXPECT_EQ(SettingsReadProblem(), "");
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The reads above may cause a sync as well, so the file is compared after them.
    EXPECT_EQ(in.readAll(), byHand) << "the failed Save was written after all";
}

namespace {

QString SettingsFileName()
{
    return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Halvik/Torlund.conf");
}

QByteArray ContentOf(const QString& path)
{
    QFile in(path);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(unreadable)");
}

// The settings file and its kept copy, gone when the object goes.
struct SettingsCleanup {
    ~SettingsCleanup()
    {
        // unlink removes a symbolic link itself and does not follow it, which a link to itself
        // needs. The results are ignored, as either file may not exist.
        for (const QString& path : {SettingsFileName(), SettingsFileName() + ".broken"}) {
            ::chmod(QFile::encodeName(path).constData(), 0600);
            ::unlink(QFile::encodeName(path).constData());
        }
    }
};

}  // namespace

// A settings file that is not empty but yields no settings is broken: the
// window says so and goes to no address, least of all the factory one; a
// Save keeps it whole as Torlund.conf.broken and writes the settings afresh.
// A blank file is as good as none.
TEST(PanelSettingsDialogTest, ASettingsFileThatYieldsNoSettingsIsBrokenAndKept)
{
    const SettingsCleanup cleanup;
    const QString file = SettingsFileName();
    const QString kept = file + ".broken";
    QByteArray binary;
    // Fixed bytes instead of random ones, so that a failure can be repeated. 131 is odd, so any
    // 256 in a row hold each byte value once; the first are 7, 138 and 13.
    for (int i = 0; i < 3000; ++i)
        binary.append(static_cast<char>((i * 131 + 7) % 256));
    struct Row {
        const char* name;
        std::function<bool()> make;  // false: this row cannot be had here
        const char* said;            // in the read problem; empty: none
        const char* skip;            // why the row cannot be had, when make() says false
    };
    // Returns a function that writes later, when the row's turn comes. The bytes are captured by
    // copy, because the argument is often a temporary that is gone by then; file is captured by
    // reference and outlives the table.
    const auto write = [&](const QByteArray& bytes) {
        return [&file, bytes] {
            QDir().mkpath(QFileInfo(file).path());
            QFile out(file);
            return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
        };
    };
    const std::vector<Row> rows = {
        {"NUL bytes, as a crash leaves", write(QByteArray(4096, '\0')), "format is broken", ""},
        {"random binary", write(binary), "format is broken", ""},
        {"no [Panel] section", write("[General]\nAddress=127.9.8.7\nUserName=Tech\n"), "format is broken", ""},
        {"keys outside any section", write("Address=127.9.8.7\n"), "format is broken", ""},
        {"a symbolic link to itself",
         [&] {
             QDir().mkpath(QFileInfo(file).path());
             // A relative target is looked up in the link's own folder, so the link leads to
             // itself and opening it fails with too many levels of links.
             return ::symlink("Torlund.conf", QFile::encodeName(file).constData()) == 0;
         },
         "cannot be read", ""},
        {"unreadable",
         [&] { return write("[Panel]\nAddress=127.9.8.7\n")() && ::chmod(QFile::encodeName(file).constData(), 0) == 0
                      && ::geteuid() != 0; },
         "cannot be read", "as root an unreadable file is readable"},
        {"blank: as good as none", write("\n  \n"), "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(QFile::encodeName(file).constData());
        ::unlink(QFile::encodeName(kept).constData());
        // Some rows depend on the user who runs the tests: root may read a file without any
        // permissions. Such a row is reported and passed over, while the others still run.
        if (!row.make()) {
            std::cout << "Row \"" << row.name << "\" not run here: " << row.skip << std::endl;
            continue;
        }
        // lstat looks at the link itself, where stat would follow it and fail on the one that
        // leads to itself.
        struct stat made {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &made), 0);
        const QByteArray bytes = S_ISLNK(made.st_mode) ? QByteArray() : ContentOf(file);
        const QString problem = SettingsReadProblem();
        if (*row.said == '\0') {
            EXPECT_EQ(problem, "");
            EXPECT_EQ(PanelAddressSetting(), kFactoryPanelAddress);
            // A blank file ends here: it has nothing to keep, and the factory settings stand.
            continue;
        }
        EXPECT_TRUE(problem.contains(row.said)) << problem.toStdString();
        EXPECT_TRUE(problem.contains(file)) << problem.toStdString();
        const PanelLogin login = LoadPanelAddressAndUser();
        EXPECT_EQ(login.strProblem, problem.toStdString()) << "the factory address stood in for broken settings";
        // With the host left empty there is nothing to connect to, even if a caller overlooked the
        // problem text.
        EXPECT_TRUE(login.strHost.empty());
        {
            CPanelSettingsDlg settings(false);
            const auto* error = settings.findChild<QLabel*>("error");
            EXPECT_TRUE(error->text().contains(row.said)) << error->text().toStdString();
        }

        SettingsSaveNotes notes;
        QString error;
        ASSERT_TRUE(SavePanelAddressAndUser("127.0.0.1:2121", "Installer", error, &notes)) << error.toStdString();
        EXPECT_EQ(notes.strKeptBroken, kept);
        struct stat keptInfo {};
        ASSERT_EQ(::lstat(QFile::encodeName(kept).constData(), &keptInfo), 0) << "the broken file was not kept";
        // A link must be kept as a link, so the file has to be moved aside and not read and
        // written out again.
        EXPECT_EQ(S_ISLNK(keptInfo.st_mode), S_ISLNK(made.st_mode));
        if (!S_ISLNK(made.st_mode)) {
            ::chmod(QFile::encodeName(kept).constData(), 0600);
            EXPECT_EQ(ContentOf(kept), bytes) << "the kept copy is not the broken file byte for byte";
        }
        // The new file must read without a problem, or every later start would report broken
        // settings once more.
        EXPECT_EQ(SettingsReadProblem(), "");
        EXPECT_EQ(PanelAddressSetting(), "127.0.0.1:2121");
        EXPECT_EQ(PanelUserSetting(), "Installer");
    }
}

// A value that no panel takes is refused with its own words before anything
// connects: a NUL in the address (the link would see only its first part),
// a user name of a megabyte, a control character; from the settings file
// or from the terminal tool's options.
TEST(PanelSettingsDialogTest, AValuePastItsBoundIsRefusedBeforeAnythingConnects)
{
    const SettingsCleanup cleanup;
    PanelSimulator panel;
    const QByteArray at = panel.Address().toUtf8();
    // settings is the raw content of the settings file and override what is given for one run.
    // bFromSettings says whether the message has to name the settings file, which would mislead
    // when the value came from the override.
    struct Row {
        const char* name;
        QByteArray settings;
        PanelLoginOverride override;
        const char* said;
        bool bFromSettings;
    };
    // The file holds the escapes that QSettings knows, \0 and \x1b, and they become control
    // characters only on reading. In "Cor\x1bvex" the escape is followed by v, which is no hex
    // digit, and it is the fourth character, counted from 1. The megabyte is 1 << 20 = 1048576
    // characters.
    const std::vector<Row> rows = {
        {"a NUL in the address", "[Panel]\nAddress=" + at + "\\0.evil.example\nUserName=Corvex\n", {},
         "The panel address holds a control character (U+0000 at character", true},
        {"a megabyte of user name", "[Panel]\nAddress=" + at + "\nUserName=" + QByteArray(1 << 20, 'u') + "\n", {},
         "The user name is 1048576 characters long; a panel takes at most 256.", true},
        {"an escape in the user name", "[Panel]\nAddress=" + at + "\nUserName=Cor\\x1bvex\n", {},
         "The user name holds a control character (U+001b at character 4)", true},
        {"an address of 300 characters", "[Panel]\nAddress=" + QByteArray(300, 'a') + "\n", {},
         "The panel address is 300 characters long; a panel takes at most 261.", true},
        {"a long user name given for the run", "[Panel]\nAddress=" + at + "\n",
         PanelLoginOverride {std::nullopt, QString(300, 'u'), std::nullopt, std::nullopt, std::nullopt},
         "The user name is 300 characters long", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir().mkpath(QFileInfo(SettingsFileName()).path());
        {
            QFile out(SettingsFileName());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(row.settings);
        }
        // The file itself can be parsed, so it must not be set aside as broken by the next Save;
        // only the value is refused.
        EXPECT_EQ(SettingsReadProblem(), "") << "a value out of bounds is no broken file";
        const PanelLogin login = LoadPanelAddressAndUser(row.override);
        EXPECT_TRUE(QString::fromStdString(login.strProblem).startsWith(row.said)) << login.strProblem.substr(0, 300);
        // The limit is below the length of the long values, so none of them can be in the message
        // in full.
        EXPECT_LT(login.strProblem.size(), 300u) << "the value is quoted whole";
        EXPECT_EQ(QString::fromStdString(login.strProblem).contains(SettingsFileName()), row.bFromSettings)
            << login.strProblem;
    }
    // The window: refused at the login, nothing reaches the panel.
    {
        QFile out(SettingsFileName());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // rows[0] is the address with the NUL, so that row has to stay first. The part before the
        // NUL is the simulator's real address: a link that cut the text there would reach it and
        // leave a connect event.
        out.write(rows[0].settings);
    }
    CRestoreDlg dlg;
    TempDir files;
    TypePath(dlg, files.Write("b.XML", BackupContent(300)));
    PressUpload(dlg);
    ASSERT_TRUE(WaitUntil([&] { return !dlg.IsAttemptRunning(); }, 10s));
    EXPECT_EQ(LogLines(dlg).mid(1), (QStringList {"Logging in to Panel", "Panel does not recognize application"}));
    EXPECT_TRUE(static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO))->toolTip().contains("control character"));
    EXPECT_TRUE(panel.Events("connect").empty()) << "the link connected to the address's first part";
}

// On a full disk a Save fails with the system's reason, and the good
// settings file stays byte for byte (QSettings alone would leave it empty
// and say it was written).
TEST(PanelSettingsDialogTest, ASaveOnAFullDiskSaysWhyAndKeepsTheGoodFile)
{
    // Filling a disk needs a mount that the rest of the system does not see. Outside such a mount
    // namespace the test starts itself again in one and returns, so the body below runs in the
    // second process.
    if (!InPrivateMounts()) {
        RerunInPrivateMounts();
        return;
    }
    const QString folder = QFileInfo(SettingsFileName()).path();
    ASSERT_TRUE(QDir().mkpath(folder));
    // Mounted over the settings folder, which therefore has to exist first. The good file is
    // written after this, so that it lies on the small disk.
    SmallDisk disk(64 * 1024, QFile::encodeName(folder).toStdString());
    if (!disk.SkipReason().empty())
        GTEST_SKIP() << disk.SkipReason();
    const QByteArray good = "[Panel]\nAddress=127.0.0.1:2100\nUserName=Tech\n";
    {
        QFile out(SettingsFileName());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(good) == good.size());
    }
    EXPECT_EQ(PanelAddressSetting(), "127.0.0.1:2100");
    ASSERT_TRUE(disk.Fill(0));
    // Taken after the disk has been filled, so that whatever fills it is in both lists and only
    // what the Save leaves behind makes a difference. Hidden files count, as scratch files often
    // have names that start with a dot.
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    CPanelSettingsDlg settings(false);
    settings.show();
    settings.findChild<QLineEdit*>("address")->setText("127.0.0.1:3300");
    settings.accept();
    const auto* error = settings.findChild<QLabel*>("error");
    EXPECT_TRUE(settings.isVisible()) << "a Save that was not written closed the dialog";
    EXPECT_TRUE(error->text().contains("cannot be written")) << error->text().toStdString();
    EXPECT_TRUE(error->text().contains("cannot be written: No space left on device.")) << error->text().toStdString();
    EXPECT_TRUE(error->text().endsWith("Nothing was saved.")) << error->text().toStdString();
    EXPECT_EQ(ContentOf(SettingsFileName()), good) << "the good settings file was touched";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before) << "a scratch file was left";
    // Read back through the settings code as well as from the file: the address that was refused
    // must not stay in memory either.
    EXPECT_EQ(PanelAddressSetting(), "127.0.0.1:2100");
}

// Details → Save onto a full disk: the reason, and the session saved there
// before stays byte for byte; where there is room, the text is there whole.
TEST(SessionDetailsTest, ASaveOnAFullDiskSaysWhyAndKeepsTheFileThere)
{
    if (!InPrivateMounts()) {
        RerunInPrivateMounts();
        return;
    }
    SmallDisk disk(64 * 1024);
    if (!disk.SkipReason().empty())
        GTEST_SKIP() << disk.SkipReason();
    // 27 + 20000 + 1 = 20028 bytes, which fit easily on the empty disk of 65536, so the first save
    // can succeed.
    const std::string transcript = "12:00:00.000 > USER Corvex\n" + std::string(20000, 's') + "\n";
    CSessionDetailsDlg details(transcript);
    const QString path = QString::fromStdString(disk.Path() + "/session.txt");
    QString error;
    ASSERT_TRUE(details.SaveTo(path, error)) << error.toStdString();
    EXPECT_EQ(ContentOf(path).toStdString(), transcript);
    const QByteArray before = ContentOf(path);
    // The second save goes to the same path with the same text. A save that emptied the file
    // before writing would destroy the first one here.
    ASSERT_TRUE(disk.Fill(4096));
    EXPECT_FALSE(details.SaveTo(path, error));
    EXPECT_EQ(error, "No space left on device");
    EXPECT_EQ(ContentOf(path), before);
}

TEST(PanelSettingsDialogTest, SavesValidSettingsAndNeverWritesThePassword)
{
    // A text that occurs nowhere else in the settings, so finding it in the file could only mean
    // that the password was written.
    const QString secret = "Qx-71-secret";
    CPanelSettingsDlg settings(false);
    settings.show();
    auto* address = settings.findChild<QLineEdit*>("address");
    auto* user = settings.findChild<QLineEdit*>("user");
    auto* password = settings.findChild<QLineEdit*>("password");
    auto* error = settings.findChild<QLabel*>("error");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password->text().isEmpty()) << "the stored password must not be shown";

    // The bad address comes first and the same dialog is used again, so a refused Save must also
    // leave it fit for the next.
    address->setText("127.0.0.1:99999");
    settings.accept();
    EXPECT_TRUE(settings.isVisible()) << "an invalid address was accepted";
    EXPECT_TRUE(error->text().contains("1 to 65535"));

    address->setText("127.0.0.1:2121");
    user->setText("Installer");
    password->setText(secret);
    settings.accept();
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(PanelAddressSetting(), "127.0.0.1:2121");
    EXPECT_EQ(PanelUserSetting(), "Installer");
    EXPECT_EQ(LoadPanelLogin().strPassword, secret.toStdString());
    EXPECT_EQ(CurrentPasswordStore(), PasswordStore::ThisRunOnly) << "no keyring is reachable in the tests";

    QFile file(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Halvik/Torlund.conf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // Shows that the settings really reached this file; otherwise the missing password below would
    // prove nothing.
    EXPECT_TRUE(stored.contains("2121"));
    EXPECT_FALSE(stored.contains(secret.toUtf8()));

    CPanelSettingsDlg again(false);
    EXPECT_TRUE(again.findChild<QLabel*>("passwordStore")->text().contains("this run"));
    // Also puts the password of this run back to the factory one, as it lives in the process and
    // would otherwise stay for later tests.
    again.findChild<QPushButton*>("factoryPassword")->click();
    again.accept();
    EXPECT_EQ(LoadPanelLogin().strPassword, kFactoryPassword);
}

// The read-back after a restore: on unless turned off, kept in the settings
// file, its box worked by its label too, and not to be changed while a
// backup is being sent.
TEST(PanelSettingsDialogTest, TheReadBackIsOnByDefaultAndKeptInTheSettingsFile)
{
    QFile::remove(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Halvik/Torlund.conf"));
    EXPECT_TRUE(ReadBackSetting()) << "the read-back is off without a word from the user";
    {
        CPanelSettingsDlg settings(false);
        settings.show();
        auto* box = settings.findChild<QCheckBox*>("readBack");
        auto* text = settings.findChild<QLabel*>("readBackText");
        ASSERT_NE(box, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(text->text(), "&Read the backup back after a restore");
        EXPECT_EQ(box->accessibleName(), "Read the backup back after a restore");
        // The label is a widget of its own beside the box, so the click has to be passed on to it.
        QTest::mouseClick(text, Qt::LeftButton);
        EXPECT_FALSE(box->isChecked()) << "a click on the label did not work the box";
        settings.accept();
        EXPECT_FALSE(settings.isVisible());
    }
    EXPECT_FALSE(ReadBackSetting());
    QFile file(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Halvik/Torlund.conf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Looks at the file itself, since reading the setting back could be answered from memory.
    EXPECT_TRUE(file.readAll().contains("ReadBack=false"));
    {
        CPanelSettingsDlg again(false);
        auto* box = again.findChild<QCheckBox*>("readBack");
        EXPECT_FALSE(box->isChecked()) << "the dialog does not show what is kept";
        box->setChecked(true);
        again.accept();
    }
    // Turning it on again is tested as well, and leaves the setting as the other tests expect it.
    EXPECT_TRUE(ReadBackSetting());
    // The constructor's argument is true while a backup is being sent; the dialog then shows the
    // settings without letting them be changed.
    CPanelSettingsDlg readOnly(true);
    EXPECT_FALSE(readOnly.findChild<QCheckBox*>("readBack")->isEnabled());
}
