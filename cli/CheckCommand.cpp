// torlund-cli check: the backup check that a restore makes of its file, at
// the office with no panel: whether each file is a backup, of which model,
// and how long its restore will take at the panel's pace.

#include "Commands.h"

#include "BackupCheck.h"
#include "Console.h"
#include "LocalPath.h"
#include "PanelCommand.h"
#include "Report.h"
#include "ShownText.h"
#include "TransferRecord.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Checks each named file as a backup without reaching a panel, and prints one verdict a file, as a
// sentence or as a JSON object. Options are parsed first, and a usage error or a request for help
// ends the command before any file is opened. Each file then goes through CheckBackupFile, and its
// size gives the piece count and the restore time. A bad file does not stop the loop: it marks the
// shared exit status, and the files after it are still checked. A failed write is remembered the
// same way and reported once, after the last file.
const char* const kDescription = QT_TRANSLATE_NOOP("torlund-cli",
    "Checks each FILE as a restore checks its backup file, with no panel: a KR-730 or KN-730\n"
    "backup or not, its size, the number of pieces of 128 bytes it is sent in, and how long its\n"
    "restore will take at the panel's pace (one piece a second). One line each, or with --json\n"
    "one JSON object a line.");

// Built as the program loads, before main runs; RunCheckCommand passes it through
// TranslatedOptions before the parser gets it.
const QCommandLineOption kJson(QStringLiteral("json"),
                               QCoreApplication::translate("torlund-cli", "One JSON object a file, each a line of its own, in place of the "
                                              "lines."));
const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")},
                               QCoreApplication::translate("torlund-cli", "Displays this help and exits."));

// Writes the usage error to standard error and returns the usage status, so that a caller can end
// with "return Refuse(...)". Both values go in with a single arg() call, so a "%1" inside the
// user's own text is left as typed.
int Refuse(const QString& what)
{
    WriteAll(STDERR_FILENO, QCoreApplication::translate("torlund-cli", "%1: %2 (see '%1 check --help')\n").arg(QLatin1String(kToolName), what)
                                .toLocal8Bit()
                                .toStdString());
    return kExitUsage;
}

// "20 s", "13 min 20 s", "2 h 05 min": the time a person plans by.
std::string Duration(uint64_t seconds)
{
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    if (seconds < 3600)
        return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
    // From an hour up the leftover seconds are dropped and the minutes padded to two digits: 7559
    // s leaves 359 s past the second hour, which is 5 whole minutes, so "2 h 05 min".
    const uint64_t minutes = (seconds % 3600) / 60;
    return std::to_string(seconds / 3600) + " h " + (minutes < 10 ? "0" : "") + std::to_string(minutes) + " min";
}

}  // namespace

int RunCheckCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("torlund-cli", kDescription));
    // Options may follow the files, as in "check a.xml --json"; a file whose name starts with a
    // dash needs "--" before it.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOptions(TranslatedOptions({kJson, kHelp}));
    parser.addPositionalArgument(QStringLiteral("FILE"), QCoreApplication::translate("torlund-cli", "A file to check."), QStringLiteral("FILE..."));
    // The parser takes the first entry of the list for the program's name and skips it, so one is
    // put in front; without it the first real argument would be lost. parse() reports a failure
    // instead of ending the program, which leaves the message and exit status to Refuse.
    if (!parser.parse(QStringList {QStringLiteral("%1 check").arg(QLatin1String(kToolName))} + arguments)) {
        // Unknown names come back without their dashes, so these are put back by length: "x" is
        // shown as "-x", "xyz" as "--xyz". Other failures, such as a value given to a plain
        // switch, use the parser's own text.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return Refuse(QCoreApplication::translate("torlund-cli", "unknown option '%1%2'").arg(unknown.first().size() == 1 ? "-" : "--",
                                                                      unknown.first()));
        return Refuse(parser.errorText());
    }
    // Help is answered before the files are counted, so "check --help" works with no FILE.
    if (parser.isSet(kHelp)) {
        QString text = parser.helpText();
        text = text.mid(text.indexOf(u'\n') + 1);  // Qt's usage line would put the options first
        WriteAll(STDOUT_FILENO,
                 ToolWords(QCoreApplication::translate("torlund-cli", "Usage: %1 %2 %3\n")
                               .arg(QLatin1String(kToolName), QStringLiteral("check"), QStringLiteral("[options] FILE...")))
                     + ToolWords(text)
                     + ToolWords(QCoreApplication::translate(
                         "torlund-cli", "\nThe exit status is 0 only when every FILE is a backup; 3 when one is not or "
                                        "cannot be\nread; torlund-cli(1) has them all.\n")));
        return 0;
    }
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return Refuse(QCoreApplication::translate("torlund-cli", "a file to check is needed"));
    const bool bJson = parser.isSet(kJson);

    // Starts as success and is only ever lowered in the loop, so one bad file decides the status
    // whatever comes after it.
    int status = kExitConfirmed;
    int nWriteError = 0;  // why a verdict did not reach standard output, 0 while all did
    // Keeps the errno of the first failed write, which is the likeliest to tell the cause; later
    // verdicts are still tried.
    const auto put = [&nWriteError](const std::string& text) {
        if (!WriteAll(STDOUT_FILENO, text) && nWriteError == 0)
            nWriteError = errno;
    };
    for (const QString& file : files) {
        // The name's own bytes, which need not be valid in the locale's encoding.
        const std::string bytes = ArgumentBytesOf(file);
        const std::string path = AbsoluteCleanPath(bytes);
        const BackupFileCheck check = CheckBackupFile(path);
        // A kind of 0 is no backup; ModelName is called below only for the other kinds.
        const bool bBackup = check.nKind != 0;
        if (!bBackup)
            status = kExitBackupFile;
        // Rounded up, since a last partial piece is still sent: with pieces of 128 bytes, 102400
        // bytes make 800 pieces and 102401 make 801. At one piece a second, 800 pieces show as "13
        // min 20 s".
        const uint64_t pieces = (check.nSize + kChunkSize - 1) / kChunkSize;
        // The panel's own pace, whatever a test does to the sender's pause.
        const uint64_t seconds = pieces * kChunkPauseMs / 1000;
        if (bJson) {
            QJsonObject report;
            report["command"] = QStringLiteral("check");
            report["file"] = QString::fromLocal8Bit(path.c_str());
            // bRead tells a file that was read and found wanting from one that could not be read
            // at all.
            report["outcome"] = bBackup ? "backup" : check.bRead ? "not-backup" : "unreadable";
            // This is the verdict on this one file; the program's own exit status covers the whole
            // list and can differ.
            report["exit_status"] = bBackup ? kExitConfirmed : kExitBackupFile;
            report["reason"] = QString::fromStdString(check.strProblem);
            // A default QJsonValue is null, so every object has the same keys. The size is known
            // for any file that was read, but model, pieces and time are given for a backup only.
            report["model"] = bBackup ? QJsonValue(ModelName(check.nKind)) : QJsonValue();
            report["file_size"] = check.bRead ? QJsonValue(static_cast<qint64>(check.nSize)) : QJsonValue();
            report["pieces"] = bBackup ? QJsonValue(static_cast<qint64>(pieces)) : QJsonValue();
            report["restore_seconds"] = bBackup ? QJsonValue(static_cast<qint64>(seconds)) : QJsonValue();
            put(QJsonDocument(report).toJson(QJsonDocument::Compact).toStdString() + "\n");
            continue;
        }
        // Escaped, so that no file name makes a line of its own.
        const std::string named = ShownText(bytes) + ": ";
        if (bBackup)
            put(named
                + ToolWords(QCoreApplication::translate(
                                "torlund-cli", "a %1 backup, %2 bytes in %3 pieces of %4 bytes; its restore takes about "
                                               "%5 at the panel's pace")
                                .arg(QLatin1String(ModelName(check.nKind)))
                                .arg(check.nSize)
                                .arg(pieces)
                                .arg(kChunkSize)
                                .arg(QString::fromStdString(Duration(seconds))))
                + "\n");
        else
            put(named
                + ToolWords((check.bRead ? QCoreApplication::translate("torlund-cli", "not a backup: %1")
                                         : QCoreApplication::translate("torlund-cli", "cannot be checked: %1"))
                                .arg(QString::fromLocal8Bit(check.strProblem.c_str())))
                + "\n");
    }
    if (nWriteError != 0) {
        // A script reads the verdicts there: their loss is no success.
        WriteAll(STDERR_FILENO,
                 std::string(kToolName) + ": "
                     + ToolWords(QCoreApplication::translate("torlund-cli",
                                                             "the verdicts could not be written to standard output: %1")
                                     .arg(QString::fromLocal8Bit(std::strerror(nWriteError))))
                     + "\n");
        // A lost verdict replaces success only; a file that failed its check keeps its own status.
        if (status == kExitConfirmed)
            status = kExitReportLost;
    }
    return status;
}
