// The window in German: what the window side says is German, while the
// texts that stay fixed in every language and every line the engine writes
// stay as they are. The real dialog, offscreen, against the panel simulator.

#include "AboutDlg.h"
#include "LocalNetwork.h"
#include "ReasonText.h"
#include "PanelSettingsDlg.h"
#include "RestoreDlg.h"
#include "TransferRecord.h"
#include "WindowSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace std::chrono_literals;

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);

QString Text(QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text();
    return {};
}

QStringList MenuEntries(CRestoreDlg& dlg)
{
    QStringList entries;
    for (QAction* action : static_cast<QToolButton*>(dlg.GetDlgItem(IDC_MENU))->menu()->actions())
        entries << action->text();
    return entries;
}

// The About box's caption and texts, in the order of its labels.
QStringList AboutBox(CRestoreDlg& dlg)
{
    QStringList seen;
    ModalScript script({[&](QWidget* w) {
        auto* ok = w->findChild<QPushButton*>("IDOK");
        if (ok == nullptr)
            return false;
        seen << w->windowTitle() << w->findChild<QLabel*>("IDC_VERSION")->text()
             << w->findChild<QLabel*>("IDC_PURPOSE")->text();
        ok->click();
        return true;
    }});
    dlg.OnAbout();
    return seen;
}

// Browse, a refused file, and the box that refuses it.
std::shared_ptr<BoxSeen> RefusedPick(CRestoreDlg& dlg, const std::string& path)
{
    std::shared_ptr<BoxSeen> box;
    ModalScript script({[&](QWidget* w) {
                            auto* picker = qobject_cast<QFileDialog*>(w);
                            if (!picker)
                                return false;
                            picker->selectFile(QString::fromStdString(path));
                            static_cast<QDialog*>(picker)->accept();
                            return true;
                        },
                        [&](QWidget* w) {
                            auto* message = qobject_cast<QMessageBox*>(w);
                            if (!message)
                                return false;
                            box = std::make_shared<BoxSeen>(DescribeBox(*message));
                            message->button(QMessageBox::Ok)->click();
                            return true;
                        },
                        [&](QWidget* w) {
                            auto* picker = qobject_cast<QFileDialog*>(w);
                            if (picker)
                                picker->reject();
                            return picker != nullptr;
                        }});
    dlg.OnBnClickedBrowse();
    return box ? box : std::make_shared<BoxSeen>();
}

}  // namespace

class GermanWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(german.IsLoaded()) << "no German translation built into the program";
        UsePanel(QStringLiteral("127.0.0.1:%1").arg(ClosedLoopbackPort()));
        dlg = std::make_unique<CRestoreDlg>();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }

    InstalledTranslation german {kGerman};
    std::unique_ptr<CRestoreDlg> dlg;
    TempDir files;
};

