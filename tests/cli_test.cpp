// torlund-cli, the real executable, against the panel simulator on loopback:
// started as a process of its own with no display variable at all, its
// standard input a pipe, nothing, or a terminal (a pseudo-terminal), its
// output read as it comes. The pause after each piece is shortened through
// the tool's one test seam (TORLUND_TEST_PIECE_PAUSE_MS), but for the case
// that proves the real pace.

#include "PanelLock.h"
#include "PanelSettings.h"
#include "TestSupport.h"
#include "VsftpdServer.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <QScopeGuard>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#ifndef TORLUND_CLI
#error "TORLUND_CLI must name the torlund-cli executable"
#endif

extern char** environ;

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// How the tool's standard input is given.
enum class Input {
    Nothing,   // /dev/null
    Pipe,      // a pipe: what the test writes, then its end
    Terminal,  // a pseudo-terminal that is standard input, output and error at once
};

struct ToolSetup {
    Input input = Input::Nothing;
    std::string strInput = {};   // for a pipe: written, then closed
    unsigned nPauseMs = 10;      // the pause after each piece; 0: the product's own
    QStringList environment = {};  // NAME=value, added
    std::string strStdout = {};  // a file to be standard output in place of the pipe (off a terminal)
    bool bStdoutClosed = false;  // no standard output at all, as after `>&-`
    bool bOnlyGivenEnvironment = false;  // `environment` (and the pause) alone, as under env -i or cron
    QStringList without = {};    // names of the tests' environment left out
    QStringList wrapper = {};    // a program (and its arguments) that runs the tool, given last
    std::vector<std::string> rawArguments = {};  // after the others, as bytes (a name that is not UTF-8)
};

// torlund-cli as a process of its own, killed if the test leaves it running.
class Tool {
public:
    explicit Tool(const QStringList& arguments, const ToolSetup& setup = {});
    ~Tool();
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    // Reads what the tool has written, for up to `wait`.
    void Pump(milliseconds wait);
    // Pumps until `done` or the time is up; returns done().
    bool PumpUntil(const std::function<bool()>& done, milliseconds timeout);
    // Waits for the tool to end, reading its output meanwhile.
    bool Wait(milliseconds timeout);
    void Signal(int signal) const { ::kill(m_pid, signal); }
    // Types on the terminal (or writes to the pipe).
    void Type(const std::string& text) const;
    // The reader of standard output goes away, as `| head -1` does after its line.
    void CloseOutput()
    {
        ::close(m_outFd);
        m_outFd = -1;
    }

    bool Ended() const { return m_bEnded; }
    // The exit status, -1 unless the tool exited; the signal that ended it, or 0.
    int ExitCode() const { return m_bEnded && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }
    int TermSignal() const { return m_bEnded && WIFSIGNALED(m_status) ? WTERMSIG(m_status) : 0; }
    // Standard output and error; on a terminal both are in Out().
    const std::string& Out() const { return m_out; }
    const std::string& Err() const { return m_err; }

private:
    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    int m_inFd = -1;
    int m_status = 0;
    bool m_bEnded = false;
    std::string m_out;
    std::string m_err;
};

Tool::Tool(const QStringList& arguments, const ToolSetup& setup)
{
    std::vector<std::string> args;
    for (const QString& w : setup.wrapper)
        args.push_back(w.toStdString());
    args.push_back(TORLUND_CLI);
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    args.insert(args.end(), setup.rawArguments.begin(), setup.rawArguments.end());
    // The environment of the tests (a home, settings and runtime folder of
    // their own, the link held to loopback), without any display or platform.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr && !setup.bOnlyGivenEnvironment; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM"
            && name != "TORLUND_TEST_PIECE_PAUSE_MS" && !setup.without.contains(QString::fromStdString(name)))
            env.push_back(entry);
    }
    // A sanitizer's options (its suppressions among them) are the build's,
    // not the environment under test: they come along even under env -i.
    for (const char* name : {"TSAN_OPTIONS", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = getenv(name); value != nullptr && setup.bOnlyGivenEnvironment)
            env.push_back(std::string(name) + "=" + value);
    if (setup.nPauseMs != 0)
        env.push_back("TORLUND_TEST_PIECE_PAUSE_MS=" + std::to_string(setup.nPauseMs));
    for (const QString& e : setup.environment)
        env.push_back(e.toStdString());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int in[2] = {-1, -1};
    std::string terminal;
    if (setup.input == Input::Terminal) {
        m_outFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_outFd < 0 || ::grantpt(m_outFd) != 0 || ::unlockpt(m_outFd) != 0)
            throw std::runtime_error("no pseudo-terminal");
        terminal = ::ptsname(m_outFd);
        winsize size {};
        size.ws_col = 100;
        size.ws_row = 30;
        ::ioctl(m_outFd, TIOCSWINSZ, &size);
        m_inFd = ::dup(m_outFd);
    } else {
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipes");
        if (setup.input == Input::Pipe && ::pipe2(in, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
    }
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a crashed test leaves no tool behind
        if (::getppid() != parent)
            ::_exit(127);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // As a shell starts it: an ignored SIGPIPE would stay ignored across exec.
        ::signal(SIGPIPE, SIG_DFL);
        if (setup.input == Input::Terminal) {
            ::setsid();  // the terminal becomes the tool's controlling terminal, as in a login
            const int tty = ::open(terminal.c_str(), O_RDWR);
            if (tty < 0)
                ::_exit(126);
            for (int fd = 0; fd < 3; ++fd)
                ::dup2(tty, fd);
        } else {
            ::dup2(out[1], STDOUT_FILENO);
            if (!setup.strStdout.empty())
                ::dup2(::open(setup.strStdout.c_str(), O_WRONLY), STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            if (setup.input == Input::Pipe)
                ::dup2(in[0], STDIN_FILENO);
            else
                ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
            if (setup.bStdoutClosed)
                ::close(STDOUT_FILENO);  // last: an open above would take its number
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (setup.input != Input::Terminal) {
        ::close(out[1]);
        ::close(err[1]);
        m_outFd = out[0];
        m_errFd = err[0];
        if (setup.input == Input::Pipe) {
            ::close(in[0]);
            m_inFd = in[1];
            Type(setup.strInput);
            ::close(m_inFd);
            m_inFd = -1;
        }
    }
    if (m_pid < 0)
        throw std::runtime_error("torlund-cli did not start");
}

Tool::~Tool()
{
    if (!m_bEnded && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    for (const int fd : {m_outFd, m_errFd, m_inFd})
        if (fd >= 0)
            ::close(fd);
}

void Tool::Type(const std::string& text) const
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(m_inFd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void Tool::Pump(milliseconds wait)
{
    pollfd fds[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(wait.count())) <= 0)
        return;
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0)
            (i == 0 ? m_out : m_err).append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) {
            // The end of the output (a terminal says EIO once its last user has gone).
            ::close(fds[i].fd);
            (i == 0 ? m_outFd : m_errFd) = -1;
        }
    }
}

bool Tool::PumpUntil(const std::function<bool()>& done, milliseconds timeout)
{
    const auto deadline = steady_clock::now() + timeout;
    while (!done() && steady_clock::now() < deadline)
        Pump(20ms);
    return done();
}

bool Tool::Wait(milliseconds timeout)
{
    const auto deadline = steady_clock::now() + timeout;
    while (!m_bEnded && steady_clock::now() < deadline) {
        Pump(20ms);
        m_bEnded = ::waitpid(m_pid, &m_status, WNOHANG) == m_pid;
    }
    if (!m_bEnded)
        return false;
    // What it wrote before it ended.
    for (int i = 0; i < 100 && (m_outFd >= 0 || m_errFd >= 0); ++i)
        Pump(20ms);
    return true;
}

struct ToolRun {
    int nExitCode = -1;
    int nSignal = 0;
    std::string strOut;
    std::string strErr;
};

ToolRun RunTool(const QStringList& arguments, const ToolSetup& setup = {}, milliseconds timeout = 60s)
{
    Tool tool(arguments, setup);
    const bool bEnded = tool.Wait(timeout);
    EXPECT_TRUE(bEnded) << "torlund-cli did not end within " << timeout.count() << " ms:\n" << tool.Out() << tool.Err();
    return {tool.ExitCode(), tool.TermSignal(), tool.Out(), tool.Err()};
}

// The lines of an output, without their line ends.
QStringList Lines(const std::string& text)
{
    QString all = QString::fromStdString(text);
    if (all.endsWith('\n'))
        all.chop(1);
    return all.isEmpty() ? QStringList() : all.split('\n');
}

// The window's log for a confirmed restore of `path` of `size` bytes.
QStringList ConfirmedLog(const std::string& path, size_t size)
{
    const QString file = QString::fromStdString(path);
    const QString n = QString::number(size);
    return {file + " Opened", "Logging in to Panel", "Connection established.", "Sending file " + file + " to Panel",
            "Output " + n + " of " + n, "Successful Completion"};
}

std::vector<int> ExpectedPieces(size_t size)
{
    std::vector<int> pieces(size / 128, 128);
    if (size % 128)
        pieces.push_back(static_cast<int>(size % 128));
    return pieces;
}

std::string ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

QJsonObject JsonOf(const std::string& out)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << "not one JSON object: " << out;
    EXPECT_TRUE(document.isObject()) << out;
    return document.object();
}

// Runs `script` with /bin/sh as a user would type it, the event loop
// turning meanwhile (the simulators answer on it); its wait status, or none
// when it did not end within `bound`.
std::optional<int> RunShellScript(const std::string& script, std::chrono::seconds bound)
{
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    bool bEnded = false;
    if (!WaitUntil([&] { return bEnded = bEnded || waitpid(pid, &status, WNOHANG) == pid; }, bound))
        return std::nullopt;
    return status;
}

}  // namespace

class CliTest : public testing::Test {
protected:
    std::string Backup(size_t size, int kind = 1, const char* name = "backup.XML") const
    {
        return files.Write(name, BackupContent(size, kind));
    }
    static QStringList Restore(const PanelSimulator& panel, const std::string& path, const QStringList& more = {})
    {
        return QStringList {"restore", "--yes", "--panel", panel.Address()} + more + QStringList {QString::fromStdString(path)};
    }

    TempDir files;
};

// The window's restore from a terminal: the log's lines on standard output
// exactly as the window shows them, the progress on standard error, the
// panel holding the file byte for byte in pieces of 128 bytes.
TEST_F(CliTest, RestoresByteForByteWithTheWindowsLogLines)
{
    PanelSimulator panel;
    const std::string path = Backup(2560);
    const ToolRun run = RunTool(Restore(panel, path), {Input::Nothing, "", 100});
    EXPECT_EQ(run.nExitCode, 0) << run.strErr;
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(2560));
    EXPECT_EQ(panel.Pieces(), ExpectedPieces(2560));
    EXPECT_EQ(panel.CompletedStores(), 1);
    EXPECT_EQ(Lines(run.strOut), ConfirmedLog(path, 2560));
    EXPECT_TRUE(panel.Commands().contains("SIZE KR-730Backup.xml")) << panel.Commands().join(" | ").toStdString();

    // Off a terminal: plain lines, never a carriage return; a line each
    // tenth of the way at most, the last at 100 %.
    EXPECT_EQ(run.strErr.find('\r'), std::string::npos);
    const QStringList err = Lines(run.strErr);
    EXPECT_TRUE(err.contains("Connecting to 127.0.0.1 port " + QString::number(panel.Port()) + "...")) << run.strErr;
    EXPECT_EQ(err.last(), "The panel confirmed and holds exactly this backup: 2560 bytes read back and compared.");
    const QRegularExpression progress(R"(^ *(\d+) %  (\d+) of 2560 bytes sent, about \d+ s left$)");
    std::vector<int> tenths;
    for (const QString& line : err) {
        const QRegularExpressionMatch m = progress.match(line);
        if (m.hasMatch())
            tenths.push_back(m.captured(1).toInt() / 10);
    }
    ASSERT_GE(tenths.size(), 2u) << "20 pieces at 100 ms are 2 s, four ticks of 500 ms:\n" << run.strErr;
    EXPECT_TRUE(std::adjacent_find(tenths.begin(), tenths.end(), std::greater_equal<int>()) == tenths.end())
        << "more than one line for a tenth:\n" << run.strErr;
    EXPECT_EQ(tenths.back(), 10);
}

