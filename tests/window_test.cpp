// The main window as a user meets it: layout, keys, About, the file picker
// and the panel settings.

#include "PanelSettings.h"
#include "PanelSettingsDlg.h"
#include "RestoreDlg.h"
#include "WindowSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        UsePanel(QStringLiteral("127.0.0.1:%1").arg(ClosedLoopbackPort()));
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    QLineEdit* PathBox() const { return static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FILE_PATH)); }
    QPlainTextEdit* LogBox() const { return static_cast<QPlainTextEdit*>(dlg.GetDlgItem(IDC_LOG)); }

    CRestoreDlg dlg;
    TempDir files;
};

TEST_F(WindowTest, OpensWithTheTemplatesControlsAndFocusOnUpload)
{
    EXPECT_EQ(dlg.windowTitle(), "Halvik - You MUST do a Reset to Factory Defaults BEFORE Data Restore");
    EXPECT_EQ(PathBox()->text(), "c:\\KR-730Backup.XML");
    EXPECT_TRUE(LogBox()->toPlainText().isEmpty());
    EXPECT_TRUE(LogBox()->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(IDOK));
    EXPECT_TRUE(static_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->isDefault());
    EXPECT_FALSE(dlg.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize()) << "the dialog has a fixed size";
    EXPECT_FALSE(dlg.windowIcon().isNull());
    const QPoint offCentre = dlg.frameGeometry().center() - dlg.screen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 40) << "the dialog opens off the screen's centre";

    struct Control {
        int id;
        const char* text;
        QRect pixels;  // for DejaVu Sans 9 pt: dialog base units 7 x 14
    };
    const std::vector<Control> controls = {
        {IDOK, "Upload", {460, 12, 88, 28}},
        {IDCANCEL, "Close", {460, 47, 88, 28}},
        {IDC_BROWSE, "Browse", {460, 82, 88, 30}},
        {-1, "File to Upload", {12, 33, 126, 18}},
        {IDC_LOG, "", {12, 117, 536, 345}},
        {IDC_FILE_PATH, "c:\\KR-730Backup.XML", {12, 53, 441, 26}},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        QWidget* widget = dlg.GetDlgItem(c.id);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), c.pixels);
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* line = qobject_cast<QLineEdit*>(widget))
            text = line->text();
        else if (auto* box = qobject_cast<QPlainTextEdit*>(widget))
            text = box->toPlainText();
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(dlg.size(), QSize(560, 474));

    // Tab order is template order: Upload, Close, Browse, log, path.
    std::vector<int> order;
    QWidget* w = dlg.GetDlgItem(IDOK);
    for (int i = 0; i < 5; ++i, w = w->nextInFocusChain()) {
        while (!(w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
        order.push_back(w->property("controlId").toInt());
    }
    EXPECT_EQ(order, (std::vector<int> {IDOK, IDCANCEL, IDC_BROWSE, IDC_LOG, IDC_FILE_PATH}));
}

TEST_F(WindowTest, EnterAndEscFromEachControl)
{
    const std::string notBackup = files.Write("n.XML", "plain");
    // Enter in the path box, the log box and on Upload runs Upload.
    for (const int id : {IDC_FILE_PATH, IDC_LOG, IDOK}) {
        SCOPED_TRACE(id);
        TypePath(dlg, notBackup);
        dlg.GetDlgItem(id)->setFocus();
        auto seen = AnswerNextMessageBox(QMessageBox::No);
        QTest::keyClick(dlg.GetDlgItem(id), Qt::Key_Return);
        EXPECT_TRUE(seen->bSeen) << "Enter did not run Upload";
        EXPECT_TRUE(dlg.isVisible());
    }
    // Enter on Browse presses Browse.
    bool picked = false;
    {
        ModalScript script({[&](QWidget* w) {
            auto* picker = qobject_cast<QFileDialog*>(w);
            if (picker)
                picker->reject();
            return picked = picker != nullptr;
        }});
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
        dlg.show();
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
    QStringList entries;
    for (QAction* action : menuButton->menu()->actions())
        entries << action->text();
    EXPECT_EQ(entries.value(0), "&About Torlund...");
    EXPECT_TRUE(entries.contains("Panel &Settings..."));

    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "F1" : "menu");
        QStringList texts;
        QString caption;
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
        EXPECT_EQ(texts.size(), 2);
        EXPECT_TRUE(dlg.isVisible());
    }
    EXPECT_EQ(QCoreApplication::applicationVersion(), "1.0.0.1");
}

// A right click anywhere on the window, here on the label, opens the menu.
TEST_F(WindowTest, ARightClickOnTheWindowOpensTheMenu)
{
    QStringList entries;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                entries << action->text();
            menu->close();
        }
    });
    poll.start();
    QWidget* label = dlg.GetDlgItem(-1);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(label, &click);
    EXPECT_EQ(entries.value(0), "&About Torlund...");
    EXPECT_TRUE(entries.contains("Panel &Settings..."));
}