TEST_F(GermanWindowTest, WindowTextsAreGermanAndTheFixedOnesStayAsTheyAre)
{
    // The fixed texts of the main window.
    const std::vector<std::pair<int, const char*>> fixed = {
        {IDOK, "&Upload"}, {IDCANCEL, "&Close"}, {IDC_BROWSE, "&Browse"},
        {-1, "&File to Upload"}, {IDC_FILE_PATH, "c:\\KR-730Backup.XML"},
    };
    EXPECT_EQ(dlg->windowTitle(), "Halvik - You MUST do a Reset to Factory Defaults BEFORE Data Restore");
    for (const auto& [id, text] : fixed)
        EXPECT_EQ(Text(dlg->GetDlgItem(id)), text) << id;
    EXPECT_EQ(MenuEntries(*dlg),
              (QStringList {"&About Torlund...", "&Hilfe...", "&Sicherung der Zentrale holen...",
                            "Mit der Zentrale &vergleichen...", "&Einstellungen der Zentrale...",
                            "Auf eine startende Zentrale &warten", "&Details..."}));

    // What the window side says of its own.
    auto* menu = dlg->GetDlgItem(IDC_MENU);
    EXPECT_EQ(Text(menu), "&Menü");
    EXPECT_EQ(menu->toolTip(), "Über Torlund und die Einstellungen der Zentrale (F1: Über)");
    EXPECT_EQ(dlg->GetDlgItem(IDC_DETAILS)->toolTip(), "Alle Befehle und Antworten des letzten Versuchs");

    EXPECT_EQ(AboutBox(*dlg), (QStringList {"About Halvik", "Halvik Version 1.0",
                                            "Torlund, das Wiederherstellungsprogramm von Halvik"}));

    const std::shared_ptr<BoxSeen> refusal = RefusedPick(*dlg, files.Write("site.txt", "x"));
    EXPECT_EQ(refusal->strCaption, "Error");
    EXPECT_EQ(refusal->strText, "Invalid File Type");
    EXPECT_EQ(refusal->strInformative, "Der Dateiname muss auf .xml enden.");
    EXPECT_EQ(refusal->nIcon, QMessageBox::Warning);

    // The factory-defaults question, then the engine's line in English.
    const std::string notBackup = files.Write("notes.XML", "just some text");
    TypePath(*dlg, notBackup);
    auto question = AnswerNextMessageBox(QMessageBox::Yes);
    dlg->OnBnClickedUpload();
    ASSERT_TRUE(question->bSeen);
    EXPECT_EQ(question->strCaption, "Torlund");
    EXPECT_EQ(question->strText, "Did you remember to set Factory Defaults?");
    EXPECT_EQ(LogLines(*dlg), QStringList {QString::fromStdString(notBackup) + " is not a valid backup file"});

    CPanelSettingsDlg settings(true, dlg.get());
    EXPECT_EQ(settings.windowTitle(), "Einstellungen der Zentrale");
    QStringList labels;
    for (QLabel* label : settings.findChildren<QLabel*>())
        labels << label->text();
    for (const char* label : {"&Adresse der Zentrale:", "&Benutzername:", "&Passwort:",
                               "Während eine Sicherung gesendet wird, lassen sich die Einstellungen nicht ändern."})
        EXPECT_TRUE(labels.contains(label)) << label << " not among " << labels.join(" | ").toStdString();
    EXPECT_EQ(Text(settings.findChild<QPushButton*>("factoryPassword")), "&Werkspasswort verwenden");
}

// Qt's own translation (Debian's qt6-translations-l10n) gives the standard
// buttons of the question their German names; the question stays fixed.
TEST_F(GermanWindowTest, TheQuestionsStandardButtonsAreGermanWhereQtHasTheTranslation)
{
    const QString qtbase = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm";
    if (!QFileInfo::exists(qtbase))
        GTEST_SKIP() << qtbase.toStdString() << " is not installed (package qt6-translations-l10n)";
    TypePath(*dlg, files.Write("notes.XML", "just some text"));
    QString question;
    QStringList buttons;
    ModalScript script({[&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        question = box->text();
        buttons << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
        return true;
    }});
    dlg->OnBnClickedUpload();
    EXPECT_EQ(question, "Did you remember to set Factory Defaults?");
    EXPECT_EQ(buttons, (QStringList {"&Ja", "&Nein"}));
}

// The same attempts in English and in German leave the same fixed lines in
// the log; a failure's reason is in the user's language beside the bar, in
// its tooltip and for the screen reader, with its short form in the label.
class EngineLanguageTest : public testing::Test {
protected:
    void SetUp() override { SetChunkPauseMsForTesting(15); }
    void TearDown() override { SetChunkPauseMsForTesting(kChunkPauseMs); }
};