// Each class of failure has its exit status, the window's log lines on
// standard output and its reason on standard error.
TEST_F(CliTest, EachFailureHasItsExitStatusAndItsLine)
{
    const std::string settingsFile = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() + "/Halvik/Torlund.conf";
    struct Case {
        const char* name;
        QStringList simulator;
        std::function<std::string()> file;
        int nExitCode;
        const char* lastLogLine;  // contained in the last line on standard output
        const char* reason;       // contained in the one line on standard error that names it
        bool bClosedPort = false;
        std::function<void()> before = nullptr;  // around the run; none when empty
        std::function<void()> after = nullptr;
    };
    const auto backup = [this] { return Backup(1000); };
    const std::vector<Case> cases = {
        {"a missing file", {}, [this] { return files.Path() + "/gone.XML"; }, 3,
         "Couldn't open source file: ", "gone.XML was not found."},
        {"not a backup", {}, [this] { return files.Write("notes.xml", "<?xml version=\"1.0\"?>\n<notes/>\n"); },
         3, "notes.xml is not a valid backup file", "notes.xml is not a valid backup file"},
        {"the login refused", {"--refuse-login"}, backup, 4, "Panel does not recognize application",
         "Login failed: the panel refused the user name or password (panel reply 530)"},
        {"nothing listening", {}, backup, 4, "Panel does not recognize application", "Login failed: nothing listens at 127.0.0.1 port ", true},
        {"unreadable settings", {}, backup, 4, "Panel does not recognize application", "The settings file", false,
         [&] { QDir().mkpath(QString::fromStdString(settingsFile)); },
         [&] { QDir().rmdir(QString::fromStdString(settingsFile)); }},
        {"settings of NUL bytes, as a crash leaves", {}, backup, 4, "Panel does not recognize application",
         "its format is broken", false,
         [&] { std::ofstream(settingsFile, std::ios::binary | std::ios::trunc) << std::string(4096, '\0'); },
         [&] { ::unlink(settingsFile.c_str()); }},
        {"a NUL inside the user name in the settings", {}, backup, 4, "Panel does not recognize application",
         "The user name holds a control character (U+0000 at character 4)", false,
         [&] {
             std::ofstream(settingsFile, std::ios::binary | std::ios::trunc)
                 << "[Panel]\nAddress=127.0.0.1\nUserName=Cor\\0vex\n";
         },
         [&] { ::unlink(settingsFile.c_str()); }},
        {"no backup listed", {"--no-xml"}, backup, 5, "Server could not accomodate the FTP file", "The panel lists no *.XML file."},
        {"the other model's backup", {}, [this] { return Backup(1000, 2); }, 5, "Server could not accomodate the FTP file",
         "The panel lists KR-730Backup.xml and no KN-730Backup.xml: it is a KR-730 panel, and backup.XML is a KN-730 "
         "backup. Nothing was sent."},
        {"the data connection reset", {"--drop-data-after", "300"}, backup, 6, "Upload failed: Writing to the panel failed",
         "Writing to the panel failed"},
        {"a final reply of 452", {"--final-reply", "452 Insufficient storage space."}, backup, 6,
         "(panel reply 452 Insufficient storage space.)", "(panel reply 452 Insufficient storage space.)"},
        {"a size short by one", {"--size-reply", "wrong"}, backup, 6, "the panel holds 999 of 1000 bytes",
         "the panel holds 999 of 1000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel(c.simulator);
        const QString address = c.bClosedPort ? QStringLiteral("127.0.0.1:%1").arg(ClosedLoopbackPort()) : panel.Address();
        if (c.before)
            c.before();
        const ToolRun run = RunTool({"restore", "--yes", "--panel", address, QString::fromStdString(c.file())});
        if (c.after)
            c.after();
        EXPECT_EQ(run.nExitCode, c.nExitCode) << run.strOut << run.strErr;
        ASSERT_FALSE(Lines(run.strOut).isEmpty()) << run.strErr;
        EXPECT_TRUE(Lines(run.strOut).last().contains(c.lastLogLine)) << run.strOut;
        EXPECT_FALSE(Lines(run.strOut).contains("Successful Completion"));
        const QStringList named = Lines(run.strErr).filter(c.reason);
        ASSERT_EQ(named.size(), 1) << run.strErr;
        EXPECT_TRUE(named.first().startsWith("torlund-cli: ")) << run.strErr;
        if (c.nExitCode != 6) {
            EXPECT_EQ(panel.CompletedStores(), 0);  // the wrong size is of a store the panel took
            EXPECT_TRUE(panel.Commands().filter("STOR").isEmpty()) << panel.Commands().join(" | ").toStdString();
        }
    }
}

// A command line that cannot be followed is refused in one line with status
// 2, before anything reaches the panel.
TEST_F(CliTest, AWrongCommandLineIsRefusedInOneLine)
{
    PanelSimulator panel;
    const QString file = QString::fromStdString(Backup(300));
    struct Case {
        QStringList arguments;
        const char* named;  // in the line on standard error
        Input input = Input::Nothing;
        std::string strInput = {};
    };
    const QString at = panel.Address();
    const std::vector<Case> cases = {
        {{}, "a command is needed: backup, restore, verify or check"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"--yes", "restore", file}, "unknown option '--yes'; a command comes first"},
        {{"restore", "--yes", "--panel", at}, "a backup file to send is needed"},
        {{"restore", "--yes", "--panel", at, file, "b.XML"}, "'b.XML' is one too many"},
        {{"restore", "--yes", "--bogus", file}, "unknown option '--bogus'"},
        {{"restore", "--yes", "-z", file}, "unknown option '-z'"},
        {{"restore", "--yes", "--panel", at, "--password", "173073", file}, "--password-stdin"},
        {{"restore", "--yes", "--panel", at, "--password=173073", file}, "--password-stdin"},
        {{"restore", "--yes", "--panel", "bad host!", file}, "--panel 'bad host!'"},
        {{"restore", "--yes", file, "--panel"}, "Missing value after '--panel'"},
        {{"restore", "--yes", "--panel", at, "--user", "", file}, "--user needs a name"},
        // A line break would be a second command on the panel's line: refused before any connect.
        {{"restore", "--yes", "--panel", at, "--user", "a\nb", file}, "a user name with a control character (U+000A)"},
        {{"backup", "--panel", at, "--user", "Corvex\r", "-o", files.Path().c_str()}, "control character (U+000D)"},
        {{"restore", "--yes", "--panel", at, "--user", QString("a") + QChar(0x7f), file}, "control character (U+007F)"},
        {{"restore", "--yes", "--panel", at, "--quiet", "--verbose", file}, "--quiet and --verbose"},
        {{"restore", "--yes", "--panel", at, "--json", "--transcript", "-", file}, "--json and --transcript -"},
        {{"backup", "--panel", at, "--output", "-", "--transcript", "-"}, "--output - and --transcript -"},
        {{"restore", "--yes", "--panel", at, "--transcript", files.Path().c_str(), file}, "--transcript needs a file name"},
        {{"restore", "--yes", "--panel", at, "--transcript", "/no/such/folder/t.txt", file}, "the folder /no/such/folder does not exist"},
        {{"restore", "--yes", "--panel", at, "--password-stdin", file}, "standard input gave no password line", Input::Pipe, ""},
        {{"restore", "--yes", "--panel", at, "--password-stdin", file}, "standard input gave no password line", Input::Pipe, "\n"},
        {{"verify", "--panel", at}, "a backup file to compare is needed"},
        {{"verify", "--panel", at, file, "b.XML"}, "'b.XML' is one too many"},
        {{"verify", "--panel", at, "--password=173073", file}, "--password-stdin"},
        {{"check"}, "a file to check is needed"},
        {{"check", "--bogus", file}, "unknown option '--bogus'"},
        {{"restore", "--yes", "--panel", at, "--wait=soon", file}, "--wait=soon: give the seconds to wait, from 0 to 1800"},
        {{"restore", "--yes", "--panel", at, "--wait=1801", file}, "--wait=1801: give the seconds to wait"},
        {{"backup", "--panel", at, "--wait=-1"}, "--wait=-1: give the seconds to wait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ToolRun run = RunTool(c.arguments, {c.input, c.strInput});
        EXPECT_EQ(run.nExitCode, 2);
        EXPECT_EQ(run.strOut, "");
        EXPECT_EQ(Lines(run.strErr).size(), 1) << run.strErr;
        EXPECT_EQ(run.strErr.rfind("torlund-cli: ", 0), 0u) << run.strErr;
        EXPECT_NE(run.strErr.find(c.named), std::string::npos) << run.strErr;
        EXPECT_NE(run.strErr.find("--help')"), std::string::npos) << run.strErr;
    }
    EXPECT_TRUE(panel.Events("connect").empty()) << "a refused command line reached the panel";
}

// The question is a person's answer: off a terminal it is never taken as
// yes, even from a "y" on a pipe; --yes is the script's own word.
TEST_F(CliTest, TheQuestionIsNeverTakenAsYesOffATerminal)
{
    PanelSimulator panel;
    const std::string path = Backup(300);
    for (const ToolSetup& setup : {ToolSetup {Input::Nothing}, ToolSetup {Input::Pipe, "y\n"}, ToolSetup {Input::Pipe, "yes\n"}}) {
        SCOPED_TRACE(setup.strInput);
        const ToolRun run = RunTool({"restore", "--panel", panel.Address(), QString::fromStdString(path)}, setup);
        EXPECT_EQ(run.nExitCode, 2);
        EXPECT_EQ(run.strOut, "");
        EXPECT_EQ(run.strErr,
                  "torlund-cli: standard input is not a terminal, so \"Did you remember to set Factory Defaults?\" "
                  "cannot be asked; once the panel is reset to factory defaults, give --yes (see 'torlund-cli "
                  "restore --help')\n");
    }
    EXPECT_TRUE(panel.Events("connect").empty()) << "the panel was reached without a yes";
}

// On a terminal the question is asked there, and only y or yes goes on.
TEST_F(CliTest, OnATerminalOnlyYOrYesGoesOn)
{
    const std::string path = Backup(300);
    const std::string question = "Did you remember to set Factory Defaults? [y/N] ";
    const std::pair<std::string, bool> answers[] = {
        {"y\n", true}, {"yes\n", true}, {"YES\n", true}, {"Y\n", true},
        {"\n", false}, {"n\n", false}, {"no\n", false}, {"yep\n", false}, {"ja\n", false},
        {"\x04", false},  // Ctrl-D: the end of input
    };
    for (const auto& [answer, bYes] : answers) {
        SCOPED_TRACE(answer);
        PanelSimulator panel;
        Tool tool({"restore", "--panel", panel.Address(), QString::fromStdString(path)}, {Input::Terminal});
        ASSERT_TRUE(tool.PumpUntil([&] { return tool.Out().find(question) != std::string::npos; }, 10s)) << tool.Out();
        EXPECT_TRUE(panel.Events("connect").empty()) << "the panel was reached before the answer";
        tool.Type(answer);
        ASSERT_TRUE(tool.Wait(30s)) << tool.Out();
        if (bYes) {
            EXPECT_EQ(tool.ExitCode(), 0) << tool.Out();
            EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(300));
            EXPECT_NE(tool.Out().find("Successful Completion\r\n"), std::string::npos) << tool.Out();
        } else {
            EXPECT_EQ(tool.ExitCode(), 8) << tool.Out();
            EXPECT_NE(tool.Out().find("torlund-cli: nothing was sent: reset the panel to factory defaults, then run again"),
                      std::string::npos)
                << tool.Out();
            EXPECT_TRUE(panel.Events("connect").empty()) << "the panel was reached after a no";
        }
    }
}

// A stop at the restore's question stops the run there, as a stop does
// anywhere else: nothing is sent, the log's last line and the JSON object
// are written, the prompt's line is ended, and the tool ends by the signal.
// Ctrl-C is typed on the terminal, as a user gives it.
TEST_F(CliTest, AStopAtTheQuestionSendsNothingAndSaysSo)
{
    const std::string path = Backup(300);
    struct Case {
        const char* name;
        int nSignal;
        const char* words;  // as strsignal says it
        bool bTyped;        // Ctrl-C on the terminal; else the signal sent
        bool bJson;
    };
    const Case cases[] = {
        {"Ctrl-C", SIGINT, "Interrupt", true, false},
        {"Ctrl-C, --json", SIGINT, "Interrupt", true, true},
        {"SIGTERM, --json", SIGTERM, "Terminated", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel;
        QStringList arguments {"restore", "--panel", panel.Address(), QString::fromStdString(path)};
        if (c.bJson)
            arguments.insert(1, "--json");
        Tool tool(arguments, {Input::Terminal});
        const std::string question = "Did you remember to set Factory Defaults? [y/N] ";
        ASSERT_TRUE(tool.PumpUntil([&] { return tool.Out().find(question) != std::string::npos; }, 10s)) << tool.Out();
        if (c.bTyped)
            tool.Type("\x03");
        else
            tool.Signal(c.nSignal);
        ASSERT_TRUE(tool.Wait(10s)) << "the tool did not end after the signal: " << tool.Out();
        EXPECT_EQ(tool.TermSignal(), c.nSignal) << "exit status " << tool.ExitCode() << "\n" << tool.Out();
        const std::string stop = std::string("The upload was stopped: the program was asked to end (") + c.words + ").";
        const QStringList lines = Lines(tool.Out()).replaceInStrings(QRegularExpression("\r$"), QString());
        EXPECT_TRUE(lines.contains(QString::fromStdString(
            "Upload failed: " + stop + " Nothing was stored on the panel, which is as it was.")))
            << tool.Out();
        // The prompt's line ends before anything else is said.
        const size_t asked = tool.Out().find(question);
        EXPECT_EQ(tool.Out().find_first_not_of("^C", asked + question.size()),
                  tool.Out().find("\r\n", asked + question.size()))
            << tool.Out();
        if (c.bJson) {
            const QStringList objects = lines.filter(QRegularExpression("^\\{"));
            ASSERT_EQ(objects.size(), 1) << tool.Out();
            const QJsonObject report = JsonOf(objects.first().toStdString());
            EXPECT_EQ(report["outcome"].toString(), "stopped");
            EXPECT_EQ(report["reason"].toString(), QString::fromStdString(stop));
            EXPECT_EQ(report["reason_code"].toString(), "stopped");
            EXPECT_EQ(report["signal"].toString(), QString("SIG") + sigabbrev_np(c.nSignal));
            EXPECT_EQ(report["exit_status"].toInt(), 128 + c.nSignal);
            EXPECT_EQ(report["bytes_sent"].toInteger(), 0);
            EXPECT_FALSE(report["store_begun"].toBool());
        } else {
            EXPECT_TRUE(lines.contains(QString::fromStdString("torlund-cli: " + stop))) << tool.Out();
        }
        EXPECT_TRUE(panel.Events("connect").empty()) << "the panel was reached after the stop";
    }
}

// On a terminal the progress is one line redrawn in place: a bar with the
// percent, the bytes and the time left, that never becomes a line of its own.
TEST_F(CliTest, OnATerminalTheBarIsRedrawnInPlace)
{
    PanelSimulator panel;
    const std::string path = Backup(2560);
    Tool tool(Restore(panel, path), {Input::Terminal, "", 100});
    ASSERT_TRUE(tool.Wait(30s));
    EXPECT_EQ(tool.ExitCode(), 0) << tool.Out();
    const std::string& out = tool.Out();
    const QRegularExpression bar(R"(\r\[([#-]{24})\] +(\d+) %  (\d+) of 2560 bytes sent, about \d+ s left)");
    std::vector<int> percents;
    for (auto m = bar.globalMatch(QString::fromStdString(out)); m.hasNext();) {
        const QRegularExpressionMatch draw = m.next();
        const int nPercent = draw.captured(2).toInt();
        percents.push_back(nPercent);
        EXPECT_EQ(draw.captured(1).count('#'), nPercent * 24 / 100) << draw.captured(0).toStdString();
    }
    ASSERT_GE(percents.size(), 3u) << "20 pieces at 100 ms are four ticks of 500 ms:\n" << out;
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(out.find("left\r\n"), std::string::npos) << "the bar became a line of its own";
    // The log's lines come out whole, each on a line of its own, the bar
    // taken away before them.
    for (const QString& line : ConfirmedLog(path, 2560)) {
        const size_t at = out.find(line.toStdString() + "\r\n");
        ASSERT_NE(at, std::string::npos) << line.toStdString() << " in:\n" << out;
        EXPECT_TRUE(at == 0 || out[at - 1] == '\r' || out[at - 1] == '\n') << line.toStdString() << " in:\n" << out;
    }
}

// SIGINT, SIGTERM and SIGHUP mid-transfer stop as the window's stop does: the
// store is broken off with the reset, so the panel takes no complete store;
// then the tool ends by the signal, as a shell and a loop around it expect.
TEST_F(CliTest, AStopSignalBreaksTheStoreOffWithTheReset)
{
    struct Case {
        int nSignal;
        const char* name;  // in the reason, as strsignal says it
        bool bJson;
    };
    for (const Case& c : {Case {SIGINT, "Interrupt", false}, Case {SIGTERM, "Terminated", true}, Case {SIGHUP, "Hangup", true}}) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel;
        const std::string path = Backup(3000);
        Tool tool(Restore(panel, path, c.bJson ? QStringList {"--json"} : QStringList {}), {Input::Nothing, "", 100});
        ASSERT_TRUE(tool.PumpUntil([&] { return panel.Pieces().size() >= 2; }, 10s)) << tool.Out() << tool.Err();
        // The log's lines are out as they are appended, not at the end.
        const std::string& log = c.bJson ? tool.Err() : tool.Out();
        EXPECT_NE(log.find("Sending file " + path + " to Panel\n"), std::string::npos) << log;
        tool.Signal(c.nSignal);
        ASSERT_TRUE(tool.Wait(10s)) << "the tool did not end after the signal";
        EXPECT_EQ(tool.TermSignal(), c.nSignal) << "exit status " << tool.ExitCode();
        const QStringList lines = Lines(c.bJson ? tool.Err() : tool.Out()).filter("Upload failed: ");
        ASSERT_EQ(lines.size(), 1) << tool.Out() << tool.Err();
        EXPECT_TRUE(lines.first().startsWith(QString("Upload failed: The upload was stopped: the program was asked to end (")
                                             + c.name + ")."))
            << lines.first().toStdString();
        EXPECT_TRUE(lines.first().contains("so the panel holds no complete backup.")) << lines.first().toStdString();
        ASSERT_TRUE(WaitUntil([&] { return !panel.StoreEnds().isEmpty(); }, 5s));
        EXPECT_EQ(panel.StoreEnds(), QStringList {"reset"});
        EXPECT_EQ(panel.CompletedStores(), 0) << "the panel took the broken-off store as complete";
        EXPECT_LT(panel.StoredFile("KR-730Backup.xml").size(), 3000u);
        if (c.bJson) {
            const QJsonObject report = JsonOf(tool.Out());
            EXPECT_EQ(report["outcome"].toString(), "stopped");
            EXPECT_EQ(report["signal"].toString(), QString("SIG") + sigabbrev_np(c.nSignal));
            EXPECT_EQ(report["exit_status"].toInt(), 128 + c.nSignal);
            EXPECT_EQ(report["stage"].toString(), "transfer");
            EXPECT_TRUE(report["store_begun"].toBool());
        }
    }
}

// The stages before the store, and the first once STOR went out.
namespace {

const std::string kAsItWas = "Nothing was stored on the panel, which is as it was.";
const std::string kEmptied =
    "The store had been asked for, so the panel may have emptied its KR-730Backup.xml. Upload the file again.";

struct StopBeforeTheStoreCase {
    const char* name;
    QStringList simulator;
    const char* waitingFor;  // the command the panel is slow to answer, as a pattern
    int nAsked;              // how many of it have been sent when the stop comes
    const char* stage;
    bool bStorSent;
};

void PrintTo(const StopBeforeTheStoreCase& c, std::ostream* out) { *out << c.name; }

const StopBeforeTheStoreCase kStopBeforeTheStoreCases[] = {
    {"login", {"--slow", "PASS=3"}, "^PASS", 1, "login", false},
    // The listing's PORT is the first, the store's the second.
    {"the store's PORT", {"--slow", "PORT=2"}, "^PORT", 2, "opening-file", false},
    {"the store's TYPE", {"--slow", "TYPE=3"}, "^TYPE I", 1, "opening-file", false},
    {"STOR", {"--slow", "STOR=10"}, "^STOR", 1, "opening-file", true},
};

}  // namespace

// A stop before the store has begun sends nothing more: above all no STOR,
// so the panel's backup stays as it was, and the end says so, also while the
// store's start is under way (its PORT, its TYPE). A stop once STOR went out
// says that the panel may have emptied its file, and store_begun with it.
// Each stage is a test of its own.
class CliStopBeforeTheStoreTest : public CliTest, public testing::WithParamInterface<StopBeforeTheStoreCase> {};

