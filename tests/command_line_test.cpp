// The program's command line, through the real executable in a terminal
// without a display: no DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM.
// The program runs with a home, settings and runtime folder of its own.

#include "CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace {

struct Outcome {
    bool bFinished = false;
    int nExitCode = -1;
    std::string strOut;
    std::string strErr;
};

// The program's language comes from these, as on any Linux system.
const char* const kLocaleVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

QProcessEnvironment NoDisplay(const QTemporaryDir& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // English unless a case asks for another language.
    for (const char* name : kLocaleVariables)
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    const QDir dir(home.path());
    dir.mkpath(QStringLiteral("config"));
    dir.mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment.insert(QStringLiteral("TORLUND_LOOPBACK_ONLY"), QStringLiteral("1"));
    return environment;
}

// `locale` sets the locale variables, "NAME=value" each.
Outcome RunProgram(const QStringList& arguments, int waitMs, const QStringList& locale = {})
{
    const QTemporaryDir home;
    QProcess program;
    QProcessEnvironment environment = NoDisplay(home);
    for (const QString& setting : locale)
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TORLUND_PROGRAM), arguments);
    Outcome run;
    if (!program.waitForStarted(5000))
        return run;
    run.bFinished = program.waitForFinished(waitMs);
    if (!run.bFinished) {
        program.kill();
        program.waitForFinished(5000);
    } else if (program.exitStatus() == QProcess::NormalExit) {
        run.nExitCode = program.exitCode();
    }
    run.strOut = program.readAllStandardOutput().toStdString();
    run.strErr = program.readAllStandardError().toStdString();
    return run;
}

}  // namespace

