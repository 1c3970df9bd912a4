// torlund-cli verify: the window's Compare with Panel, from a terminal.

#include "Commands.h"

#include "PanelCommand.h"
#include "TerminalView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Compares one backup file with the panel's copy and returns an exit status. The arguments and the
// password are settled first, and a failure in either ends the command before a console or view
// exists. CTerminalView::Compare then runs the event loop until the attempt has ended, and Finish
// reports from what was copied out of the view.
const char* const kDescription = QT_TRANSLATE_NOOP("torlund-cli",
    "Tells whether the panel still holds the backup FILE, writing nothing: FILE is checked as a\n"
    "restore checks it, then the panel's backup of FILE's model is taken as a backup takes it\n"
    "(the same login, listing and fetch, one at a time per panel) and compared byte for byte with\n"
    "FILE, as a restore's read-back compares. Says \"The panel holds exactly this backup (N\n"
    "bytes).\" or the byte offset where the two first differ, and their lengths when they differ.\n"
    "Nothing is stored, deleted or saved, on the panel or here.");

}  // namespace

int RunVerifyCommand(const QStringList& arguments)
{
    CPanelCommand command("verify", "[options] FILE", kDescription);
    command.Parser().addPositionalArgument(QStringLiteral("FILE"),
                                           QCoreApplication::translate("torlund-cli", "The backup file to compare with the panel's."));
    // Any value ends the command, 0 included; only an empty optional goes on to the file.
    if (const std::optional<int> answered = command.Parse(arguments))
        return *answered;
    const QStringList files = command.Parser().positionalArguments();
    if (files.isEmpty())
        return command.Refuse(QCoreApplication::translate("torlund-cli", "a backup file to compare is needed"));
    if (files.size() > 1)
        return command.Refuse(QCoreApplication::translate("torlund-cli", "one backup file at a time: '%1' is one too many").arg(files.at(1)));
    if (!command.ReadPassword())
        return kExitUsage;

    // A reference is enough here, since no option of this command alters the login after parsing.
    const PanelOptions& options = command.Options();
    CConsole console(options.bJson, options.bQuiet);
    RunReport run;
    run.strCommand = "verify";
    // Absolute, as the window's path box holds it after the file picker.
    run.strFile = QFile::encodeName(QDir::cleanPath(QFileInfo(files.first()).absoluteFilePath())).toStdString();
    run.strPanel = PanelOf(options.login);
    RestoreOutcome outcome;
    std::string transcript;
    {
        CTerminalView view(console, options.login);
        // The returned reference points into the view's engine, so the outcome must be copied
        // before the block destroys both. There is no question to decline, so only a stop signal
        // is recorded besides.
        outcome = view.Compare(run.strFile);
        transcript = view.SessionTranscript();
        run.nSignal = view.StopSignal();
    }
    return command.Finish(console, run, outcome, transcript);
}