TEST_F(WindowTest, PickerTakesOnlyLowerCaseXmlAndLeavesTheLogAlone)
{
    const std::string good = files.Write("site.xml", "x");
    const std::string capital = files.Write("site.XML", "x");
    const std::string bare = files.Write("site", "x");
    dlg.m_strLog = "earlier line\r\n";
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
            static_cast<QDialog*>(picker)->accept();  // as the Open button does
            return true;
        }};
        if (refused) {
            steps.push_back([&](QWidget* w) {
                auto* message = qobject_cast<QMessageBox*>(w);
                if (!message)
                    return false;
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
        pick(path, true);
        EXPECT_EQ(PathBox()->text(), "c:\\KR-730Backup.XML") << "a refusal changed the path box";
    }
    pick(good, false);
    EXPECT_EQ(PathBox()->text().toStdString(), good);
    EXPECT_EQ(dlg.m_strFilePath, good);
    EXPECT_EQ(dlg.m_strLog, "earlier line\r\n");
    EXPECT_EQ(LogBox()->toPlainText(), "earlier line\n");
}

TEST(PanelAddressTest, AcceptsHostsAndPortsAndExplainsTheRest)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        INTERNET_PORT port;
    };
    const std::vector<Case> cases = {
        {kFactoryPanelAddress, true, kFactoryPanelAddress, 0},
        {" 127.0.0.1:2121 ", true, "127.0.0.1", 2121},
        {"panel-7.site.lan:21", true, "panel-7.site.lan", 21},
        {"[::1]:2100", true, "::1", 2100},
        {"::1", true, "::1", 0},
        {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:ftp", false, "", 0},
        {"", false, "", 0},
        {"user@host", false, "", 0},
        {"host/path", false, "", 0},
        {"[::1", false, "", 0},
        {"host/with/a/very/long/path/that/goes/on/and/on/and/on/and/on", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host;
        INTERNET_PORT port = 99;
        QString error;
        EXPECT_EQ(ParsePanelAddress(c.text, host, port, error), c.ok) << error.toStdString();
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        } else {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_LT(error.size(), 120) << "a bad value is quoted whole: " << error.toStdString();
        }
    }
}

TEST(PanelSettingsDialogTest, SettingsThatCannotBeReadOrWrittenAreSaidNeverReplaced)
{
    // A settings file that is a folder can be neither read nor written, even by root.
    const QString file = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Halvik/Torlund.conf");
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    struct Cleanup {
        QString path;
        ~Cleanup() { QDir(path).removeRecursively(); }
    } cleanup {file};

    CPanelSettingsDlg settings(false);
    settings.show();
    auto* error = settings.findChild<QLabel*>("error");
    EXPECT_TRUE(error->text().contains("cannot be read")) << error->text().toStdString();
    settings.findChild<QLineEdit*>("address")->setText("127.0.0.1:2121");
    settings.accept();
    EXPECT_TRUE(settings.isVisible()) << "a Save that was not written closed the dialog as if it worked";
    EXPECT_TRUE(error->text().contains("cannot be written")) << error->text().toStdString();

    // The window says so at once, and Upload goes nowhere, least of all to the factory address.
    CRestoreDlg dlg;
    const QString beside = static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO))->toolTip();
    EXPECT_TRUE(beside.contains(file)) << beside.toStdString();
    TempDir files;
    TypePath(dlg, files.Write("b.XML", BackupContent(300)));
    PressUpload(dlg);
    EXPECT_EQ(LogLines(dlg).mid(1), (QStringList {"Logging in to Panel", "Panel does not recognize application"}));
    EXPECT_TRUE(static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO))->toolTip().contains("cannot be read"));
    EXPECT_FALSE(QString::fromStdString(dlg.Engine().SessionTranscript()).contains(kFactoryPanelAddress))
        << "the link was asked for the factory address";
}

TEST(PanelSettingsDialogTest, SavesValidSettingsAndNeverWritesThePassword)
{
    const QString secret = "Qx-71-secret";
    CPanelSettingsDlg settings(false);
    settings.show();
    auto* address = settings.findChild<QLineEdit*>("address");
    auto* user = settings.findChild<QLineEdit*>("user");
    auto* password = settings.findChild<QLineEdit*>("password");
    auto* error = settings.findChild<QLabel*>("error");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password->text().isEmpty()) << "the stored password must not be shown";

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
    EXPECT_TRUE(stored.contains("2121"));
    EXPECT_FALSE(stored.contains(secret.toUtf8()));

    CPanelSettingsDlg again(false);
    EXPECT_TRUE(again.findChild<QLabel*>("passwordStore")->text().contains("this run"));
    again.findChild<QPushButton*>("factoryPassword")->click();
    again.accept();
    EXPECT_EQ(LoadPanelLogin().strPassword, kFactoryPassword);
}
