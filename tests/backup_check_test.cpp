// The backup file check: which files pass, what the log says, and what stays
// open and in the buffer afterwards.

#include "FakeWindow.h"
#include "LocalPath.h"
#include "ShownText.h"
#include "TestSupport.h"
#include "TransferRecord.h"

#include <QFile>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// `text` placed so that it begins at byte `offset`, in a file of `size` bytes.
std::string TagAt(size_t offset, const std::string& text, size_t size = 2000)
{
    std::string content = kDecl;
    content.resize(offset, ' ');
    content += text;
    content.resize(std::max(size, content.size()), ' ');
    return content;
}

std::string Utf16(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

struct CheckCase {
    const char* name;
    std::string content;
    int kind;  // 0: refused
};

}  // namespace

class BackupCheckTest : public testing::Test {
protected:
    bool Check(const std::string& path)
    {
        win.engine.m_strFilePath = path;
        win.engine.m_strLog.clear();
        return win.engine.OpenBackupFile();
    }
    void TearDown() override { g_SourceFile.Close(); }

    TempDir dir;
    FakeWindow win;
};

TEST_F(BackupCheckTest, DecidesTheModelFromTheFirstBlock)
{
    const std::vector<CheckCase> cases = {
        {"KR-730", kDecl + "<KR-730Backup version=\"3\">\n</KR-730Backup>\n", 1},
        {"KN-730", kDecl + "<KN-730Backup>\n</KN-730Backup>\n", 2},
        {"both tags: KR-730 wins", kDecl + "<KN-730Backup/><KR-730Backup/>", 1},
        {"tag before the declaration", "<KN-730Backup>" + kDecl, 2},
        {"text before the declaration", "garbage\n\n" + kDecl + "<KR-730Backup>", 1},
        {"longer tag that begins alike", kDecl + "<KR-730BackupV2>", 1},
        {"tag starting at byte 1011", TagAt(1011, "<KR-730Backup"), 1},
        {"tag starting at byte 1012", TagAt(1012, "<KR-730Backup"), 0},
        {"declaration starting at byte 1012", "<KR-730Backup>" + std::string(998, ' ') + "<?xml version", 0},
        {"tag only beyond the first block", TagAt(1500, "<KR-730Backup", 4000), 0},
        {"empty file", "", 0},
        {"declaration only", kDecl, 0},
        {"UTF-16", Utf16(kDecl + "<KR-730Backup>"), 0},
        {"zero byte before the tag", kDecl + std::string(1, '\0') + "<KR-730Backup>", 0},
        {"tag in small letters", kDecl + "<kr-730backup>", 0},
        {"declaration in capitals", "<?XML VERSION=\"1.0\"?><KR-730Backup>", 0},
    };
    const std::vector<int> kindBefore = {1, 2};
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("b.XML", c.content);
        win.engine.m_nBackupKind = 1;  // an earlier attempt's finding must not survive a refusal
        const int fdsBefore = OpenDescriptorCount();
        const bool ok = Check(path);

        EXPECT_EQ(ok, c.kind != 0);
        EXPECT_EQ(win.engine.m_nBackupKind, c.kind);
        EXPECT_EQ(g_nFileSize, c.content.size());
        EXPECT_EQ(g_Buffer[kBlockSize], '\0');
        if (ok) {
            EXPECT_EQ(win.engine.m_strLog, path + " Opened\r\n");
            EXPECT_TRUE(g_SourceFile.IsOpen());
            const size_t first = std::min<size_t>(c.content.size(), kBlockSize);
            ASSERT_EQ(g_nBufferBytes, first);
            EXPECT_EQ(std::memcmp(g_Buffer, c.content.data(), first), 0);
            // The file stands just after the first block: the sender goes on from there.
            char rest[4096];
            const unsigned n = g_SourceFile.Read(rest, sizeof rest);
            EXPECT_EQ(std::string(rest, n), c.content.substr(first));
            g_SourceFile.Close();
        } else {
            EXPECT_EQ(win.engine.m_strLog, path + " is not a valid backup file\r\n");
            EXPECT_FALSE(g_SourceFile.IsOpen());
            EXPECT_EQ(OpenDescriptorCount(), fdsBefore) << "the refused file stays open";
        }
    }
}