TEST_F(EngineLanguageTest, TheFixedLinesStayAndTheReasonIsInTheUsersLanguage)
{
    struct Attempt {
        const char* name;
        QString password;
        const char* code;       // of the reason, or of the confirmation
        const char* whole[2];   // beside the bar in full (tooltip, screen reader), English and German
        const char* brief[2];   // what the label shows
    };
    const std::vector<Attempt> attempts = {
        {"success",
         "173073",
         "restore.confirmed",
         {"The panel confirmed and holds exactly this backup: 300 bytes read back and compared.",
          "Die Zentrale hat die Sicherung bestätigt und enthält genau sie: 300 Bytes zurückgelesen und verglichen."},
         {"Restored: the panel holds exactly this backup (300 bytes).",
          "Wiederhergestellt: Die Zentrale enthält genau diese Sicherung (300 Bytes)."}},
        {"wrong password",
         "000000",
         "login.refused",
         {"Login failed: the panel refused the user name or password (panel reply 530).",
          "Anmeldung fehlgeschlagen: die Zentrale hat Benutzername oder Passwort abgelehnt (Antwort der Zentrale 530)."},
         {"Login refused. Check user and password.", "Name oder Passwort abgelehnt. Bitte prüfen."}},
    };
    TempDir files;
    const std::string backup = files.Write("backup.XML", BackupContent(300));
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        QStringList logs[2];
        for (const bool bGerman : {false, true}) {
            std::unique_ptr<InstalledTranslation> german;
            if (bGerman)
                german = std::make_unique<InstalledTranslation>(kGerman);
            PanelSimulator panel;
            UsePanel(panel.Address(), "Corvex", attempt.password);
            CRestoreDlg dlg;
            TypePath(dlg, backup);
            ASSERT_TRUE(UploadAndWait(dlg, 30s));
            logs[bGerman] = LogLines(dlg);
            auto* label = static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO));
            EXPECT_EQ(label->toolTip(), QString::fromUtf8(attempt.whole[bGerman]));
            EXPECT_EQ(label->text().replace('\n', ' '), QString::fromUtf8(attempt.brief[bGerman]));
            EXPECT_EQ(label->accessibleDescription(), QString::fromUtf8(attempt.whole[bGerman]));
            const RestoreOutcome& outcome = dlg.Engine().LastOutcome();
            EXPECT_EQ(outcome.bConfirmed ? outcome.confirmation.code() : outcome.reason.code(), std::string(attempt.code));
        }
        EXPECT_FALSE(logs[0].isEmpty());
        EXPECT_EQ(logs[1], logs[0]);
    }
}

// What an attempt is doing is said beside the bar in the user's language:
// connecting to a panel whose port takes no connection, logging in to one
// that answers slowly, and the stop's own words once it is asked to stop.
TEST_F(EngineLanguageTest, WhatIsBeingDoneIsSaidInTheUsersLanguage)
{
    struct Step {
        const char* name;
        bool bDeaf;            // a port that never takes the connection; else a slow simulator
        const char* doing[2];  // %1 the panel as named, English and German
    };
    const std::vector<Step> steps = {
        {"connecting", true, {"Connecting to %1...", "Verbindung zu %1 wird hergestellt..."}},
        {"logging in", false, {"Logging in to the panel at %1...", "Anmeldung an der Zentrale unter %1..."}},
    };
    const char* const stopping[2] = {"Stopping...", "Wird angehalten..."};
    TempDir files;
    const std::string backup = files.Write("backup.XML", BackupContent(300));
    for (const Step& step : steps) {
        for (const bool bGerman : {false, true}) {
            SCOPED_TRACE(std::string(step.name) + (bGerman ? ", German" : ", English"));
            std::unique_ptr<InstalledTranslation> german;
            if (bGerman)
                german = std::make_unique<InstalledTranslation>(kGerman);
            std::unique_ptr<DeafLoopbackPort> deaf;
            std::unique_ptr<PanelSimulator> slow;
            if (step.bDeaf)
                deaf = std::make_unique<DeafLoopbackPort>();
            else
                slow = std::make_unique<PanelSimulator>(QStringList {"--reply-delay", "2"});
            const QString address = step.bDeaf ? deaf->Address() : slow->Address();
            UsePanel(address);
            CRestoreDlg dlg;
            dlg.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            TypePath(dlg, backup);
            PressUpload(dlg);
            auto* label = static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO));
            const auto shown = [label] { return label->text().replace('\n', ' '); };
            const QString doing = QString::fromUtf8(step.doing[bGerman]).arg("127.0.0.1 port " + address.section(':', 1));
            EXPECT_TRUE(WaitUntil([&] { return shown() == doing; }, 8s)) << shown().toStdString();
            dlg.Engine().RequestStop("stopped by the test");
            EXPECT_EQ(shown(), QString::fromUtf8(stopping[bGerman]));
            EXPECT_TRUE(WaitUntil([&] { return !dlg.Engine().IsAttemptRunning(); }, 15s));
        }
    }
}