TEST_P(CliStopBeforeTheStoreTest, AStopSignalBeforeTheStoreSendsNoStor)
{
    const StopBeforeTheStoreCase& c = GetParam();
    PanelSimulator panel(c.simulator);
    Tool tool(Restore(panel, Backup(300), {"--json"}));
    const QRegularExpression waitingFor(c.waitingFor);
    ASSERT_TRUE(tool.PumpUntil([&] { return panel.Commands().filter(waitingFor).size() >= c.nAsked; }, 10s))
        << panel.Commands().join(" | ").toStdString();
    const auto stopped = steady_clock::now();
    tool.Signal(SIGTERM);
    ASSERT_TRUE(tool.Wait(10s));
    EXPECT_LT(steady_clock::now() - stopped, 1500ms) << "the stop took its time";
    EXPECT_EQ(tool.TermSignal(), SIGTERM);
    const std::string stop = "The upload was stopped: the program was asked to end (Terminated).";
    const std::string end = c.bStorSent ? kEmptied : kAsItWas;
    // The log's line (on standard error with --json), and the JSON.
    EXPECT_EQ(Lines(tool.Err()).filter("Upload failed: "),
              QStringList {QString::fromStdString("Upload failed: " + stop + " " + end)})
        << tool.Err();
    // The tool's own line of the reason too.
    EXPECT_EQ(tool.Err().find("may have emptied") != std::string::npos, c.bStorSent) << tool.Err();
    const QJsonObject report = JsonOf(tool.Out());
    EXPECT_EQ(report["stage"].toString(), c.stage);
    EXPECT_EQ(report["reason"].toString().toStdString(), stop);
    EXPECT_EQ(report["detail"].toString().toStdString(), c.bStorSent ? kEmptied : "");
    EXPECT_EQ(report["store_begun"].toBool(), c.bStorSent) << tool.Out();
    if (!c.bStorSent) {
        std::this_thread::sleep_for(3500ms);  // whatever the slow panel does next, it has done
        EXPECT_TRUE(panel.Commands().filter("STOR").isEmpty()) << panel.Commands().join(" | ").toStdString();
    }
    EXPECT_TRUE(panel.Pieces().empty());
    EXPECT_EQ(panel.CompletedStores(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stages, CliStopBeforeTheStoreTest, testing::ValuesIn(kStopBeforeTheStoreCases), RowName());

// --json: standard output is one JSON object, whatever the end; the log's
// lines go to standard error.
TEST_F(CliTest, JsonSaysHowItEnded)
{
    struct Case {
        const char* name;
        QStringList simulator;
        int nExitCode;
        const char* outcome;
        const char* stage;
        const char* reason;  // contained
        qint64 nBytesSent;   // -1: more than none
        qint64 nSizeHeld;    // -1: null
        bool bStoreBegun;
        const char* reasonCode;  // null: none; "a|b": either
    };
    const std::vector<Case> cases = {
        {"confirmed", {}, 0, "confirmed", "transfer", "", 1000, 1000, true, nullptr},
        {"confirmed, no SIZE", {"--size-reply", "unsupported"}, 0, "confirmed", "transfer", "", 1000, -1, true, nullptr},
        {"login refused", {"--refuse-login"}, 4, "failed", "login", "(panel reply 530)", 0, -1, false, "login.refused"},
        {"nothing listed", {"--no-xml"}, 5, "failed", "listing", "The panel lists no *.XML file.", 0, -1, false,
         "listing.no-backup"},
        // How much went out before the break was seen varies: -1 asks only for some.
        // The panel's 426 is read when it comes before the next piece.
        {"broken off", {"--drop-data-after", "300"}, 6, "failed", "transfer", "Writing to the panel failed", -1, -1, true,
         "transfer.broken-by-panel|connection.lost"},
    };
    const std::string path = Backup(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel(c.simulator);
        const ToolRun run = RunTool(Restore(panel, path, {"--json"}));
        EXPECT_EQ(run.nExitCode, c.nExitCode);
        EXPECT_EQ(Lines(run.strOut).size(), 1) << "one line of JSON: " << run.strOut;
        const QJsonObject report = JsonOf(run.strOut);
        EXPECT_EQ(report["command"].toString(), "restore");
        EXPECT_EQ(report["outcome"].toString(), c.outcome);
        EXPECT_EQ(report["exit_status"].toInt(), c.nExitCode);
        EXPECT_EQ(report["stage"].toString(), c.stage);
        EXPECT_TRUE(report["reason"].toString().contains(c.reason)) << report["reason"].toString().toStdString();
        EXPECT_EQ(report["reason"].toString().isEmpty(), c.nExitCode == 0);
        if (c.reasonCode == nullptr) {
            EXPECT_TRUE(report["reason_code"].isNull()) << run.strOut;
        } else {
            EXPECT_TRUE(QString::fromLatin1(c.reasonCode).split('|').contains(report["reason_code"].toString()))
                << run.strOut;
        }
        EXPECT_EQ(report["panel"].toString(), panel.Address());
        EXPECT_EQ(report["file"].toString(), QString::fromStdString(path));
        EXPECT_EQ(report["file_size"].toInteger(), 1000);
        if (c.nBytesSent < 0) {
            EXPECT_GT(report["bytes_sent"].toInteger(), 0);
        } else {
            EXPECT_EQ(report["bytes_sent"].toInteger(), c.nBytesSent);
        }
        if (c.nSizeHeld < 0) {
            EXPECT_TRUE(report["size_held"].isNull()) << run.strOut;
        } else {
            EXPECT_EQ(report["size_held"].toInteger(), c.nSizeHeld);
        }
        EXPECT_EQ(report["store_begun"].toBool(), c.bStoreBegun);
        EXPECT_TRUE(report["signal"].isNull());
        if (c.nExitCode == 0) {
            EXPECT_EQ(Lines(run.strErr).filter(QRegularExpression("^Successful Completion$")).size(), 1) << run.strErr;
            EXPECT_FALSE(report["confirmation"].toString().isEmpty());
        }
    }

    // The file's size is said whenever the file was read, a refused one too;
    // one that could not be opened has none to say.
    PanelSimulator panel;
    const std::string notes = files.Write("notes.xml", "<?xml version=\"1.0\"?>\n<a>listing</a>\n");
    ASSERT_EQ(QFileInfo(QString::fromStdString(notes)).size(), 37);
    for (const auto& [file, size] : {std::pair {notes, 37}, std::pair {files.Path() + "/gone.XML", 0}}) {
        const ToolRun refused = RunTool(Restore(panel, file, {"--json"}));
        EXPECT_EQ(refused.nExitCode, 3);
        const QJsonObject report = JsonOf(refused.strOut);
        EXPECT_EQ(report["stage"].toString(), "check");
        EXPECT_EQ(report["file_size"].toInteger(), size) << refused.strOut;
    }
}

// Reasons with their codes, in English and in German.
namespace {

struct GermanReasonCase {
    const char* name;
    QStringList simulator;
    bool bNothingListens;  // a loopback port where nothing listens, in place of the simulator
    const char* code;
    const char* english;   // contained in the English reason
    const char* german;    // contained in the German one
    std::string settings = {};  // the settings file's bytes for the runs; none when empty
    const char* command = "restore";  // or verify (the backup file), or backup (to `output`)
    std::string held = {};            // the panel's KR-730Backup.xml, where it holds this
    const char* output = nullptr;  // a name in the test's folder
    const char* details[2] = {nullptr, nullptr};  // what it means for the panel, where it says
};

void PrintTo(const GermanReasonCase& c, std::ostream* out) { *out << c.name; }

// A backup that differs from the one the tests send (backup.XML, 300 bytes) at byte offset 100.
std::string OtherHeld()
{
    std::string held = BackupContent(300);
    held[100] = static_cast<char>(held[100] ^ 0x20);
    return held;
}

const GermanReasonCase kGermanReasonCases[] = {
    {"login refused", {"--refuse-login"}, false, "login.refused",
     "Login failed: the panel refused the user name or password (panel reply 530).",
     "Anmeldung fehlgeschlagen: die Zentrale hat Benutzername oder Passwort abgelehnt (Antwort der Zentrale 530)."},
    {"nothing listens", {}, true, "panel.not-listening", "Login failed: nothing listens at 127.0.0.1 port",
     "Anmeldung fehlgeschlagen: unter 127.0.0.1 Port"},
    {"nothing listed", {"--no-xml"}, false, "listing.no-backup", "The panel lists no *.XML file.",
     "Die Zentrale listet keine *.XML-Datei."},
    // vsftpd's answer to PASS when its own configuration fails.
    {"the service fails at the login", {"--fail", "PASS=500 OOPS: vsftpd: refusing to run with writable root inside chroot()"},
     false, "login.server-failed",
     "Login failed: the panel's FTP service failed at the login instead of answering it: a fault of its own, not a "
     "refused user name or password (panel reply 500).",
     "Anmeldung fehlgeschlagen: der FTP-Dienst der Zentrale ist bei der Anmeldung gescheitert"},
    {"settings of NUL bytes", {}, false, "settings.broken", "cannot be read: its format is broken.",
     "kann nicht gelesen werden: Ihr Format ist beschädigt.", std::string(4096, '\0')},
    {"a line break in the user name of the settings", {}, false, "settings.control-character",
     "The user name holds a control character (U+000a at character 4), which no panel takes. It is in the "
     "settings file ",
     "Der Benutzername enthält ein Steuerzeichen (U+000a an Zeichen 4), das keine Zentrale annimmt. Er steht in "
     "der Einstellungsdatei ",
     "[Panel]\nAddress=127.0.0.1\nUserName=Cor\\nvex\n"},
    // The engine's own reasons, with codes of their own.
    {"a comparison that finds a difference", {}, false, "panel.differs",
     "The panel's KR-730Backup.xml differs from this backup at byte offset 100.",
     "KR-730Backup.xml auf der Zentrale weicht ab Byte-Offset 100 von dieser Sicherung ab.", {}, "verify",
     OtherHeld()},
    {"a backup that is none", {}, false, "backup.invalid",
     "The panel's KR-730Backup.xml is not a valid KR-730 backup file: its first ",
     "KR-730Backup.xml auf der Zentrale ist keine gültige Sicherungsdatei der KR-730", {}, "backup",
     "<?xml version=\"1.0\"?>\n<notes/>\n", "site.XML"},
    {"a backup with no backup listed", {"--no-xml"}, false, "listing.no-backup",
     "The panel lists no KR-730Backup.xml or KN-730Backup.xml, so there is no backup to take",
     "Die Zentrale listet weder KR-730Backup.xml noch KN-730Backup.xml, daher gibt es keine Sicherung zu holen",
     {}, "backup", {}, "site.XML"},
    // What a restore says of it too.
    {"a comparison with the other model's panel", {"--model", "KN-730"}, false, "panel.other-model",
     "The panel lists KN-730Backup.xml and no KR-730Backup.xml: it is a KN-730 panel",
     "Die Zentrale listet KN-730Backup.xml und keine KR-730Backup.xml: Sie ist eine KN-730-Zentrale", {}, "verify"},
    // At each of the four runs' store (its second PORT, after the listing's).
    {"a foreign computer on the data port once STOR was taken",
     {"--foreign-peer", "2", "--foreign-peer", "4", "--foreign-peer", "6", "--foreign-peer", "8"}, false,
     "data-port.foreign",
     "Opening the remote file failed: a computer other than the panel connected to the data port.",
     "ein anderer Computer als die Zentrale hat sich mit dem Datenport verbunden", {}, "restore", {}, nullptr,
     {"The store had been asked for, so the panel may have emptied its KR-730Backup.xml. Upload the file again.",
      "Das Speichern war angefordert, daher hat die Zentrale ihre KR-730Backup.xml vielleicht geleert. Senden Sie "
      "die Datei erneut."}},
};

}  // namespace

// In a German session the reasons are German, on the terminal and in the
// JSON, with the same code as in English; the lines the window's log fixes
// stay as they are.
// Each reason is a test of its own.
class CliGermanReasonTest : public CliTest, public testing::WithParamInterface<GermanReasonCase> {};

TEST_P(CliGermanReasonTest, InGermanTheReasonIsGermanAndItsCodeIsTheSame)
{
    const GermanReasonCase& c = GetParam();
    const std::string settingsFile = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() + "/Halvik/Torlund.conf";
    const std::string path = Backup(300);
    const QString output = c.output == nullptr ? QString() : QString::fromStdString(files.Path() + "/" + c.output);
    if (!c.settings.empty()) {
        QDir().mkpath(QFileInfo(QString::fromStdString(settingsFile)).path());
        std::ofstream(settingsFile, std::ios::binary | std::ios::trunc) << c.settings;
    }
    const auto removeSettings = qScopeGuard([&] {
        if (!c.settings.empty())
            ::unlink(settingsFile.c_str());
    });
    PanelSimulator panel(c.simulator);
    if (!c.held.empty())
        std::ofstream(panel.Directory().toStdString() + "/KR-730Backup.xml", std::ios::binary | std::ios::trunc)
            << c.held;
    const QString address =
        c.bNothingListens ? QStringLiteral("127.0.0.1:%1").arg(ClosedLoopbackPort()) : panel.Address();
    const std::string command = c.command;
    const QStringList arguments = command == "restore" ? QStringList {"restore", "--yes", "--panel", address,
                                                                      QString::fromStdString(path)}
                                  : command == "verify" ? QStringList {"verify", "--panel", address,
                                                                       QString::fromStdString(path)}
                                                        : QStringList {"backup", "--panel", address, "--output", output};
    QString reasons[2];
    for (const bool bGerman : {false, true}) {
        ToolSetup setup;
        if (bGerman)
            setup.environment = {"LANGUAGE=de", "LANG=de_DE.UTF-8"};
        const ToolRun json = RunTool(arguments + QStringList {"--json"}, setup);
        const QJsonObject report = JsonOf(json.strOut);
        EXPECT_EQ(report["reason_code"].toString(), c.code) << json.strOut;
        reasons[bGerman] = report["reason"].toString();
        if (c.details[bGerman] != nullptr) {
            EXPECT_EQ(report["detail"].toString(), QString::fromUtf8(c.details[bGerman]));
        }
        // The terminal's own words are the same as the JSON's.
        const ToolRun plain = RunTool(arguments, setup);
        EXPECT_TRUE(QString::fromStdString(plain.strErr).contains(reasons[bGerman])) << plain.strErr;
        EXPECT_EQ(plain.nExitCode, json.nExitCode);
        // The log's fixed lines are the same in every language.
        if (command == "restore") {
            EXPECT_TRUE(Lines(plain.strOut).contains("Logging in to Panel")) << plain.strOut;
        }
    }
    EXPECT_TRUE(reasons[0].contains(c.english)) << reasons[0].toStdString();
    EXPECT_TRUE(reasons[1].contains(c.german)) << reasons[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Reasons, CliGermanReasonTest, testing::ValuesIn(kGermanReasonCases), RowName());

// The help and a refused command line speak the user's language too; the
// commands and options in them stay as they are typed.
TEST_F(CliTest, InGermanTheHelpAndARefusalAreGerman)
{
    ToolSetup german;
    german.environment = {"LANGUAGE=de", "LANG=de_DE.UTF-8"};
    const ToolRun help = RunTool({"--help"}, german);
    EXPECT_EQ(help.nExitCode, 0);
    EXPECT_EQ(help.strOut.rfind("Aufruf: torlund-cli COMMAND", 0), 0u) << help.strOut;
    for (const char* kept : {"restore [options] FILE", "backup [options]", "verify [options] FILE", "check [options] FILE...",
                             "-v, --version", "torlund-cli(1)"})
        EXPECT_NE(help.strOut.find(kept), std::string::npos) << kept << " missing from:\n" << help.strOut;
    // A command's own help: Qt's headings, the options' words and the end, with the options as they are.
    const ToolRun restoreHelp = RunTool({"restore", "--help"}, german);
    EXPECT_EQ(restoreHelp.nExitCode, 0);
    EXPECT_EQ(restoreHelp.strOut.rfind("Aufruf: torlund-cli restore [options] FILE\nSendet FILE,", 0), 0u) << restoreHelp.strOut;
    for (const char* words : {"Optionen:", "Argumente:", "--panel <HOST[:PORT]>", "Die Adresse der Zentrale für diesen Lauf",
                               "-y, --yes", "nicht fragen", "Die zu sendende Sicherungsdatei.",
                               "Der Exit-Status ist nur dann 0, wenn die Zentrale die ganze\nSicherung bestätigt hat"})
        EXPECT_NE(restoreHelp.strOut.find(words), std::string::npos) << words << " missing from:\n" << restoreHelp.strOut;
    EXPECT_EQ(restoreHelp.strOut.find("The panel's address for this run"), std::string::npos) << restoreHelp.strOut;
    const ToolRun englishHelp = RunTool({"restore", "--help"});
    EXPECT_NE(englishHelp.strOut.find("The panel's address for this run"), std::string::npos) << englishHelp.strOut;
    const ToolRun refusedOption = RunTool({"backup", "--model", "KX-1"}, german);
    EXPECT_EQ(refusedOption.nExitCode, 2);
    EXPECT_EQ(refusedOption.strErr,
              "torlund-cli: --model „KX-1“: das Modell ist KR-730 oder KN-730 (siehe „torlund-cli backup --help“)\n");
    const ToolRun refused = RunTool({"--bogus"}, german);
    EXPECT_EQ(refused.nExitCode, 2);
    EXPECT_EQ(refused.strErr, "torlund-cli: unbekannte Option „--bogus“; zuerst kommt ein Befehl (siehe „torlund-cli --help“)\n");
    // English where nothing asks for German.
    EXPECT_EQ(RunTool({"--help"}).strOut.rfind("Usage: torlund-cli COMMAND", 0), 0u);
}

// The password is read from standard input, one line, and never shown: not
// on the terminal as it is typed, not in any output, not in the transcript.
TEST_F(CliTest, APasswordFromStandardInputIsUsedAndNeverShown)
{
    const std::string secret = "Geheim-7731";
    PanelSimulator panel({"--password", QString::fromStdString(secret)});
    const std::string path = Backup(300);
    const QString transcript = QString::fromStdString(files.Path() + "/session.txt");

    const ToolRun factory = RunTool(Restore(panel, path));
    EXPECT_EQ(factory.nExitCode, 4) << "the factory password was taken";
    EXPECT_NE(factory.strErr.find("(panel reply 530)"), std::string::npos) << factory.strErr;

    const ToolRun piped = RunTool(Restore(panel, path, {"--password-stdin", "--transcript", transcript}),
                              {Input::Pipe, secret + "\nthe rest is not read\n"});
    EXPECT_EQ(piped.nExitCode, 0) << piped.strErr;
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(300));
    QFile saved(transcript);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const std::string session = saved.readAll().toStdString();
    EXPECT_NE(session.find("PASS ****"), std::string::npos) << session;
    EXPECT_NE(session.find("STOR KR-730Backup.xml"), std::string::npos) << session;
    for (const std::string& text : {piped.strOut, piped.strErr, session})
        EXPECT_EQ(text.find(secret), std::string::npos) << "the password was shown:\n" << text;

    // Typed on a terminal: asked for, not echoed; then the question.
    Tool typed({"restore", "--password-stdin", "--panel", panel.Address(), QString::fromStdString(path)}, {Input::Terminal});
    ASSERT_TRUE(typed.PumpUntil([&] { return typed.Out().find("Password for the panel: ") != std::string::npos; }, 10s));
    typed.Type(secret + "\n");
    ASSERT_TRUE(typed.PumpUntil([&] { return typed.Out().find("[y/N] ") != std::string::npos; }, 10s)) << typed.Out();
    typed.Type("y\n");
    ASSERT_TRUE(typed.Wait(30s));
    EXPECT_EQ(typed.ExitCode(), 0) << typed.Out();
    EXPECT_EQ(typed.Out().find(secret), std::string::npos) << "the password was echoed:\n" << typed.Out();
}

// The panel comes from the window's settings file; --panel and --user stand
// in for them for the run, each on its own.
TEST_F(CliTest, TheSettingsFileAndTheOptionsThatStandInForIt)
{
    PanelSimulator panel({"--user", "Technik"});
    const QString elsewhere = QStringLiteral("127.0.0.1:%1").arg(ClosedLoopbackPort());
    const QString file = QString::fromStdString(Backup(300));
    struct Case {
        const char* name;
        QString settingsAddress;
        QString settingsUser;
        QStringList options;
    };
    const std::vector<Case> cases = {
        {"the settings", panel.Address(), "Technik", {}},
        {"both options", elsewhere, "Corvex", {"--panel", panel.Address(), "--user", "Technik"}},
        {"--panel only", elsewhere, "Technik", {"--panel", panel.Address()}},
        {"--user only", panel.Address(), "Corvex", {"--user", "Technik"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UsePanel(c.settingsAddress, c.settingsUser);
        const ToolRun run = RunTool(QStringList {"restore", "--yes", "--json"} + c.options + QStringList {file});
        EXPECT_EQ(run.nExitCode, 0) << run.strErr;
        EXPECT_EQ(JsonOf(run.strOut)["panel"].toString(), panel.Address());
        EXPECT_TRUE(panel.Commands().contains("USER Technik"));
        EXPECT_FALSE(panel.Commands().contains("USER Corvex"));
    }
    QFile::remove(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Halvik/Torlund.conf"));
}

// Two runs to two panels go side by side; a second run to a panel that a
// first is sending to is refused, naming the panel, and sends nothing.
TEST_F(CliTest, TwoPanelsAtOnceAndOnePanelOnce)
{
    const std::string first = Backup(2000, 1, "first.XML");
    const std::string second = Backup(2000, 2, "second.XML");
    {
        PanelSimulator kr;
        PanelSimulator kn({"--model", "KN-730"});
        Tool a(Restore(kr, first), {Input::Nothing, "", 200});
        Tool b(Restore(kn, second), {Input::Nothing, "", 200});
        ASSERT_TRUE(a.Wait(30s));
        ASSERT_TRUE(b.Wait(30s));
        EXPECT_EQ(a.ExitCode(), 0) << a.Err();
        EXPECT_EQ(b.ExitCode(), 0) << b.Err();
        EXPECT_EQ(kr.StoredFile("KR-730Backup.xml"), BackupContent(2000, 1));
        EXPECT_EQ(kn.StoredFile("KN-730Backup.xml"), BackupContent(2000, 2));
        // Side by side, not one after the other: each panel took pieces
        // while the other did. 16 pieces at 200 ms each are 3.2 s.
        const std::vector<QJsonObject> piecesA = kr.Events("piece");
        const std::vector<QJsonObject> piecesB = kn.Events("piece");
        ASSERT_EQ(piecesA.size(), 16u);
        ASSERT_EQ(piecesB.size(), 16u);
        EXPECT_LT(piecesA.front()["t"].toDouble(), piecesB.back()["t"].toDouble());
        EXPECT_LT(piecesB.front()["t"].toDouble(), piecesA.back()["t"].toDouble());
    }
    {
        PanelSimulator panel;
        Tool a(Restore(panel, first), {Input::Nothing, "", 100});
        ASSERT_TRUE(a.PumpUntil([&] { return !panel.Pieces().empty(); }, 10s)) << a.Err();
        const ToolRun refused = RunTool(Restore(panel, first));
        EXPECT_EQ(refused.nExitCode, 7) << refused.strErr;
        const std::string line = "Another Torlund is sending a backup to the panel at " + panel.Address().toStdString()
                                 + ": wait until it has finished, then upload again.";
        // The file is checked at once; the lock needs the address resolved, off the event loop's thread.
        EXPECT_EQ(Lines(refused.strOut), (QStringList {QString::fromStdString(first) + " Opened",
                                                       QString::fromStdString(line)}));
        EXPECT_NE(refused.strErr.find("torlund-cli: " + line), std::string::npos) << refused.strErr;
        EXPECT_TRUE(a.Wait(30s));
        EXPECT_EQ(a.ExitCode(), 0) << a.Err();
        EXPECT_EQ(panel.Events("connect").size(), 1u) << "the refused run reached the panel";
        EXPECT_EQ(panel.Commands().filter("STOR").size(), 1);
        EXPECT_EQ(panel.CompletedStores(), 1);
        EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(2000, 1));
        // Once the first has ended, the panel is free again.
        EXPECT_EQ(RunTool(Restore(panel, first)).nExitCode, 0);
    }
}

// The first run's panel, and the other runs that ask for it while it sends.
namespace {

struct OtherRun {
    QString host;
    bool bBackup;
    bool bOtherSession;  // from another session's runtime folder
    QStringList without;
};

struct LockedPanel {
    const char* name;
    QStringList simulator;
    QString holder;  // the host the first run names
    std::vector<OtherRun> others;
};

void PrintTo(const LockedPanel& p, std::ostream* out) { *out << p.name; }

const LockedPanel kLockedPanels[] = {
    {"IPv4 loopback", {}, "127.0.0.1",
     {{"localhost", false, true, {}},
      {"127.1", false, false, {"XDG_RUNTIME_DIR"}},
      {"2130706433", true, false, {"XDG_RUNTIME_DIR"}},
      {"LOCALHOST", false, true, {}}}},
    {"IPv6 loopback", {"--address", "::1"}, "[::1]", {{"[0:0:0:0:0:0:0:1]", false, false, {"XDG_RUNTIME_DIR"}}}},
};

}  // namespace

// One panel is one store, whatever its address is called and whoever asks:
// while one run sends, every other spelling of its address, from another
// session's runtime folder or from none (cron, sudo, su), restore or
// backup, is refused as another Torlund and reaches nothing; 127.0.0.1 and
// ::1 are two panels, each of them one whatever its spelling.
// Each panel is a test of its own.
class CliPanelLockTest : public CliTest, public testing::WithParamInterface<LockedPanel> {};

TEST_P(CliPanelLockTest, OnePanelOneStoreWhateverItsSpellingAndWhoeverAsks)
{
    const LockedPanel& p = GetParam();
    QTemporaryDir otherRuntime;  // another session's
    ASSERT_TRUE(otherRuntime.isValid());
    QFile::setPermissions(otherRuntime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString otherSession = "XDG_RUNTIME_DIR=" + otherRuntime.path();
    const std::string path = Backup(3000);
    PanelSimulator panel(p.simulator);
    const QString port = ":" + QString::number(panel.Port());
    Tool holder({"restore", "--yes", "--panel", p.holder + port, QString::fromStdString(path)}, {Input::Nothing, "", 200});
    ASSERT_TRUE(holder.PumpUntil([&] { return !panel.Pieces().empty(); }, 10s)) << holder.Err();
    for (const OtherRun& o : p.others) {
        SCOPED_TRACE(o.host.toStdString());
        const QString address = o.host + port;
        ToolSetup setup;
        if (o.bOtherSession)
            setup.environment = {otherSession};
        setup.without = o.without;
        const QString saved = QString::fromStdString(files.Path()) + "/taken.XML";
        const ToolRun refused = RunTool(o.bBackup ? QStringList {"backup", "--force", "--output", saved, "--panel", address}
                                                  : QStringList {"restore", "--yes", "--panel", address,
                                                                 QString::fromStdString(path)},
                                        setup);
        EXPECT_EQ(refused.nExitCode, 7) << refused.strOut << refused.strErr;
        const QString line = o.bBackup ? "Another Torlund is using the panel at " + address
                                             + ": wait until it has finished, then back up again."
                                       : "Another Torlund is sending a backup to the panel at " + address
                                             + ": wait until it has finished, then upload again.";
        EXPECT_EQ(Lines(refused.strErr).filter(line).size(), 1) << refused.strErr;
        EXPECT_FALSE(QFile::exists(saved));
    }
    ASSERT_FALSE(holder.Ended()) << "the first run ended before the others were refused";
    EXPECT_TRUE(holder.Wait(30s));
    EXPECT_EQ(holder.ExitCode(), 0) << holder.Err();
    EXPECT_EQ(panel.Events("connect").size(), 1u) << "a refused run reached the panel";
    EXPECT_EQ(panel.Commands().filter("STOR").size(), 1);
    EXPECT_EQ(panel.CompletedStores(), 1);
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(3000));
}

INSTANTIATE_TEST_SUITE_P(Panels, CliPanelLockTest, testing::ValuesIn(kLockedPanels), RowName());

// The kernel holds the lock for the process: a run killed with SIGKILL
// leaves nothing that keeps the next run from the panel.
TEST_F(CliTest, ARunKilledWhileItSendsLeavesThePanelFree)
{
    PanelSimulator panel;
    const std::string path = Backup(3000);
    Tool holder(Restore(panel, path), {Input::Nothing, "", 200});
    ASSERT_TRUE(holder.PumpUntil([&] { return !panel.Pieces().empty(); }, 10s)) << holder.Err();
    holder.Signal(SIGKILL);
    ASSERT_TRUE(holder.Wait(10s));
    ASSERT_EQ(holder.TermSignal(), SIGKILL);
    const ToolRun next = RunTool(Restore(panel, path));
    EXPECT_EQ(next.nExitCode, 0) << next.strOut << next.strErr;
    EXPECT_EQ(panel.CompletedStores(), 1) << "the killed store is broken off, the next one whole";
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(3000));
}

// A lock that cannot be made is said as such, with the folder, the reason
// and what to do; never "another Torlund", exit status 4 (not 7's), and
// nothing reaches the panel. The folder is hidden in a private mount
// namespace of the run's own, so the machine's stays as it is.
TEST_F(CliTest, ALockThatCannotBeMadeSaysWhy)
{
    const std::string folder = CPanelLock::Folder();
    if (geteuid() != 0)
        GTEST_SKIP() << "a private mount namespace needs root here";
    if (folder != "/run/lock")
        GTEST_SKIP() << "the lock folder here is " << folder << ", where the test's own files are";
    const QString probe = "unshare -m --propagation private sh -c 'mount -t tmpfs tmpfs /run/lock' 2>/dev/null";
    if (std::system(probe.toLocal8Bit().constData()) != 0)
        GTEST_SKIP() << "unshare -m with a mount is not allowed here";

    PanelSimulator panel;
    const std::string path = Backup(1000);
    const std::string lockFile = folder + "/" + CPanelLock::FileName("127.0.0.1", static_cast<unsigned short>(panel.Port()));
    const std::string fresh = "mount -t tmpfs -o mode=1777 tmpfs " + folder;
    const struct Case {
        const char* name;
        std::string setUp;  // in the namespace, before the run
        std::string words;
        bool bBackup;
    } cases[] = {
        {"a read-only lock folder", "mount -t tmpfs -o ro,mode=1777 tmpfs " + folder,
         folder + ": Read-only file system. The lock keeps two Torlunds from sending to one panel at once: make "
             + folder + " writable for every user (mode 1777), then try again.", false},
        {"a read-only lock folder, for a backup", "mount -t tmpfs -o ro,mode=1777 tmpfs " + folder,
         folder + ": Read-only file system.", true},
        {"a symbolic link in the lock's place", fresh + " && ln -s /etc/passwd " + lockFile,
         folder + ": " + lockFile + " is a symbolic link, not a lock file. Remove it, then try again.", false},
        {"a FIFO in the lock's place", fresh + " && mkfifo " + lockFile,
         folder + ": " + lockFile + " is not a plain file. Remove it, then try again.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolSetup setup;
        setup.wrapper = {"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
                         QString::fromStdString(c.setUp) + " && exec \"$0\" \"$@\""};
        const QString saved = QString::fromStdString(files.Path()) + "/taken.XML";
        const QStringList command = c.bBackup ? QStringList {"backup", "--json", "--force", "--output", saved, "--panel", panel.Address()}
                                              : QStringList {"restore", "--json", "--yes", "--panel", panel.Address(),
                                                             QString::fromStdString(path)};
        const ToolRun run = RunTool(command, setup, 20s);
        EXPECT_EQ(run.nExitCode, 4) << run.strOut << run.strErr;
        const QString said = "torlund-cli: Torlund cannot make its lock for the panel at " + panel.Address() + " in "
                             + QString::fromStdString(c.words);
        EXPECT_EQ(Lines(run.strErr).filter(said).size(), 1) << run.strErr;
        EXPECT_EQ(run.strOut.find("Another Torlund"), std::string::npos) << run.strOut;
        EXPECT_EQ(run.strErr.find("Another Torlund"), std::string::npos) << run.strErr;
        const QJsonObject report = JsonOf(run.strOut);
        EXPECT_EQ(report["stage"].toString(), "lock");
        EXPECT_EQ(report["exit_status"].toInt(), 4);
        EXPECT_TRUE(report["reason"].toString().contains("cannot make its lock")) << run.strOut;
        EXPECT_FALSE(QFile::exists(saved));
    }
    EXPECT_TRUE(panel.Events("connect").empty()) << "a run without its lock reached the panel";
}

// A panel address in the settings that is no address is refused as such
// before any lock, never taken for another Torlund's (a lock file named by
// it could not even be made).
TEST_F(CliTest, AnAddressThatIsNoAddressIsRefusedAsSuch)
{
    const QString settingsFile = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Halvik/Torlund.conf";
    const std::string path = Backup(500);
    const QString longName(243, 'a');
    const struct Case {
        QString address;
        QString named;  // in the line on standard error
    } cases[] = {
        {"a/b", "\"a/b\""},
        {"../../x:21", "\"../../x:21\""},
        {"[::1", "\"[::1\""},
        {"127.0.0.1:abc", "\"127.0.0.1:abc\""},
        {longName + ":21", longName.left(40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        QDir().mkpath(QFileInfo(settingsFile).absolutePath());
        QFile settings(settingsFile);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write("[Panel]\nAddress=" + c.address.toUtf8() + "\n");
        settings.close();
        const ToolRun run = RunTool({"restore", "--yes", QString::fromStdString(path)});
        EXPECT_EQ(run.nExitCode, 4) << run.strOut << run.strErr;
        EXPECT_EQ(Lines(run.strErr).filter("torlund-cli: ").filter(c.named).size(), 1) << run.strErr;
        EXPECT_EQ(run.strErr.find("Another Torlund"), std::string::npos) << run.strErr;
        EXPECT_EQ(run.strErr.find("cannot make its lock"), std::string::npos) << run.strErr;
    }
    QFile::remove(settingsFile);
}

// Many panels the way the README shows: xargs -P reads "address backup"
// pairs and runs one tool per panel, each run's JSON object kept.
TEST_F(CliTest, ManyPanelsWithXargsAsTheReadmeShows)
{
    PanelSimulator a;
    PanelSimulator b({"--model", "KN-730"});
    PanelSimulator c;
    const std::string kr = Backup(600, 1, "kr.XML");
    const std::string kn = Backup(600, 2, "kn.XML");
    const std::string list = files.Write("panels.txt", a.Address().toStdString() + " " + kr + "\n" + b.Address().toStdString()
                                                           + " " + kn + "\n" + c.Address().toStdString() + " " + kr + "\n");
    const std::string results = files.Path() + "/results";
    QDir().mkpath(QString::fromStdString(results));
    const std::string folder = QFileInfo(TORLUND_CLI).absolutePath().toStdString();
    // The README's lines as they stand, with the tool found on PATH as where it is installed.
    const std::string script = "cd '" + files.Path() + "' && export PATH='" + folder + "':$PATH "
        "TORLUND_TEST_PIECE_PAUSE_MS=10 &&\n"
        "xargs -P 8 -L 1 sh -c 'torlund-cli restore --yes --quiet --json \\\n"
        "    --panel \"$0\" \"$1\" >\"results/$0.json\" 2>\"results/$0.log\"' <panels.txt\n";
    const std::optional<int> ended = RunShellScript(script, 60s);
    ASSERT_TRUE(ended.has_value());
    const int status = *ended;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xargs said " << status;
    for (const PanelSimulator* panel : {&a, &b, &c}) {
        QFile json(QString::fromStdString(results) + "/" + panel->Address() + ".json");
        ASSERT_TRUE(json.open(QIODevice::ReadOnly)) << json.fileName().toStdString();
        const QJsonObject report = JsonOf(json.readAll().toStdString());
        EXPECT_EQ(report["outcome"].toString(), "confirmed");
        EXPECT_EQ(report["panel"].toString(), panel->Address());
    }
    EXPECT_EQ(a.StoredFile("KR-730Backup.xml"), BackupContent(600, 1));
    EXPECT_EQ(b.StoredFile("KN-730Backup.xml"), BackupContent(600, 2));
    EXPECT_EQ(c.StoredFile("KR-730Backup.xml"), BackupContent(600, 1));
}

// A real FTP server, Debian's vsftpd, takes the restore byte for byte; a
// Ctrl-C half-way leaves it no confirmed store.
TEST_F(CliTest, RestoresToVsftpdBacksUpFromItAndACtrlCLeavesItNoConfirmedStore)
{
    VsftpdOptions options;
    options.bConnectFromPort20 = false;  // port 20 is one for the machine, and tests run side by side
    VsftpdServer server(options);
    if (!server.SkipReason().empty())
        GTEST_SKIP() << server.SkipReason();
    const QString address = QString::fromStdString(server.Address());
    const std::string path = Backup(3000);
    const ToolRun run = RunTool({"restore", "--yes", "--panel", address, QString::fromStdString(path)});
    EXPECT_EQ(run.nExitCode, 0) << run.strErr;
    EXPECT_EQ(Lines(run.strOut), ConfirmedLog(path, 3000));
    EXPECT_EQ(server.StoredFile("KR-730Backup.xml"), BackupContent(3000));
    ASSERT_TRUE(server.WaitForTransfers(1, 5s));
    EXPECT_EQ(server.Transfers().back().cCompletion, 'c');

    // What it holds now is the backup that a backup takes.
    const ToolRun backup = RunTool({"backup", "--panel", address, "--output", "-"});
    EXPECT_EQ(backup.nExitCode, 0) << backup.strErr;
    EXPECT_EQ(backup.strOut, BackupContent(3000));
    ASSERT_TRUE(server.WaitForTransfers(3, 5s));  // the restore's read-back, then the backup

    // A server takes a file of any name: a KN-730 backup for this KR-730
    // "panel" is refused before any STOR, so that no untrue confirmation
    // and no stray file come of it.
    const ToolRun otherModel = RunTool({"restore", "--yes", "--panel", address, QString::fromStdString(Backup(1000, 2, "kn.XML"))});
    EXPECT_EQ(otherModel.nExitCode, 5) << otherModel.strErr;
    EXPECT_NE(otherModel.strErr.find("The panel lists KR-730Backup.xml and no KN-730Backup.xml"), std::string::npos)
        << otherModel.strErr;
    EXPECT_FALSE(server.StoredFile("KN-730Backup.xml").has_value());
    EXPECT_EQ(server.Transfers().size(), 3u);

    Tool stopped({"restore", "--yes", "--panel", address, QString::fromStdString(Backup(6000))}, {Input::Nothing, "", 100});
    ASSERT_TRUE(stopped.PumpUntil([&] { return stopped.Err().find(" %  ") != std::string::npos; }, 10s)) << stopped.Err();
    stopped.Signal(SIGINT);
    ASSERT_TRUE(stopped.Wait(10s));
    EXPECT_EQ(stopped.TermSignal(), SIGINT);
    EXPECT_FALSE(Lines(stopped.Out()).contains("Successful Completion"));
    ASSERT_TRUE(server.WaitForTransfers(4, 5s));
    EXPECT_EQ(server.Transfers().back().cCompletion, 'i') << "the server took a broken-off store as complete";
}

// The product's pace with no test seam: a second after each piece.
TEST_F(CliTest, RealPaceIsASecondAfterEachPiece)
{
    PanelSimulator panel;
    const ToolRun run = RunTool(Restore(panel, Backup(300)), {Input::Nothing, "", 0}, 30s);
    EXPECT_EQ(run.nExitCode, 0) << run.strErr;
    const std::vector<QJsonObject> pieces = panel.Events("piece");
    ASSERT_EQ(pieces.size(), 3u);
    ExpectASecondBetweenPieces(pieces);
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(300));
}

// --quiet leaves the log's lines and a failure's reason, nothing else.
TEST_F(CliTest, QuietLeavesTheLogAndAFailuresReason)
{
    const std::string path = Backup(1000);
    PanelSimulator panel;
    const ToolRun confirmed = RunTool(Restore(panel, path, {"--quiet"}));
    EXPECT_EQ(confirmed.nExitCode, 0);
    EXPECT_EQ(Lines(confirmed.strOut), ConfirmedLog(path, 1000));
    EXPECT_EQ(confirmed.strErr, "");
    PanelSimulator refusing({"--refuse-login"});
    const ToolRun failed = RunTool(Restore(refusing, path, {"-q"}));
    EXPECT_EQ(failed.nExitCode, 4);
    EXPECT_EQ(Lines(failed.strErr).size(), 1) << failed.strErr;
    EXPECT_EQ(failed.strErr.rfind("torlund-cli: Login failed: the panel refused", 0), 0u) << failed.strErr;
}

// Where scripts run (cron, sudo, su, env -i: no XDG_RUNTIME_DIR, no HOME, no
// PATH, no D-Bus), --quiet is still quiet: nothing at all on standard error
// after a confirmed restore, no Qt message of its own; a failure says only
// its reason.
TEST_F(CliTest, QuietIsQuietUnderEnvMinusI)
{
    const std::string path = Backup(1000);
    TempDir config;
    ToolSetup bare;
    bare.bOnlyGivenEnvironment = true;
    bare.environment = {"TORLUND_LOOPBACK_ONLY=1", "XDG_CONFIG_HOME=" + QString::fromStdString(config.Path())};
    PanelSimulator panel;
    const ToolRun confirmed = RunTool(Restore(panel, path, {"--quiet"}), bare);
    EXPECT_EQ(confirmed.nExitCode, 0) << confirmed.strErr;
    EXPECT_EQ(Lines(confirmed.strOut), ConfirmedLog(path, 1000));
    EXPECT_EQ(confirmed.strErr, "") << "a quiet restore wrote to standard error";
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(1000));

    PanelSimulator refusing({"--refuse-login"});
    const ToolRun failed = RunTool(Restore(refusing, path, {"--quiet"}), bare);
    EXPECT_EQ(failed.nExitCode, 4);
    ASSERT_EQ(Lines(failed.strErr).size(), 1) << failed.strErr;
    EXPECT_EQ(failed.strErr.rfind("torlund-cli: Login failed: the panel refused", 0), 0u) << failed.strErr;

    // Without --quiet the tool says what it does, but still no Qt message.
    const ToolRun plain = RunTool(Restore(panel, path), bare);
    EXPECT_EQ(plain.nExitCode, 0);
    EXPECT_EQ(plain.strErr.find("QStandardPaths"), std::string::npos) << plain.strErr;
    EXPECT_EQ(plain.strErr.find("XDG_RUNTIME_DIR"), std::string::npos) << plain.strErr;
}

// The transcript for people: every line of the session carries its time from
// the session's start; commands and replies are as they went, the password
// masked; libcurl's own notes are not among them but apart, after them.
// `--transcript -` puts it on standard output, and the log's lines then go to
// standard error.
TEST_F(CliTest, TheTranscriptOnStandardOutputIsForPeople)
{
    const std::string secret = "Geheim-4711";
    PanelSimulator panel({"--password", QString::fromStdString(secret)});
    const std::string path = Backup(600);
    const ToolRun run = RunTool(Restore(panel, path, {"--password-stdin", "--transcript", "-"}),
                                {Input::Pipe, secret + "\n"});
    ASSERT_EQ(run.nExitCode, 0) << run.strErr;
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("-"))) << "a file named - was written";
    for (const QString& line : ConfirmedLog(path, 600))
        EXPECT_TRUE(Lines(run.strErr).contains(line)) << line.toStdString() << " not on standard error:\n" << run.strErr;

    const QStringList lines = Lines(run.strOut);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith("Session with the panel, ")) << run.strOut;
    const qsizetype notesAt = lines.indexOf(QRegularExpression("^The FTP library's \\(libcurl's\\) own notes.*"));
    ASSERT_GT(notesAt, 0) << "libcurl's notes are not kept apart:\n" << run.strOut;
    const QRegularExpression timed(R"(^ *(\d+\.\d{3})  (->|<-|\*\*|\.\.|!!) (.*)$)");
    double last = 0;
    QStringList sent;
    QStringList replies;
    for (qsizetype i = 1; i < notesAt; ++i) {
        if (lines[i].isEmpty())
            continue;
        const QRegularExpressionMatch m = timed.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << "not a timed line of the session: " << lines[i].toStdString();
        EXPECT_GE(m.captured(1).toDouble(), last) << lines[i].toStdString();
        last = m.captured(1).toDouble();
        if (m.captured(2) == "->")
            sent << m.captured(3);
        if (m.captured(2) == "<-")
            replies << m.captured(3);
    }
    EXPECT_LT(last, 30.0) << "the times are not counted from the session's start";
    // The commands as they were sent, the password masked; the replies as the panel sent them.
    EXPECT_TRUE(sent.contains("USER Corvex")) << sent.join(" | ").toStdString();
    EXPECT_TRUE(sent.contains("PASS ****")) << sent.join(" | ").toStdString();
    EXPECT_TRUE(sent.contains("STOR KR-730Backup.xml")) << sent.join(" | ").toStdString();
    EXPECT_TRUE(replies.contains("226 Transfer complete.")) << replies.join(" | ").toStdString();
    EXPECT_EQ(run.strOut.find(secret), std::string::npos);
    EXPECT_EQ(run.strErr.find(secret), std::string::npos);
    // curl's internals, which read like errors, only among its notes.
    for (const char* internal : {"Found bundle", "ftp_perform ends", "inet_ntop", "Connection #0"})
        for (qsizetype i = 0; i < notesAt; ++i)
            EXPECT_FALSE(lines[i].contains(internal)) << lines[i].toStdString();
}

// --verbose (-v), as curl's -v: the session's commands and replies on
// standard error while it happens, the password masked; standard output
// keeps the log's lines.
TEST_F(CliTest, VerboseShowsTheSessionAsItHappens)
{
    const std::string secret = "Geheim-0815";
    PanelSimulator panel({"--password", QString::fromStdString(secret)});
    const std::string path = Backup(2000);
    // 16 pieces at 200 ms: the store lasts some seconds, seen from outside while it runs.
    Tool tool(Restore(panel, path, {"-v", "--password-stdin"}), {Input::Pipe, secret + "\n", 200});
    ASSERT_TRUE(tool.PumpUntil([&] { return tool.Err().find("-> STOR KR-730Backup.xml") != std::string::npos; }, 20s))
        << tool.Err();
    EXPECT_FALSE(tool.Ended());
    EXPECT_EQ(tool.Out().find("Successful Completion"), std::string::npos) << "the session was told only at its end";
    ASSERT_TRUE(tool.Wait(30s));
    EXPECT_EQ(tool.ExitCode(), 0) << tool.Err();
    EXPECT_EQ(Lines(tool.Out()), ConfirmedLog(path, 2000));
    const QStringList err = Lines(tool.Err());
    EXPECT_EQ(err.filter(QRegularExpression(R"(^ *\d+\.\d{3}  -> PASS \*\*\*\*$)")).size(), 1) << tool.Err();
    EXPECT_EQ(err.filter(QRegularExpression(R"(^ *\d+\.\d{3}  <- 226 )")).size(), 3) << "the listing's, the store's and the read-back's";
    EXPECT_EQ(err.filter(QRegularExpression(R"(\.\. 2000 bytes sent over the data connection in 16 pieces$)")).size(), 1)
        << tool.Err();
    EXPECT_EQ(tool.Err().find(secret), std::string::npos);
    EXPECT_EQ(tool.Err().find("Found bundle"), std::string::npos) << "libcurl's notes are not the session";
}

// The help, the version and a command's help, without a display.
TEST_F(CliTest, HelpAndVersion)
{
    const ToolRun version = RunTool({"--version"});
    EXPECT_EQ(version.nExitCode, 0);
    EXPECT_EQ(version.strOut, "torlund-cli 1.0.0.1\n");
    for (const QStringList& arguments : {QStringList {"--help"}, QStringList {"-h"}, QStringList {"help"}}) {
        const ToolRun help = RunTool(arguments);
        EXPECT_EQ(help.nExitCode, 0);
        EXPECT_EQ(help.strErr, "");
        EXPECT_EQ(help.strOut.rfind("Usage: torlund-cli COMMAND", 0), 0u) << help.strOut;
        EXPECT_NE(help.strOut.find("restore [options] FILE"), std::string::npos) << help.strOut;
        EXPECT_NE(help.strOut.find("backup [options]"), std::string::npos) << help.strOut;
        EXPECT_NE(help.strOut.find("verify [options] FILE"), std::string::npos) << help.strOut;
        EXPECT_NE(help.strOut.find("check [options] FILE..."), std::string::npos) << help.strOut;
        EXPECT_NE(help.strOut.find("torlund-cli(1)"), std::string::npos) << help.strOut;
        EXPECT_NE(help.strOut.find("After a command, -v is --verbose"), std::string::npos) << help.strOut;
    }
    const ToolRun restore = RunTool({"restore", "--help"});
    EXPECT_EQ(restore.nExitCode, 0);
    EXPECT_EQ(restore.strOut.rfind("Usage: torlund-cli restore [options] FILE\n", 0), 0u) << restore.strOut;
    for (const char* option : {"--panel <HOST[:PORT]>", "--user <NAME>", "--password-stdin", "-y, --yes", "-q, --quiet",
                               "-v, --verbose",
                               "--json", "--transcript <FILE>", "--no-read-back", "-h, --help", "torlund-cli(1)"})
        EXPECT_NE(restore.strOut.find(option), std::string::npos) << option << " missing from:\n" << restore.strOut;
    const ToolRun backup = RunTool({"backup", "--help"});
    EXPECT_EQ(backup.nExitCode, 0);
    EXPECT_EQ(backup.strOut.rfind("Usage: torlund-cli backup [options]\n", 0), 0u) << backup.strOut;
    for (const char* option : {"--panel <HOST[:PORT]>", "-o, --output <FILE>", "-f, --force", "--model <MODEL>", "--json"})
        EXPECT_NE(backup.strOut.find(option), std::string::npos) << option << " missing from:\n" << backup.strOut;
    const ToolRun verify = RunTool({"verify", "--help"});
    EXPECT_EQ(verify.nExitCode, 0);
    EXPECT_EQ(verify.strOut.rfind("Usage: torlund-cli verify [options] FILE\n", 0), 0u) << verify.strOut;
    for (const char* option : {"--panel <HOST[:PORT]>", "--user <NAME>", "--password-stdin", "-q, --quiet", "--json",
                               "--transcript <FILE>", "9 when it holds another"})
        EXPECT_NE(verify.strOut.find(option), std::string::npos) << option << " missing from:\n" << verify.strOut;
    const ToolRun check = RunTool({"check", "--help"});
    EXPECT_EQ(check.nExitCode, 0);
    EXPECT_EQ(check.strOut.rfind("Usage: torlund-cli check [options] FILE...\n", 0), 0u) << check.strOut;
    EXPECT_NE(check.strOut.find("--json"), std::string::npos) << check.strOut;
}

// --json after a restore says how the read-back went: equal, different
// (with the first differing byte: no exit status 0), not compared (the
// panel's verdict stands), or off; --no-read-back fetches nothing.
TEST_F(CliTest, JsonSaysHowTheReadBackWent)
{
    struct Case {
        const char* name;
        QStringList simulator;
        QStringList options;
        int nExitCode;
        const char* readBack;    // nullptr: null
        qint64 nFirstDifference; // -1: null
        bool bRetrieved;
    };
    const std::vector<Case> cases = {
        {"equal", {}, {}, 0, "equal", -1, true},
        {"a byte flipped", {"--flip-stored-byte", "200"}, {}, 6, "different", 200, true},
        {"RETR refused", {"--fail", "RETR=550 Not allowed."}, {}, 0, "not-compared", -1, true},
        {"off", {"--flip-stored-byte", "200"}, {"--no-read-back"}, 0, "off", -1, false},
        {"not reached: the store failed", {"--final-reply", "452 Insufficient storage space."}, {}, 6, nullptr, -1, false},
    };
    const std::string path = Backup(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel(c.simulator);
        const ToolRun run = RunTool(Restore(panel, path, QStringList {"--json"} + c.options));
        EXPECT_EQ(run.nExitCode, c.nExitCode) << run.strErr;
        const QJsonObject report = JsonOf(run.strOut);
        if (c.readBack == nullptr) {
            EXPECT_TRUE(report["read_back"].isNull()) << run.strOut;
        } else {
            EXPECT_EQ(report["read_back"].toString(), c.readBack) << run.strOut;
        }
        if (c.nFirstDifference < 0) {
            EXPECT_TRUE(report["first_difference"].isNull()) << run.strOut;
        } else {
            EXPECT_EQ(report["first_difference"].toInteger(), c.nFirstDifference) << run.strOut;
            EXPECT_EQ(report["outcome"].toString(), "failed");
            EXPECT_EQ(Lines(run.strErr).filter("Successful Completion").size(), 0) << run.strErr;
        }
        if (c.readBack != nullptr && std::string(c.readBack) == "equal") {
            EXPECT_EQ(report["read_back_length"].toInteger(), 1000) << run.strOut;
        }
        EXPECT_EQ(panel.Commands().filter(QRegularExpression("^RETR ")).size(), c.bRetrieved ? 1 : 0)
            << panel.Commands().join(" | ").toStdString();
    }
}

// torlund-cli backup: the panel's backup saved whole, under the suggested
// name in a folder, under a name of the user's, or to standard output with
// the log's lines on standard error.
TEST_F(CliTest, BackupSavesThePanelsFileWhereItIsTold)
{
    PanelSimulator panel({"--model", "KN-730"});
    const std::string held = panel.StoredFile("KN-730Backup.xml");
    ASSERT_FALSE(held.empty());
    const QString size = QString::number(held.size());
    const QStringList backup {"backup", "--panel", panel.Address()};

    // A folder: the suggested name, with the model, the address and the date.
    const ToolRun intoFolder = RunTool(backup + QStringList {"--output", QString::fromStdString(files.Path())});
    EXPECT_EQ(intoFolder.nExitCode, 0) << intoFolder.strErr;
    const QStringList saved = QDir(QString::fromStdString(files.Path())).entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1) << saved.join(", ").toStdString();
    EXPECT_EQ(saved.first(), QStringLiteral("KN-730Backup-127.0.0.1_%1-%2.XML")
                                 .arg(panel.Port()).arg(QDate::currentDate().toString("yyyy-MM-dd")));
    const QString savedPath = QString::fromStdString(files.Path()) + "/" + saved.first();
    EXPECT_EQ(ReadWhole(savedPath), held);
    EXPECT_EQ(Lines(intoFolder.strOut).last(), "Backup saved: " + savedPath + " (" + size + " bytes)") << intoFolder.strOut;
    EXPECT_FALSE(Lines(intoFolder.strOut).contains("Successful Completion"));

    // A name of the user's, with --json: the object names it.
    const QString named = QString::fromStdString(files.Path()) + "/site 4.XML";
    const ToolRun asNamed = RunTool(backup + QStringList {"--output", named, "--json"});
    EXPECT_EQ(asNamed.nExitCode, 0) << asNamed.strErr;
    EXPECT_EQ(ReadWhole(named), held);
    const QJsonObject report = JsonOf(asNamed.strOut);
    EXPECT_EQ(report["command"].toString(), "backup");
    EXPECT_EQ(report["outcome"].toString(), "confirmed");
    EXPECT_EQ(report["stage"].toString(), "transfer");
    EXPECT_EQ(report["file"].toString(), named);
    EXPECT_EQ(report["bytes_received"].toInteger(), static_cast<qint64>(held.size()));
    EXPECT_EQ(report["panel"].toString(), panel.Address());
    EXPECT_FALSE(report.contains("bytes_sent")) << "a restore's member in a backup's object";

    // Standard output: the bytes and nothing else.
    const ToolRun toOutput = RunTool(backup + QStringList {"--output", "-"});
    EXPECT_EQ(toOutput.nExitCode, 0) << toOutput.strErr;
    EXPECT_EQ(toOutput.strOut, held);
    EXPECT_TRUE(Lines(toOutput.strErr).contains("Backup written to standard output (" + size + " bytes)")) << toOutput.strErr;

    EXPECT_EQ(panel.CompletedStores(), 0) << "a backup wrote to the panel";
    EXPECT_TRUE(panel.Commands().filter(QRegularExpression("^(STOR|DELE|RNFR|APPE) ")).isEmpty());
}

