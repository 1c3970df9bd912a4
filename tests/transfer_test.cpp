// The paced transfer, the progress bar and the completion, against the panel
// simulator recording every piece it receives.

#include "RestoreDlg.h"
#include "Support.h"
#include "TransferRecord.h"

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

std::vector<int> ExpectedPieces(size_t size)
{
    std::vector<int> pieces(size / kChunkSize, static_cast<int>(kChunkSize));
    if (size % kChunkSize)
        pieces.push_back(static_cast<int>(size % kChunkSize));
    return pieces;
}

}  // namespace

class TransferTest : public testing::Test {
protected:
    void SetUp() override { SetChunkPauseMsForTesting(15); }
    void TearDown() override { SetChunkPauseMsForTesting(kChunkPauseMs); }

    std::string Backup(size_t size, const char* name = "backup.XML") { return files.Write(name, BackupContent(size)); }
    void Upload(const std::string& path, const PanelSimulator& panel)
    {
        UsePanel(panel.Address());
        TypePath(dlg, path);
        ASSERT_TRUE(UploadAndWait(dlg, 60s)) << "the transfer did not end";
    }
    QProgressBar* Bar() const { return static_cast<QProgressBar*>(dlg.GetDlgItem(IDC_PROGRESS)); }
    // The distinct values the bar took, in order, from now on.
    std::shared_ptr<std::vector<int>> WatchBar()
    {
        auto values = std::make_shared<std::vector<int>>();
        QObject::connect(Bar(), &QProgressBar::valueChanged, Bar(), [values](int v) {
            if (values->empty() || values->back() != v)
                values->push_back(v);
        });
        return values;
    }
    // After a failure: no success, nothing left open, and Upload works again.
    void ExpectCleanFailureThenSuccess(const std::string& path, int fdsBefore)
    {
        const QStringList lines = LogLines(dlg);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_FALSE(lines.contains("Successful Completion")) << lines.join("\n").toStdString();
        EXPECT_TRUE(lines.last().startsWith("Upload failed: ")) << lines.last().toStdString();
        EXPECT_FALSE(dlg.IsProgressTimerRunning());
        EXPECT_FALSE(dlg.IsTransferRunning());
        EXPECT_FALSE(g_SourceFile.IsOpen());
        EXPECT_EQ(dlg.m_pConnection, nullptr);
        EXPECT_EQ(g_Job.pRemoteFile, nullptr);
        EXPECT_EQ(OpenDescriptorCount(), fdsBefore);

        PanelSimulator healthy;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << BackupContent(400);
        Upload(path, healthy);
        EXPECT_EQ(LogLines(dlg).last(), "Successful Completion");
        EXPECT_EQ(healthy.StoredFile("KR-730Backup.xml"), BackupContent(400));
    }

    TempDir files;
    CRestoreDlg dlg;
};

TEST_F(TransferTest, SendsTheFileInPacedPiecesByteForByte)
{
    struct Case {
        size_t size;
        uint32_t lastRead;  // bytes of the sender's last read, or the first block's
    };
    // 1024 and 2048 end on a read that returns nothing; 1280 on a read of 256;
    // 1000 and 60 never read after the check.
    for (const Case c : {Case {1000, 1000}, Case {1024, 0}, Case {1280, 256}, Case {2048, 0}, Case {60, 60}}) {
        SCOPED_TRACE(c.size);
        PanelSimulator panel;
        Upload(Backup(c.size), panel);
        EXPECT_EQ(panel.Pieces(), ExpectedPieces(c.size));
        EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(c.size));
        EXPECT_EQ(g_nBufferBytes, c.lastRead);
        const QStringList lines = LogLines(dlg);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.mid(lines.size() - 2),
                  (QStringList {QStringLiteral("Output %1 of %1").arg(c.size), "Successful Completion"}));
        EXPECT_EQ(Bar()->value(), 100);
        EXPECT_FALSE(dlg.IsProgressTimerRunning());
        EXPECT_FALSE(g_SourceFile.IsOpen());
    }
}

TEST_F(TransferTest, FirstBlockComesFromTheCheckNotFromASecondRead)
{
    PanelSimulator panel;
    const std::string path = Backup(2048);
    UsePanel(panel.Address());
    TypePath(dlg, path);
    PressUpload(dlg);
    // Overwrite the file in place while the first block is being sent.
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f << std::string(2048, 'X');
    }
    ASSERT_TRUE(WaitUntil([&] { return !dlg.IsTransferRunning(); }, 60s));
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), BackupContent(2048).substr(0, 1024) + std::string(1024, 'X'));
}

TEST_F(TransferTest, BarStepsWithEveryPieceAndRestartsFromZero)
{
    SetChunkPauseMsForTesting(800);  // well over a tick, as the real pause is
    PanelSimulator panel;
    Upload(Backup(60), panel);       // the first transfer makes the bar
    QProgressBar* bar = Bar();
    ASSERT_NE(bar, nullptr);

    for (const auto& [size, expected] :
         {std::pair {size_t {1000}, std::vector<int> {0, 12, 25, 38, 51, 64, 76, 89, 100}},
          std::pair {size_t {1280}, std::vector<int> {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}}}) {
        SCOPED_TRACE(size);
        auto values = WatchBar();
        Upload(Backup(size), panel);
        EXPECT_EQ(Bar(), bar) << "a second transfer must reuse the bar";
        EXPECT_EQ(*values, expected);
    }
}

