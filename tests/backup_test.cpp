// Back Up Panel through the engine, against the panel simulator: the panel's
// own backup fetched byte for byte, checked as a backup file is checked,
// saved whole or not at all, and stopped at every stage without a file left.

#include "FakeWindow.h"
#include "TestSupport.h"
#include "TransferRecord.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// These tests run the engine's backup through a FakeWindow against a PanelSimulator, then compare
// what the window logged, what lies on disk and which commands the simulator saw. The fixture's
// folder, destination and window are shared by all rows of a test's table, so the loops reset what
// an earlier row left behind. Runs go through BackUpAndWait, except in the stop test, which starts
// the engine itself in order to act in the middle. The whileAskedWhere callback fires while the
// save question is open, after the listing and before the fetch; tests use it to change the
// panel's file, stop the run or start a second engine.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The path passes through QString, so this suits UTF-8 names only; Contents opens the bytes as
// they are and serves the Latin-1 name too. A link whose target is missing counts as absent.
bool Exists(const std::string& path)
{
    return QFile::exists(QString::fromStdString(path));
}

// The names in a folder, to see that nothing was left beside the chosen one.
QStringList Names(const std::string& folder)
{
    // Hidden entries are included so that a temporary file with a leading dot shows up. Without
    // the dot entries an empty folder gives an empty list, which the stop test relies on.
    return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Only the middle of a log line: the failure test puts "Backup failed: " before it and " Nothing
// was saved." after it.
const QString kNothingToTake =
    "The panel lists no KR-730Backup.xml or KN-730Backup.xml, so there is no backup to take: the address may be "
    "another device's, or the user may not see the panel's own files. Do not reset the panel before its backup is "
    "taken.";

// The suggested file name ends in the local date in this form, so the expected name is built from
// the clock instead of being fixed.
QString Today()
{
    return QDate::currentDate().toString("yyyy-MM-dd");
}

}  // namespace

// The helpers write straight into the simulator's directory rather than over FTP, so preparing a
// panel adds nothing to the commands that the tests examine afterwards.
class BackupTest : public testing::Test {
protected:
    // The panel's own backup file, in its FTP directory.
    static void PutOnPanel(const PanelSimulator& panel, const std::string& name, const std::string& content)
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the simulator is asked for it. Truncating lets a second call replace the
        // file, also in the middle of a run.
        std::ofstream(panel.Directory().toStdString() + "/" + name, std::ios::binary | std::ios::trunc) << content;
    }
    static void RemoveFromPanel(const PanelSimulator& panel, const std::string& name)
    {
        // The result is ignored, so a name that is not there does no harm.
        QFile::remove(panel.Directory() + "/" + QString::fromStdString(name));
    }
    // Runs Back Up Panel against `panel`, saving into `where`.
    void BackUp(const PanelSimulator& panel, const std::string& where)
    {
        UsePanel(panel.Address());
        // A failed ASSERT returns from this helper only; the calling test still goes on to its own
        // checks.
        ASSERT_TRUE(BackUpAndWait(win, where, 60s)) << "the backup did not end";
    }
    QString Port(const PanelSimulator& panel) const { return QString::number(panel.Port()); }

    // Members are initialised in the order they stand, so the folder must come before destination,
    // which reads its path. They are destroyed in reverse, so the window and its engine go before
    // the folder they save into.
    TempDir files;
    // The space and the capital extension must come through unchanged: the log, the path box and
    // the confirmation are compared with this very spelling.
    std::string destination = files.Path() + "/saved backup.XML";
    FakeWindow win;
};