// The ways a backup is refused or fails. In the options and the reason,
// {there} stands for a file of the technician's own and {folder} for a
// folder, both in the test's folder.
namespace {

struct BackupRefusalCase {
    const char* name;
    QStringList simulator;
    QStringList options;
    int nExitCode;
    const char* reason;   // in the last line on standard error
    bool bReached;        // the panel was connected to
    bool bSuggestedNameThere = false;  // yesterday's file stands under the name suggested in {folder}
    const char* stdoutFile = nullptr;  // standard output, in place of a pipe
    const char* lastLogLine = nullptr; // how the log ends, where it says more than "Backup failed: " and the reason
};

void PrintTo(const BackupRefusalCase& c, std::ostream* out) { *out << c.name; }

const BackupRefusalCase kBackupRefusalCases[] = {
    {"a file there", {}, {"--output", "{there}"}, 2, "is already there: give --force", false},
    {"a folder that is not there", {}, {"--output", "/no/such/folder/b.XML"}, 2, "the folder /no/such/folder does not exist", false},
    // Its slash says a folder is meant: never a file of that name.
    {"a folder with its slash that is not there", {}, {"--output", "{folder}/new/"}, 2,
     "the folder {folder}/new does not exist", false},
    {"no such model", {}, {"--model", "KX-1"}, 2, "--model 'KX-1'", false},
    {"a file argument", {}, {"b.XML"}, 2, "--output FILE, not 'b.XML'", false},
    {"--json with standard output", {}, {"--output", "-", "--json"}, 2, "cannot both have standard output", false},
    {"the suggested name there", {}, {"--output", "{folder}"}, 2,
     "is already there: give --force to replace it, or --output with another name; nothing was fetched", true,
     true, nullptr,
     "is already there: give --force to replace it, or --output with another name. Nothing was fetched or saved."},
    {"--model for the model the panel has not", {}, {"--model", "KN-730", "--output", "{folder}"},
     2, "the panel holds no KN-730 backup, only the other model's", true, false, nullptr,
     "Backup cancelled: the panel holds no KN-730 backup, only the other model's"},
    {"the login refused", {"--refuse-login"}, {"--output", "{folder}"}, 4, "(panel reply 530)", true},
    {"no backup listed", {"--no-xml"}, {"--output", "{folder}"}, 5,
     "so there is no backup to take: the address may be another device's, or the user may not see the panel's "
     "own files. Do not reset the panel before its backup is taken. Nothing was saved.", true},
    {"RETR refused", {"--fail", "RETR=550 Permission denied."}, {"--output", "{folder}"}, 6,
     "(panel reply 550). Nothing was saved.", true},
    // The fetch went well; what was saved is not whole: not a bad backup file (3).
    {"standard output full", {}, {"--output", "-"}, 6,
     "Writing the backup to standard output failed: No space left on device.", true, false, "/dev/full"},
};

}  // namespace

