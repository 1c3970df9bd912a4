/*
 * Shared tools for the tests: an isolated environment, child processes with their output on a
 * pipe, a simulated panel whose recorded events are queried, and checks that an attempt leaves no
 * descriptor or thread behind. PanelSimulator builds on StartChildProcess, FirstLineOf and
 * StopChildProcess, and its queries go through RecordedEvents. Waiting goes through WaitUntil,
 * which keeps Qt's events flowing. The later part runs code in other conditions, such as without
 * root's rights, on a tiny disk, in a separate mount namespace or in a child that may crash.
 */
#include "TestSupport.h"

#include "PanelLock.h"

#include "PanelSettings.h"
#include "RestoreEngine.h"
#include "TransferRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

#ifndef PANEL_SIMULATOR
#error "PANEL_SIMULATOR must name the simulator script"
#endif
#ifndef PYTHON3
#error "PYTHON3 must name an interpreter with pyftpdlib"
#endif

// Redirects the process's folders, display, language and buses through environment variables. It
// has to be constructed before the Qt application object, which reads several of them at its
// start, and before other threads run, because setenv is not made for concurrent use.
TestEnvironment::TestEnvironment()
{
    if (!m_root.isValid())
        std::abort();
    const QString root = m_root.path();
    for (const char* name : {"home", "config", "runtime", "tmp"})
        QDir(root).mkdir(name);
    // Tests that drop root's rights must still reach their own files.
    chmod(QFile::encodeName(root).constData(), 0711);
    chmod(QFile::encodeName(root + "/tmp").constData(), 0711);
    // The runtime folder must be the owner's alone: the XDG rules ask for mode 0700, and Qt
    // complains about a wider one.
    chmod(QFile::encodeName(root + "/runtime").constData(), 0700);
    setenv("HOME", QFile::encodeName(root + "/home").constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config").constData(), 1);
    setenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/runtime").constData(), 1);
    // Every temporary folder of the tests, and of the simulators they start,
    // lands inside the root and goes with it.
    setenv("TMPDIR", QFile::encodeName(root + "/tmp").constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The texts the tests expect are the English ones, whatever language the
    // machine speaks; a test that wants another installs its translation.
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
    setenv("TORLUND_LOOPBACK_ONLY", "1", 1);
    // No session bus: the keyring is out of reach, as on a bare machine. No
    // system bus either: a transfer would take the machine's sleep lock.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "disabled:", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // ThreadSanitizer starts a helper thread of its own with the first
    // thread; start it now, so that counting threads sees only the program's.
    std::thread([] {}).join();
}

int StartChildProcess(const QStringList& arguments, int* pOutput)
{
    // The strings are all stored before the first pointer is taken. Growing the vector moves its
    // strings, and a pointer taken earlier would then dangle.
    std::vector<std::string> storage;
    for (const QString& a : arguments)
        storage.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int out[2];
    // With O_CLOEXEC both pipe ends vanish from the child at exec, while the copy that dup2 puts
    // on its standard output stays open. Helpers started later do not inherit the read end either.
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe for " + storage[0]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A test that crashes must not leave its helpers running for good.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died between fork and prctl, in which case no death signal will
        // come. A changed parent pid shows that, and the child leaves by itself.
        if (getppid() != parent)
            _exit(127);
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held a write end of its own, a read would not see end of file when the
    // child exits.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        throw std::runtime_error(storage[0] + " did not start");
    }
    *pOutput = out[0];
    return pid;
}

// Takes over fd and closes it, whatever the result. The ten seconds count for each wait, not for
// the whole line. On a timeout, an error or an early end of file, the text so far is returned,
// which is empty if nothing came, so callers must check the content.
std::string FirstLineOf(int fd)
{
    std::string line;
    pollfd pfd {fd, POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&pfd, 1, 10000) > 0) {
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return line.substr(0, line.find('\n'));
}

// Asks with SIGTERM, polls 300 times at 10 ms, which is about 3 seconds, and then uses SIGKILL.
// The pid is set to 0 once the child is reaped, so a second call does nothing and cannot signal a
// process that got the same number later.
void StopChildProcess(int& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = 0;
            return;
        }
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

PanelSimulator::PanelSimulator(const QStringList& arguments)
{
    if (!m_folder.isValid())
        throw std::runtime_error("no folder for the panel simulator");
    m_strDirectory = m_folder.filePath("panel");
    m_strRecord = m_folder.filePath("record.jsonl");
    // Port 0 lets the system pick a free port, so simulators can run side by side. The one chosen
    // comes back in the first output line, as the word LISTENING, the address and the port.
    QStringList args {QStringLiteral(PYTHON3), QStringLiteral(PANEL_SIMULATOR), "--port", "0",
                      "--dir", m_strDirectory, "--record", m_strRecord};
    args += arguments;
    int output = -1;
    m_pid = StartChildProcess(args, &output);
    const std::string line = FirstLineOf(output);
    const QStringList words = QString::fromStdString(line).trimmed().split(' ');
    if (words.size() != 3 || words[0] != "LISTENING") {
        // The destructor does not run after a throw from the constructor, so the child is stopped
        // here.
        Stop();
        throw std::runtime_error("panel simulator did not report its port: " + line);
    }
    m_nPort = words[2].toInt();
    m_strListening = words[1].toStdString();
}

void PanelSimulator::Stop()
{
    StopChildProcess(m_pid);
}

PanelSimulator::~PanelSimulator()
{
    // The runs against this panel left its lock file in the machine's lock
    // folder (a run never removes it). Gone while the port is still this
    // panel's, so that no other test's run can be holding that lock.
    const std::string lockFile = CPanelLock::FileName(m_strListening, static_cast<unsigned short>(m_nPort));
    if (!lockFile.empty())
        unlink((CPanelLock::Folder() + "/" + lockFile).c_str());
    Stop();
}

// A file that cannot be opened counts as no events. Lines that do not parse to a JSON object with
// content are skipped, which covers the empty piece after the last newline and a line still being
// written. An empty kind selects every event.
std::vector<QJsonObject> RecordedEvents(const QString& record, const QString& kind)
{
    std::vector<QJsonObject> events;
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (!event.isEmpty() && (kind.isEmpty() || event.value("event").toString() == kind))
            events.push_back(event);
    }
    return events;
}

