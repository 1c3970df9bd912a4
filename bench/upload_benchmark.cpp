// Uploads backups of a few sizes to the panel simulator at the real pace,
// through the real dialog, and measures per size: wall time against the
// floor of ceil(n / 128) seconds, the program's CPU time as a share of the
// wall time, and its peak memory.
//
//   upload-benchmark [SIZE...]     default sizes: 1000 10000 50000 (about 8 minutes)
//
// Exits 1 when a target is missed: wall time within 2 % of the floor plus
// 1.5 s, CPU below 1 % of one core, peak memory not growing with the size.

#include "RestoreApp.h"
#include "RestoreDlg.h"
#include "WindowSupport.h"
#include "TransferRecord.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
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

    std::printf("%10s %10s %10s %9s %8s %10s  %s\n", "bytes", "floor s", "wall s", "over s", "cpu %", "peak KiB", "result");
    bool allMet = true;
    long firstPeak = 0;
    TempDir files;
    for (const size_t size : sizes) {
        PanelSimulator panel;
        UsePanel(panel.Address());
        CRestoreDlg dlg;
        TypePath(dlg, files.Write("bench.XML", BackupContent(size)));

        const double floor = static_cast<double>((size + kChunkSize - 1) / kChunkSize) * kChunkPauseMs / 1000.0;
        const double cpuBefore = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const bool ended = UploadAndWait(dlg, std::chrono::seconds(static_cast<long>(floor * 2 + 60)));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpuShare = (CpuSeconds() - cpuBefore) / wall * 100.0;
        const long peak = PeakKiB();
        if (firstPeak == 0)
            firstPeak = peak;

        const bool succeeded = ended && LogLines(dlg).value(LogLines(dlg).size() - 1) == "Successful Completion"
                               && panel.StoredFile("KR-730Backup.xml") == BackupContent(size);
        const bool met = succeeded && wall <= floor * 1.02 + 1.5 && cpuShare < 1.0 && peak <= firstPeak + 4096;
        allMet = allMet && met;
        std::printf("%10zu %10.1f %10.2f %9.2f %8.3f %10ld  %s\n", size, floor, wall, wall - floor, cpuShare, peak,
                    !succeeded ? "UPLOAD FAILED" : met ? "ok" : "TARGET MISSED");
        std::fflush(stdout);
    }
    return allMet ? 0 : 1;
}