// A backup never replaces a file unasked, never leaves a file of its own
// where it failed, and each way it ends has its exit status.
// Each way is a test of its own.
class CliBackupRefusalTest : public CliTest, public testing::WithParamInterface<BackupRefusalCase> {
protected:
    void SetUp() override { QDir().mkpath(QString::fromStdString(folder)); }
    QString Placed(QString text) const
    {
        return text.replace("{there}", there).replace("{folder}", QString::fromStdString(folder));
    }
    QStringList Placed(QStringList texts) const
    {
        for (QString& text : texts)
            text = Placed(text);
        return texts;
    }

    const QString there = QString::fromStdString(files.Write("there.XML", "the technician's own file"));
    const std::string folder = files.Path() + "/out";
};

TEST_P(CliBackupRefusalTest, BackupFailuresAndRefusalsHaveTheirStatus)
{
    const BackupRefusalCase& c = GetParam();
    PanelSimulator panel(c.simulator);
    if (c.bSuggestedNameThere) {
        const QString name = QStringLiteral("%1/KR-730Backup-127.0.0.1_%2-%3.XML")
                                 .arg(QString::fromStdString(folder)).arg(panel.Port())
                                 .arg(QDate::currentDate().toString("yyyy-MM-dd"));
        std::ofstream(name.toStdString()) << "yesterday's";
    }
    const QStringList before = QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden);
    ToolSetup setup;
    if (c.stdoutFile != nullptr)
        setup.strStdout = c.stdoutFile;
    const ToolRun run = RunTool(QStringList {"backup", "--panel", panel.Address()} + Placed(c.options), setup);
    EXPECT_EQ(run.nExitCode, c.nExitCode) << run.strOut << run.strErr;
    ASSERT_FALSE(Lines(run.strErr).isEmpty());
    EXPECT_TRUE(Lines(run.strErr).last().startsWith("torlund-cli: ")) << run.strErr;
    EXPECT_TRUE(Lines(run.strErr).last().contains(Placed(c.reason))) << run.strErr;
    if (c.lastLogLine != nullptr) {
        ASSERT_FALSE(Lines(run.strOut).isEmpty());
        EXPECT_TRUE(Lines(run.strOut).last().contains(c.lastLogLine)) << run.strOut;
    }
    EXPECT_EQ(!panel.Events("connect").empty(), c.bReached);
    EXPECT_TRUE(panel.Commands().filter(QRegularExpression("^RETR ")).isEmpty() || c.nExitCode == 6)
        << "fetched though refused: " << panel.Commands().join(" | ").toStdString();
    EXPECT_EQ(ReadWhole(there), "the technician's own file");
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden), before)
        << "a file was left or replaced";
}