void ExpectASecondBetweenPieces(const std::vector<QJsonObject>& pieces)
{
    // With fewer than two pieces there is no gap to measure, and the average below would divide by
    // zero. ASSERT_GE leaves this function only, not the test that called it.
    ASSERT_GE(pieces.size(), 2u);
    const auto at = [&](size_t i) { return pieces[i]["t"].toDouble(); };
    // The times are the panel's, when it read each piece: a panel held off
    // the core for a moment (a loaded machine) reads one piece late, and the
    // next gap looks short by as much, while a pause cut short shortens every
    // gap. So each gap has a reader's margin, and the gaps together a closer
    // bound. (The benchmark measures the pace to the millisecond.)
    for (size_t i = 1; i < pieces.size(); ++i) {
        EXPECT_GE(at(i) - at(i - 1), 0.95) << "piece " << i;
        EXPECT_LE(at(i) - at(i - 1), 1.08) << "piece " << i;
    }
    // The sum of the gaps is the last time minus the first. For 11 pieces that is 10 gaps, which
    // must span at least 9.8 seconds together, though a single one may be as short as 0.95.
    EXPECT_GE((at(pieces.size() - 1) - at(0)) / double(pieces.size() - 1), 0.98);
}

std::vector<QJsonObject> PanelSimulator::Events(const QString& kind) const
{
    return RecordedEvents(m_strRecord, kind);
}

QStringList PanelSimulator::Fields(const QString& kind, const QString& field) const
{
    QStringList values;
    // An event without the field adds an empty string, so the list keeps one entry per event and
    // stays in step with Events(kind).
    for (const QJsonObject& e : Events(kind))
        values << e.value(field).toVariant().toString();
    return values;
}

QStringList PanelSimulator::Commands() const
{
    return Fields("command", "line");
}

std::vector<int> PanelSimulator::Pieces() const
{
    std::vector<int> pieces;
    for (const QString& bytes : Fields("piece", "bytes"))
        pieces.push_back(bytes.toInt());
    return pieces;
}

QStringList PanelSimulator::StoreEnds() const
{
    return Fields("store-end", "how");
}

int PanelSimulator::CompletedStores() const
{
    return static_cast<int>(Events("stored").size());
}

