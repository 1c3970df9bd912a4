#pragma once
// What the commands that talk to a panel share: the options for the panel
// and the output, their refusals, and the end of a run (the closing line,
// the transcript, the JSON object and the exit status).

#include "Console.h"
#include "PanelSettings.h"
#include "Report.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

// The tool's own name, in its messages.
extern const char* const kToolName;

// `options` with their descriptions in the user's language: the options are
// made before the translation is installed, their texts marked for it.
QList<QCommandLineOption> TranslatedOptions(QList<QCommandLineOption> options);
// A text of the context "torlund-cli" in the user's language, as 8-bit text.
std::string ToolWords(const QString& text);

// The options of every command that talks to a panel.
struct PanelOptions {
    PanelLoginOverride login;     // --panel, --user, and the password read by --password-stdin
    bool bPasswordFromStdin = false;
    bool bQuiet = false;
    bool bVerbose = false;        // --verbose: the session on standard error as it happens
    bool bJson = false;
    QString strTranscript;        // --transcript FILE; empty for none, "-" for standard output
    // The log's lines go to standard error: standard output holds the JSON
    // object or the transcript.
    bool LogToStderr() const { return bJson || strTranscript == QLatin1String("-"); }
};

class CPanelCommand {
public:
    // `name` ("restore"), the usage line's rest ("[options] FILE"), the
    // help's text, and the command's own options besides the shared ones.
    CPanelCommand(const char* name, const char* usage, const char* description,
                  const QList<QCommandLineOption>& own = {});

    QCommandLineParser& Parser() { return m_Parser; }
    // Parses `arguments` (those after the command's name). Returns an exit
    // status when the command line is answered here: the help (0), or a
    // refusal (kExitUsage, with a line on standard error).
    std::optional<int> Parse(const QStringList& arguments);
    const PanelOptions& Options() const { return m_Options; }

    // "torlund-cli: what (see 'torlund-cli restore --help')" on standard
    // error; returns kExitUsage.
    int Refuse(const QString& what) const;
    // Reads the password of --password-stdin; false (with a refusal said)
    // when standard input gives none.
    bool ReadPassword();

    // The end of a run that got past its command line: the closing line,
    // the transcript, the JSON object. Returns the exit status; after a stop
    // signal it ends the program by that signal instead, so that the shell
    // and a loop around the tool see the signal.
    int Finish(CConsole& console, RunReport& run, const RestoreOutcome& outcome, const std::string& transcript);

private:
    std::string HelpText() const;

    QString m_strName;
    QString m_strUsage;
    QString m_strDescription;
    QCommandLineParser m_Parser;
    PanelOptions m_Options;
};

// Keeps the program's arguments as the system gave them (bytes), for
// ArgumentBytesOf; called first in main().
void KeepArgumentBytes(int argc, char** argv);
// The bytes of the argument that Qt gives as `value` (see ArgumentBytes).
std::string ArgumentBytesOf(const QString& value);

// The panel as the engine will connect to it, "host:port"; empty when the
// settings cannot be read.
std::string PanelOf(const PanelLoginOverride& login);