INSTANTIATE_TEST_SUITE_P(Ways, CliBackupRefusalTest, testing::ValuesIn(kBackupRefusalCases), RowName());

// --force replaces a file that is there.
TEST_F(CliTest, BackupWithForceReplacesAFileThatIsThere)
{
    const QString there = QString::fromStdString(files.Write("there.XML", "the technician's own file"));
    PanelSimulator panel;
    const ToolRun forced = RunTool({"backup", "--panel", panel.Address(), "--output", there, "--force"});
    EXPECT_EQ(forced.nExitCode, 0) << forced.strErr;
    EXPECT_EQ(ReadWhole(there), panel.StoredFile("KR-730Backup.xml"));
}

// A full disk, under and over Qt's 16 KiB buffer, with no room or room for
// a part: no backup is "saved", the exit status is the failed save's, the
// JSON says why, and the good backup under the name stays byte for byte. A
// transcript on a full disk is said in words and in the JSON; the restore's
// own status stays what the panel said.
TEST_F(CliTest, NothingIsSavedOnAFullDiskAndTheGoodFileStays)
{
    struct Case {
        const char* name;
        size_t nBackup;
        size_t nFree;
    };
    const Case cases[] = {
        {"small, no room", 2484, 0},
        {"small, room for a part", 9894, 8192},
        {"over the buffer, room for a part", 40 * 1024, 16 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(256 * 1024);
        if (!disk.SkipReason().empty())
            GTEST_SKIP() << disk.SkipReason();
        PanelSimulator panel;
        std::ofstream(panel.Directory().toStdString() + "/KR-730Backup.xml", std::ios::binary | std::ios::trunc)
            << BackupContent(c.nBackup);
        const QString good = QString::fromStdString(disk.Path() + "/good.XML");
        const std::string goodContent = BackupContent(3000);
        std::ofstream(good.toStdString(), std::ios::binary) << goodContent;
        ASSERT_TRUE(disk.Fill(c.nFree)) << disk.FreeBytes();
        const QStringList before = QDir(QString::fromStdString(disk.Path())).entryList(QDir::Files | QDir::Hidden);

        const ToolRun run = RunTool({"backup", "--panel", panel.Address(), "--output", good, "--force", "--json"});
        EXPECT_EQ(run.nExitCode, 6) << run.strErr;
        const QString why = "Saving the backup as " + good + " failed: No space left on device.";
        EXPECT_TRUE(Lines(run.strErr).last().contains(why)) << run.strErr;
        EXPECT_TRUE(Lines(run.strErr).filter("Backup saved").isEmpty()) << run.strErr;
        const QJsonObject report = JsonOf(run.strOut);
        EXPECT_EQ(report["outcome"].toString(), "failed");
        EXPECT_EQ(report["reason"].toString(), why);
        EXPECT_EQ(report["reason_code"].toString(), "backup.save-failed");
        EXPECT_TRUE(report["file"].isNull()) << "the object names a file that was not saved";
        EXPECT_EQ(report["bytes_received"].toInteger(), static_cast<qint64>(c.nBackup))
            << "the whole backup came from the panel; only its save failed";
        EXPECT_EQ(ReadWhole(good), goodContent) << "the good backup was touched";
        EXPECT_EQ(QDir(QString::fromStdString(disk.Path())).entryList(QDir::Files | QDir::Hidden), before)
            << "a part of a file was left beside it";
    }

    SmallDisk disk(64 * 1024);
    if (!disk.SkipReason().empty())
        GTEST_SKIP() << disk.SkipReason();
    PanelSimulator panel;
    const std::string path = Backup(600);
    const QString transcript = QString::fromStdString(disk.Path() + "/session.txt");
    std::ofstream(transcript.toStdString()) << "last week's session\n";
    ASSERT_TRUE(disk.Fill(0));
    const ToolRun run = RunTool(Restore(panel, path, {"--transcript", transcript, "--json"}));
    EXPECT_EQ(run.nExitCode, 0) << "the panel confirmed the restore: " << run.strErr;
    const QString why = "the transcript could not be saved to " + transcript + ": No space left on device";
    EXPECT_TRUE(Lines(run.strErr).contains("torlund-cli: " + why)) << run.strErr;
    EXPECT_EQ(JsonOf(run.strOut)["transcript_error"].toString(), why);
    EXPECT_EQ(ReadWhole(transcript), "last week's session\n");

    // Where it can be saved, the JSON says no failure.
    const QString elsewhere = QString::fromStdString(files.Path() + "/session.txt");
    const ToolRun saved = RunTool(Restore(panel, path, {"--transcript", elsewhere, "--json"}));
    EXPECT_EQ(saved.nExitCode, 0) << saved.strErr;
    EXPECT_TRUE(JsonOf(saved.strOut)["transcript_error"].isNull());
    EXPECT_TRUE(QString::fromStdString(ReadWhole(elsewhere)).contains("STOR")) << ReadWhole(elsewhere);
}

// A panel that holds both models' backups: --model says which; off a
// terminal without it the run is refused before anything is fetched; on a
// terminal it is asked, and any answer but 1 or 2 takes none.
TEST_F(CliTest, BackupOfAPanelWithBothModelsBackups)
{
    const std::string kr = BackupContent(700, 1);
    const std::string kn = BackupContent(900, 2);
    const auto bothOn = [&](const PanelSimulator& panel) {
        std::ofstream(panel.Directory().toStdString() + "/KR-730Backup.xml", std::ios::binary | std::ios::trunc) << kr;
        std::ofstream(panel.Directory().toStdString() + "/KN-730Backup.xml", std::ios::binary | std::ios::trunc) << kn;
    };
    const QString saved = QString::fromStdString(files.Path() + "/b.XML");
    struct Case {
        const char* name;
        QStringList options;
        Input input;
        const char* typed;     // on the terminal, once asked; nullptr: not asked; "": a Ctrl-C instead
        int nExitCode;         // -1: ended by SIGINT
        const std::string* content;  // saved; nullptr: nothing
    };
    const std::vector<Case> cases = {
        {"--model KN-730", {"--model", "KN-730"}, Input::Nothing, nullptr, 0, &kn},
        {"--model kr-730", {"--model", "kr-730"}, Input::Nothing, nullptr, 0, &kr},
        {"no terminal to ask", {}, Input::Nothing, nullptr, 2, nullptr},
        {"asked: 2", {}, Input::Terminal, "2\n", 0, &kn},
        {"asked: KR-730", {}, Input::Terminal, "KR-730\n", 0, &kr},
        {"asked: another answer", {}, Input::Terminal, "3\n", 8, nullptr},
        {"asked: Ctrl-C", {}, Input::Terminal, "", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel;
        bothOn(panel);
        QFile::remove(saved);
        Tool tool(QStringList {"backup", "--panel", panel.Address(), "--output", saved} + c.options, {c.input});
        if (c.typed != nullptr) {
            ASSERT_TRUE(tool.PumpUntil([&] { return tool.Out().find("[1/2] ") != std::string::npos; }, 20s)) << tool.Out();
            EXPECT_NE(tool.Out().find("The panel holds both KR-730Backup.xml and KN-730Backup.xml."), std::string::npos)
                << tool.Out();
            if (*c.typed == '\0')
                tool.Signal(SIGINT);
            else
                tool.Type(c.typed);
        }
        ASSERT_TRUE(tool.Wait(30s)) << tool.Out() << tool.Err();
        EXPECT_EQ(tool.ExitCode(), c.nExitCode) << tool.Out() << tool.Err();
        EXPECT_EQ(tool.TermSignal(), c.nExitCode < 0 ? SIGINT : 0);
        if (c.content != nullptr) {
            EXPECT_EQ(ReadWhole(saved), *c.content);
        } else {
            EXPECT_FALSE(QFile::exists(saved));
            EXPECT_TRUE(panel.Commands().filter(QRegularExpression("^RETR ")).isEmpty());
        }
        if (c.nExitCode == 2) {
            EXPECT_TRUE(Lines(tool.Err()).last().contains("give --model KR-730 or --model KN-730")) << tool.Err();
            EXPECT_TRUE(Lines(tool.Out()).last().contains("give --model KR-730 or --model KN-730")) << tool.Out();
        }
        // The status is erased at the end, never left as a line of its own.
        EXPECT_EQ(tool.Out().find("Stopping...\r\n"), std::string::npos) << tool.Out();
    }
}

// A stop signal while the backup comes in: the fetch ends at once, nothing
// is saved, and the tool ends by the signal.
TEST_F(CliTest, AStopSignalDuringABackupSavesNothing)
{
    PanelSimulator panel({"--hold-retrieve-after", "100"});
    const QString saved = QString::fromStdString(files.Path() + "/b.XML");
    Tool tool({"backup", "--panel", panel.Address(), "--output", saved});
    ASSERT_TRUE(tool.PumpUntil([&] { return !panel.Commands().filter(QRegularExpression("^RETR ")).isEmpty(); }, 20s))
        << tool.Err();
    tool.Pump(300ms);  // the first 100 bytes are in; the rest never comes
    const auto stopped = steady_clock::now();
    tool.Signal(SIGTERM);
    ASSERT_TRUE(tool.Wait(10s));
    EXPECT_LT(steady_clock::now() - stopped, 3s);
    EXPECT_EQ(tool.TermSignal(), SIGTERM) << tool.Out() << tool.Err();
    EXPECT_FALSE(QFile::exists(saved));
    EXPECT_TRUE(QDir(QString::fromStdString(files.Path())).entryList({"b.XML*", ".b.XML*"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(Lines(tool.Out()).last().startsWith("Backup failed: The backup was stopped: the program was asked to end"))
        << tool.Out();
}

// With standard output closed (`>&-`) the log's lines go nowhere: never
// into the backup being saved, nor into a descriptor of the tool's own.
TEST_F(CliTest, AClosedStandardOutputTakesNothingElsesPlace)
{
    PanelSimulator panel;
    const std::string held = panel.StoredFile("KR-730Backup.xml");
    const QString saved = QString::fromStdString(files.Path() + "/b.XML");
    ToolSetup closed;
    closed.bStdoutClosed = true;
    const ToolRun toFile = RunTool({"backup", "--panel", panel.Address(), "--output", saved}, closed);
    EXPECT_EQ(toFile.nExitCode, 0) << toFile.strErr;
    EXPECT_EQ(ReadWhole(saved), held);
    const ToolRun toOutput = RunTool({"backup", "--panel", panel.Address(), "--output", "-"}, closed);
    EXPECT_EQ(toOutput.nExitCode, 6) << toOutput.strErr;
    EXPECT_NE(toOutput.strErr.find("Writing the backup to standard output failed: Bad file descriptor."), std::string::npos)
        << toOutput.strErr;
    const ToolRun restore = RunTool(Restore(panel, Backup(700)), closed);
    EXPECT_EQ(restore.nExitCode, 0) << restore.strErr;
}

// What a script asked for on standard output (the JSON report, the
// transcript, check's verdicts) that cannot be written there is said, and a
// run that went well then ends with its own status instead of 0; a failure
// keeps its status.
TEST_F(CliTest, AReportThatCannotBeWrittenIsNoSuccess)
{
    PanelSimulator panel;
    PanelSimulator refusing({"--refuse-login"});
    const std::string backup = Backup(700);
    const QString path = QString::fromStdString(backup);
    struct Row {
        const char* name;
        QStringList arguments;
        int nStatus;
        const char* said;
    };
    const Row rows[] = {
        {"restore --json", Restore(panel, backup, {"--json"}), 10, "the JSON report could not be written"},
        {"restore --transcript -", Restore(panel, backup, {"--transcript", "-"}), 10,
         "the transcript could not be written"},
        {"a refused login keeps its status", Restore(refusing, backup, {"--json"}), 4,
         "the JSON report could not be written"},
        {"check", {"check", path}, 10, "the verdicts could not be written"},
        {"check --json", {"check", "--json", path}, 10, "the verdicts could not be written"},
    };
    ToolSetup full;
    full.strStdout = "/dev/full";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolRun run = RunTool(row.arguments, full);
        EXPECT_EQ(run.nExitCode, row.nStatus) << run.strErr;
        EXPECT_NE(run.strErr.find(std::string(row.said) + " to standard output: No space left on device"),
                  std::string::npos)
            << run.strErr;
    }
}

// A stop during the read-back leaves the panel's confirmation, and says
// that the read-back was stopped, not that it could not be made.
TEST_F(CliTest, AStopDuringTheReadBackIsSaidToBeAStop)
{
    PanelSimulator panel({"--hold-retrieve-after", "500"});
    Tool tool(Restore(panel, Backup(1000), {"--json"}));
    ASSERT_TRUE(tool.PumpUntil([&] { return tool.Err().find("Reading the backup back") != std::string::npos; }, 20s))
        << tool.Err();
    tool.Pump(200ms);
    tool.Signal(SIGINT);
    ASSERT_TRUE(tool.Wait(10s));
    EXPECT_EQ(tool.TermSignal(), SIGINT);
    const QJsonObject report = JsonOf(tool.Out());
    EXPECT_EQ(report["read_back"].toString(), "not-compared");
    EXPECT_EQ(report["confirmation"].toString(),
              "The panel confirmed and holds all 1000 bytes, but its read-back was stopped, so the content was not "
              "compared.");
}

// What a comparison may never send: a command that writes, deletes or
// renames anything on the panel.
const QRegularExpression kWritingCommand("^(STOR|STOU|APPE|DELE|RNFR|RNTO|MKD|XMKD|RMD|XRMD|SITE)\\b",
                                         QRegularExpression::CaseInsensitiveOption);

void HoldOnPanel(const PanelSimulator& panel, const char* name, const std::string& content)
{
    std::ofstream(panel.Directory().toStdString() + "/" + name, std::ios::binary | std::ios::trunc) << content;
}

// verify tells a panel that holds exactly the file from one that differs,
// at the first differing byte and with both lengths where they differ; it
// compares with the backup of the file's own model, and nothing it sends
// writes to the panel.
TEST_F(CliTest, VerifyTellsAPanelThatHoldsTheFileFromOneThatDiffers)
{
    const std::string held = BackupContent(2560);
    std::string changed = held;
    changed[1500] = static_cast<char>(changed[1500] ^ 0x20);
    struct Case {
        const char* name;
        std::string file;
        int nExitCode;
        qint64 nFirstDifference;  // -1: equal
        QString words;            // the log's last line, and the tool's closing line
    };
    const QString differs = "The panel's KR-730Backup.xml differs from this backup at byte offset ";
    const std::vector<Case> cases = {
        {"the same bytes", held, 0, -1, "The panel holds exactly this backup (2560 bytes)."},
        {"one byte changed", changed, 9, 1500, differs + "1500."},
        {"the file goes on", held + "<!-- x -->\n", 9, 2560, differs + "2560: the panel's is 2560 bytes, this backup's 2571."},
        {"the file ends early", held.substr(0, 2000), 9, 2000,
         differs + "2000: the panel's is 2560 bytes, this backup's 2000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel;
        HoldOnPanel(panel, "KR-730Backup.xml", held);
        const QString path = QString::fromStdString(files.Write("site.XML", c.file));
        const ToolRun run = RunTool({"verify", "--panel", panel.Address(), path});
        EXPECT_EQ(run.nExitCode, c.nExitCode) << run.strOut << run.strErr;
        const QString detail = c.nFirstDifference < 0 ? QString() : QStringLiteral(" Nothing was written to the panel.");
        EXPECT_EQ(Lines(run.strOut),
                  (QStringList {path + " Opened", "Comparing " + path + " with the panel at " + panel.Address(),
                                "Logged in as Corvex.", "The panel holds KR-730Backup.xml (2560 bytes).",
                                "Fetching KR-730Backup.xml from the panel", c.words + detail}));
        EXPECT_EQ(Lines(run.strErr).last(), (c.nFirstDifference < 0 ? "" : "torlund-cli: ") + c.words + detail)
            << run.strErr;

        const QString transcript = QString::fromStdString(files.Path() + "/session.txt");
        const ToolRun json =
            RunTool({"verify", "--json", "--quiet", "--transcript", transcript, "--panel", panel.Address(), path});
        EXPECT_EQ(json.nExitCode, c.nExitCode);
        EXPECT_NE(ReadWhole(transcript).find("RETR KR-730Backup.xml"), std::string::npos) << ReadWhole(transcript);
        const QJsonObject report = JsonOf(json.strOut);
        EXPECT_EQ(report["command"].toString(), "verify");
        EXPECT_EQ(report["outcome"].toString(), c.nFirstDifference < 0 ? "equal" : "different");
        EXPECT_EQ(report["exit_status"].toInt(), c.nExitCode);
        EXPECT_EQ(report["file"].toString(), path);
        EXPECT_EQ(report["file_size"].toInteger(), static_cast<qint64>(c.file.size()));
        EXPECT_EQ(report["bytes_received"].toInteger(), 2560);
        EXPECT_EQ(report["first_difference"].toInteger(-1), c.nFirstDifference);
        EXPECT_EQ(report["panel"].toString(), panel.Address());

        EXPECT_EQ(panel.Commands().filter("RETR KR-730Backup.xml").size(), 2);
        EXPECT_TRUE(panel.Commands().filter(kWritingCommand).isEmpty()) << panel.Commands().join(" | ").toStdString();
        EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), held);
    }

    // A panel with both models' backups: the file's own model is compared,
    // and nobody is asked which.
    PanelSimulator both({"--model", "KN-730"});
    HoldOnPanel(both, "KR-730Backup.xml", held);
    HoldOnPanel(both, "KN-730Backup.xml", BackupContent(900, 2));
    const ToolRun kn = RunTool({"verify", "--panel", both.Address(), QString::fromStdString(Backup(900, 2, "kn.XML"))});
    EXPECT_EQ(kn.nExitCode, 0) << kn.strErr;
    EXPECT_EQ(Lines(kn.strOut).last(), "The panel holds exactly this backup (900 bytes).");
    EXPECT_EQ(both.Commands().filter(QRegularExpression("^RETR ")), QStringList {"RETR KN-730Backup.xml"});
}

// Each way a comparison fails has the status a restore or a backup has for
// it, the reason on standard error, and nothing that writes to the panel.
TEST_F(CliTest, VerifyFailuresHaveTheirStatusAndWriteNothing)
{
    struct Case {
        const char* name;
        QStringList simulator;
        std::function<std::string()> file;
        int nExitCode;
        const char* reason;  // in the tool's closing line
        bool bReached;       // the panel was reached
    };
    const auto backup = [this] { return Backup(1000); };
    const std::vector<Case> cases = {
        {"the fetch refused", {"--fail", "RETR=550 Permission denied."}, backup, 6,
         "Reading the file from the panel failed: the panel refused the request (panel reply 550", true},
        {"a missing file", {}, [this] { return files.Path() + "/gone.XML"; }, 3, "gone.XML was not found.", false},
        {"not a backup", {}, [this] { return files.Write("notes.xml", "<?xml version=\"1.0\"?>\n<notes/>\n"); }, 3,
         "notes.xml is not a valid backup file", false},
        {"the login refused", {"--refuse-login"}, backup, 4,
         "Login failed: the panel refused the user name or password (panel reply 530)", true},
        {"nothing listed", {"--no-xml"}, backup, 5, "The panel lists no *.XML file.", true},
        {"the other model's panel", {"--model", "KN-730"}, backup, 5,
         "The panel lists KN-730Backup.xml and no KR-730Backup.xml: it is a KN-730 panel, and backup.XML is a KR-730 "
         "backup.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel(c.simulator);
        const ToolRun run = RunTool({"verify", "--json", "--panel", panel.Address(), QString::fromStdString(c.file())});
        EXPECT_EQ(run.nExitCode, c.nExitCode) << run.strErr;
        const QJsonObject report = JsonOf(run.strOut);
        EXPECT_EQ(report["outcome"].toString(), "failed");
        EXPECT_EQ(report["exit_status"].toInt(), c.nExitCode);
        EXPECT_TRUE(report["reason"].toString().contains(c.reason)) << report["reason"].toString().toStdString();
        const QStringList named = Lines(run.strErr).filter("torlund-cli: ");
        ASSERT_EQ(named.size(), 1) << run.strErr;
        EXPECT_TRUE(named.first().contains(c.reason)) << run.strErr;
        if (c.bReached) {
            EXPECT_TRUE(Lines(run.strErr).contains(QStringLiteral("Comparison failed: ") + report["reason"].toString()
                                                   + " Nothing was written to the panel."))
                << run.strErr;
        }
        EXPECT_EQ(!panel.Events("connect").empty(), c.bReached);
        EXPECT_TRUE(panel.Commands().filter(kWritingCommand).isEmpty()) << panel.Commands().join(" | ").toStdString();
    }
}

// A comparison takes the panel's turn as a backup does: while it runs, a
// restore, a backup and another comparison of that panel are refused; a
// stop signal ends it at once, by that signal.
TEST_F(CliTest, AVerifyTakesThePanelsTurnAndASignalStopsIt)
{
    PanelSimulator panel({"--hold-retrieve-after", "100"});
    HoldOnPanel(panel, "KR-730Backup.xml", BackupContent(3000));
    const QString path = QString::fromStdString(Backup(3000));
    Tool tool({"verify", "--panel", panel.Address(), path});
    ASSERT_TRUE(tool.PumpUntil([&] { return !panel.Commands().filter(QRegularExpression("^RETR ")).isEmpty(); }, 20s))
        << tool.Err();
    const std::pair<QStringList, const char*> others[] = {
        {{"verify", "--panel", panel.Address(), path}, "Another Torlund is using the panel at "},
        {{"backup", "--panel", panel.Address(), "--output", QString::fromStdString(files.Path())},
         "Another Torlund is using the panel at "},
        {Restore(panel, path.toStdString()), "Another Torlund is sending a backup to the panel at "},
    };
    for (const auto& [arguments, refusal] : others) {
        SCOPED_TRACE(arguments.first().toStdString());
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.nExitCode, 7) << run.strErr;
        EXPECT_NE(run.strErr.find(refusal), std::string::npos) << run.strErr;
    }
    const auto stopped = steady_clock::now();
    tool.Signal(SIGTERM);
    ASSERT_TRUE(tool.Wait(10s));
    EXPECT_LT(steady_clock::now() - stopped, 3s);
    EXPECT_EQ(tool.TermSignal(), SIGTERM) << tool.Out() << tool.Err();
    EXPECT_EQ(Lines(tool.Out()).last(), "Comparison failed: The comparison was stopped: the program was asked to end "
                                        "(Terminated). Nothing was written to the panel.");
    EXPECT_TRUE(panel.Commands().filter(kWritingCommand).isEmpty()) << panel.Commands().join(" | ").toStdString();
    EXPECT_EQ(panel.CompletedStores(), 0);
}

// Many panels compared as the README shows, each with its status.
TEST_F(CliTest, ManyPanelsVerifiedWithXargsAsTheReadmeShows)
{
    PanelSimulator a;
    PanelSimulator b;
    HoldOnPanel(a, "KR-730Backup.xml", BackupContent(700));
    HoldOnPanel(b, "KR-730Backup.xml", BackupContent(800));
    Backup(700, 1, "site.XML");  // the site's record of both panels
    files.Write("panels.txt", a.Address().toStdString() + " site.XML\n" + b.Address().toStdString() + " site.XML\n");
    QDir().mkpath(QString::fromStdString(files.Path() + "/results"));
    const std::string folder = QFileInfo(TORLUND_CLI).absolutePath().toStdString();
    const std::string script = "cd '" + files.Path() + "' && export PATH='" + folder + "':$PATH &&\n"
        "xargs -P 8 -L 1 sh -c 'torlund-cli verify --quiet --json \\\n"
        "    --panel \"$0\" \"$1\" >\"results/$0.json\" 2>\"results/$0.log\"' <panels.txt\n";
    const std::optional<int> ended = RunShellScript(script, 60s);
    ASSERT_TRUE(ended.has_value());
    const int status = *ended;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 123) << "xargs tells that a panel differs: " << status;
    const std::pair<const PanelSimulator*, const char*> expected[] = {{&a, "equal"}, {&b, "different"}};
    for (const auto& [panel, outcome] : expected) {
        QFile json(QString::fromStdString(files.Path()) + "/results/" + panel->Address() + ".json");
        ASSERT_TRUE(json.open(QIODevice::ReadOnly)) << json.fileName().toStdString();
        const QJsonObject report = JsonOf(json.readAll().toStdString());
        EXPECT_EQ(report["outcome"].toString(), outcome);
        EXPECT_EQ(report["panel"].toString(), panel->Address());
    }
}

// check at the office: the backup check of each file without a panel, one
// line each or one JSON object each, and 0 only when every file is a backup.
TEST_F(CliTest, CheckTellsBackupsFromOtherFilesWithoutAPanel)
{
    const QString kr = QString::fromStdString(Backup(2560, 1, "kr.XML"));
    const QString kn = QString::fromStdString(Backup(100000, 2, "kn.XML"));
    const QString odd = QString::fromStdString(Backup(129, 1, "odd.XML"));
    const QString notes = QString::fromStdString(files.Write("notes.xml", "<?xml version=\"1.0\"?>\n<notes/>\n"));
    const QString gone = QString::fromStdString(files.Path() + "/gone.XML");
    const QString krLine = kr + ": a KR-730 backup, 2560 bytes in 20 pieces of 128 bytes; its restore takes about 20 s "
                                "at the panel's pace";
    struct Case {
        QStringList files;
        int nExitCode;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {{kr}, 0, {krLine}},
        {{kr, kn, odd},
         0,
         {krLine,
          kn + ": a KN-730 backup, 100000 bytes in 782 pieces of 128 bytes; its restore takes about 13 min 2 s at the "
               "panel's pace",
          odd + ": a KR-730 backup, 129 bytes in 2 pieces of 128 bytes; its restore takes about 2 s at the panel's "
                "pace"}},
        {{kr, notes}, 3, {krLine, notes + ": not a backup: " + notes + " is not a valid backup file"}},
        {{gone}, 3, {gone + ": cannot be checked: Couldn't open source file: " + gone + " was not found."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.join(' ').toStdString());
        const ToolRun run = RunTool(QStringList {"check"} + c.files);
        EXPECT_EQ(run.nExitCode, c.nExitCode) << run.strErr;
        EXPECT_EQ(Lines(run.strOut), c.lines);
        EXPECT_EQ(run.strErr, "");
    }

    const ToolRun json = RunTool({"check", "--json", kn, notes, gone});
    EXPECT_EQ(json.nExitCode, 3);
    const QStringList objects = Lines(json.strOut);
    ASSERT_EQ(objects.size(), 3) << json.strOut;
    const QJsonObject backup = JsonOf(objects.at(0).toStdString());
    EXPECT_EQ(backup["command"].toString(), "check");
    EXPECT_EQ(backup["file"].toString(), kn);
    EXPECT_EQ(backup["outcome"].toString(), "backup");
    EXPECT_EQ(backup["exit_status"].toInt(), 0);
    EXPECT_EQ(backup["model"].toString(), "KN-730");
    EXPECT_EQ(backup["file_size"].toInteger(), 100000);
    EXPECT_EQ(backup["pieces"].toInteger(), 782);
    EXPECT_EQ(backup["restore_seconds"].toInteger(), 782);
    const QJsonObject other = JsonOf(objects.at(1).toStdString());
    EXPECT_EQ(other["outcome"].toString(), "not-backup");
    EXPECT_EQ(other["exit_status"].toInt(), 3);
    EXPECT_TRUE(other["model"].isNull());
    EXPECT_EQ(other["file_size"].toInteger(), 31);
    EXPECT_EQ(other["reason"].toString(), notes + " is not a valid backup file");
    const QJsonObject missing = JsonOf(objects.at(2).toStdString());
    EXPECT_EQ(missing["outcome"].toString(), "unreadable");
    EXPECT_TRUE(missing["file_size"].isNull());
    EXPECT_EQ(missing["reason"].toString(), "Couldn't open source file: " + gone + " was not found.");
}

// A panel still starting after its reset (its port refuses connections
// until it listens, four seconds on): without --wait the restore ends at
// once with today's lines; with it, restore and backup go on as soon as the
// panel answers, the terminal saying what it waits for, the transcript
// keeping the tries; --wait=0 waits for nothing.
TEST_F(CliTest, APanelThatStartsLateIsWaitedForWithWait)
{
    const std::string path = Backup(300);
    const QString file = QString::fromStdString(path);
    const QStringList refused {file + " Opened", "Logging in to Panel", "Panel does not recognize application"};
    for (const QStringList& notWaiting : {QStringList {}, QStringList {"--wait=0"}}) {
        SCOPED_TRACE(notWaiting.join(' ').toStdString());
        PanelSimulator panel({"--listen-after", "4"});
        const auto started = steady_clock::now();
        const ToolRun run = RunTool(Restore(panel, path, notWaiting + QStringList {"--json"}));
        EXPECT_LT(steady_clock::now() - started, 3s) << "nothing answering was waited for";
        EXPECT_EQ(run.nExitCode, 4) << run.strErr;
        const QJsonObject report = JsonOf(run.strOut);
        EXPECT_EQ(report["stage"].toString(), "login");
        const QStringList err = Lines(run.strErr);  // the log's lines and the status lines
        for (const QString& line : refused)
            EXPECT_TRUE(err.contains(line)) << line.toStdString() << " is not among:\n" << run.strErr;
        EXPECT_EQ(run.strErr.find("Waiting"), std::string::npos) << run.strErr;
    }
    {
        SCOPED_TRACE("restore --wait=60");
        PanelSimulator panel({"--listen-after", "4"});
        const QString transcript = QString::fromStdString(files.Path() + "/transcript.txt");
        const ToolRun run = RunTool(Restore(panel, path, {"--wait=60", "--transcript", transcript}));
        EXPECT_EQ(run.nExitCode, 0) << run.strErr;
        QStringList log = Lines(run.strOut);
        ASSERT_EQ(log.size(), 8) << run.strOut;
        EXPECT_EQ(log[2], "Waiting up to 1:00 for the panel at " + panel.Address()
                              + " to answer: it may still be starting after its reset.");
        EXPECT_TRUE(log[3].startsWith("The panel answered after 0:0")) << log[3].toStdString();
        log.removeAt(3);
        log.removeAt(2);
        EXPECT_EQ(log, ConfirmedLog(path, 300));
        EXPECT_NE(run.strErr.find("Waiting for the panel at " + panel.Address().toStdString()
                                  + " to answer: it may still be starting after its reset. 0:0"),
                  std::string::npos)
            << run.strErr;
        EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(300));
        const std::string record = ReadWhole(transcript);
        EXPECT_NE(record.find("Nothing answered (try 1, 0:00 of 1:00): trying again in 3 s."), std::string::npos)
            << record;
        EXPECT_NE(record.find("-> STOR KR-730Backup.xml"), std::string::npos) << record;
    }
    {
        SCOPED_TRACE("backup --wait");
        PanelSimulator panel({"--listen-after", "4"});
        const QString saved = QString::fromStdString(files.Path() + "/taken.XML");
        const ToolRun run = RunTool({"backup", "--panel", panel.Address(), "--wait", "--output", saved});
        EXPECT_EQ(run.nExitCode, 0) << run.strErr;
        EXPECT_NE(run.strOut.find("Waiting up to 3:00 for the panel at " + panel.Address().toStdString()),
                  std::string::npos)
            << run.strOut;
        EXPECT_EQ(ReadWhole(saved), panel.StoredFile("KR-730Backup.xml"));
    }
}

// While it waits the panel is its own: a second restore to it is refused as
// ever. A stop signal during the wait ends the run at once, by that signal,
// and nothing reaches the panel once it listens.
TEST_F(CliTest, TheWaitHoldsThePanelAndAStopSignalDuringItSendsNothing)
{
    PanelSimulator panel({"--listen-after", "6"});
    Tool tool(Restore(panel, Backup(300), {"--wait=60"}));
    ASSERT_TRUE(tool.PumpUntil([&] { return tool.Err().find("Waiting for the panel") != std::string::npos; }, 5s))
        << tool.Err();
    const ToolRun second = RunTool(Restore(panel, Backup(300, 1, "second.XML"), {"--wait=60"}), {}, 5s);
    EXPECT_EQ(second.nExitCode, 7) << second.strErr;
    EXPECT_NE(second.strOut.find("Another Torlund is sending a backup to the panel at " + panel.Address().toStdString()),
              std::string::npos)
        << second.strOut;
    const auto stopped = steady_clock::now();
    tool.Signal(SIGTERM);
    ASSERT_TRUE(tool.Wait(5s));
    EXPECT_LT(steady_clock::now() - stopped, 1500ms) << "the stop waited for the panel";
    EXPECT_EQ(tool.TermSignal(), SIGTERM);
    EXPECT_EQ(Lines(tool.Out()).last(), "Upload failed: The upload was stopped: the program was asked to end "
                                        "(Terminated). Nothing was stored on the panel, which is as it was.");
    ASSERT_TRUE(tool.PumpUntil([&] { return !panel.Events("listening").empty(); }, 10s));
    tool.Pump(3s);
    EXPECT_TRUE(panel.Events("connect").empty()) << panel.Commands().join(" | ").toStdString();
}

// `torlund-cli restore --password-stdin ... | head -1`: the reader takes the
// first line and goes, and the restore goes on to its end; a write to the
// pipe that nobody reads fails, and never ends the program (SIGPIPE).
// (Without --password-stdin the keyring's D-Bus client ignores SIGPIPE for
// the whole process, which would hide its lack.)
TEST_F(CliTest, AReaderOfTheOutputThatGoesAwayEndsNoRestore)
{
    PanelSimulator panel({"--reply-delay", "0.3"});  // the reader is gone long before the store
    const std::string path = Backup(1000);
    Tool tool(Restore(panel, path, {"--password-stdin"}), {Input::Pipe, "173073\n"});
    ASSERT_TRUE(tool.PumpUntil([&] { return tool.Out().find('\n') != std::string::npos; }, 10s)) << tool.Err();
    EXPECT_TRUE(panel.Commands().filter("STOR").isEmpty()) << "the reader went away too late to tell";
    tool.CloseOutput();
    ASSERT_TRUE(tool.Wait(60s)) << tool.Err();
    EXPECT_EQ(tool.TermSignal(), 0) << "ended by " << strsignal(tool.TermSignal()) << ":\n" << tool.Err();
    EXPECT_EQ(tool.ExitCode(), 0) << tool.Err();
    EXPECT_EQ(panel.CompletedStores(), 1);
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(1000));
}

// A stop after the panel's 226, while the size it holds is awaited (and
// said to be): the panel's word stands, and the end says that its size and
// content went unchecked, not that the panel does not tell a size.
TEST_F(CliTest, AStopWhileTheSizeIsAwaitedSaysWhatWasConfirmed)
{
    PanelSimulator panel({"--slow", "SIZE=5"});
    Tool tool(Restore(panel, Backup(1000), {"--json"}));
    ASSERT_TRUE(tool.PumpUntil([&] { return panel.Commands().contains("SIZE KR-730Backup.xml"); }, 30s)) << tool.Err();
    // What it is doing meanwhile says the same.
    const std::string asking = "The panel has confirmed the backup; asking the size it holds...";
    EXPECT_TRUE(tool.PumpUntil([&] { return tool.Err().find(asking) != std::string::npos; }, 2s)) << tool.Err();
    tool.Signal(SIGINT);
    ASSERT_TRUE(tool.Wait(10s));
    EXPECT_EQ(tool.TermSignal(), SIGINT);
    // No question comes first on a terminal: the stop's own line says it.
    EXPECT_NE(tool.Err().find("Stopping the check; the panel has confirmed the whole backup..."), std::string::npos)
        << tool.Err();
    const QJsonObject report = JsonOf(tool.Out());
    EXPECT_EQ(report["confirmation"].toString(),
              "The panel confirmed all 1000 bytes, but the check was stopped before it told the size it holds, so "
              "neither its size nor its content was checked.");
    EXPECT_TRUE(report["size_held"].isNull());
    EXPECT_TRUE(panel.Commands().filter("RETR").isEmpty());
}

// The store's start as the panel answered it: a bare code is its refusal,
// said at once with the code; a data connection that fails once the panel
// took STOR says that the panel may have emptied its file.
TEST_F(CliTest, TheStoresStartIsToldAsThePanelAnsweredIt)
{
    struct Case {
        const char* name;
        QStringList simulator;
        std::string reason;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"a bare 553", {"--fail", "STOR=553"},
         "Opening the remote file failed: the panel refused to store the file (panel reply 553, a code without text).",
         ""},
        {"a foreign computer on the data port", {"--foreign-peer", "2"},
         "Opening the remote file failed: a computer other than the panel connected to the data port.",
         "The store had been asked for, so the panel may have emptied its KR-730Backup.xml. Upload the file again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel(c.simulator);
        const auto start = steady_clock::now();
        const ToolRun run = RunTool(Restore(panel, Backup(1000), {"--json"}));
        EXPECT_LT(steady_clock::now() - start, 10s) << "the panel's answer was waited past";
        EXPECT_EQ(run.nExitCode, 5) << run.strOut << run.strErr;
        const QJsonObject report = JsonOf(run.strOut);
        EXPECT_EQ(report["reason"].toString().toStdString(), c.reason);
        EXPECT_EQ(report["detail"].toString().toStdString(), c.detail);
        EXPECT_EQ(report["stage"].toString(), "opening-file");
        EXPECT_EQ(report["store_begun"].toBool(), !c.detail.empty()) << run.strOut;
        EXPECT_EQ(run.strErr.find("firewall"), std::string::npos) << run.strErr;
        EXPECT_NE(run.strErr.find(c.reason + (c.detail.empty() ? "" : " " + c.detail)), std::string::npos)
            << run.strErr;
    }
}

// With a real keyring (tests/with-keyring): the password the window stored
// there is the one the tool logs in with.
TEST(CliKeyringTest, ThePasswordComesFromTheKeyring)
{
    const QString secret = "kr-Keyring-4410";
    if (SavePanelPassword(secret) != PasswordStore::Keyring)
        GTEST_SKIP() << "no Secret Service is reachable";
    PanelSimulator panel({"--password", secret});
    TempDir files;
    const std::string path = files.Write("b.XML", BackupContent(300));
    const ToolRun run = RunTool({"restore", "--yes", "--panel", panel.Address(), QString::fromStdString(path)});
    ForgetPanelPassword();
    EXPECT_EQ(run.nExitCode, 0) << run.strErr;
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(300));
    EXPECT_EQ((run.strOut + run.strErr).find(secret.toStdString()), std::string::npos);
}