std::string PanelSimulator::StoredFile(const QString& name) const
{
    // A missing file reads as an empty string, the same as an empty one.
    std::ifstream in((m_strDirectory + "/" + name).toStdString(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TempDir::TempDir()
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
}

std::string TempDir::Write(const std::string& name, const std::string& content) const
{
    const std::string path = Path() + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Builds a file of exactly size bytes: an opening tag, letters from a to z in rotation, and the
// closing tag. The two ends take 37 and 16 bytes, so size 100 gets 47 letters. Below 53 bytes no
// letter is added and the final resize cuts into the closing tag, which gives a truncated backup.
std::string BackupContent(size_t size, int kind)
{
    std::string text = std::string("<?xml version=\"1.0\"?>\n<") + (kind == 2 ? "KN" : "KR") + "-730Backup>\n";
    const std::string tail = "</" + std::string(kind == 2 ? "KN" : "KR") + "-730Backup>\n";
    size_t i = 0;
    while (text.size() + tail.size() < size)
        text += static_cast<char>('a' + (i++ % 26));  // bytes that show a shifted or lost piece
    text += tail;
    text.resize(size);
    return text;
}

void UsePanel(const QString& address, const QString& user, const QString& password)
{
    QString error;
    EXPECT_TRUE(SavePanelAddressAndUser(address, user, error)) << error.toStdString();
    SavePanelPassword(password);  // no keyring in the tests: kept for this run
}

namespace {
void SaveReadBack(bool bOn)
{
    // The current address and user are passed back in, because the setting is saved through the
    // same call as they are.
    QString error;
    EXPECT_TRUE(SavePanelAddressAndUser(PanelAddressSetting(), PanelUserSetting(), error, nullptr, bOn))
        << error.toStdString();
}
}  // namespace

ReadBackSet::ReadBackSet(bool bOn)
{
    SaveReadBack(bOn);
}

ReadBackSet::~ReadBackSet()
{
    // Leaves the setting on, whatever bOn was, for the tests that follow.
    SaveReadBack(true);
}

// Runs the event loop until done() holds or the time is up, so timers and queued signals of the
// code under test are served meanwhile. The condition is tested once more at the end, and so may
// be called again after it was true: it has to keep its answer.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    if (done())
        return true;
    // A sleeping event loop, checked every few milliseconds: waiting must not
    // cost the processor time that the benchmark measures.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(50);
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

int OpenDescriptorCount()
{
    // Files and sockets only: Qt opens event descriptors of its own lazily.
    int count = 0;
    // The folder being listed is itself an open descriptor, but its link starts with /proc/ and is
    // left out below. Pipes and event descriptors have links that start with neither a slash nor
    // "socket:", so they are not counted either.
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir)) {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            // readlink adds no terminating zero, so the length it returns marks the end. For the
            // entries "." and ".." it fails, and they are skipped.
            const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            const std::string what(target, static_cast<size_t>(n));
            if (what.rfind("socket:", 0) == 0 || (what[0] == '/' && what.rfind("/dev/", 0) != 0
                                                  && what.rfind("/proc/", 0) != 0))
                ++count;
        }
        closedir(dir);
    }
    return count;
}

// Turns a free description into a name of letters, digits and underscores, as GoogleTest wants for
// parameterized tests. Other characters, including each byte of a non-ASCII letter, end a word,
// and the next word starts with a capital.
std::string TestNameOf(const std::string& description)
{
    std::string name;
    bool bWordStart = true;
    for (const char c : description) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\'' && !bWordStart)
            continue;  // "the store's PORT" is TheStoresPORT
        if (u >= 0x80 || !std::isalnum(u)) {
            bWordStart = true;
            continue;
        }
        // Two numbers in a row stay apart: "1 23" gives 1_23 and "12 3" gives 12_3, where both
        // would otherwise become 123 and clash.
        if (bWordStart && std::isdigit(u) && !name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
            name += '_';
        name += bWordStart ? static_cast<char>(std::toupper(u)) : c;
        bWordStart = false;
    }
    return name;
}

int ClosedLoopbackPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, so the system picks a free one, and getsockname tells
    // which.
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t len = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &len);
    close(s);  // the port is free again, and nothing listens on it
    return ntohs(address.sin_port);
}