TEST(CommandLineTest, AnswersWithoutADisplay)
{
    const std::string version = "Torlund 1.0.0.1\n";
    struct Case {
        QStringList arguments;
        int nExitCode;
        std::string strOut;    // contained in stdout (the whole of it when it ends in a line break)
        std::string strNamed;  // named on the one line on stderr; empty: stderr stays empty
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage:", ""},
        {{"-h"}, 0, "--version", ""},
        {{"--version"}, 0, version, ""},
        {{"-v"}, 0, version, ""},
        // Qt's own options are let through, with the value they take.
        {{"-platform", "offscreen", "-style=fusion", "-reverse", "--version"}, 0, version, ""},
        {{"--bogus"}, 2, "", "'--bogus'"},
        {{"-x"}, 2, "", "'-x'"},
        {{"--address=127.0.0.1"}, 2, "", "'--address=127.0.0.1'"},
        // One backup file is taken; with no display there is no window to put it in.
        {{"backup.xml"}, 1, "", "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)"},
        {{}, 1, "", "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); over SSH use torlund-cli"},
        {{"a.xml", "b.xml"}, 2, "", "'b.xml'"},
        // A URL that is not a file of this computer names nothing to open: refused, never a mangled path.
        {{"http://example.invalid/x.xml"}, 2, "", "'http://example.invalid/x.xml' is not a file of this computer"},
        {{"ftp://127.0.0.1/KR-730Backup.xml"}, 2, "", "'ftp://127.0.0.1/KR-730Backup.xml' is not a file"},
        {{"file://otherhost/srv/b.xml"}, 2, "", "'file://otherhost/srv/b.xml' is not a file"},
        {{"file:///srv/b.xml"}, 1, "", "no display to open a window on"},
        {{"a.xml", "b.xml", "c.xml"}, 2, "", "'b.xml'"},
        {{"--help", "--bogus"}, 2, "", "'--bogus'"},
        {{"--version", "backup.xml"}, 0, version, ""},
        {{"-platform"}, 2, "", "'-platform'"},
        // Qt reads -platform's value only as the next argument; it would ignore this.
        {{"-platform=offscreen"}, 2, "", "'-platform=offscreen'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome run = RunProgram(c.arguments, 10000);
        ASSERT_TRUE(run.bFinished) << "the program did not end";
        EXPECT_EQ(run.nExitCode, c.nExitCode) << run.strErr;
        if (!c.strOut.empty() && c.strOut.back() == '\n')
            EXPECT_EQ(run.strOut, c.strOut);
        else
            EXPECT_NE(run.strOut.find(c.strOut), std::string::npos) << run.strOut;
        if (c.strNamed.empty()) {
            EXPECT_EQ(run.strErr, "");
        } else {
            EXPECT_EQ(run.strOut, "");
            EXPECT_EQ(run.strErr.find('\n'), run.strErr.size() - 1) << "not one line: " << run.strErr;
            EXPECT_EQ(run.strErr.rfind("Torlund: ", 0), 0u) << run.strErr;
            EXPECT_NE(run.strErr.find(c.strNamed), std::string::npos) << run.strErr;
        }
    }
}

TEST(CommandLineTest, HelpNamesEveryOption)
{
    const Outcome run = RunProgram({"--help"}, 10000);
    ASSERT_TRUE(run.bFinished);
    for (const char* text : {"-h, --help", "-v, --version", "-platform", "Torlund(1)", "[options] [FILE]"})
        EXPECT_NE(run.strOut.find(text), std::string::npos) << text << " missing from:\n" << run.strOut;
}

// The help and a refusal speak the user's language, taken from the
// environment at start as from a German desktop's; the program's name and
// the options stay as they are typed.
TEST(CommandLineTest, SpeaksTheLanguageTheEnvironmentNames)
{
    struct Case {
        QStringList locale;
        const char* help;     // in the help's description
        const char* refusal;  // on stderr for an unknown option, after "Torlund: "
    };
    const char* const english = "Displays this help and exits.";
    const char* const german = "Zeigt diese Hilfe an und beendet das Programm.";
    const Case cases[] = {
        {{"LANG=de_DE.UTF-8"}, german, "unbekannte Option „--bogus“"},
        {{"LC_ALL=de_AT.UTF-8"}, german, "unbekannte Option „--bogus“"},
        {{"LANG=C.UTF-8", "LC_MESSAGES=de_CH.UTF-8"}, german, "unbekannte Option „--bogus“"},
        {{"LANG=de_DE.UTF-8", "LC_ALL=en_GB.UTF-8"}, english, "unknown option '--bogus'"},
        {{"LANG=fr_FR.UTF-8"}, english, "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.join(' ').toStdString());
        const Outcome help = RunProgram({"--help"}, 10000, c.locale);
        ASSERT_TRUE(help.bFinished);
        EXPECT_EQ(help.nExitCode, 0);
        EXPECT_NE(help.strOut.find(c.help), std::string::npos) << help.strOut;
        for (const char* kept : {"-h, --help", "-v, --version", "Torlund(1)"})
            EXPECT_NE(help.strOut.find(kept), std::string::npos) << kept << " missing from:\n" << help.strOut;
        const Outcome refused = RunProgram({"--bogus"}, 10000, c.locale);
        ASSERT_TRUE(refused.bFinished);
        EXPECT_EQ(refused.nExitCode, 2);
        EXPECT_EQ(refused.strErr.rfind(std::string("Torlund: ") + c.refusal, 0), 0u) << refused.strErr;
        EXPECT_EQ(refused.strErr.find('\n'), refused.strErr.size() - 1) << "not one line: " << refused.strErr;
        EXPECT_EQ(RunProgram({"--version"}, 10000, c.locale).strOut, "Torlund 1.0.0.1\n");
    }
}

// Qt's options reach QApplication: with -platform offscreen the window side
// starts without a display and waits for the user (here: for two seconds).
TEST(CommandLineTest, QtPlatformOptionOpensTheWindowWithoutADisplay)
{
    const Outcome run = RunProgram({"-platform", "offscreen", "-style", "fusion"}, 2000);
    EXPECT_FALSE(run.bFinished) << "the program ended (exit " << run.nExitCode << "): " << run.strErr;
    EXPECT_EQ(run.strErr.find("Torlund:"), std::string::npos) << run.strErr;
}

// A display that is named but cannot be opened ends in one line and
// status 1, not in Qt's abort; a platform named in the environment opens
// the window, as -platform does.
TEST(CommandLineTest, ADisplayThatCannotBeOpenedIsSaidInOneLine)
{
    // An X display number with no server behind it: its socket does not exist.
    int number = 7391;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
        ++number;
    const QString display = QStringLiteral(":%1").arg(number);
    for (const QStringList& arguments : {QStringList {}, QStringList {"backup.xml"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Outcome run = RunProgram(arguments, 10000, {"DISPLAY=" + display});
        ASSERT_TRUE(run.bFinished) << "the program did not end";
        EXPECT_EQ(run.nExitCode, 1) << run.strErr;
        EXPECT_EQ(run.strErr.find('\n'), run.strErr.size() - 1) << "not one line: " << run.strErr;
        EXPECT_EQ(run.strErr.rfind("Torlund: no display to open a window on (", 0), 0u) << run.strErr;
        EXPECT_NE(run.strErr.find(display.toStdString()), std::string::npos) << run.strErr;
        EXPECT_NE(run.strErr.find("torlund-cli"), std::string::npos) << run.strErr;
    }
    // Where scripts run (sudo, cron: no runtime folder) it is the same one line, no Qt message besides.
    const Outcome bare = RunProgram({"backup.xml"}, 10000, {"DISPLAY=" + display, "XDG_RUNTIME_DIR="});
    EXPECT_EQ(bare.nExitCode, 1);
    EXPECT_EQ(bare.strErr.find('\n'), bare.strErr.size() - 1) << "not one line: " << bare.strErr;
    EXPECT_EQ(bare.strErr.rfind("Torlund: no display to open a window on (", 0), 0u) << bare.strErr;

    const Outcome german = RunProgram({}, 10000, {"LANG=de_DE.UTF-8"});
    EXPECT_EQ(german.nExitCode, 1);
    EXPECT_EQ(german.strErr.rfind("Torlund: kein Bildschirm", 0), 0u) << german.strErr;

    const Outcome offscreen = RunProgram({"backup.xml"}, 2000, {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_FALSE(offscreen.bFinished) << "the program ended (exit " << offscreen.nExitCode << "): " << offscreen.strErr;
    EXPECT_EQ(offscreen.strErr, "");
}

// As the file picker gives it: absolute and without "." or "..", a file:// URL
// as its path; the name's bytes kept, valid UTF-8 or not.
TEST(CommandLineTest, AFileArgumentIsMadeAbsolute)
{
    const std::string here = QDir::currentPath().toStdString();
    const std::pair<std::string, std::string> cases[] = {
        {"backup.xml", here + "/backup.xml"},
        {"./sub/../b.XML", here + "/b.XML"},
        {"/srv/panels//site 1/b.xml", "/srv/panels/site 1/b.xml"},
        {"/srv/./b.xml", "/srv/b.xml"},
        {"/../srv/b.xml", "/srv/b.xml"},
        {"Sicherung für Zentrale.xml", here + "/Sicherung für Zentrale.xml"},
        {"Geb\xe4ude-3.XML", here + "/Geb\xe4ude-3.XML"},
        {"/srv/Geb\xe4ude/../b.xml", "/srv/b.xml"},
        {"file:///srv/panels/site%201/b.xml", "/srv/panels/site 1/b.xml"},
        {"file://localhost/srv/b.XML", "/srv/b.XML"},
        {"file:///srv/Geb%E4ude-3.XML", "/srv/Geb\xe4ude-3.XML"},
    };
    for (const auto& [argument, absolute] : cases)
        EXPECT_EQ(BackupFileArgument(argument), absolute) << argument;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);  // for QProcess; the program under test is a process of its own
    return RUN_ALL_TESTS();
}