TEST_F(BackupCheckTest, ReportsAFileThatCannotBeOpened)
{
    const std::string locked = dir.Write("locked.XML", kDecl + "<KR-730Backup>");
    chmod(locked.c_str(), 0);
    chmod(dir.Path().c_str(), 0711);  // a user without rights may pass through, not read
    struct Case {
        std::string path;
        std::string description;
        bool asUnprivilegedUser;  // root opens any file: the rights hold only for others
    };
    const std::vector<Case> cases = {
        {dir.Path() + "/missing.XML", dir.Path() + "/missing.XML was not found.", false},
        {dir.Path(), dir.Path() + " is a folder, not a file.", false},
        {locked, "Access to " + locked + " was denied.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto check = [&] {
            const int fdsBefore = OpenDescriptorCount();
            const bool opened = Check(c.path);
            const bool logged = win.engine.m_strLog == "Couldn't open source file: " + c.description + "\r\n";
            return (opened ? 1 : 0) | (logged ? 0 : 2) | (OpenDescriptorCount() == fdsBefore ? 0 : 4);
        };
        EXPECT_EQ(c.asUnprivilegedUser ? RunUnprivileged(check) : check(), 0)
            << "1: opened, 2: wrong line, 4: left open, 126: no unprivileged user" << win.engine.m_strLog;
    }
}

TEST_F(BackupCheckTest, ReportsAFailedSeekOrReadAndClosesTheFile)
{
    // /proc/self/mem opens as a regular file but refuses the seek to its end.
    const int fdsBefore = OpenDescriptorCount();
    EXPECT_FALSE(Check("/proc/self/mem"));
    EXPECT_EQ(win.engine.m_strLog.rfind("Couldn't read source file: ", 0), 0u) << win.engine.m_strLog;
    EXPECT_EQ(win.engine.m_strLog.substr(win.engine.m_strLog.size() - 2), "\r\n");
    EXPECT_FALSE(g_SourceFile.IsOpen());
    EXPECT_EQ(OpenDescriptorCount(), fdsBefore);
}

TEST_F(BackupCheckTest, RefusesAFileWhoseReadsDisagreeWithItsSize)
{
    // A process's command line under /proc is a regular file of size 0 that
    // reads on: here it reads a valid backup's first bytes.
    const std::string header = kDecl + "<KR-730Backup>";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char* const argv[] = {const_cast<char*>(header.c_str()), const_cast<char*>("30"), nullptr};
        execv("/bin/sleep", argv);
        _exit(127);
    }
    const std::string path = "/proc/" + std::to_string(child) + "/cmdline";
    ASSERT_TRUE(WaitUntil([&] { return std::ifstream(path).peek() == '<'; }, std::chrono::seconds(5)));
    const int fdsBefore = OpenDescriptorCount();
    EXPECT_FALSE(Check(path));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(win.engine.m_strLog, "Couldn't read source file: " + path + " gives " + std::to_string(header.size() + 4)
                                + " bytes to read where its size says 0; only a file of a fixed size can be sent.\r\n");
    EXPECT_FALSE(g_SourceFile.IsOpen());
    EXPECT_EQ(OpenDescriptorCount(), fdsBefore);
}

TEST_F(BackupCheckTest, RefusesAPipeAtTheOpenWithoutBlocking)
{
    const std::string fifo = dir.Path() + "/pipe.XML";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(Check(fifo));
    EXPECT_EQ(win.engine.m_strLog, "Couldn't open source file: " + fifo + " is not a regular file.\r\n");
}

TEST_F(BackupCheckTest, HugeFileIsCheckedByReadingOneBlock)
{
    // A sparse file of 6 GiB: the size comes from a seek, and only the first
    // block is read.
    const std::string path = dir.Write("huge.XML", kDecl + "<KR-730Backup>");
    constexpr uint64_t kSize = 6ull << 30;
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kSize)), 0);
    const auto bytesRead = [] {
        std::ifstream io("/proc/self/io");
        std::string key;
        uint64_t value = 0;
        while (io >> key >> value)
            if (key == "rchar:")
                return value;
        return uint64_t {0};
    };
    const uint64_t before = bytesRead();
    EXPECT_TRUE(Check(path));
    const uint64_t read = bytesRead() - before;
    EXPECT_EQ(g_nFileSize, kSize);
    EXPECT_EQ(g_nBufferBytes, kBlockSize);
    EXPECT_LT(read, 64u * 1024) << "the check read " << read << " bytes";
}

