/*
 * Turns the arguments of a panel command into a PanelOptions, and a finished attempt into output
 * and an exit status. The constructor fills the Qt parser, Parse checks the command line and
 * either answers it itself or leaves the result in m_Options, and ReadPassword then adds the
 * password to the same object. Finish takes the attempt's outcome and reports it on standard
 * error, in the transcript and as JSON before it settles the status. Refusals go through Refuse,
 * so they share one wording and kExitUsage. KeepArgumentBytes has to run before ArgumentBytesOf,
 * which Finish uses for the transcript's file name.
 */
#include "PanelCommand.h"

#include "FtpTranscript.h"
#include "LocalPath.h"
#include "ShownText.h"
#include "WholeFile.h"

#include <cerrno>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <unistd.h>

// A const at namespace scope is local to its file by default; the extern declaration in the header
// gives this one external linkage, so the header has to stay included above it.
const char* const kToolName = "torlund-cli";

namespace {

// Holds copies of the program's arguments, the program name included, filled by KeepArgumentBytes.
// ArgumentBytesOf hands out pointers into these strings.
std::vector<std::string> s_argumentBytes;

// These options are built during static initialization and copied by the CPanelCommand
// constructor, so a CPanelCommand that is itself a static object of another file could be built
// before they exist. Each description has to stay the untranslated source text, because
// TranslatedOptions uses it as the key for its lookup.
const QCommandLineOption kPanel(QStringLiteral("panel"),
                                QCoreApplication::translate("torlund-cli", "The panel's address for this run, in place of the settings' "
                                               "(a host name or IPv4 address, [IPv6] in brackets; the port "
                                               "defaults to 21)."),
                                QStringLiteral("HOST[:PORT]"));
const QCommandLineOption kUser(QStringLiteral("user"),
                               QCoreApplication::translate("torlund-cli", "The user name for this run, in place of the settings'."),
                               QStringLiteral("NAME"));
// Without a value name this is a plain flag: Parse only notes that it was given, and ReadPassword
// does the reading.
const QCommandLineOption kPasswordStdin(QStringLiteral("password-stdin"),
                                        QCoreApplication::translate("torlund-cli", "Read the password from the first line of standard input "
                                                       "(on a terminal: typed without echo), in place of the "
                                                       "keyring's. The password is never an argument."));
// The value name makes the parser demand a value, which is why Parse rewrites a bare --wait first.
// The 180 and 1800 in the text are typed out, while Parse works with kPanelWaitDefaultSeconds and
// kPanelWaitMostSeconds, so a change to those constants needs a change here and in the
// translations.
const QCommandLineOption kWait(QStringLiteral("wait"),
                               QCoreApplication::translate("torlund-cli", "Where nothing answers at the panel's address yet (a panel still "
                                              "starting after its reset), try again every few seconds for up to "
                                              "SECONDS (--wait alone: 180; at most 1800; 0: not at all), in "
                                              "place of the settings' choice. A refused login is not waited on."),
                               QStringLiteral("SECONDS"));
const QCommandLineOption kQuiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                QCoreApplication::translate("torlund-cli", "No status and no progress on standard error; the log's lines "
                                               "and a failure's reason stay."));
const QCommandLineOption kVerbose({QStringLiteral("v"), QStringLiteral("verbose")},
                                  QCoreApplication::translate("torlund-cli", "Every command and reply of the session with the panel on standard "
                                                 "error as it happens (the password masked), as curl's -v shows "
                                                 "them; the log's lines stay on standard output."));
const QCommandLineOption kJson(QStringLiteral("json"),
                               QCoreApplication::translate("torlund-cli", "At the end, one JSON object on standard output (a line of its "
                                              "own); the log's lines go to standard error instead."));
const QCommandLineOption kTranscript(QStringLiteral("transcript"),
                                     QCoreApplication::translate("torlund-cli", "Save every command and reply of the session with the panel "
                                                    "(the password masked) to FILE, as Details... in the window "
                                                    "does; '-' writes it to standard output at the end, and the "
                                                    "log's lines go to standard error."),
                                     QStringLiteral("FILE"));
// An ordinary option rather than Qt's addHelpOption(), since Parse calls parse(), which neither
// prints help nor exits; Parse tests for it and returns 0.
const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")},
                               QCoreApplication::translate("torlund-cli", "Displays this help and exits."));

}  // namespace