TEST_F(BackupTest, SavesThePanelsBackupByteForByteAndPresetsThePathBox)
{
    // sizeListed sets two expectations at once. When true, the log's "The panel holds" line
    // carries the byte count and no SIZE may be sent; when false, the line has no count and SIZE
    // must be among the commands.
    struct Case {
        const char* name;
        QStringList simulator;
        // 1 is the KR-730 and 2 the KN-730, as BackupContent takes it; it also picks the name
        // under which the simulator's own file is looked up.
        int model;
        std::string remote;  // as the panel spells it
        bool sizeListed;     // else SIZE is asked
        bool bOwnFile = false;  // the one the simulator makes, rather than one of 3000 bytes
        std::string linkTo = {};  // the backup's name is a symbolic link to this file
    };
    const std::vector<Case> cases = {
        {"a KR-730", {}, 1, "KR-730Backup.xml", true},
        {"a KN-730", {"--model", "KN-730"}, 2, "KN-730Backup.xml", true},
        {"its name in capitals", {}, 1, "KR-730BACKUP.XML", true},
        {"a small service: MS-DOS listing, no SIZE", {"--small-service"}, 1, "KR-730Backup.xml", true},
        {"bare names listed: SIZE tells", {"--list-style", "names"}, 1, "KR-730Backup.xml", false},
        {"no LIST: NLST, then SIZE", {"--without", "LIST"}, 1, "KR-730Backup.xml", false},
        {"the simulator's own file", {}, 1, "KR-730Backup.xml", true, true},
        // A link's listed size is its own, so SIZE is asked.
        {"the backup's name a link to the panel's file", {}, 1, "KR-730Backup.xml", false, false, "panel-data.xml"},
        {"a link, listed with German dates", {"--list-date", "Dez 18 12:00"}, 1, "KR-730Backup.xml", false, false,
         "panel-data.xml"},
        {"listed with Japanese dates", {"--list-date", "12月 18 12:00"}, 1, "KR-730Backup.xml", true},
        {"listed with French dates, the day first", {"--model", "KN-730", "--list-date", "18 déc. 2025"}, 2,
         "KN-730Backup.xml", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel(c.simulator);
        // Read before anything is replaced: the bOwnFile row compares the saved file with these
        // bytes, and the other rows learn that the file they are about to remove was really there.
        std::string backup = panel.StoredFile(c.model == 2 ? "KN-730Backup.xml" : "KR-730Backup.xml");
        ASSERT_FALSE(backup.empty()) << "the simulator made no backup file of its own";
        if (!c.bOwnFile) {
            // The simulator's own file has to go first. In the row with capitals it would
            // otherwise stand beside KR-730BACKUP.XML as a second spelling of the same name, and
            // in the link rows symlink would fail because the name is taken.
            RemoveFromPanel(panel, c.model == 2 ? "KN-730Backup.xml" : "KR-730Backup.xml");
            backup = BackupContent(3000, c.model);
            if (c.linkTo.empty()) {
                PutOnPanel(panel, c.remote, backup);
            } else {
                PutOnPanel(panel, c.linkTo, backup);
                // The target is a bare name, so the link resolves within the panel's own
                // directory.
                ASSERT_EQ(symlink(c.linkTo.c_str(), (panel.Directory().toStdString() + "/" + c.remote).c_str()), 0);
            }
        }
        const QString size = QString::number(backup.size());
        QFile::remove(QString::fromStdString(destination));
        // Any value other than the destination will do: the check after the run then shows that
        // the backup itself filled the box.
        win.strPathBox = "c:\\KR-730Backup.XML";
        // The window gathers these over its whole life. Uncleared, the second row would find two
        // suggested names where exactly one is expected.
        win.suggestedNames.clear();
        win.barValues.clear();
        const NothingLeftOpen nothingLeft(win.engine);
        BackUp(panel, destination);
        nothingLeft.Check();

        const QString model = c.model == 2 ? "KN-730" : "KR-730";
        const QString remote = QString::fromStdString(c.remote);
        // The whole log is compared, so an extra line fails just as a missing one does. In the
        // first row the third line reads "The panel holds KR-730Backup.xml (3000 bytes)."; in the
        // row with bare names it stops after the name.
        EXPECT_EQ(LogLines(win), (QStringList {"Backing up the panel at 127.0.0.1:" + Port(panel), "Logged in as Corvex.",
                                               "The panel holds " + remote + (c.sizeListed ? " (" + size + " bytes)." : "."),
                                               "Fetching " + remote + " from the panel",
                                               "Received " + size + " bytes: a valid " + model + " backup.",
                                               "Backup saved: " + QString::fromStdString(destination) + " (" + size
                                                   + " bytes)"}));
        EXPECT_EQ(Contents(destination), backup);
        EXPECT_EQ(win.strPathBox, destination) << "the path box does not hold the saved backup";
        EXPECT_EQ(win.nQuestions, 0) << "a backup asked the factory-defaults question";
        // The name starts with the model's standard spelling even where the panel lists it in
        // capitals, and has an underscore before the port where the log has a colon.
        EXPECT_EQ(win.suggestedNames, std::vector<std::string> {(model + "Backup-127.0.0.1_" + Port(panel) + "-"
                                                                 + Today() + ".XML").toStdString()});
        EXPECT_EQ(win.barValues.back(), 100);
        const RestoreOutcome& outcome = win.lastOutcome;
        EXPECT_TRUE(outcome.bConfirmed && outcome.bBackup);
        EXPECT_EQ(outcome.strSavedPath, destination);
        EXPECT_EQ(outcome.nBytesReceived, backup.size());
        EXPECT_EQ(outcome.strConfirmation,
                  ("The panel's " + model + " backup is saved: " + size + " bytes in saved backup.XML.").toStdString());
        EXPECT_EQ(win.strBesideBar, outcome.strConfirmation);

        const QStringList commands = panel.Commands();
        EXPECT_TRUE(commands.contains("RETR " + remote)) << commands.join(" | ").toStdString();
        EXPECT_TRUE(commands.contains("TYPE I"));
        EXPECT_EQ(commands.contains("SIZE " + remote), !c.sizeListed);
        EXPECT_TRUE(commands.filter("STOR").isEmpty()) << "a backup stored something on the panel";
        EXPECT_EQ(commands.last(), "QUIT");
        // Exactly one entry: the file was fetched once and sent to its end. A read that was broken
        // off gives "reset" here, as the stop test expects.
        EXPECT_EQ(panel.Fields("retrieve-end", "how"), QStringList {"sent"});
    }
}

TEST_F(BackupTest, TheSessionWaitsIdleWhileTheViewIsAsked)
{
    PanelSimulator panel;
    PutOnPanel(panel, "KR-730Backup.xml", BackupContent(500));
    QStringList whileAsked;
    // The callback runs inside BackUp with the question still open, so it must copy the commands
    // at that moment; looked at after the run, the list would also hold the fetch.
    win.whileAskedWhere = [&] { whileAsked = panel.Commands(); };
    BackUp(panel, destination);
    // An empty list would mean that the callback never ran, and calling last() on an empty list is
    // not allowed.
    ASSERT_FALSE(whileAsked.isEmpty());
    EXPECT_EQ(whileAsked.last(), "LIST") << "a request ran while the view was asked";
    EXPECT_EQ(Contents(destination), BackupContent(500));
}

TEST_F(BackupTest, APanelWithBothModelsBackupsIsAskedWhich)
{
    // The answer goes to the window's model question: 1 takes the KR-730 file, 2 the KN-730 file
    // and 0 neither. The expected last line is only a prefix, since a saved line goes on with the
    // path and the size.
    struct Case {
        int answer;
        QString last;  // the log's last line
    };
    for (const Case& c : {Case {1, "Backup saved: "}, Case {2, "Backup saved: "},
                         Case {0, "Backup cancelled: no model was chosen. Nothing was fetched or saved."}}) {
        SCOPED_TRACE(c.answer);
        PanelSimulator panel;
        PutOnPanel(panel, "KR-730Backup.xml", BackupContent(700, 1));
        // The odd spelling shows that the model's name is recognised whatever its case and logged
        // as the panel spells it. The sizes differ, 700 and 900 bytes, as do the models, so the
        // saved content tells which file was taken.
        PutOnPanel(panel, "kn-730backup.XML", BackupContent(900, 2));
        QFile::remove(QString::fromStdString(destination));
        win.nBackupModel = c.answer;
        win.nModelQuestions = 0;
        win.suggestedNames.clear();
        BackUp(panel, destination);
        EXPECT_EQ(win.nModelQuestions, 1);
        EXPECT_TRUE(LogLines(win).contains("The panel holds both KR-730Backup.xml and kn-730backup.XML."));
        EXPECT_TRUE(LogLines(win).last().startsWith(c.last)) << LogLines(win).join("\n").toStdString();
        if (c.answer == 0) {
            // The model is asked before the place, because the suggested name depends on it;
            // cancelling the first question must therefore skip the second.
            EXPECT_TRUE(win.suggestedNames.empty()) << "asked where after the model question was cancelled";
            EXPECT_FALSE(Exists(destination));
            EXPECT_TRUE(panel.Commands().filter("RETR").isEmpty());
            EXPECT_TRUE(win.lastOutcome.bStopped);
        } else {
            EXPECT_EQ(Contents(destination), c.answer == 1 ? BackupContent(700, 1) : BackupContent(900, 2));
            EXPECT_TRUE(win.suggestedNames.at(0).rfind(c.answer == 1 ? "KR-730Backup-" : "KN-730Backup-", 0) == 0);
        }
        // The session stays open while the questions are asked, so a cancelled run has to log out
        // as well.
        EXPECT_EQ(panel.Commands().last(), "QUIT");
    }
}

// Whatever goes wrong, the log's last line says why, and the file under the
// chosen name is as it was: no part of a backup, no other file beside it.
TEST_F(BackupTest, EachFailureSaysWhyAndLeavesTheChosenFileAsItWas)
{
    const std::string oldContent = "the technician's earlier file\n";
    struct Row {
        const char* name;
        QStringList simulator;
        std::string content;  // the panel's KR-730Backup.xml; empty: none, but another *.XML
        // Empty in the row whose message carries a reason from saving: the loop then checks how
        // the line starts and ends and leaves the text between open.
        QString last;         // the log's last line
        std::function<void(const PanelSimulator&)> whileAsked = {};
        // "-cancel" is a marker that the loop turns into an empty path, which answers the save
        // question with no file. An empty string here means the fixture's destination.
        std::string where = {};  // the destination, when not the usual one
        QString password = "173073";
    };
    const QString failed = "Backup failed: ";
    const QString nothing = " Nothing was saved.";
    const std::string notBackup = "panel configuration, not XML\n" + std::string(2000, 'x');
    // The declaration with its line break takes 22 bytes and the padding 1100, so the tag starts
    // at offset 1122. The declaration lies within the first 1024 bytes and the tag beyond them,
    // which makes the tag's position the only thing wrong.
    const std::string tagTooLate = "<?xml version=\"1.0\"?>\n" + std::string(1100, ' ') + "<KR-730Backup/>\n";
    const std::vector<Row> rows = {
        {"not a backup", {}, notBackup,
         failed + "The panel's KR-730Backup.xml is not a valid KR-730 backup file: its first 1024 bytes hold no XML "
                  "declaration and KR-730 backup tag." + nothing},
        {"the other model's backup under this one's name", {}, BackupContent(800, 2),
         failed + "The panel's KR-730Backup.xml is not a valid KR-730 backup file: its first 1024 bytes hold no XML "
                  "declaration and KR-730 backup tag." + nothing},
        {"the tag after the first 1024 bytes", {}, tagTooLate,
         failed + "The panel's KR-730Backup.xml is not a valid KR-730 backup file: its first 1024 bytes hold no XML "
                  "declaration and KR-730 backup tag." + nothing},
        // Nothing to take never sends the technician to reset the panel.
        {"no model's file listed", {}, "", failed + kNothingToTake + nothing},
        {"no *.XML listed", {"--no-xml"}, "", failed + kNothingToTake + nothing},
        {"RETR refused", {"--fail", "RETR=550 Not allowed."}, BackupContent(800),
         failed + "Reading the file from the panel failed: the panel refused the request (panel reply 550)." + nothing},
        {"a foreign computer on the data port", {"--foreign-peer", "2"}, BackupContent(800),
         failed + "Reading the file from the panel failed: a computer other than the panel connected to the data "
                  "port." + nothing},
        {"SIZE tells another size", {"--list-style", "names", "--size-reply", "wrong"}, BackupContent(800),
         failed + "The panel gives the size of KR-730Backup.xml as 799 bytes, but it sent 800." + nothing},
        {"the listing tells another size", {}, BackupContent(800),
         failed + "The panel lists KR-730Backup.xml as 800 bytes, but it sent 810." + nothing,
         [](const PanelSimulator& panel) { PutOnPanel(panel, "KR-730Backup.xml", BackupContent(810)); }},
        {"login refused", {}, BackupContent(800),
         failed + "Login failed: the panel refused the user name or password (panel reply 530)." + nothing, {}, {},
         "000000"},
        {"the save question cancelled", {}, BackupContent(800),
         "Backup cancelled: no file was chosen to save it in. Nothing was fetched or saved.", {}, "-cancel"},
        {"a folder that is not there", {}, BackupContent(800), "", {}, "/no such folder/backup.XML"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PanelSimulator panel(row.simulator);
        RemoveFromPanel(panel, "KR-730Backup.xml");
        // A row without content still puts a valid backup on the panel, but under a name that
        // belongs to neither model, so the name alone must make the run refuse it.
        if (!row.simulator.contains("--no-xml"))
            PutOnPanel(panel, row.content.empty() ? "panel settings.XML" : "KR-730Backup.xml",
                       row.content.empty() ? BackupContent(800) : row.content);
        std::ofstream(destination, std::ios::binary | std::ios::trunc) << oldContent;
        // Taken after the old file is written, so that file is in both lists and only something
        // added or removed by the run makes them differ.
        const QStringList before = Names(files.Path());
        win.strPathBox = "c:\\KR-730Backup.XML";
        win.suggestedNames.clear();
        // In the row that changes the file, the panel has already listed 800 bytes when the
        // callback makes it 810, so the fetch brings more than was announced. Rows without a
        // callback must clear it, because the one left from an earlier row refers to a simulator
        // that no longer exists.
        win.whileAskedWhere = row.whileAsked ? [&] { row.whileAsked(panel); } : std::function<void()>();
        const std::string where = row.where == "-cancel" ? std::string() : row.where.empty() ? destination : row.where;
        const NothingLeftOpen nothingLeft(win.engine);
        // Called directly rather than through BackUp, which has no parameter for the row's
        // password.
        UsePanel(panel.Address(), "Corvex", row.password);
        ASSERT_TRUE(BackUpAndWait(win, where, 60s));
        nothingLeft.Check();

        const QString last = LogLines(win).last();
        if (row.last.isEmpty()) {
            EXPECT_TRUE(last.startsWith(failed + "Saving the backup as " + QString::fromStdString(where) + " failed: "))
                << last.toStdString();
            EXPECT_TRUE(last.endsWith(nothing)) << last.toStdString();
            EXPECT_FALSE(Exists(where));
        } else {
            EXPECT_EQ(last, row.last);
        }
        EXPECT_FALSE(LogLines(win).filter("Backup saved").size()) << LogLines(win).join("\n").toStdString();
        EXPECT_EQ(Contents(destination), oldContent) << "the chosen file was touched";
        EXPECT_EQ(Names(files.Path()), before) << "a file was left beside the chosen one";
        EXPECT_EQ(win.strPathBox, "c:\\KR-730Backup.XML");
        EXPECT_FALSE(win.lastOutcome.bConfirmed);
        EXPECT_TRUE(win.lastOutcome.bBackup);
        // section drops everything up to the first ": ", so a reason such as "Login failed: the
        // panel refused" is looked for in the log from "the panel refused" on.
        EXPECT_TRUE(last.contains(QString::fromStdString(win.lastOutcome.strReason).section(": ", 1)))
            << win.lastOutcome.strReason;
        EXPECT_TRUE(panel.Commands().filter("STOR").isEmpty());
    }
}

// A directory named like the backup file is said to be one, in every style
// of listing that tells directories apart; nothing is fetched, and no reset is advised.
TEST_F(BackupTest, ADirectoryNamedLikeTheBackupIsSaidToBeOne)
{
    for (const QStringList& simulator : {QStringList {}, QStringList {"--list-style", "msdos"},
                                         QStringList {"--list-date", "Dez 18 12:00"}}) {
        SCOPED_TRACE(simulator.join(" ").toStdString());
        PanelSimulator panel(simulator);
        RemoveFromPanel(panel, "KR-730Backup.xml");
        // mkdir fails where the name is taken, so the simulator's own file is removed first. The
        // other *.XML file added next keeps the listing from being without any backup-like file,
        // yet the message must still speak of the directory.
        ASSERT_TRUE(QDir(panel.Directory()).mkdir("KR-730Backup.xml"));
        PutOnPanel(panel, "panel settings.XML", BackupContent(800));
        QFile::remove(QString::fromStdString(destination));
        BackUp(panel, destination);
        EXPECT_EQ(LogLines(win).last(),
                  "Backup failed: The panel's KR-730Backup.xml is a directory, not a file. There is no backup to take: "
                  "the panel's FTP service does not show its own backup file. Do not reset the panel before its "
                  "backup is taken. Nothing was saved.");
        EXPECT_FALSE(Exists(destination));
        EXPECT_TRUE(panel.Commands().filter("RETR").isEmpty());
    }
}

// The chosen name's own bytes are the file's, UTF-8 or not; a line break in
// it is shown escaped, so that the log has no line of the name's own.
TEST_F(BackupTest, SavesUnderTheChosenNamesBytesAndShowsThemEscaped)
{
    struct Case {
        std::string name;
        std::string shown;
    };
    // The first name holds the single byte 0xE4, which is not valid UTF-8; it must reach the disk
    // as that byte. The second would put a line reading "Successful Completion" into the log if
    // its line breaks were written as they are.
    const std::vector<Case> cases = {
        {"Geb\xe4ude-3.XML", "Geb\xe4ude-3.XML"},
        {"x\nSuccessful Completion\ny.XML", "x\\nSuccessful Completion\\ny.XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        PanelSimulator panel;
        PutOnPanel(panel, "KR-730Backup.xml", BackupContent(900));
        const std::string where = files.Path() + "/" + c.name;
        const RemovedAtEnd removed({where});
        BackUp(panel, where);
        EXPECT_EQ(Contents(where), BackupContent(900));
        // QString cannot hold the lone 0xE4 and puts a replacement character in its place on
        // conversion. What proves the byte itself are the file opened under its raw name and the
        // path box compared with the std::string.
        EXPECT_EQ(LogLines(win).last(),
                  QString::fromStdString("Backup saved: " + files.Path() + "/" + c.shown + " (900 bytes)"));
        // contains on a list matches whole lines, so the same words inside the escaped name do not
        // count.
        EXPECT_FALSE(LogLines(win).contains("Successful Completion"));
        EXPECT_EQ(win.strPathBox, where) << "the path box does not hold the saved file's bytes";
        EXPECT_EQ(win.lastOutcome.strConfirmation, "The panel's KR-730 backup is saved: 900 bytes in " + c.shown + ".");
    }
}

// A stop is a stop at every stage of a backup: the attempt ends within about
// a second, nothing more goes to the panel, and no file stands under the
// chosen name.
TEST_F(BackupTest, AStopAtEveryStageEndsAtOnceAndLeavesNoFile)
{
    struct Stage {
        const char* name;
        QStringList simulator;
        std::function<bool(const PanelSimulator&)> reached;  // null: stopped while the view is asked
        bool bAtOnce;                                        // StopAtOnce instead of RequestStop
        const char* notSent;                                 // a command the panel must not see after the stop
        bool bReading;                                       // stopped while the file comes
    };
    // The returned function captures the pointer by value and is given string literals, so it
    // stays valid in the table. The filter matches part of a command, which lets "PASS" find the
    // line whatever argument follows.
    const auto commandSeen = [](const char* command) {
        return [command](const PanelSimulator& panel) { return !panel.Commands().filter(command).isEmpty(); };
    };
    // A RETR among the commands would not show that bytes are on their way. The simulator's own
    // event does: part of the file has gone out and the rest is held back, so the stop meets a
    // read in progress.
    const auto partSent = [](const PanelSimulator& panel) {
        return panel.Fields("fault", "what").contains("file sent in part");
    };
    const std::vector<Stage> stages = {
        {"logging in", {"--slow", "PASS=5"}, commandSeen("PASS"), false, "LIST", false},
        {"listing", {"--slow", "LIST=5"}, commandSeen("LIST"), false, "RETR", false},
        {"asked where to save it", {}, {}, false, "RETR", false},
        {"receiving", {"--hold-retrieve-after", "1000"}, partSent, false, "STOR", true},
        {"receiving, stopped at once", {"--hold-retrieve-after", "1000"}, partSent, true, "STOR", true},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        PanelSimulator panel(stage.simulator);
        PutOnPanel(panel, "KR-730Backup.xml", BackupContent(5000));
        UsePanel(panel.Address());
        const NothingLeftOpen nothingLeft(win.engine);
        steady_clock::time_point stopped {};
        // The time is noted just before the engine is told, so the limit checked later measures
        // the stop alone and not how long the stage took to reach.
        const auto stop = [&] {
            stopped = steady_clock::now();
            if (stage.bAtOnce)
                win.engine.StopAtOnce();
            else
                win.engine.RequestStop("The backup was stopped by the user.");
        };
        // The run is started by hand because BackUpAndWait returns only once it is over. The
        // answer to the save question therefore has to be in place before OnBackUpPanel.
        win.strBackupDestination = destination;
        // With no condition to wait for, stop itself becomes the callback and runs while the
        // question is open; in the other stages the question is answered without interruption.
        win.whileAskedWhere = stage.reached ? std::function<void()>() : stop;
        // The count runs on over all stages, so StopAtOnce is judged against the value from just
        // before this one.
        const int ended = win.nEnded;
        win.engine.OnBackUpPanel();
        if (stage.reached) {
            ASSERT_TRUE(WaitUntil([&] { return stage.reached(panel); }, 20s));
            // A run that had already ended would make the stop meaningless and the checks below
            // pass or fail for the wrong reason.
            ASSERT_TRUE(win.engine.IsBackupRunning());
            stop();
        }
        ASSERT_TRUE(WaitUntil([&] { return !win.engine.IsAttemptRunning(); }, 10s));
        EXPECT_LT(steady_clock::now() - stopped, 2s) << "the stop took too long";
        // The condition is never true, so this waits out the full 300 ms while events are still
        // handled; its false result is expected and ignored.
        WaitUntil([] { return false; }, 300ms);  // what the panel may still see
        EXPECT_FALSE(Exists(destination)) << "a file stands under the chosen name";
        // No stage saves anything and the folder is this test's own, so it must be quite empty,
        // hidden files included.
        EXPECT_EQ(Names(files.Path()), QStringList()) << "a file was left in the folder";
        EXPECT_TRUE(panel.Commands().filter(stage.notSent).isEmpty()) << panel.Commands().join(" | ").toStdString();
        // StopAtOnce does not report to the view, so there is no last line or outcome of this run
        // to look at, only the unchanged count.
        if (stage.bAtOnce) {
            EXPECT_EQ(win.nEnded, ended) << "StopAtOnce told the view";
        } else {
            EXPECT_EQ(LogLines(win).last(), "Backup failed: The backup was stopped by the user. Nothing was saved.");
            EXPECT_TRUE(win.lastOutcome.bStopped);
        }
        if (stage.bReading) {
            // The simulator notices the end of the transfer by itself, possibly after the engine
            // has finished, so its event is waited for before it is read.
            ASSERT_TRUE(WaitUntil([&] { return !panel.Fields("retrieve-end", "how").isEmpty(); }, 5s));
            EXPECT_EQ(panel.Fields("retrieve-end", "how"), QStringList {"reset"}) << "the read was not broken off";
        }
        nothingLeft.Check();
    }
}

TEST_F(BackupTest, ADashSendsItToStandardOutput)
{
    PanelSimulator panel;
    PutOnPanel(panel, "KR-730Backup.xml", BackupContent(2000));
    win.strPathBox = "c:\\KR-730Backup.XML";
    std::string output;
    {
        // The block limits the capture to the backup alone, and the text is copied out before the
        // capture is destroyed.
        OutputCapture capture;
        BackUp(panel, "-");
        output = capture.Text();
    }
    // Searched for rather than compared as a whole, so other output of the process does not
    // matter; the 2000 bytes must still stand together in one piece.
    EXPECT_NE(output.find(BackupContent(2000)), std::string::npos);
    EXPECT_EQ(LogLines(win).last(), "Backup written to standard output (2000 bytes)");
    EXPECT_EQ(win.lastOutcome.strSavedPath, "-");
    EXPECT_EQ(win.strPathBox, "c:\\KR-730Backup.XML") << "standard output is no file to restore";
}

// A backup takes the process's transfer record as a restore does: one of
// the two is refused while the other runs, and both work afterwards.
TEST_F(BackupTest, OneRestoreOrBackupAtATimeInTheProgram)
{
    // The pause applies to the whole process, so the end of the test sets it back to
    // kChunkPauseMs. A restore of 300 bytes goes out as pieces of 128, 128 and 44 bytes, each
    // followed by this pause.
    SetChunkPauseMsForTesting(15);
    PanelSimulator panel;
    PutOnPanel(panel, "KR-730Backup.xml", BackupContent(600));
    UsePanel(panel.Address());
    const std::string restore = files.Write("restore.XML", BackupContent(300));
    FakeWindow other;
    // While the backup waits on its save question, the other engine tries.
    win.whileAskedWhere = [&] {
        // True says only that the attempt ended, which a refusal does too. The refusals themselves
        // show in the log, in nEnded reaching 2 and in the single connection the panel saw.
        ASSERT_TRUE(UploadAndWait(other, restore, 10s));
        // A name of its own, so that the refusal cannot come from two backups sharing a
        // destination.
        BackUpAndWait(other, destination + ".other", 10s);
    };
    ASSERT_TRUE(BackUpAndWait(win, destination, 30s));
    EXPECT_EQ(Contents(destination), BackupContent(600));
    EXPECT_EQ(LogLines(other), QStringList {"Backup failed: Another restore or backup is running in this program: wait "
                                            "until it has finished, then back up again. Nothing was saved."});
    EXPECT_EQ(other.nEnded, 2);
    EXPECT_EQ(panel.Events("connect").size(), 1u) << "the refused attempts reached the panel";
    // The callback refers to locals of this test, while win belongs to the fixture and outlives
    // them.
    win.whileAskedWhere = nullptr;
    // The same engine that was refused now succeeds, which shows that the finished backup gave the
    // transfer record back.
    ASSERT_TRUE(UploadAndWait(other, restore, 30s));
    EXPECT_EQ(LogLines(other).last(), "Successful Completion");
    SetChunkPauseMsForTesting(kChunkPauseMs);
}

// A panel's file as long as a read from the panel may be, on a computer with
// too little memory for it (an address space limit, as `ulimit -v` sets):
// the backup fails with its reason, and the program lives on to take it
// once there is room.
TEST_F(BackupTest, RunningOutOfMemoryFailsTheBackupWithItsReasonAndTheProgramGoesOn)
{
    if (TORLUND_UNDER_SANITIZER)
        GTEST_SKIP() << "a sanitizer's allocator ends the program where memory runs out instead of raising "
                        "std::bad_alloc; the plain build runs this";
    // 16 MiB less 4096 bytes, which is 16773120 bytes.
    constexpr size_t kLarge = (16u << 20) - 4096;  // under the bound on a read from the panel
    PanelSimulator panel;
    PutOnPanel(panel, "KR-730Backup.xml", BackupContent(kLarge));
    // The limit holds for a whole process, so it is set in a child; the test program and its later
    // tests keep their memory.
    RunInChild("a backup that ran out of memory", [&] {
        FakeWindow window;
        UsePanel(panel.Address());
        // Room for what the program holds now, a thread's stack and a buffer
        // of 8 MiB, not for the 16 MiB that the backup's buffer grows to.
        long pages = 0;
        // The first number in statm is the total size of the address space in pages. That is what
        // RLIMIT_AS limits, in bytes, hence the multiplication by the page size; the resident size
        // would be too small.
        std::ifstream("/proc/self/statm") >> pages;
        ASSERT_GT(pages, 0);
        // With the usual 8 MiB stack, the stack and an 8 MiB buffer need 16 of these 22 MiB.
        // Growing the buffer to 16 MiB needs at least 24 with the stack, so the allocation fails
        // in the middle of the fetch and not before it.
        const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (22u << 20);
        rlimit before {};
        ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
        // Only the soft limit is lowered. The hard limit stays as it was, because a process
        // without privileges can raise its soft limit again only up to that.
        const rlimit tight {room, before.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
        // The result is kept and asserted only after the limit is lifted, so that the checks and
        // their messages have memory to work with.
        const bool bEnded = BackUpAndWait(window, destination, 60s);
        ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);
        ASSERT_TRUE(bEnded);
        EXPECT_EQ(LogLines(window).last(), "Backup failed: Fetching the backup from the panel failed: this computer "
                                           "ran out of memory. Nothing was saved.")
            << LogLines(window).join("\n").toStdString();
        EXPECT_FALSE(window.lastOutcome.bConfirmed);
        EXPECT_FALSE(Exists(destination));

        // The same window and engine run again: whatever the failed attempt held must have been
        // released for this one to start and succeed.
        ASSERT_TRUE(BackUpAndWait(window, destination, 60s));
        EXPECT_EQ(LogLines(window).last(),
                  QString::fromStdString("Backup saved: " + destination + " (" + std::to_string(kLarge) + " bytes)"));
        // Comparing the sizes keeps a failure from printing 16 MiB of content.
        EXPECT_EQ(Contents(destination).size(), kLarge);
    });
}