TEST_F(BackupCheckTest, PathWithBlanksAndNonAsciiLetters)
{
    const std::string path = dir.Write("Sicherung Müller é.XML", kDecl + "<KN-730Backup>");
    EXPECT_TRUE(Check(path));
    EXPECT_EQ(win.engine.m_strLog, path + " Opened\r\n");
}

// Text from outside in a line: control characters shown as escapes, all
// other bytes kept (UTF-8 or not), so that no name makes a line of its own.
TEST(ShownTextTest, EscapesControlCharactersAndKeepsEveryOtherByte)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/srv/b.XML", "/srv/b.XML"},
        {"c:\\KR-730Backup.XML", "c:\\KR-730Backup.XML"},
        {"x\nSuccessful Completion\ny.XML", "x\\nSuccessful Completion\\ny.XML"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {"bell\x07 esc\x1b[2J del\x7f", "bell\\x07 esc\\x1B[2J del\\x7F"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"Geb\xe4ude-3.XML", "Geb\xe4ude-3.XML"},
        {"Sicherung f\xc3\xbcr Zentrale", "Sicherung f\xc3\xbcr Zentrale"},
        {"csi\xc2\x9b" "2J next\xc2\x85line", "csi\\xC2\\x9B2J next\\xC2\\x85line"},
        {"lone\xc2", "lone\xc2"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(ShownText(text), shown) << text;
        EXPECT_EQ(ShownText(ShownText(text)), shown) << "escaped twice: " << text;
    }
}

// Qt shows a name that is not valid UTF-8 with U+FFFD; its bytes are found
// again, and never another file's when two names look the same.
TEST(PathBytesTest, FindsTheBytesOfANameQtCannotDecode)
{
    TempDir dir;
    const std::string folder = dir.Path() + "/Alte Geb\xe4ude";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string latin1 = folder + "/Geb\xe4ude-3.XML";
    std::ofstream(latin1) << "x";
    const std::string utf8 = dir.Path() + "/f\xc3\xbcr.XML";
    std::ofstream(utf8) << "x";
    const std::string twinA = dir.Path() + "/twin\xe4.XML";
    const std::string twinB = dir.Path() + "/twin\xe5.XML";
    std::ofstream(twinA) << "a";
    std::ofstream(twinB) << "b";
    const RemovedAtEnd removed({folder, latin1, twinA, twinB});

    const QString shown = QFile::decodeName(QByteArray::fromStdString(latin1));
    ASSERT_TRUE(shown.contains(QChar(0xfffd))) << "this Qt decodes Latin-1 in a UTF-8 locale";
    ASSERT_NE(QFile::encodeName(shown).toStdString(), latin1) << "Qt's own round trip keeps the bytes here";
    EXPECT_EQ(PathBytes(shown), latin1);
    EXPECT_EQ(PathBytes(QFile::decodeName(QByteArray::fromStdString(utf8))), utf8);
    // A new file in a folder whose name Qt cannot decode: the folder's bytes, the new name's text.
    EXPECT_EQ(PathBytes(QFile::decodeName(QByteArray::fromStdString(folder)) + "/neu.XML"), folder + "/neu.XML");
    const QString twin = QFile::decodeName(QByteArray::fromStdString(twinA));
    EXPECT_EQ(twin, QFile::decodeName(QByteArray::fromStdString(twinB)));
    EXPECT_EQ(PathBytes(twin), QFile::encodeName(twin).toStdString()) << "one of two look-alikes was taken";
}

// A command line's name as the system gave it, whichever form the option took.
TEST(PathBytesTest, AnArgumentKeepsItsBytesInEveryForm)
{
    const char* const argv[] = {"torlund-cli", "--output=Sicherung\xe4.XML", "-oKurz\xe5.XML", "--transcript",
                                "Mitschrift\xe6.txt", "Geb\xe4ude-3.XML"};
    const int argc = static_cast<int>(std::size(argv));
    for (const std::string bytes : {"Sicherung\xe4.XML", "Kurz\xe5.XML", "Mitschrift\xe6.txt", "Geb\xe4ude-3.XML"}) {
        const QString shown = QString::fromLocal8Bit(bytes.c_str());
        EXPECT_EQ(ArgumentBytes(shown, argc, argv), bytes) << bytes;
    }
    EXPECT_EQ(ArgumentBytes("plain.XML", argc, argv), "plain.XML") << "a value no argument gives is its own text";
}