// Offers a port where a further connection attempt gets no answer, unlike ClosedLoopbackPort,
// where it is refused at once. Both sockets must stay open as long as the port is to be deaf.
DeafLoopbackPort::DeafLoopbackPort()
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(m_listener, 0) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &len) != 0)
        throw std::runtime_error("no listener for a deaf port");
    m_nPort = ntohs(address.sin_port);
    // A backlog of 0 holds one connection that nobody accepts; with it held,
    // the queue is full.
    m_filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_filler < 0 || connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("the deaf port's queue could not be filled");
}

DeafLoopbackPort::~DeafLoopbackPort()
{
    close(m_filler);
    close(m_listener);
}

// Redirects descriptors 1 and 2 themselves, not just the C++ streams, so output from stdio and
// from child processes that inherit them is caught as well.
OutputCapture::OutputCapture()
{
    std::string pattern = QDir::tempPath().toStdString() + "/output-XXXXXX";
    const int fd = mkstemp(pattern.data());
    m_strPath = pattern;
    // Text still buffered from before belongs to the old target, and without a flush it would land
    // in the capture.
    fflush(stdout);
    fflush(stderr);
    for (int i = 0; i < 2; ++i) {
        m_saved[i] = dup(i + 1);
        // Both descriptors share one open file and thus one write position, so the two outputs
        // follow each other and do not overwrite one another.
        dup2(fd, i + 1);
    }
    close(fd);
}

// The first call ends the capture: it flushes what is buffered into the file and puts the saved
// descriptors back. Later calls just read the same file again.
std::string OutputCapture::Text()
{
    if (!m_bRestored) {
        fflush(stdout);
        fflush(stderr);
        for (int i = 0; i < 2; ++i) {
            dup2(m_saved[i], i + 1);
            close(m_saved[i]);
        }
        m_bRestored = true;
    }
    std::ifstream in(m_strPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

OutputCapture::~OutputCapture()
{
    // Called for its side effect: a capture whose text nobody asked for must still give back the
    // two outputs.
    Text();
    unlink(m_strPath.c_str());
}

namespace {

// The names of this process's threads.
std::vector<std::string> ThreadNameList()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            // A thread that ends between the listing and this read leaves an empty name in the
            // list, which ThreadCount does not match.
            std::getline(comm, name);
            names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

}  // namespace

std::string ThreadNames()
{
    std::string names;
    for (const std::string& name : ThreadNameList())
        names += (names.empty() ? "" : ", ") + name;
    return names;
}

int ThreadCount()
{
    // Qt and GLib name their threads; the program's own (the sender, the
    // writers, the finisher) carry the process's name, as the main thread does.
    std::ifstream self("/proc/self/comm");
    std::string own;
    std::getline(self, own);
    const std::vector<std::string> names = ThreadNameList();
    return static_cast<int>(std::count(names.begin(), names.end(), own));
}

QStringList LogLines(const CRestoreEngine& engine)
{
    QString log = QString::fromStdString(engine.m_strLog);
    // Without this, the split would add an empty line after the final CR LF. "a", CR LF, "b", CR
    // LF gives two lines, and an empty log gives none instead of one empty line.
    if (log.endsWith("\r\n"))
        log.chop(2);
    return log.isEmpty() ? QStringList() : log.split("\r\n");
}

// Takes the counts to compare with, so it has to be constructed before the attempt under test,
// with nothing of an earlier one still running.
NothingLeftOpen::NothingLeftOpen(const CRestoreEngine& engine)
    : m_Engine(engine), m_nDescriptors(OpenDescriptorCount()), m_nThreads(ThreadCount())
{
}

void NothingLeftOpen::Check() const
{
    EXPECT_FALSE(m_Engine.IsAttemptRunning());
    EXPECT_FALSE(m_Engine.IsProgressTimerRunning());
    EXPECT_FALSE(g_SourceFile.IsOpen());
    EXPECT_EQ(m_Engine.m_pConnection, nullptr);
    EXPECT_EQ(g_Job.pRemoteFile, nullptr);
    EXPECT_EQ(OpenDescriptorCount(), m_nDescriptors) << "a file or socket was left open";
    // Detached writer threads end just after their last signal.
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() <= m_nThreads; }, std::chrono::seconds(3)))
        << ThreadCount() << " threads, " << m_nThreads << " before: " << ThreadNames();
}