TEST_F(TransferTest, RealPaceKeepsASecondBetweenPiecesAndEndsAtTheNextTick)
{
    SetChunkPauseMsForTesting(kChunkPauseMs);
    PanelSimulator panel;
    UsePanel(panel.Address());
    TypePath(dlg, Backup(300));
    PressUpload(dlg);
    ASSERT_TRUE(WaitUntil([&] { return !dlg.IsTransferRunning(); }, 20s));
    const double ended = duration<double>(system_clock::now().time_since_epoch()).count();

    const std::vector<QJsonObject> pieces = panel.Events("piece");
    ASSERT_EQ(pieces.size(), 3u);
    for (size_t i = 1; i < pieces.size(); ++i)
        EXPECT_GE(pieces[i]["t"].toDouble() - pieces[i - 1]["t"].toDouble(), 0.99);
    // The closing lines: after the last piece's pause, at the first tick after it.
    const double afterLast = ended - pieces.back()["t"].toDouble();
    EXPECT_GE(afterLast, 1.0);
    EXPECT_LE(afterLast, 1.0 + 0.5 + 0.3);
    EXPECT_EQ(LogLines(dlg).last(), "Successful Completion");
}

TEST_F(TransferTest, EveryFaultEndsInAClearLineWithNothingLeftOpen)
{
    struct Fault {
        const char* name;
        QStringList simulator;
        const char* reason;  // part of the failure line
    };
    const std::vector<Fault> faults = {
        {"data connection reset mid-transfer", {"--drop-data-after", "300"}, "Writing to the panel failed"},
        {"session dropped mid-transfer", {"--drop-session-after", "300"}, "Writing to the panel failed"},
        {"final reply 452", {"--final-reply", "452 Insufficient storage space."}, "(panel reply 452)"},
        {"final reply 426", {"--final-reply", "426 Connection closed; transfer aborted."}, "(panel reply 426)"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        const std::string path = Backup(1000);
        const int fdsBefore = OpenDescriptorCount();
        {
            PanelSimulator panel(fault.simulator);
            Upload(path, panel);
        }
        const QString last = LogLines(dlg).last();
        EXPECT_TRUE(last.contains(fault.reason)) << last.toStdString();
        EXPECT_TRUE(last.contains(" of 1000 bytes were sent")) << last.toStdString();
        ExpectCleanFailureThenSuccess(path, fdsBefore);
    }
}

TEST_F(TransferTest, SourceThatShrinksOrGrowsIsAFailure)
{
    for (const size_t newSize : {size_t {500}, size_t {3000}}) {
        SCOPED_TRACE(newSize);
        const std::string path = Backup(2048);
        PanelSimulator panel;
        const int fdsBefore = OpenDescriptorCount();
        UsePanel(panel.Address());
        TypePath(dlg, path);
        PressUpload(dlg);
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(newSize)), 0);
        ASSERT_TRUE(WaitUntil([&] { return !dlg.IsTransferRunning(); }, 60s));
        const QString last = LogLines(dlg).last();
        EXPECT_TRUE(last.contains(newSize < 2048 ? "shorter than when it was checked" : "changed while it was sent"))
            << last.toStdString();
        const size_t stored = panel.StoredFile("KR-730Backup.xml").size();
        EXPECT_LE(stored, 2048u) << "more than the size taken at the check was sent";
        ExpectCleanFailureThenSuccess(path, fdsBefore);
    }
}

TEST_F(TransferTest, WhileATransferRunsUploadAndBrowseAreDisabled)
{
    SetChunkPauseMsForTesting(100);
    PanelSimulator panel;
    UsePanel(panel.Address());
    TypePath(dlg, Backup(1000));
    PressUpload(dlg);
    ASSERT_TRUE(dlg.IsTransferRunning());
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(IDC_BROWSE)->isEnabled());
    dlg.OnBnClickedUpload();  // a second run is refused without a question
    EXPECT_TRUE(dlg.IsTransferRunning());
    ASSERT_TRUE(WaitUntil([&] { return !dlg.IsTransferRunning(); }, 30s));
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
    EXPECT_EQ(LogLines(dlg).last(), "Successful Completion");
}

TEST_F(TransferTest, ClosingMidTransferAsksAndStopsCleanlyOnYes)
{
    SetChunkPauseMsForTesting(200);
    const std::string path = Backup(2000);
    PanelSimulator panel;
    const int fdsBefore = OpenDescriptorCount();
    dlg.show();
    UsePanel(panel.Address());
    TypePath(dlg, path);
    PressUpload(dlg);
    ASSERT_TRUE(WaitUntil([] { return g_nBytesSent > 0; }, 10s));

    auto no = AnswerNextMessageBox(QMessageBox::No);
    static_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL))->click();
    ASSERT_TRUE(no->bSeen);
    EXPECT_TRUE(no->strText.contains("the panel will hold an incomplete backup"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.IsTransferRunning());

    auto yes = AnswerNextMessageBox(QMessageBox::Yes);
    dlg.close();  // as the window's close button does
    ASSERT_TRUE(yes->bSeen);
    ASSERT_TRUE(WaitUntil([&] { return !dlg.isVisible(); }, 10s)) << "the dialog did not close";
    EXPECT_FALSE(dlg.IsTransferRunning());
    EXPECT_TRUE(LogLines(dlg).last().contains("stopped by the user")) << LogLines(dlg).last().toStdString();
    EXPECT_FALSE(LogLines(dlg).contains("Successful Completion"));
    EXPECT_FALSE(dlg.IsProgressTimerRunning());
    EXPECT_LT(panel.StoredFile("KR-730Backup.xml").size(), 2000u);
    EXPECT_EQ(OpenDescriptorCount(), fdsBefore);
}