// A settings file that cannot be read is said in the user's language beside
// the bar when the window opens and again when Upload is pressed, in its
// short form there and whole in the tooltip, with its code.
TEST_F(EngineLanguageTest, ASettingsProblemIsInTheUsersLanguage)
{
    const QString settingsFile = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Halvik/Torlund.conf";
    QDir().mkpath(QFileInfo(settingsFile).path());
    {
        QFile broken(settingsFile);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(QByteArray(4096, '\0'));  // as a crash leaves it
    }
    const auto remove = qScopeGuard([&] { QFile::remove(settingsFile); });
    TempDir files;
    const std::string backup = files.Write("backup.XML", BackupContent(300));
    const QString whole[2] = {"The settings file " + settingsFile + " cannot be read: its format is broken.",
                              "Die Einstellungsdatei " + settingsFile + " kann nicht gelesen werden: Ihr Format ist beschädigt."};
    const QString brief[2] = {"The settings file is broken. Save Panel Settings anew.",
                              QString::fromUtf8("Einstellungsdatei kaputt. Neu speichern.")};
    for (const bool bGerman : {false, true}) {
        SCOPED_TRACE(bGerman ? "German" : "English");
        std::unique_ptr<InstalledTranslation> german;
        if (bGerman)
            german = std::make_unique<InstalledTranslation>(kGerman);
        CRestoreDlg dlg;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        auto* label = static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO));
        EXPECT_EQ(label->toolTip(), whole[bGerman]);
        EXPECT_EQ(label->text().replace('\n', ' '), brief[bGerman]);
        TypePath(dlg, backup);
        ASSERT_TRUE(UploadAndWait(dlg, 30s));
        EXPECT_EQ(label->toolTip(), whole[bGerman]);
        EXPECT_EQ(label->text().replace('\n', ' '), brief[bGerman]);
        EXPECT_EQ(label->accessibleDescription(), whole[bGerman]);
        const RestoreOutcome& outcome = dlg.Engine().LastOutcome();
        EXPECT_EQ(outcome.eStage, RestoreStage::Settings);
        EXPECT_EQ(std::string(outcome.reason.code()), "settings.broken");
        // The log keeps its fixed line.
        EXPECT_TRUE(LogLines(dlg).contains("Panel does not recognize application")) << LogLines(dlg).join('|').toStdString();
    }
}

// This computer's network is said in the user's language, its addresses and
// interfaces as they are.
TEST(ReasonCatalogueTest, TheAdviceAboutThisComputersNetworkIsGerman)
{
    InstalledTranslation german {kGerman};
    ASSERT_TRUE(german.IsLoaded());
    LocalAddress loopback;
    loopback.strInterface = "lo";
    loopback.nAddress = 0x7f000001;
    loopback.nNetmask = 0xff000000;
    loopback.bLoopback = true;
    LocalAddress wifi;
    wifi.strInterface = "wlp2s0";
    wifi.nAddress = 0x0a000005;  // 10.0.0.5/24
    wifi.nNetmask = 0xffffff00;
    const uint32_t panel = 0xc0a80149;  // 192.168.1.73: data only, nothing is sent to it
    EXPECT_EQ(ReasonText(LocalNetworkReason({loopback, wifi}, panel)),
              "Dieser Computer hat keine Adresse in 192.168.1.0/24, wo die Zentrale ist: Seine Adresse ist 10.0.0.5/24 "
              "(wlp2s0). Geben Sie der kabelgebundenen Schnittstelle eine Adresse wie 192.168.1.10/24.");
    EXPECT_EQ(ReasonEnglish(LocalNetworkReason({loopback, wifi}, panel)),
              DescribeLocalNetwork({loopback, wifi}, panel));
}

