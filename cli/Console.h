#pragma once
// What torlund-cli writes, and where: the log's lines on standard output (on
// standard error under --json, whose object has standard output to itself),
// what the attempt is doing and how far it is on standard error, and the
// questions it puts on the terminal. On a terminal the status is one line
// redrawn in place (a bar with the percent, the bytes and the time left);
// elsewhere (a log file, a pipe) it is plain lines, one every 10 %.

#include <optional>
#include <string>

class CConsole {
public:
    // `bLogToStderr`: the log's lines go to standard error (--json).
    // `bQuiet`: neither status nor progress, only the log and failures.
    CConsole(bool bLogToStderr, bool bQuiet);
    ~CConsole();  // a status line still drawn is taken away
    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;

    // One line of the log, as the window shows it (without its line end).
    void LogLine(const std::string& line);
    // What the attempt is doing now ("Connecting to ...").
    void Status(const std::string& text);
    // How far the transfer is: the percent, and the engine's words for the
    // bytes and the time left.
    void Progress(int nPercent, const std::string& text);
    // The status line goes; what follows starts on a line of its own.
    void EndStatus();
    // A closing sentence on standard error, left out under --quiet.
    void Note(const std::string& text);
    // "torlund-cli: text" on standard error, under --quiet too.
    void Error(const std::string& text);

private:
    void Draw(const std::string& line);
    void Erase();
    void WriteLine(int fd, const std::string& line);

    const bool m_bLogToStderr;
    const bool m_bQuiet;
    const bool m_bTerminal;     // standard error is a terminal: the status is redrawn in place
    std::string m_strDrawn;     // the status line on the terminal now
    std::string m_strLastStatus;
    int m_nDecilePrinted = 0;   // off a terminal: the last tenth of the transfer a line was written for
};

// Writes all of `text`, unbuffered, so that each line is out as it is said.
// Whether all of `text` went out; a closed pipe or a full disk leaves
// errno set and returns false.
bool WriteAll(int fd, const std::string& text);

// Qt's own messages (QStandardPaths' "XDG_RUNTIME_DIR not set, defaulting to
// ..." under cron, sudo or env -i, a keyring's D-Bus complaints) never reach
// the terminal on their own: what fails is said by the tool in its own words.
// Installed first thing; ShowQtMessages(true) (--verbose) lets them through
// to standard error. A fatal one is always said.
void InstallQtMessageHandler();
void ShowQtMessages(bool bShow);

// Whether standard input is a terminal, where a question can be asked.
bool InputIsTerminal();
// One line from standard input, without its line end; nothing at the end of
// the input. On a terminal it asks for it on standard error and does not
// echo what is typed.
std::optional<std::string> ReadSecretLine(const std::string& prompt);
