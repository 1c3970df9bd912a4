// torlund-cli restore: the window's Upload, from a terminal.

#include "Commands.h"

#include "LocalPath.h"
#include "PanelCommand.h"
#include "TerminalView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Takes one restore from its arguments to an exit status. Parsing, the file count and the terminal
// check come first, and each can end the command before a password is read. A CTerminalView then
// asks the question if one is due and runs the attempt. Its outcome, transcript, stop signal and
// declined flag are copied out before it is destroyed, because Finish reports from those copies.
const char* const kDescription = QT_TRANSLATE_NOOP("torlund-cli",
    "Sends FILE, a KR-730 or KN-730 panel's XML backup, back to the panel over FTP as Torlund's\n"
    "window does: the same check of the file, login, listing, store at the panel's pace (128 bytes,\n"
    "then a one-second pause), the panel's confirmation of the stored file and its size, and the\n"
    "stored file read back and compared byte for byte with the backup. Reset\n"
    "the panel to factory defaults first. The panel's address and user name come from the window's\n"
    "settings, the password from the system keyring (or the panel's factory password), unless the\n"
    "options below say otherwise.");

const QCommandLineOption kNoReadBack(QStringLiteral("no-read-back"),
                                     QCoreApplication::translate("torlund-cli", "Do not read the stored file back from the panel to compare "
                                                    "it with the backup (the window's setting \"Read the backup "
                                                    "back after a restore\" is on unless turned off there)."));

// Used twice: the view asks it with " [y/N] " added, and the refusal for a missing terminal quotes
// it.
const char* const kQuestion = "Did you remember to set Factory Defaults?";

const QCommandLineOption kYes({QStringLiteral("y"), QStringLiteral("yes")},
                              QCoreApplication::translate("torlund-cli", "The panel was reset to factory defaults: do not ask. Needed when "
                                             "standard input is not a terminal."));

}  // namespace

int RunRestoreCommand(const QStringList& arguments)
{
    CPanelCommand command("restore", "[options] FILE", kDescription, {kYes, kNoReadBack});
    command.Parser().addPositionalArgument(QStringLiteral("FILE"), QCoreApplication::translate("torlund-cli", "The backup file to send."));
    // The test is whether there is a value, not what it is: an answer of 0 also ends the command
    // here.
    if (const std::optional<int> answered = command.Parse(arguments))
        return *answered;
    const QStringList files = command.Parser().positionalArguments();
    if (files.isEmpty())
        return command.Refuse(QCoreApplication::translate("torlund-cli", "a backup file to send is needed"));
    // The second name is the one quoted: for "a.xml b.xml c.xml" the message names b.xml.
    if (files.size() > 1)
        return command.Refuse(QCoreApplication::translate("torlund-cli", "one backup file at a time: '%1' is one too many").arg(files.at(1)));
    const bool bYes = command.Parser().isSet(kYes);
    // Never a yes that nobody gave: a script must say --yes itself.
    if (!bYes && !InputIsTerminal())
        return command.Refuse(QCoreApplication::translate("torlund-cli", "standard input is not a terminal, so \"%1\" cannot be asked; once "
                                             "the panel is reset to factory defaults, give --yes")
                                  .arg(QLatin1String(kQuestion)));
    if (!command.ReadPassword())
        return kExitUsage;

    // A copy, because --no-read-back changes the login below before both the view and the report
    // use it.
    PanelOptions options = command.Options();
    if (command.Parser().isSet(kNoReadBack))
        options.login.readBack = false;
    CConsole console(options.LogToStderr(), options.bQuiet);
    RunReport run;
    run.strCommand = "restore";
    // Absolute, as the window's file picker gives it, for the log and the JSON object.
    // The name's own bytes, which need not be valid in the locale's encoding.
    run.strFile = AbsoluteCleanPath(ArgumentBytesOf(files.first()));
    run.strPanel = PanelOf(options.login);
    // An unset readBack means the command line did not decide, so the saved setting counts; false
    // from --no-read-back overrides it.
    run.bReadBackOn = options.login.readBack.value_or(ReadBackSetting());
    RestoreOutcome outcome;
    std::string transcript;
    {
        // The question is the view's, asked in its event loop: a stop signal
        // while it waits ends the run as a stop anywhere else does.
        CTerminalView view(console, options.login);
        // Restore returns a reference to an outcome held inside the view, so it is copied here,
        // before the block ends. An empty question makes the view start the engine without asking.
        outcome = view.Restore(run.strFile, bYes ? std::string() : std::string(kQuestion));
        run.bDeclined = view.Declined();
        transcript = view.SessionTranscript();
        run.nSignal = view.StopSignal();
    }
    // A stop signal at the question does not count as declining: bDeclined stays false, and the
    // stopped outcome goes to the last Finish.
    if (run.bDeclined) {
        console.Error(ToolWords(QCoreApplication::translate(
            "torlund-cli", "nothing was sent: reset the panel to factory defaults, then run again")));
        // The engine never began, so an empty outcome and transcript are passed in place of the
        // view's.
        return command.Finish(console, run, RestoreOutcome(), std::string());
    }
    return command.Finish(console, run, outcome, transcript);
}