// Every entry of the catalogue has its German words, with the same
// arguments as the English ones: a text that lupdate cannot see (built by a
// macro, say) or a German one that drops an address would show in neither.
TEST(ReasonCatalogueTest, EveryEntryIsGermanWithTheSameArguments)
{
    InstalledTranslation german {kGerman};
    ASSERT_TRUE(german.IsLoaded());
    const auto placeholders = [](const QString& text) {
        QStringList found;
        for (const QRegularExpressionMatch& m : QRegularExpression("%[1-9]").globalMatch(text))
            found << m.captured();
        found.sort();
        found.removeDuplicates();
        return found;
    };
    std::set<std::string> codes;
    std::vector<const char*> texts = reasons::Frames();
    for (const ReasonEntry* entry : reasons::All()) {
        EXPECT_TRUE(QRegularExpression("^[a-z-]+\\.[a-z-]+$").match(entry->code).hasMatch()) << entry->code;
        codes.insert(entry->code);
        if (!entry->translated)
            continue;
        texts.push_back(entry->text);
        if (entry->brief != nullptr) {
            texts.push_back(entry->brief);
            // The brief says nothing the whole text does not know.
            for (const QString& arg : placeholders(entry->brief))
                EXPECT_TRUE(placeholders(entry->text).contains(arg)) << entry->code << " " << arg.toStdString();
        }
    }
    EXPECT_GE(codes.size(), 25u);
    // What is said beside the bar while an attempt runs, in its own context.
    const std::set<std::string> sameProgress {"%1 s", "%1 min %2 s", "%1 h %2 min"};
    for (const char* text : progress::All()) {
        const QString source = QString::fromUtf8(text);
        const QString translated = QCoreApplication::translate("Progress", text);
        if (sameProgress.count(text) == 0) {
            EXPECT_NE(translated, source) << "no German for: " << text;
        }
        EXPECT_EQ(placeholders(translated), placeholders(source)) << text << " -> " << translated.toStdString();
    }
    // Texts that read the same in both languages.
    const std::set<std::string> same {"%1: %2%3."};
    for (const char* text : texts) {
        const QString source = QString::fromUtf8(text);
        const QString translated = QCoreApplication::translate("Reason", text);
        if (same.count(text) == 0) {
            EXPECT_NE(translated, source) << "no German for: " << text;
        }
        EXPECT_EQ(placeholders(translated), placeholders(source)) << text << " -> " << translated.toStdString();
    }
}