int main(int argc, char** argv)
{
    // Under tests/with-keyring the session bus is the keyring's; elsewhere
    // there is none, as the other tests have it.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    bool bKeyring = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--with-keyring") == 0) {
            bKeyring = true;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    TestEnvironment environment;
    if (bKeyring)
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Torlund");
    return RUN_ALL_TESTS();
}

// Names as the system gives them: a Latin-1 name (not UTF-8) is restored and
// backed up under its own bytes, and shown with them.
TEST_F(CliTest, ANameThatIsNotUtf8RestoresAndBacksUp)
{
    const std::string latin1 = files.Path() + "/Geb\xe4ude-3.XML";
    std::ofstream(latin1, std::ios::binary) << BackupContent(400);
    const std::string saved = files.Path() + "/Sicherung Geb\xe4ude.XML";
    const RemovedAtEnd removed({latin1, saved});
    PanelSimulator panel;
    ToolSetup setup;
    setup.rawArguments = {latin1};
    const ToolRun restored = RunTool(QStringList {"restore", "--yes", "--panel", panel.Address()}, setup);
    EXPECT_EQ(restored.nExitCode, 0) << restored.strOut << restored.strErr;
    EXPECT_NE(restored.strOut.find(latin1 + " Opened\n"), std::string::npos) << restored.strOut;
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(400));

    for (const std::vector<std::string>& output : {std::vector<std::string> {"--output", saved},
                                                   std::vector<std::string> {"--output=" + saved}}) {
        SCOPED_TRACE(output.size());
        std::remove(saved.c_str());
        setup.rawArguments = output;
        const ToolRun backedUp = RunTool(QStringList {"backup", "--panel", panel.Address()}, setup);
        EXPECT_EQ(backedUp.nExitCode, 0) << backedUp.strOut << backedUp.strErr;
        std::ifstream in(saved, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        EXPECT_EQ(content.str(), BackupContent(400)) << "not saved under the name's own bytes";
        EXPECT_NE(backedUp.strOut.find("Backup saved: " + saved + " (400 bytes)\n"), std::string::npos)
            << backedUp.strOut;
    }
    // Replacing it needs --force, said with the name as given.
    setup.rawArguments = {"--output", saved};
    const ToolRun refused = RunTool(QStringList {"backup", "--panel", panel.Address()}, setup);
    EXPECT_EQ(refused.nExitCode, 2);
    EXPECT_NE(refused.strErr.find("is already there: give --force"), std::string::npos) << refused.strErr;
}

