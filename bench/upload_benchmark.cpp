// Uploads backups of a few sizes to the panel simulator at the real pace,
// through the real dialog, and measures per size: wall time against the
// floor of ceil(n / 128) seconds, the mean and the largest gap between two
// pieces as the panel received them, the program's CPU time as a share of the
// wall time, its peak memory, and the longest time the window's event loop
// was held. A first run goes to a panel that takes 2 s for every reply.
// Then the longest time the event loop is held by a stop mid-store against
// a panel that does not answer the reset (the break-off waits a moment for
// the panel's word: never on that thread). Then what the read-back after a
// restore adds to its end, for a 100 KB
// backup: from the panel's 226 to the attempt's end, with the read-back and
// without it (the pause is shortened for these two: the pace is measured
// above, the end here). Last, the CPU that torlund-cli spends on a 300-byte
// restore at the real pace, as a script under cron runs it (no session bus),
// and on --version alone: what it costs before its first connect.
//
//   upload-benchmark [SIZE...]     default sizes: 1000 10000 50000 (about 8 minutes)
//
// Exits 1 when a target is missed: wall time within the floor plus 0.6 s (not
// for the slow panel, whose replies add to it), no gap under the pause, a mean
// gap under 1.0002 s (reported, not enforced: a loaded machine adds its
// wake-ups), CPU below 1 % of one core (but for the slow panel, whose heartbeat
// costs CPU of its own), peak memory not growing with the size, the event loop
// never held longer than 100 ms (also by the stop), the read-back of 100 KB
// adding less than 1 s. torlund-cli's CPU is shown against its goal of 1 % of
// one core, not enforced: most of it is the dynamic loader's, for the
// libraries that libcurl and Qt bring, and that goes with the machine.

#include "RestoreApp.h"
#include "RestoreDlg.h"
#include "WindowSupport.h"
#include "TransferRecord.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Seconds since the epoch, as the simulator stamps its record.
double Now()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A beat due every 20 ms on the window's thread once started: what comes
// later was held.
class Heartbeat {
public:
    Heartbeat()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            m_longestGap = std::max(m_longestGap, now - m_lastBeat);
            m_lastBeat = now;
        });
    }
    void Start()
    {
        m_lastBeat = std::chrono::steady_clock::now();
        m_timer.start(kBeatMs);
    }
    void Stop() { m_timer.stop(); }
    // The longest the event loop was held beyond a beat, in milliseconds.
    double HeldMs() const
    {
        return std::max(0.0, std::chrono::duration<double, std::milli>(m_longestGap).count() - kBeatMs);
    }

private:
    static constexpr int kBeatMs = 20;
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_lastBeat = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration m_longestGap {};
};

// Runs the event loop until the attempt has ended, looking every
// millisecond; the time it ended, or 0 when it did not within `timeout`.
double WaitForTheEnd(const CRestoreDlg& dlg, std::chrono::seconds timeout)
{
    QEventLoop loop;
    QTimer look;
    double ended = 0;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (!dlg.IsAttemptRunning()) {
            ended = Now();
            loop.quit();
        }
    });
    look.start(1);
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    return ended;
}