// Qt's own headings of a command's help, here so that they are German even
// where Qt's translations are not installed.
[[maybe_unused]] const char* const kQtHeadings[] = {QT_TRANSLATE_NOOP("QCommandLineParser", "Options:"),
                                                    QT_TRANSLATE_NOOP("QCommandLineParser", "Arguments:")};

// Works on its own copy of the list, so the file's constants keep their source texts and can be
// translated again for another command.
QList<QCommandLineOption> TranslatedOptions(QList<QCommandLineOption> options)
{
    // translate() takes its key as UTF-8 and gives the key back when no translation is found, so
    // an unknown description stays as it was.
    for (QCommandLineOption& option : options)
        option.setDescription(QCoreApplication::translate("torlund-cli", option.description().toUtf8().constData()));
    return options;
}

// Converts to the locale's 8-bit encoding and translates nothing: the caller passes words that are
// already translated. A character the locale cannot express is replaced.
std::string ToolWords(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// The description is translated here, once, so a translator has to be installed before the object
// is built. The name and usage are taken as Latin-1 and stay untranslated; HelpText also compares
// the name to choose its closing text.
CPanelCommand::CPanelCommand(const char* name, const char* usage, const char* description,
                             const QList<QCommandLineOption>& own)
    : m_strName(QString::fromLatin1(name)), m_strUsage(QString::fromLatin1(usage)),
      m_strDescription(QCoreApplication::translate("torlund-cli", description))
{
    m_Parser.setApplicationDescription(m_strDescription);
    // Options may follow the file name: "FILE --json" means the same as "--json FILE". Only "--"
    // ends them.
    m_Parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // The order of these three calls is the order in the help: the panel's options, the command's
    // own, then those for the output.
    m_Parser.addOptions(TranslatedOptions({kPanel, kUser, kPasswordStdin, kWait}));
    m_Parser.addOptions(TranslatedOptions(own));
    m_Parser.addOptions(TranslatedOptions({kQuiet, kVerbose, kJson, kTranscript, kHelp}));
}

// For example, "--user needs a name" given to the verify command becomes "torlund-cli: --user
// needs a name (see 'torlund-cli verify --help')".
int CPanelCommand::Refuse(const QString& what) const
{
    // The single arg() call with three texts fills all places in one pass, so a "%1" that the user
    // typed and that is quoted in `what` is not taken for a place to fill.
    const QString line = QCoreApplication::translate("torlund-cli", "%1: %2 (see '%1 %3 --help')").arg(QLatin1String(kToolName), what, m_strName);
    WriteAll(STDERR_FILENO, ToolWords(line) + "\n");
    return kExitUsage;
}

std::string CPanelCommand::HelpText() const
{
    // Qt's own usage line would put the options before the command.
    QString text = m_Parser.helpText();
    // Drops the first line, Qt's usage line, and keeps the rest. Without a line break indexOf
    // gives -1, so mid(0) keeps the whole text.
    text = text.mid(text.indexOf(u'\n') + 1);
    // Any name other than "backup" and "verify" gets the restore's text, so a new command needs a
    // branch of its own here.
    const QString end =
        m_strName == QLatin1String("backup")
            ? QCoreApplication::translate("torlund-cli",
                  "\nThe log's lines go to standard output as the window shows them, the progress to standard\n"
                  "error. The exit status is 0 only when the panel's backup is saved, whole and checked;\n"
                  "torlund-cli(1) lists the others, with examples for many panels.\n")
        : m_strName == QLatin1String("verify")
            ? QCoreApplication::translate("torlund-cli",
                  "\nThe log's lines go to standard output as the window shows them, the progress to standard\n"
                  "error. The exit status is 0 only when the panel holds exactly this\nbackup, 9 when it holds "
                  "another;\ntorlund-cli(1) lists the others, with examples for many panels.\n")
            : QCoreApplication::translate("torlund-cli",
                  "\nThe log's lines go to standard output as the window shows them, the progress to standard\n"
                  "error. The exit status is 0 only when the panel confirmed the whole backup;\n"
                  "torlund-cli(1) lists the others, with examples for many panels.\n");
    return ToolWords(QCoreApplication::translate("torlund-cli", "Usage: %1 %2 %3\n")
                         .arg(QLatin1String(kToolName), m_strName, m_strUsage))
           + ToolWords(text) + ToolWords(end);
}

// Refusals come in the order of the checks, and the first one ends the parse. nullopt means the
// run may go on. Positional arguments are not looked at here; they stay in m_Parser, within reach
// through Parser().
std::optional<int> CPanelCommand::Parse(const QStringList& given)
{
    // --wait takes its value only as --wait=SECONDS; alone it means the
    // default (the parser knows no option with a value that may be left out).
    QStringList arguments;
    bool bOptionsEnd = false;
    for (const QString& argument : given) {
        // Once "--" is seen this stays true for the rest, so a file named "--wait" after it is
        // passed on untouched.
        bOptionsEnd = bOptionsEnd || argument == QLatin1String("--");
        // With a default of 180, "--wait" becomes "--wait=180". "--wait 60" therefore becomes
        // "--wait=180" and a positional argument "60", while "--wait=60" passes unchanged.
        arguments << (!bOptionsEnd && argument == QLatin1String("--wait")
                          ? QStringLiteral("--wait=%1").arg(kPanelWaitDefaultSeconds)
                          : argument);
    }
    // parse() expects the program's name as first element and skips it. Without that element the
    // first real argument would be lost.
    if (!m_Parser.parse(QStringList {QStringLiteral("%1 %2").arg(QLatin1String(kToolName), m_strName)} + arguments)) {
        const QStringList unknown = m_Parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString name = unknown.first();
            // "--password=x" arrives here as "password" and "-p" as "p". The accepted
            // --password-stdin is a known option and so never gets here.
            if (name.startsWith(QLatin1String("password")) || name == QLatin1String("p"))
                return Refuse(QCoreApplication::translate("torlund-cli", "the password is never an argument, since every user of this "
                                             "computer could read it (ps): give it on standard input with "
                                             "--password-stdin"));
            return Refuse(QCoreApplication::translate("torlund-cli", "unknown option '%1%2'").arg(name.size() == 1 ? "-" : "--", name));
        }
        // No unknown name is left, so the error is of another kind, such as an option without its
        // value; Qt's own words say which.
        return Refuse(m_Parser.errorText());
    }
    // Tested before any value is checked, so "--help --wait=abc" still shows the help. An unknown
    // option has already been refused above.
    if (m_Parser.isSet(kHelp)) {
        WriteAll(STDOUT_FILENO, HelpText());
        return 0;
    }
    // Starts from the defaults, so nothing of an earlier Parse stays. This also clears a password,
    // so ReadPassword has to come after Parse.
    m_Options = PanelOptions();
    if (m_Parser.isSet(kPanel)) {
        const QString address = m_Parser.value(kPanel);
        std::string host;
        INTERNET_PORT port = 0;
        QString error;
        // The parse serves only as a check here: host and port are dropped, and the address is
        // kept as typed.
        if (!ParsePanelAddress(address, host, port, error))
            return Refuse(QStringLiteral("--panel '%1': %2").arg(address, error));
        m_Options.login.address = address;
    }
    if (m_Parser.isSet(kUser)) {
        if (m_Parser.value(kUser).isEmpty())
            return Refuse(QCoreApplication::translate("torlund-cli", "--user needs a name"));
        // A line break would make a command of its own on the panel's line.
        for (const QChar c : m_Parser.value(kUser))
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return Refuse(QCoreApplication::translate("torlund-cli", "--user: a user name with a control character (U+%1) is refused, "
                                             "since it would send the panel another command")
                                  .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')));
        m_Options.login.user = m_Parser.value(kUser);
    }
    if (m_Parser.isSet(kWait)) {
        bool bNumber = false;
        // toInt gives 0 for text that is no number, and 0 is a valid wait, so bNumber has to be
        // asked too.
        const int seconds = m_Parser.value(kWait).toInt(&bNumber);
        if (!bNumber || seconds < 0 || seconds > kPanelWaitMostSeconds)
            return Refuse(QCoreApplication::translate("torlund-cli", "--wait=%1: give the seconds to wait, from 0 to %2 (--wait alone waits %3)")
                              .arg(m_Parser.value(kWait))
                              .arg(kPanelWaitMostSeconds)
                              .arg(kPanelWaitDefaultSeconds));
        m_Options.login.waitSeconds = seconds;
    }
    // Plain flags need no check of their own, only the two pairs that contradict each other:
    // --quiet with --verbose, and --json with a transcript on standard output.
    m_Options.bPasswordFromStdin = m_Parser.isSet(kPasswordStdin);
    m_Options.bQuiet = m_Parser.isSet(kQuiet);
    m_Options.bVerbose = m_Parser.isSet(kVerbose);
    if (m_Options.bQuiet && m_Options.bVerbose)
        return Refuse(QCoreApplication::translate("torlund-cli", "--quiet and --verbose say the opposite: give one of them"));
    m_Options.bJson = m_Parser.isSet(kJson);
    if (m_Parser.isSet(kTranscript) && m_Parser.value(kTranscript) == QLatin1String("-")) {
        if (m_Options.bJson)
            return Refuse(QCoreApplication::translate("torlund-cli", "--json and --transcript - cannot both have standard output"));
        m_Options.strTranscript = m_Parser.value(kTranscript);
    } else if (m_Parser.isSet(kTranscript)) {
        m_Options.strTranscript = m_Parser.value(kTranscript);
        // Checked now, so that a mistyped folder is refused before a session is run. A bare
        // "log.txt" has the current folder as its absoluteDir() and passes.
        const QFileInfo where(m_Options.strTranscript);
        if (m_Options.strTranscript.isEmpty() || where.isDir())
            return Refuse(QCoreApplication::translate("torlund-cli", "--transcript needs a file name"));
        if (!where.absoluteDir().exists())
            return Refuse(QCoreApplication::translate("torlund-cli", "--transcript '%1': the folder %2 does not exist")
                              .arg(m_Options.strTranscript, where.absolutePath()));
    }
    // Comes after the last refusal, so a refused command line changes neither of these
    // process-wide settings.
    if (m_Options.bVerbose) {
        // As curl -v: each line as it happens, on standard error.
        ShowQtMessages(true);
        FtpTranscript::SetLiveOutput([](const std::string& line) { WriteAll(STDERR_FILENO, line + "\n"); });
    }
    return std::nullopt;
}

// Returns true at once without --password-stdin, leaving login.password unset. An empty line
// counts as no password, and a refusal is printed before false is returned.
bool CPanelCommand::ReadPassword()
{
    if (!m_Options.bPasswordFromStdin)
        return true;
    const std::optional<std::string> password =
        ReadSecretLine(ToolWords(QCoreApplication::translate("torlund-cli", "Password for the panel: ")));
    if (!password || password->empty()) {
        Refuse(QCoreApplication::translate("torlund-cli", "--password-stdin: standard input gave no password line"));
        return false;
    }
    m_Options.login.password = *password;
    return true;
}

// `run` is filled in as well as read: the transcript's result and the exit status are stored in it
// for JsonReport. The order matters: status line, closing sentence, transcript, exit status, JSON,
// and the signal last.
int CPanelCommand::Finish(CConsole& console, RunReport& run, const RestoreOutcome& outcome,
                          const std::string& transcript)
{
    // Takes the redrawn status line away first, so that the closing sentence starts on a line of
    // its own.
    console.EndStatus();
    // A confirmation goes through Note and disappears under --quiet, while failures go through
    // Error and do not. A declined run prints nothing here.
    if (outcome.bConfirmed)
        console.Note(outcome.strConfirmation);
    else if (!run.strRefusal.empty())
        console.Error(ToolWords(QCoreApplication::translate("torlund-cli", "%1; nothing was fetched or saved")
                                    .arg(QString::fromLocal8Bit(run.strRefusal.c_str()))));
    else if (!run.bDeclined)
        console.Error(outcome.strReason + (outcome.strDetail.empty() ? "" : " " + outcome.strDetail));

    // What a script asked for on standard output must arrive, or be said lost.
    std::string lostReport;
    const auto report = [&](const char* what, const std::string& text) {
        // Only the first loss is kept and reported; a later one would add nothing to the exit
        // status.
        if (!WriteAll(STDOUT_FILENO, text) && lostReport.empty()) {
            lostReport = ToolWords(QCoreApplication::translate("torlund-cli", "%1 could not be written to standard output: %2")
                                       .arg(QCoreApplication::translate("torlund-cli", what),
                                            QString::fromLocal8Bit(std::strerror(errno))));
            console.Error(lostReport);
        }
    };
    if (m_Options.strTranscript == QLatin1String("-") && !run.bDeclined) {
        report(QT_TRANSLATE_NOOP("torlund-cli", "the transcript"), transcript.empty() ? "The attempt did not reach the panel.\n" : transcript);
    } else if (!m_Options.strTranscript.isEmpty() && !run.bDeclined) {
        // Written whole or not at all, as Details... saves it.
        const std::string text = transcript.empty() ? "The attempt did not reach the panel.\n" : transcript;
        // The name goes in as the bytes the system gave, because a file name that is not valid in
        // the locale would not survive the way through QString.
        const std::string reason = SaveFileWhole(ArgumentBytesOf(m_Options.strTranscript), text);
        // Set whether or not the save worked: it makes JsonReport include transcript_error, which
        // is null after a successful save. A failed save is reported but leaves the exit status
        // alone.
        run.bTranscript = true;
        if (!reason.empty()) {
            run.strTranscriptFailure =
                ToolWords(QCoreApplication::translate("torlund-cli", "the transcript could not be saved to %1: %2")
                              .arg(QString::fromLocal8Bit(ShownText(m_Options.strTranscript.toStdString()).c_str()),
                                   QString::fromLocal8Bit(reason.c_str())));
            console.Error(run.strTranscriptFailure);
        }
    }

    // A backup's question left unanswered (the end of the input, another
    // answer than 1 or 2) is declined, as the restore's question is.
    const bool bUnanswered = outcome.bBackup && outcome.bStopped;
    // The first match wins, so a signal outranks even a confirmed outcome: SIGTERM, number 15,
    // gives 143. Only a run without signal, refusal or unanswered question is judged by
    // ExitStatusOf.
    run.nExitStatus = run.nSignal != 0             ? 128 + run.nSignal
                      : !run.strRefusal.empty()    ? kExitUsage
                      : run.bDeclined || bUnanswered ? kExitDeclined
                                                   : ExitStatusOf(outcome);
    // Only a success is turned into kExitReportLost. A failed attempt keeps its own status, for
    // example 6 for a broken transfer.
    if (!lostReport.empty() && run.nExitStatus == kExitConfirmed)
        run.nExitStatus = kExitReportLost;
    // Needs nExitStatus settled, since the object carries it as exit_status.
    if (m_Options.bJson)
        report(QT_TRANSLATE_NOOP("torlund-cli", "the JSON report"), JsonReport(run, outcome));
    // Asked again because the JSON object itself may have been the text that was lost.
    if (!lostReport.empty() && run.nExitStatus == kExitConfirmed)
        run.nExitStatus = kExitReportLost;
    // Has to stay last: with the default action restored, raise() normally ends the process here,
    // and nothing after it would be written.
    if (run.nSignal != 0) {
        // As a program that the signal ended: a shell running a loop of
        // restores stops the loop too, where a plain exit status would let
        // it go on to the next panel.
        std::signal(run.nSignal, SIG_DFL);
        ::raise(run.nSignal);
    }
    // After a signal this is reached only if raise() did not end the process, for instance because
    // the signal is blocked; the status is then 128 plus its number.
    return run.nExitStatus;
}

void KeepArgumentBytes(int argc, char** argv)
{
    s_argumentBytes.assign(argv, argv + argc);
}

// The pointers are collected anew for each call and stay good as long as s_argumentBytes is
// unchanged. The list has no closing null pointer, so its length is passed along.
std::string ArgumentBytesOf(const QString& value)
{
    std::vector<const char*> argv;
    for (const std::string& argument : s_argumentBytes)
        argv.push_back(argument.c_str());
    return ArgumentBytes(value, static_cast<int>(argv.size()), argv.data());
}

// The settings' problem is dropped here and only shows as an empty string, which JsonReport writes
// as null when it is the run's strPanel.
std::string PanelOf(const PanelLoginOverride& login)
{
    const PanelLogin panel = LoadPanelAddressAndUser(login);
    return panel.strProblem.empty() ? PanelAddressText(panel.strHost, panel.nPort) : std::string();
}
