// torlund-cli backup: the window's Back Up Panel, from a terminal.

#include "Commands.h"

#include "LocalPath.h"
#include "PanelCommand.h"
#include "ShownText.h"
#include "TerminalView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <unistd.h>

namespace {

// Turns the arguments of the backup command into a BackupChoice and hands it to a terminal view
// that does the transfer. Everything the command line alone can settle is checked first: stray
// arguments, the model, clashes over standard output, and the target's folder and existing file.
// The password is read after that, and only then is the view created and the backup run. The
// outcome, transcript, stop signal and refusal are copied out of the view, and CPanelCommand's
// Finish turns them into the exit status.
const char* const kDescription = QT_TRANSLATE_NOOP("torlund-cli",
    "Takes the panel's own backup (KR-730Backup.xml or KN-730Backup.xml in its FTP folder) before\n"
    "a factory reset, as Torlund's window does with Back Up Panel: the same login and listing,\n"
    "the file fetched at full speed, checked as a backup (its XML declaration and model tag, its\n"
    "length against the panel's listing), and only then saved, in one step, so that no half file\n"
    "ever stands under its name. Without --output it is saved in the current folder under a name\n"
    "with the model, the panel's address and the date, such as\n"
    "KR-730Backup-192.168.1.73-2026-12-18.XML.");

const QCommandLineOption kOutput({QStringLiteral("o"), QStringLiteral("output")},
                                 QCoreApplication::translate("torlund-cli", "Save the backup as FILE (in FOLDER under the suggested name, when "
                                                "FILE is a folder); '-' writes it to standard output, and the "
                                                "log's lines go to standard error."),
                                 QStringLiteral("FILE"));
const QCommandLineOption kForce({QStringLiteral("f"), QStringLiteral("force")},
                                QCoreApplication::translate("torlund-cli", "Replace a file that is already there."));
const QCommandLineOption kModel(QStringLiteral("model"),
                                QCoreApplication::translate("torlund-cli", "KR-730 or KN-730: the backup to take when the panel holds both "
                                               "(asked on a terminal otherwise)."),
                                QStringLiteral("MODEL"));

}  // namespace

int RunBackupCommand(const QStringList& arguments)
{
    CPanelCommand command("backup", "[options]", kDescription, {kOutput, kForce, kModel});
    // A value here means that parsing has already settled the command, so it is returned as the
    // exit status; an empty optional lets the command go on.
    if (const std::optional<int> answered = command.Parse(arguments))
        return *answered;
    if (!command.Parser().positionalArguments().isEmpty())
        return command.Refuse(QCoreApplication::translate("torlund-cli", "the backup is saved with --output FILE, not '%1'")
                                  .arg(command.Parser().positionalArguments().first()));
    BackupChoice choice;
    choice.bForce = command.Parser().isSet(kForce);
    // Without --model the choice keeps its default model. The comparison ignores case, so "kr-730"
    // gives 1 and "kn-730" gives 2, while anything else is refused instead of falling back to the
    // default.
    if (command.Parser().isSet(kModel)) {
        const QString model = command.Parser().value(kModel);
        if (model.compare(QLatin1String("KR-730"), Qt::CaseInsensitive) == 0)
            choice.nModel = 1;
        else if (model.compare(QLatin1String("KN-730"), Qt::CaseInsensitive) == 0)
            choice.nModel = 2;
        else
            return command.Refuse(QCoreApplication::translate("torlund-cli", "--model '%1': the model is KR-730 or KN-730").arg(model));
    }
    const PanelOptions& options = command.Options();
    // Only the exact text "-" means standard output; "./-" still names a file. When --output was
    // not given the value is empty, so this is false.
    const bool bToStandardOutput = command.Parser().value(kOutput) == QLatin1String("-");
    if (bToStandardOutput) {
        // Standard output can carry one thing at a time: a JSON report or a transcript mixed into
        // the XML would spoil both for whoever reads them.
        if (options.bJson)
            return command.Refuse(QCoreApplication::translate("torlund-cli", "--json and --output - cannot both have standard output"));
        if (options.strTranscript == QLatin1String("-"))
            return command.Refuse(QCoreApplication::translate("torlund-cli", "--output - and --transcript - cannot both have standard output"));
        // An XML file is no use on a screen, and would bury the log.
        if (::isatty(STDOUT_FILENO) == 1)
            return command.Refuse(QCoreApplication::translate("torlund-cli", "--output -: standard output is a terminal; redirect it to a "
                                                 "file, or give --output FILE"));
        choice.strOutput = "-";
    } else if (command.Parser().isSet(kOutput)) {
        const QString output = command.Parser().value(kOutput);
        // An empty name has to stop here, because bytes.back() below needs at least one byte.
        if (output.isEmpty())
            return command.Refuse(QCoreApplication::translate("torlund-cli", "--output needs a file name"));
        // The name's own bytes, which need not be valid in the locale's encoding.
        const std::string bytes = ArgumentBytesOf(output);
        const std::string absolute = AbsoluteCleanPath(bytes);
        // The parent folder is the part before the last slash, but at least one character long:
        // "/home/a/x.xml" gives "/home/a", and "/x.xml", whose last slash is at 0, gives "/"
        // rather than an empty string.
        const std::string folder = absolute.substr(0, std::max<size_t>(absolute.rfind('/'), 1));
        // The escaped form is for messages; the file itself is reached through the raw bytes.
        const QString shown = QFile::decodeName(ShownText(bytes).c_str());
        // Said before the panel is reached: the question is the command line's.
        // A name that ends in a slash is a folder, which must be there: the
        // clean path would otherwise be a file of the folder's name.
        const bool bFolderMeant = bytes.back() == '/';
        // An existing folder passes at once. Otherwise "new.xml" needs its parent to exist, while
        // "out/" is refused when out itself is missing, even if its parent is there, and the
        // message then names out.
        if (!PathIsDirectory(bytes) && (bFolderMeant || !PathIsDirectory(folder)))
            return command.Refuse(QCoreApplication::translate("torlund-cli", "--output '%1': the folder %2 does not exist")
                                      .arg(shown, QFile::decodeName(ShownText(bFolderMeant ? absolute : folder).c_str())));
        // A target that is a folder is let through, since the file's name inside it is not settled
        // at this point; bForce travels in the choice for the view to use.
        if (PathExists(bytes) && !PathIsDirectory(bytes) && !choice.bForce)
            return command.Refuse(QCoreApplication::translate("torlund-cli", "--output '%1' is already there: give --force to replace it")
                                      .arg(shown));
        choice.strOutput = bytes;
    }
    // The password is asked for after the checks above, so nobody types one for a command line
    // that is then refused.
    if (!command.ReadPassword())
        return kExitUsage;

    // With the backup on standard output, the log's lines give way to it.
    CConsole console(options.LogToStderr() || bToStandardOutput, options.bQuiet);
    RunReport run;
    run.strCommand = "backup";
    run.strPanel = PanelOf(options.login);
    RestoreOutcome outcome;
    std::string transcript;
    {
        // The view borrows the console and ends with this block, before Finish uses the console
        // for the report; whatever Finish needs must be copied out in here.
        CTerminalView view(console, options.login);
        outcome = view.Backup(choice);
        transcript = view.SessionTranscript();
        run.nSignal = view.StopSignal();
        run.strRefusal = view.Refusal();
    }
    run.strFile = outcome.strSavedPath;
    return command.Finish(console, run, outcome, transcript);
}