// Runs torlund-cli with `arguments` to its end, with the environment of a
// script under cron (no session bus); its CPU seconds, wall seconds and exit
// status.
struct CliRun {
    double cpu = 0;
    double wall = 0;
    int status = -1;
};
CliRun RunCli(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words {TORLUND_CLI};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    CliRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);  // as the test environment has it
    rusage usage {};
    int status = 0;
    if (!started || wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
              + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    TestEnvironment environment;  // settings, runtime folder and loopback of its own
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {1000, 10000, 50000};

    QApplication app(argc, argv);
    QApplication::setApplicationName("Torlund");
    InitTorlundApplication();

    std::printf("%-12s %8s %8s %8s %7s %9s %10s %9s %7s %9s %7s  %s\n", "panel", "bytes", "floor s", "wall s", "over s",
                "min gap s", "mean gap s", "max gap s", "cpu %", "peak KiB", "held ms", "result");
    bool allMet = true;
    long firstPeak = 0;
    TempDir files;
    struct Run {
        size_t size;
        bool bSlowPanel;
    };
    std::vector<Run> runs = {{sizes.front(), true}};
    for (const size_t size : sizes)
        runs.push_back({size, false});
    for (const Run& run : runs) {
        const size_t size = run.size;
        PanelSimulator panel(run.bSlowPanel ? QStringList {"--reply-delay", "2"} : QStringList {});
        UsePanel(panel.Address());
        CRestoreDlg dlg;
        TypePath(dlg, files.Write("bench.XML", BackupContent(size)));

        // Only for the slow panel: the beats cost CPU of their own.
        Heartbeat heartbeat;
        const double floor = static_cast<double>((size + kChunkSize - 1) / kChunkSize) * kChunkPauseMs / 1000.0;
        const double cpuBefore = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        PressUpload(dlg);
        if (run.bSlowPanel)
            heartbeat.Start();  // after the question, whose wait is the user's
        const bool ended = WaitUntil([&] { return !dlg.IsAttemptRunning(); },
                                     std::chrono::seconds(static_cast<long>(floor * 2 + 120)));
        heartbeat.Stop();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpuShare = (CpuSeconds() - cpuBefore) / wall * 100.0;
        const long peak = PeakKiB();
        if (firstPeak == 0)
            firstPeak = peak;
        const double heldMs = heartbeat.HeldMs();

        // The pace as the panel saw it: from one piece's arrival to the next.
        const std::vector<QJsonObject> pieces = panel.Events("piece");
        double sumGap = 0, maxGap = 0, minGap = 1e9;
        for (size_t i = 1; i < pieces.size(); ++i) {
            const double gap = pieces[i]["t"].toDouble() - pieces[i - 1]["t"].toDouble();
            sumGap += gap;
            maxGap = std::max(maxGap, gap);
            minGap = std::min(minGap, gap);
        }
        const double meanGap = pieces.size() > 1 ? sumGap / static_cast<double>(pieces.size() - 1) : 0;
        // The simulator stamps a piece when its read returns, late by its own
        // wake-up, which shortens the gap after a late stamp: allow for it.
        const bool bPaced = pieces.size() < 2 || minGap >= kChunkPauseMs / 1000.0 - 0.005;

        const bool succeeded = ended && LogLines(dlg).value(LogLines(dlg).size() - 1) == "Successful Completion"
                               && panel.StoredFile("KR-730Backup.xml") == BackupContent(size);
        const bool bInTime = run.bSlowPanel || wall <= floor + 0.6;
        // The slow panel's figure holds the beats' own CPU (one wake-up every
        // 20 ms): it is shown, and the prompt runs are held to the target.
        const bool bFrugal = run.bSlowPanel || cpuShare < 1.0;
        const bool met = succeeded && bInTime && bPaced && bFrugal && peak <= firstPeak + 4096 && heldMs <= 100.0;
        allMet = allMet && met;
        const std::string held = run.bSlowPanel ? std::to_string(static_cast<int>(heldMs + 0.5)) : "-";
        std::printf("%-12s %8zu %8.1f %8.2f %7.2f %9.4f %10.5f %9.4f %7.3f %9ld %7s  %s\n",
                    run.bSlowPanel ? "2 s replies" : "prompt", size, floor, wall, wall - floor,
                    pieces.size() > 1 ? minGap : 0.0, meanGap, maxGap, cpuShare, peak, held.c_str(),
                    !succeeded ? "UPLOAD FAILED" : met ? "ok" : "TARGET MISSED");
        std::fflush(stdout);
    }

    // A stop mid-store at the real pace, so that it lands in the pause after
    // a piece, when no thread drives the store; the panel never answers the
    // reset. A beat is due every 20 ms from a while before the stop to the end.
    {
        PanelSimulator panel({"--no-final-reply"});
        UsePanel(panel.Address());
        CRestoreDlg dlg;
        TypePath(dlg, files.Write("bench.XML", BackupContent(1000)));
        PressUpload(dlg);
        bool stopped = WaitUntil([] { return g_nBytesSent.load() > 0; }, std::chrono::seconds(60));
        Heartbeat heartbeat;
        heartbeat.Start();
        WaitUntil([] { return false; }, std::chrono::milliseconds(300));  // into the pause
        const auto stop = std::chrono::steady_clock::now();
        dlg.Engine().RequestStop("The upload was stopped by the user.");
        stopped = stopped && WaitUntil([&] { return !dlg.IsAttemptRunning(); }, std::chrono::seconds(30));
        heartbeat.Stop();
        const double toEnd = std::chrono::duration<double>(std::chrono::steady_clock::now() - stop).count();
        const double heldMs = heartbeat.HeldMs();
        stopped = stopped && LogLines(dlg).value(LogLines(dlg).size() - 1).startsWith("Upload failed: The upload was stopped")
                  && WaitUntil([&] { return panel.StoreEnds() == QStringList {"reset"}; }, std::chrono::seconds(5));
        const bool met = stopped && heldMs <= 100.0;
        allMet = allMet && met;
        std::printf("\na stop mid-store, the panel not answering the reset: the event loop held %d ms at most; "
                    "the attempt ended %.2f s after the stop  %s\n",
                    static_cast<int>(heldMs + 0.5), toEnd, !stopped ? "STOP FAILED" : met ? "ok" : "TARGET MISSED");
        std::fflush(stdout);
    }

    // From the panel's 226 to the attempt's end: SIZE and QUIT alone, or
    // with the read-back (PORT, RETR, the file, its 226, the compare) too.
    constexpr size_t kReadBackSize = 100000;
    SetChunkPauseMsForTesting(0);
    double finish[2] = {-1, -1};
    bool readBackOk = true;
    for (const bool bReadBack : {false, true}) {
        PanelSimulator panel;
        UsePanel(panel.Address());
        const ReadBackSet setting(bReadBack);
        CRestoreDlg dlg;
        TypePath(dlg, files.Write("bench.XML", BackupContent(kReadBackSize)));
        PressUpload(dlg);
        const double ended = WaitForTheEnd(dlg, std::chrono::seconds(300));
        const std::vector<QJsonObject> stored = panel.Events("stored");
        const bool compared = dlg.Engine().LastOutcome().eReadBack == RestoreOutcome::Equal;
        if (ended > 0 && stored.size() == 1 && LogLines(dlg).value(LogLines(dlg).size() - 1) == "Successful Completion"
            && compared == bReadBack)
            finish[bReadBack] = ended - stored.front().value("t").toDouble();
        else
            readBackOk = false;
    }
    SetChunkPauseMsForTesting(kChunkPauseMs);
    const double added = finish[1] - finish[0];
    const bool readBackMet = readBackOk && added < 1.0;
    allMet = allMet && readBackMet;
    std::printf("\nread-back of %zu bytes: from the panel's 226 to the end %.3f s with it, %.3f s without; "
                "it adds %.3f s  %s\n",
                kReadBackSize, finish[1], finish[0], added,
                !readBackOk ? "UPLOAD FAILED" : readBackMet ? "ok" : "TARGET MISSED");

    // torlund-cli: a 300-byte restore at the real pace (three pieces), and
    // --version, which is start-up and nothing else.
    {
        PanelSimulator panel;
        const std::string backup = files.Write("cli.XML", BackupContent(300));
        const CliRun restore = RunCli({"restore", "--yes", "--quiet", "--panel", panel.Address().toStdString(), backup});
        const CliRun version = RunCli({"--version"});
        const bool succeeded = restore.status == 0 && panel.StoredFile("KR-730Backup.xml") == BackupContent(300)
                               && version.status == 0;
        const double share = restore.wall > 0 ? restore.cpu / restore.wall * 100.0 : 0;
        // Reported against its goal, not enforced: most of it is the
        // dynamic loader's, which goes with the machine, not with us.
        allMet = allMet && succeeded;
        std::printf("\ntorlund-cli: a 300-byte restore took %.1f ms of CPU in %.2f s (%.3f %% of one core); "
                    "--version %.1f ms  %s\n",
                    restore.cpu * 1000, restore.wall, share, version.cpu * 1000,
                    !succeeded ? "RESTORE FAILED" : share < 1.0 ? "ok" : "over the 1 % goal");
    }
    return allMet ? 0 : 1;
}
