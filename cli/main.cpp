// torlund-cli: the restore engine from a terminal, with no display: Qt Core
// only, the same engine library as the window, and a view of its own.

#include "Commands.h"
#include "Console.h"
#include "PanelCommand.h"
#include "Report.h"
#include "TransferRecord.h"
#include "Translations.h"

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// In the user's language, as the window's help (the commands and options stay as they are).
const char* const kHelp = QT_TRANSLATE_NOOP("torlund-cli",
    "Usage: torlund-cli COMMAND [options] ...\n"
    "Torlund, the Halvik restore utility, from a terminal: takes a KR-730 or KN-730 panel's XML\n"
    "backup file from the panel, and sends it back to the panel over FTP after a factory reset, as\n"
    "Torlund's window does, with no display needed.\n"
    "\n"
    "Commands:\n"
    "  backup [options]        Take the panel's backup and save it, before its reset.\n"
    "  restore [options] FILE  Send the backup FILE to the panel, after its reset to factory\n"
    "                          defaults.\n"
    "  verify [options] FILE   Tell whether the panel holds exactly the backup FILE, writing\n"
    "                          nothing.\n"
    "  check [options] FILE... Check each FILE as a backup, with no panel: its model, size and\n"
    "                          the time its restore takes.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Displays this help and exits.\n"
    "  -v, --version  Displays the version and exits. After a command, -v is --verbose, as\n"
    "                 curl's -v: the session with the panel on standard error as it happens.\n"
    "\n"
    "'torlund-cli COMMAND --help' describes a command's options; torlund-cli(1) has the exit\n"
    "statuses and examples, for many panels too.\n");

std::string Translated(const char* text)
{
    return QCoreApplication::translate("torlund-cli", text).toLocal8Bit().toStdString();
}

int RefuseCommandLine(const QString& what)
{
    WriteAll(STDERR_FILENO, std::string(kToolName) + ": "
                                + QCoreApplication::translate("torlund-cli", "%1 (see 'torlund-cli --help')")
                                      .arg(what)
                                      .toLocal8Bit()
                                      .toStdString()
                                + "\n");
    return kExitUsage;
}

// For the test suite only: the pause after each piece (1000 ms, the panel's
// pace) shortened, so that the tests of this executable run in seconds; the
// one timing seam the tests have (SetChunkPauseMsForTesting). It is read
// only while TORLUND_LOOPBACK_ONLY=1 holds the link to loopback, so that no
// real panel is ever sent to faster than it can take; it is not documented
// for users.
void UseTestPiecePause()
{
    if (qEnvironmentVariable("TORLUND_LOOPBACK_ONLY") != QLatin1String("1"))
        return;
    bool bNumber = false;
    const unsigned pause = qEnvironmentVariable("TORLUND_TEST_PIECE_PAUSE_MS").toUInt(&bNumber);
    if (bNumber)
        SetChunkPauseMsForTesting(pause);
}

// A standard stream that was closed (`>&-`) would be the number of the next
// file opened, and the log's lines would go into whatever that is (Qt's own
// event descriptor, the backup being saved): each becomes /dev/null, read
// only, so that a write there fails as on a closed stream.
void KeepClosedStandardStreamsClosed()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = ::open("/dev/null", O_RDONLY);
            if (opened >= 0 && opened != fd) {
                ::dup2(opened, fd);
                ::close(opened);
            }
        }
}

}  // namespace

int main(int argc, char** argv)
{
    KeepClosedStandardStreamsClosed();
    KeepArgumentBytes(argc, argv);  // before Qt, which decodes them
    InstallQtMessageHandler();
    QCoreApplication app(argc, argv);
    // The window's names: the same settings file, keyring entry and locks.
    QCoreApplication::setOrganizationName(QStringLiteral("Halvik"));
    QCoreApplication::setApplicationName(QStringLiteral("Torlund"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TORLUND_VERSION));
    // A reader that goes away (a pager closed, `| head`) must not end a
    // restore half-way: writing to it fails instead, and the restore goes on.
    std::signal(SIGPIPE, SIG_IGN);
    UseTestPiecePause();
    // The window's translations: reasons, help and messages in the user's language.
    InstallTranslations(app);

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return RefuseCommandLine(
            QCoreApplication::translate("torlund-cli", "a command is needed: backup, restore, verify or check"));
    const QString command = arguments.at(1);
    if (command == QLatin1String("restore"))
        return RunRestoreCommand(arguments.mid(2));
    if (command == QLatin1String("backup"))
        return RunBackupCommand(arguments.mid(2));
    if (command == QLatin1String("verify"))
        return RunVerifyCommand(arguments.mid(2));
    if (command == QLatin1String("check"))
        return RunCheckCommand(arguments.mid(2));
    if (command == QLatin1String("-h") || command == QLatin1String("--help") || command == QLatin1String("help")) {
        WriteAll(STDOUT_FILENO, Translated(kHelp));
        return 0;
    }
    if (command == QLatin1String("-v") || command == QLatin1String("--version")) {
        WriteAll(STDOUT_FILENO, std::string("torlund-cli ") + TORLUND_VERSION + "\n");
        return 0;
    }
    if (command.startsWith(u'-'))
        return RefuseCommandLine(
            QCoreApplication::translate("torlund-cli", "unknown option '%1'; a command comes first").arg(command));
    return RefuseCommandLine(QCoreApplication::translate("torlund-cli", "unknown command '%1'").arg(command));
}