// Root passes file permission checks, so tests of refused access need another user. Started as
// root, check runs in a forked child: its result comes back as an exit status, which holds 0 to
// 255, and its changes to memory are lost. Otherwise it runs right here. A failed fork or a child
// killed by a signal gives -1.
int RunUnprivileged(const std::function<int()>& check)
{
    if (geteuid() != 0)
        return check();
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const gid_t nogroup = 65534;
        const uid_t nobody = 65534;
        // The user id goes last, since without root's rights the process could no longer change
        // its groups.
        if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0)
            _exit(126);
        _exit(check());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Mounts a tmpfs of nBytes, either directly when the process already has a mount namespace of its
// own, or after moving this thread into a new one. A failure does not throw but leaves its cause
// in m_strSkipReason.
SmallDisk::SmallDisk(size_t nBytes, const std::string& mountOn)
{
    m_strMount = mountOn.empty() ? m_folder.path().toStdString() + "/disk" : mountOn;
    if (!m_folder.isValid() || (mountOn.empty() && ::mkdir(m_strMount.c_str(), 0755) != 0)) {
        m_strSkipReason = "no folder for the small disk";
        return;
    }
    if (InPrivateMounts()) {
        // The whole process is in a namespace of its own already.
        const std::string options = "size=" + std::to_string(nBytes) + ",mode=0755";
        m_bMounted = ::mount("tmpfs", m_strMount.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!m_bMounted)
            m_strSkipReason = std::string("mount -t tmpfs: ") + std::strerror(errno);
        return;
    }
    // The calling thread's own namespace, not the process's: only this thread moves.
    m_nOriginal = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    // Entering a mount namespace with setns sets the current folder to that namespace's root, so
    // the destructor needs this descriptor to come back here.
    m_nCwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_nOriginal < 0 || m_nCwd < 0) {
        m_strSkipReason = std::string("cannot open the thread's mount namespace: ") + std::strerror(errno);
        return;
    }
    if (::unshare(CLONE_NEWNS) != 0) {
        m_strSkipReason = std::string("a private mount namespace needs root (CAP_SYS_ADMIN) here: unshare: ")
                          + std::strerror(errno);
        return;
    }
    // Set before the mounts are tried, so that the destructor moves the thread back even when one
    // of them fails. The disk mounted below needs no unmounting, as it goes with the namespace.
    m_bMoved = true;
    // Nothing mounted here reaches the machine's own namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        m_strSkipReason = std::string("making / private in the new mount namespace: ") + std::strerror(errno);
        return;
    }
    const std::string options = "size=" + std::to_string(nBytes) + ",mode=0755";
    if (::mount("tmpfs", m_strMount.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        m_strSkipReason = std::string("mount -t tmpfs: ") + std::strerror(errno);
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH takes the mount out of the tree even while a file on it is still open, where a
    // plain unmount would report it busy.
    if (m_bMounted)
        ::umount2(m_strMount.c_str(), MNT_DETACH);
    if (m_bMoved) {
        if (::setns(m_nOriginal, CLONE_NEWNS) != 0)
            std::abort();  // the rest of the tests would see the wrong files
        if (::fchdir(m_nCwd) != 0)
            std::abort();
    }
    for (const int fd : {m_nOriginal, m_nCwd})
        if (fd >= 0)
            ::close(fd);
}

size_t SmallDisk::FreeBytes() const
{
    struct statvfs info {};
    return ::statvfs(m_strMount.c_str(), &info) == 0 ? static_cast<size_t>(info.f_bavail) * info.f_frsize : 0;
}

// Writes a filler file until the disk is full, then shortens it by nFree bytes. The file is opened
// for appending, so a later call goes on from the existing filler and can set another amount.
bool SmallDisk::Fill(size_t nFree)
{
    const std::string filler = m_strMount + "/.filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // Read before the next system call, which could overwrite errno.
    const bool bFull = errno == ENOSPC;
    struct stat info {};
    // A filler of 1048576 bytes and nFree of 10000 keep 1038576. With pages of 4096 bytes that
    // still occupies 254 of 256 pages, so 8192 bytes are free, and the check below allows for such
    // rounding. A filler smaller than nFree makes keep negative, and the result is false.
    const off_t keep = ::fstat(fd, &info) == 0 ? info.st_size - static_cast<off_t>(nFree) : 0;
    const bool bLeft = bFull && keep >= 0 && ::ftruncate(fd, keep) == 0;
    ::close(fd);
    return bLeft && FreeBytes() + 4096 > nFree && FreeBytes() < nFree + 8192;
}

extern char** environ;

namespace {
constexpr const char* kPrivateMounts = "TORLUND_TEST_PRIVATE_MOUNTS";
}

bool InPrivateMounts()
{
    // Only where the namespace is really another than the one the test was
    // started in, which the variable names.
    struct stat mine {};
    const QByteArray started = qgetenv(kPrivateMounts);
    return !started.isEmpty() && ::stat("/proc/self/ns/mnt", &mine) == 0
           && std::to_string(mine.st_ino) != started.toStdString();
}

// Runs the current test again in a child under unshare and reports that run's outcome as its own.
// In the child InPrivateMounts() is true, which lets the test tell the two runs apart. GTEST_SKIP
// returns from this function alone, so the caller should do nothing more after it.
void RerunInPrivateMounts()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        GTEST_SKIP() << "cannot name this program to run it again: " << std::strerror(errno);
    if (::access("/usr/bin/unshare", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/unshare is missing: apt-get install util-linux";
    struct stat started {};
    if (::stat("/proc/self/ns/mnt", &started) != 0)
        GTEST_SKIP() << "cannot read this process's mount namespace: " << std::strerror(errno);
    const std::string startedIn = std::to_string(started.st_ino);
    const QTemporaryDir folder;
    const std::string output = folder.path().toStdString() + "/output";
    // All made before the fork: the child of a threaded process only execs.
    std::vector<std::string> environment {std::string(kPrivateMounts) + "=" + startedIn};
    // An inherited value is dropped, so that the child finds just the one set above.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, kPrivateMounts, std::strlen(kPrivateMounts)) != 0)
            environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* argv[] = {"/usr/bin/unshare", "--mount", "--propagation", "private", "--", self, filter.c_str(),
                          nullptr};
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        // The output goes to a file rather than a pipe, so the parent can wait first and read
        // afterwards without the child blocking on a full pipe.
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execve(argv[0], const_cast<char**>(argv), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ifstream in(output);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string said = text.str();
    if (said.find("[  SKIPPED ]") != std::string::npos && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        GTEST_SKIP() << "in its own mount namespace: " << said;
    // Status 1 alone is ambiguous, as a failed test exits with it too. If no test was announced,
    // unshare itself gave up, and that is a reason to skip.
    if (said.find("unshare failed") != std::string::npos || (WIFEXITED(status) && WEXITSTATUS(status) == 1
                                                            && said.find("[ RUN      ]") == std::string::npos))
        GTEST_SKIP() << "a private mount namespace needs root (CAP_SYS_ADMIN) here: " << said;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run in its own mount namespace failed:\n"
                                                               << said;
    // A filter that matches no test can also exit with 0, so the output must show that one test
    // really passed.
    EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
}

RemovedAtEnd::~RemovedAtEnd()
{
    // Newest first, so that files added after their folder are gone before the folder's turn.
    // unlink fails on a folder, and rmdir then removes it if it is empty.
    for (auto path = m_paths.rbegin(); path != m_paths.rend(); ++path)
        if (::unlink(path->c_str()) != 0)
            ::rmdir(path->c_str());
}

// Runs body in a forked child, so that a crash ends the child and becomes an ordinary failure of
// this test.
void RunInChild(const char* what, const std::function<void()>& body)
{
    // Buffered output would be copied by the fork and printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        body();
        std::fflush(nullptr);
        // The child's failures are recorded in its own memory, so the exit status has to carry
        // them over. _exit also skips the parent's cleanup handlers, and flushes nothing, hence
        // the fflush before it.
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    bool ended = false;
    // waitpid reports a child once, and WaitUntil asks again after a success, so the first success
    // is remembered in ended.
    WaitUntil([&] { return ended = ended || waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(120));
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << what << " did not end within 120 s";
    }
    if (WIFSIGNALED(status))
        FAIL() << what << " crashed the process: " << strsignal(WTERMSIG(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << what << " failed (see above)";
}
