#include "Console.h"

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kBarCells = 24;
constexpr int kNarrowTerminal = 48;  // below this many columns the bar is left out

int TerminalColumns()
{
    winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// At most `columns` characters of `text` (UTF-8: never half a character).
std::string FitToColumns(const std::string& text, int columns)
{
    size_t end = 0;
    int shown = 0;
    while (end < text.size() && shown < columns) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        ++shown;
    }
    return text.substr(0, end);
}

size_t Columns(const std::string& text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Percent(int nPercent)
{
    const std::string number = std::to_string(std::clamp(nPercent, 0, 100));
    return std::string(3 - number.size(), ' ') + number + " %";
}

// One line from standard input, read a byte at a time so that nothing after
// it is taken from the input.
std::optional<std::string> ReadLine()
{
    std::string line;
    bool bAny = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bAny = true;
        if (c == '\n')
            break;
        line += c;
    }
    if (!bAny)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// The terminal's settings while echo is off, to be put back by a signal
// that ends the program meanwhile: a terminal left without echo is unusable.
termios s_savedTerminal {};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreTerminalAndEnd(int signal)
{
    ::tcsetattr(STDIN_FILENO, TCSANOW, &s_savedTerminal);
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

namespace {

std::atomic<bool> s_bShowQtMessages {false};

void OnQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg || s_bShowQtMessages.load())
        WriteAll(STDERR_FILENO, "torlund-cli: (Qt) " + text.toStdString() + "\n");
}

}  // namespace

void InstallQtMessageHandler()
{
    qInstallMessageHandler(OnQtMessage);
}

void ShowQtMessages(bool bShow)
{
    s_bShowQtMessages = bShow;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;  // a closed pipe or a full disk: the caller tells whether that matters
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

CConsole::CConsole(bool bLogToStderr, bool bQuiet)
    : m_bLogToStderr(bLogToStderr), m_bQuiet(bQuiet), m_bTerminal(::isatty(STDERR_FILENO) == 1)
{
}

CConsole::~CConsole()
{
    Erase();
}

void CConsole::WriteLine(int fd, const std::string& line)
{
    WriteAll(fd, line + "\n");
}

void CConsole::Erase()
{
    if (m_strDrawn.empty())
        return;
    WriteAll(STDERR_FILENO, "\r" + std::string(Columns(m_strDrawn), ' ') + "\r");
    m_strDrawn.clear();
}

void CConsole::Draw(const std::string& line)
{
    const std::string shown = FitToColumns(line, TerminalColumns() - 1);  // the last column would wrap
    const size_t nBefore = Columns(m_strDrawn);
    const size_t nNow = Columns(shown);
    // Over the line drawn before, its rest blanked.
    WriteAll(STDERR_FILENO, "\r" + shown + std::string(nBefore > nNow ? nBefore - nNow : 0, ' '));
    m_strDrawn = shown;
}

void CConsole::LogLine(const std::string& line)
{
    const std::string drawn = m_strDrawn;
    Erase();  // the log line takes the status line's place; the status comes back under it
    WriteLine(m_bLogToStderr ? STDERR_FILENO : STDOUT_FILENO, line);
    if (!drawn.empty())
        Draw(drawn);
}

void CConsole::Status(const std::string& text)
{
    if (m_bQuiet || text.empty() || text == m_strLastStatus)
        return;
    m_strLastStatus = text;
    if (m_bTerminal)
        Draw(text);
    else
        WriteLine(STDERR_FILENO, text);
}

void CConsole::Progress(int nPercent, const std::string& text)
{
    if (m_bQuiet)
        return;
    m_strLastStatus = text;
    const int nClamped = std::clamp(nPercent, 0, 100);
    if (!m_bTerminal) {
        // A line for each tenth reached, so that a log file shows the pace
        // without a line for every tick.
        if (nClamped / 10 > m_nDecilePrinted) {
            m_nDecilePrinted = nClamped / 10;
            WriteLine(STDERR_FILENO, Percent(nClamped) + "  " + text);
        }
        return;
    }
    std::string line;
    if (TerminalColumns() >= kNarrowTerminal) {
        const int nFilled = nClamped * kBarCells / 100;
        line = "[" + std::string(static_cast<size_t>(nFilled), '#') + std::string(static_cast<size_t>(kBarCells - nFilled), '-')
               + "] ";
    }
    Draw(line + Percent(nClamped) + "  " + text);
}

void CConsole::EndStatus()
{
    Erase();
}

void CConsole::Note(const std::string& text)
{
    if (m_bQuiet || text.empty())
        return;
    Erase();
    WriteLine(STDERR_FILENO, text);
}

void CConsole::Error(const std::string& text)
{
    Erase();
    WriteLine(STDERR_FILENO, "torlund-cli: " + text);
}

bool InputIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<std::string> ReadSecretLine(const std::string& prompt)
{
    if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &s_savedTerminal) != 0)
        return ReadLine();
    struct sigaction restoring {}, previous[std::size(kEndingSignals)] {};
    restoring.sa_handler = &RestoreTerminalAndEnd;
    sigemptyset(&restoring.sa_mask);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
        sigaction(kEndingSignals[i], &restoring, &previous[i]);
    termios quiet = s_savedTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;  // the Enter still ends the line on the screen
    // Echo goes off before the prompt shows, as getpass does: a password
    // typed as soon as the prompt appears is neither echoed nor flushed.
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    WriteAll(STDERR_FILENO, prompt);
    std::optional<std::string> line = ReadLine();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &s_savedTerminal);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
        sigaction(kEndingSignals[i], &previous[i], nullptr);
    if (!line)
        WriteAll(STDERR_FILENO, "\n");
    return line;
}