// A line break in a file's name makes no line of its own on standard
// output, standard error or in the transcript: a script's
// `grep -q "Successful Completion"` sees only the panel's word.
TEST_F(CliTest, ALineBreakInANameForgesNoLine)
{
    const std::string forged = files.Path() + "/x\nSuccessful Completion\ny.XML";
    const std::string shown = files.Path() + "/x\\nSuccessful Completion\\ny.XML";
    std::ofstream(forged, std::ios::binary) << BackupContent(300);
    const std::string missing = files.Path() + "/gone\nSuccessful Completion\r\x1b[2J.XML";
    const std::string transcript = files.Path() + "/transcript.txt";
    struct Case {
        const char* name;
        QStringList simulator;
        std::string file;
        std::string expected;  // a line of standard output
    };
    const std::vector<Case> cases = {
        {"a failed restore of a file so named", {"--no-xml"}, forged, shown + " Opened"},
        {"a file so named that is not there", {}, missing,
         "Couldn't open source file: " + files.Path() + "/gone\\nSuccessful Completion\\r\\x1B[2J.XML was not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel(c.simulator);
        ToolSetup setup;
        setup.rawArguments = {c.file};
        const ToolRun run = RunTool(QStringList {"restore", "--yes", "--panel", panel.Address(), "--transcript",
                                                 QString::fromStdString(transcript)},
                                    setup);
        EXPECT_NE(run.nExitCode, 0);
        EXPECT_TRUE(Lines(run.strOut).contains(QString::fromStdString(c.expected))) << run.strOut;
        for (const std::string& text : {run.strOut, run.strErr, ReadWhole(QString::fromStdString(transcript))}) {
            EXPECT_FALSE(Lines(text).contains("Successful Completion")) << text;
            EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        }
    }
}

// check takes names as restore does: a Latin-1 name is checked under its own
// bytes, and a line break in a name makes no line of its own, so that no
// file's name passes for another file's verdict.
TEST_F(CliTest, CheckTakesNamesAsTheSystemGivesThem)
{
    const std::string latin1 = files.Path() + "/Geb\xe4ude-3.XML";
    const std::string forged = files.Path() + "/x\nSuccessful Completion\ny.XML: a KR-730 backup";
    const std::string shown = files.Path() + "/x\\nSuccessful Completion\\ny.XML: a KR-730 backup";
    for (const std::string& name : {latin1, forged})
        std::ofstream(name, std::ios::binary) << BackupContent(300);
    const RemovedAtEnd removed({latin1, forged});
    const std::string verdict = ": a KR-730 backup, 300 bytes in 3 pieces of 128 bytes; its restore takes about 3 s "
                                "at the panel's pace\n";
    struct Case {
        const char* name;
        std::string file;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"a Latin-1 name", latin1, latin1 + verdict},
        {"a name with line breaks", forged, shown + verdict},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolSetup setup;
        setup.rawArguments = {c.file};
        const ToolRun run = RunTool({"check"}, setup);
        EXPECT_EQ(run.nExitCode, 0) << run.strOut << run.strErr;
        EXPECT_EQ(run.strOut, c.out);
    }
}

// A panel whose service lists the backup's name in two cases of letters
// (a copy put there by hand): backup and verify take the file a restore
// writes, KR-730Backup.xml, not its namesake, so that a verify after a
// restore compares what the restore stored.
TEST_F(CliTest, BackupAndVerifyTakeTheNameARestoreWrites)
{
    const std::string restored = BackupContent(900);
    const std::string copy = BackupContent(2560);
    PanelSimulator panel;
    HoldOnPanel(panel, "KR-730Backup.XML", copy);
    const std::string path = Backup(900);
    const ToolRun restore = RunTool(Restore(panel, path));
    ASSERT_EQ(restore.nExitCode, 0) << restore.strErr;
    ASSERT_EQ(panel.StoredFile("KR-730Backup.xml"), restored);

    const ToolRun verify = RunTool({"verify", "--panel", panel.Address(), QString::fromStdString(path)});
    EXPECT_EQ(verify.nExitCode, 0) << verify.strOut;
    EXPECT_EQ(Lines(verify.strOut).last(), "The panel holds exactly this backup (900 bytes).");

    const std::string saved = files.Path() + "/taken.XML";
    const RemovedAtEnd removed({saved});
    const ToolRun backup = RunTool({"backup", "--panel", panel.Address(), "--output", QString::fromStdString(saved)});
    EXPECT_EQ(backup.nExitCode, 0) << backup.strErr;
    EXPECT_EQ(ReadWhole(QString::fromStdString(saved)), restored);
    EXPECT_EQ(panel.Commands().filter(QRegularExpression("^RETR ")),
              (QStringList {"RETR KR-730Backup.xml", "RETR KR-730Backup.xml", "RETR KR-730Backup.xml"}));
}