// The short form of every reason fits the two lines beside the bar at the
// window's default size, where they are narrowest (the bar made, Details
// shown), in English and in German, with an address and a path in it.
TEST(ReasonBriefTest, EveryShortFormFitsTheTwoLinesBesideTheBar)
{
    // Typical arguments: an address and its port, a time, names of the panel's
    // files, a path of some 40 characters; by the entries' codes where they differ.
    const std::vector<std::string> typical {"192.168.1.73", "21", "10"};
    const std::map<std::string, std::vector<std::string>> byCode {
        {"panel.other-model", {"KN-730Backup.xml", "KR-730Backup.xml", "KN-730", "site-7/KR-730Backup-2026-12-18.XML", "KR-730"}},
        {"listing.directory", {"KR-730Backup.xml"}},
        {"wait.in-vain", {"3:00", "37"}},
        {"address.unresolved", {"panel-7.example", "21"}},
        {"restore.confirmed", {"123456"}},
        {"panel.stalled", {"30"}},
        {"store.held-short", {"123400", "123456"}},
        {"read-back.different", {"123400", "123450", "123456"}},
        {"backup.short", {"KR-730Backup.xml", "123456", "123400"}},
        {"backup.invalid", {"KR-730Backup.xml", "KR-730", "1024"}},
        {"lock.failed", {"192.168.1.73:21", "/run/lock", "No such file or directory"}},
        {"settings.unreadable", {"/home/technician/.config/Halvik/Torlund.conf"}},
        {"settings.broken", {"/home/technician/.config/Halvik/Torlund.conf"}},
        {"settings.control-character", {"000a", "13"}},
        {"settings.too-long", {"300", "261"}},
        {"address.url", {"\"ftp://192.168.1.73/\""}},
        {"address.invalid", {"\"[fe80::1\""}},
        {"address.bad-port", {"\"99999\""}},
        {"read.too-long", {"64"}},
        {"listing.too-long", {"16"}},
        {"read.not-confirmed", {"451 Transfer aborted."}},
        {"store.not-confirmed", {"200 OK"}},
        {"listing.not-confirmed", {"451 Transfer aborted."}},
        {"compare.failed", {"KR-730Backup.xml", "the backup file now ends after 100 bytes"}},
        {"panel.differs", {"KR-730Backup.xml", "123400", "123456", "123456"}},
        {"listing.no-backup", {"KR-730Backup.xml", "KR-730", "site-7/KR-730Backup-2026-12-18.XML"}},
    };
    for (const bool bGerman : {false, true}) {
        SCOPED_TRACE(bGerman ? "German" : "English");
        std::unique_ptr<InstalledTranslation> german;
        if (bGerman)
            german = std::make_unique<InstalledTranslation>(kGerman);
        UsePanel(QStringLiteral("127.0.0.1:%1").arg(ClosedLoopbackPort()));
        CRestoreDlg dlg;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        CRestoreView& view = dlg;  // as the engine shows an attempt's end
        view.ShowProgress(0);      // the bar beside the label
        auto* label = static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO));
        for (const ReasonEntry* entry : reasons::All()) {
            // Those without a short form only follow another reason (advice,
            // the wait's count), whose short form the label shows.
            if (!entry->translated || entry->brief == nullptr)
                continue;
            SCOPED_TRACE(entry->code);
            const auto args = byCode.count(entry->code) ? byCode.at(entry->code) : typical;
            Reason reason = MakeReason(*entry, args);
            if (std::string(entry->code) != "restore.confirmed") {
                reason.lead = reasons::kLoginFailed;
                reason.reply = "530";
            }
            RestoreOutcome outcome;
            // A confirmation stands where a failure's reason would, without Details beside it.
            outcome.bConfirmed = std::string(entry->code) == "restore.confirmed";
            outcome.eStage = outcome.bConfirmed ? RestoreStage::Transfer : RestoreStage::Login;
            (outcome.bConfirmed ? outcome.confirmation : outcome.reason) = reason;
            (outcome.bConfirmed ? outcome.strConfirmation : outcome.strReason) = ReasonText(reason);
            view.AttemptEnded(outcome);
            const QString brief = QString::fromStdString(ReasonBrief(reason));
            ASSERT_FALSE(brief.isEmpty());
            // The label breaks the lines itself: all of it is there, nothing elided.
            const QRegularExpression blanks("\\s");
            EXPECT_EQ(QString(label->text()).remove(blanks), QString(brief).remove(blanks)) << "cut short";
            EXPECT_EQ(label->toolTip(), QString::fromStdString(outcome.bConfirmed ? outcome.strConfirmation : outcome.strReason));
            EXPECT_EQ(label->accessibleDescription(), label->toolTip());
            // What the label's font needs for it at the label's width.
            const QFontMetrics metrics(label->font());
            QTextLayout layout(brief, label->font());
            layout.beginLayout();
            int lines = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(label->width());
                ++lines;
            }
            layout.endLayout();
            EXPECT_GE(label->height() / metrics.lineSpacing(), 2);
            EXPECT_LE(lines, 2) << brief.toStdString() << " needs " << lines << " lines of " << label->width() << " px";
        }
    }
}
