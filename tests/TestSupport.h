#pragma once

// What every test shares: a private environment, a panel simulator on
// loopback, files made for a test, waiting, and counting what is open.
// Qt Core only: the engine's tests link no window.

// Whether this build runs under a sanitizer: GCC says so by macros, clang
// by features. Tests that a sanitizer's runtime makes meaningless skip.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TORLUND_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TORLUND_UNDER_SANITIZER 1
#endif
#endif
#ifndef TORLUND_UNDER_SANITIZER
#define TORLUND_UNDER_SANITIZER 0
#endif

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class CRestoreEngine;

// Readable failure messages for QString values.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// A home, settings, runtime and temporary folder of the test process's own,
// all inside one folder that goes with the object; the link held to
// loopback; no session or system bus, so no real keyring, sleep lock or
// notification is touched; the C locale, so that the texts are English.
// Made first in a test's main(), before Qt starts.
class TestEnvironment {
public:
    TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

private:
    QTemporaryDir m_root;
};

// A helper process for a test: started with fork and exec (ThreadSanitizer
// follows fork, not the raw clone that QProcess uses), its output on a pipe
// (`*pOutput`), its errors discarded; it dies with the test process.
int StartChildProcess(const QStringList& arguments, int* pOutput);
// The first line a child writes, within ten seconds; closes `fd`.
std::string FirstLineOf(int fd);
// SIGTERM, then SIGKILL after three seconds; sets `pid` to 0.
void StopChildProcess(int& pid);

// The events a recorder wrote, one JSON object a line, optionally only
// those of one kind.
std::vector<QJsonObject> RecordedEvents(const QString& record, const QString& kind = {});

// The product's own pace, as a panel received its pieces: a second between
// them, not less and not noticeably more.
void ExpectASecondBetweenPieces(const std::vector<QJsonObject>& pieces);

// A panel simulator process on 127.0.0.1, on a free port, recording every
// event; stopped when the object goes, and when the test process dies.
class PanelSimulator {
public:
    explicit PanelSimulator(const QStringList& arguments = {});
    ~PanelSimulator();
    PanelSimulator(const PanelSimulator&) = delete;
    PanelSimulator& operator=(const PanelSimulator&) = delete;

    int Port() const { return m_nPort; }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_nPort); }
    QString Directory() const { return m_strDirectory; }
    // The recorded events, optionally only those of one kind ("command", "piece", ...).
    std::vector<QJsonObject> Events(const QString& kind = {}) const;
    // One field of every event of a kind, as text, in order.
    QStringList Fields(const QString& kind, const QString& field) const;
    QStringList Commands() const;
    // Sizes of the data pieces received, in order.
    std::vector<int> Pieces() const;
    // How each store's data connection ended ("eof", "reset", ...), in order,
    // and how many stores the panel took as complete.
    QStringList StoreEnds() const;
    int CompletedStores() const;
    std::string StoredFile(const QString& name) const;

private:
    void Stop();

    QTemporaryDir m_folder;
    int m_pid = 0;
    int m_nPort = 0;
    std::string m_strListening;  // the address it listens on
    QString m_strDirectory;
    QString m_strRecord;
};

// A folder removed with its contents when the object goes.
class TempDir {
public:
    TempDir();
    std::string Path() const { return m_dir.path().toStdString(); }
    // Writes `content` into a new file and returns its path.
    std::string Write(const std::string& name, const std::string& content) const;

private:
    QTemporaryDir m_dir;
};

// A valid backup of `size` bytes (at least 60) for model 1 (KR-730) or 2 (KN-730).
std::string BackupContent(size_t size, int kind = 1);

// Points the panel settings at `address` with the given user name, and keeps
// `password` for this run.
void UsePanel(const QString& address, const QString& user = "Corvex", const QString& password = "173073");

// Turns the read-back after a restore (Panel Settings) on or off while the
// object lives; then it is on, as by default.
class ReadBackSet {
public:
    explicit ReadBackSet(bool bOn);
    ~ReadBackSet();
    ReadBackSet(const ReadBackSet&) = delete;
    ReadBackSet& operator=(const ReadBackSet&) = delete;
};

// Pumps Qt events until `done` is true or the time is up; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// The lines of the log, without their CR LF.
QStringList LogLines(const CRestoreEngine& engine);

// Count of this process's open files and sockets.
int OpenDescriptorCount();
// The program's own threads (not those Qt or GLib start and name), and the
// names of all threads.
int ThreadCount();
std::string ThreadNames();

// A table's row, run as a test of its own (INSTANTIATE_TEST_SUITE_P), is
// named from its description in CamelCase: "disk full: 452 and the data
// dropped" is DiskFull452AndTheDataDropped, "421 to USER" 421ToUSER; two
// numbers in a row keep an underscore between them, and an apostrophe
// within a word goes.
std::string TestNameOf(const std::string& description);
// The name generator for rows that have a `name`.
struct RowName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const
    {
        return TestNameOf(info.param.name);
    }
};

// A loopback port on which nothing listens.
int ClosedLoopbackPort();

// A loopback port where nothing takes a connection, as behind a firewall
// that drops: its listener's queue is kept full, so the kernel drops every
// further connection request. Closed with the object.
class DeafLoopbackPort {
public:
    DeafLoopbackPort();
    ~DeafLoopbackPort();
    DeafLoopbackPort(const DeafLoopbackPort&) = delete;
    DeafLoopbackPort& operator=(const DeafLoopbackPort&) = delete;
    int Port() const { return m_nPort; }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_nPort); }

private:
    int m_listener = -1;
    int m_filler = -1;
    int m_nPort = 0;
};

// Taken before an attempt; Check() after it: the attempt left nothing open
// (source file, connection, remote file, timer, sockets, files, threads).
class NothingLeftOpen {
public:
    explicit NothingLeftOpen(const CRestoreEngine& engine);
    void Check() const;

private:
    const CRestoreEngine& m_Engine;
    int m_nDescriptors;
    int m_nThreads;
};

// Runs `check` as a user that is not root when this process is root (in a
// child process), or here otherwise; returns its result. For what root is
// allowed anyway, such as opening a file without permission.
int RunUnprivileged(const std::function<int()>& check);

// Runs `body` in a child process, so that a fault which crashes the process
// (or holds it) fails the calling test, saying `what` broke, instead of
// ending the test program; so does what the body changes for the whole
// process (a limit, a signal's handling). The child's own failures are
// reported from the child.
void RunInChild(const char* what, const std::function<void()>& body);

// Everything this process writes to stdout and stderr while it lives.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    std::string Text();

private:
    int m_saved[2];
    std::string m_strPath;
    bool m_bRestored = false;
};

// A small file system of the calling thread's own: a tmpfs in a private
// mount namespace, mounted on a folder of the test's, seen by this thread
// and by the processes it starts meanwhile (the tool), by nobody else; it
// goes with the object. Needs root (CAP_SYS_ADMIN). A thread started while
// it lives shares the namespace and keeps the test thread from going back:
// a test whose program starts threads (the window's) runs itself again in a
// mount namespace of its own first (RerunInPrivateMounts), where the disk
// is mounted for the whole process.
//
//     SmallDisk disk(64 * 1024);
//     if (!disk.SkipReason().empty()) GTEST_SKIP() << disk.SkipReason();
//     disk.Fill(0);  // full: the next write fails with ENOSPC
class SmallDisk {
public:
    // On a folder of its own, or on `mountOn` (an existing folder, such as
    // the settings' own, whose files it hides while it lives).
    explicit SmallDisk(size_t nBytes, const std::string& mountOn = {});
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when the disk is mounted; otherwise why not, for GTEST_SKIP().
    const std::string& SkipReason() const { return m_strSkipReason; }
    std::string Path() const { return m_strMount; }
    // Fills the disk with a file of its own, so that about `nFree` bytes
    // (whole pages) are left; false when it cannot.
    bool Fill(size_t nFree);
    // What the file system says is free.
    size_t FreeBytes() const;

private:
    QTemporaryDir m_folder;
    std::string m_strMount;
    int m_nOriginal = -1;  // the thread's own mount namespace, to go back to
    int m_nCwd = -1;       // and its working folder, which the move resets
    bool m_bMoved = false;
    bool m_bMounted = false;
    std::string m_strSkipReason;
};

// Whether this process is the run of one test in a mount namespace of its
// own that RerunInPrivateMounts started.
bool InPrivateMounts();
// Runs the current test again as a process of its own under unshare -m; the
// outcome for the test that calls it: its failures are this test's, a skip
// there is a skip here (with its reason).
//
//     if (!InPrivateMounts()) { RerunInPrivateMounts(); return; }
void RerunInPrivateMounts();

// Names that QTemporaryDir cannot remove itself (not valid in the locale's
// encoding: Qt sees another name), removed by their bytes when the object
// goes, last first: files, and folders once empty.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(std::vector<std::string> paths) : m_paths(std::move(paths)) {}
    ~RemovedAtEnd();
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

private:
    std::vector<std::string> m_paths;
};
