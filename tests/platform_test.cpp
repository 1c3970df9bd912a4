// The platform layer: the auto-reset event and the file's error descriptions.

#include "CEvent.h"
#include "CFile.h"
#include "TestSupport.h"
#include "Thread.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

TEST(CEventTest, OneSignalReleasesExactlyOneWait)
{
    CEvent event;
    std::atomic<int> released {0};
    std::thread a([&] { if (event.Lock(2000)) ++released; });
    std::thread b([&] { if (event.Lock(2000)) ++released; });
    std::this_thread::sleep_for(50ms);
    event.SetEvent();
    a.join();
    b.join();
    EXPECT_EQ(released, 1);
}

TEST(CEventTest, ZeroTimeoutTestsAndResets)
{
    CEvent event;
    EXPECT_FALSE(event.Lock(0)) << "an event starts not signalled";
    event.SetEvent();
    event.SetEvent();  // signals do not add up
    EXPECT_TRUE(event.Lock(0));
    EXPECT_FALSE(event.Lock(0)) << "a successful test resets the event";
}

TEST(CEventTest, SignalBeforeWaitIsKept)
{
    CEvent event;
    event.SetEvent();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(event.Lock());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

TEST(ThreadTest, BeginThreadRunsTheFunctionWithItsParameter)
{
    CEvent done;
    ASSERT_TRUE(AfxBeginThread([](void* p) -> unsigned { static_cast<CEvent*>(p)->SetEvent(); return 0; }, &done));
    EXPECT_TRUE(done.Lock(2000));
}

struct OpenFailure {
    const char* name;
    std::function<std::string(const TempDir&)> make;
    std::string expectedSuffix;  // empty: access denied
    bool asUnprivilegedUser;     // root opens any file: the rights hold only for others
};

TEST(CFileTest, FailedOpenDescribesTheCauseAndNamesTheFile)
{
    TempDir dir;
    chmod(dir.Path().c_str(), 0711);  // a user without rights may pass through, not read
    const std::vector<OpenFailure> cases = {
        {"missing", [](const TempDir& d) { return d.Path() + "/none.XML"; }, " was not found.", false},
        {"directory", [](const TempDir& d) { return d.Path(); }, " is a folder, not a file.", false},
        {"no permission",
         [](const TempDir& d) {
             const std::string p = d.Write("locked.XML", "x");
             chmod(p.c_str(), 0);
             return p;
         },
         "", true},
        {"missing folder", [](const TempDir& d) { return d.Path() + "/no/such/b.XML"; }, " was not found.", false},
    };
    for (const OpenFailure& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make(dir);
        const std::string expected = c.expectedSuffix.empty() ? "Access to " + path + " was denied."
                                                              : path + c.expectedSuffix;
        const auto check = [&] {
            CFile file;
            CFileException error(CFileException::none, -1, nullptr);
            const bool opened = file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite, &error);
            char text[1024];
            const bool described = error.GetErrorMessage(text, sizeof text) && text == expected;
            return (opened || file.IsOpen() ? 1 : 0) | (described ? 0 : 2);
        };
        EXPECT_EQ(c.asUnprivilegedUser ? RunUnprivileged(check) : check(), 0)
            << "1: opened, 2: wrong description, 126: no unprivileged user";
    }
}

TEST(CFileTest, ErrorMessageIsCutToTheCapacity)
{
    const CFileException error(CFileException::fileNotFound, ENOENT, std::string(3000, 'x').c_str());
    char text[1024];
    ASSERT_TRUE(error.GetErrorMessage(text, sizeof text));
    EXPECT_EQ(std::string(text).size(), 1023u);
}

TEST(CFileTest, SizeBySeekAndReadFromThePosition)
{
    TempDir dir;
    const std::string path = dir.Write("b.XML", "0123456789");
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    EXPECT_EQ(file.Seek(0, CFile::end), 10u);
    EXPECT_EQ(file.Seek(4, CFile::begin), 4u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 6u);
    EXPECT_STREQ(buffer, "456789");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

TEST(CFileTest, ReadLockKeepsOutWritersThatHonourLocksAndYieldsToOne)
{
    TempDir dir;
    const std::string path = dir.Write("b.XML", "0123456789");
    const auto lockFor = [&](short type) {
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        const bool taken = fcntl(fd, F_OFD_SETLK, &lock) == 0;
        return std::pair {fd, taken};
    };

    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
        const auto [fd, taken] = lockFor(F_WRLCK);
        EXPECT_FALSE(taken) << "a writer that honours locks got in while the file was open for sending";
        close(fd);
    }
    {
        const auto [fd, taken] = lockFor(F_WRLCK);
        ASSERT_TRUE(taken) << "the lock outlived the file";
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite, &error));
        EXPECT_EQ(error.Description(), path + " is in use by another program.");
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead)) << "without denying writes, a lock is no obstacle";
        close(fd);
    }
}

TEST(CFileTest, IdentityTellsAnEditFromALostName)
{
    TempDir dir;
    const std::string path = dir.Write("b.XML", "0123456789");
    struct Case {
        const char* name;
        std::function<void()> change;
        bool same;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, true},
        {"written in place", [&] { std::fstream(path, std::ios::in | std::ios::out) << "X"; }, false},
        {"grown", [&] { std::ofstream(path, std::ios::app) << "more"; }, false},
        {"deleted", [&] { unlink(path.c_str()); }, true},
        {"replaced by a rename", [&] {
             std::ofstream(path + ".new") << "ABCDEFGHIJ";
             rename((path + ".new").c_str(), path.c_str());
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::trunc) << "0123456789";
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        const FileIdentity checked = file.Identity();
        std::this_thread::sleep_for(10ms);  // a coarse clock would hide the change
        c.change();
        EXPECT_EQ(SameContent(checked, file.Identity()), c.same);
    }
}

// A change of the file's metadata moves its change time only: that is no
// proof of an edit, and no proof against one either (an edit that puts the
// modification time back looks the same), so the verdict is "unsure".
TEST(CFileTest, IdentityLeavesAChangeOfTheChangeTimeAloneUnsure)
{
    TempDir dir;
    const std::string path = dir.Write("b.XML", "0123456789");
    // Writes in place, then sets the modification time back to what it was.
    const auto editKeepingTheTime = [&] {
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        std::fstream(path, std::ios::in | std::ios::out) << "X";
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        ContentVerdict verdict;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, ContentVerdict::same},
        {"chmod", [&] { ASSERT_EQ(chmod(path.c_str(), 0400), 0); }, ContentVerdict::unsure},
        {"an extended attribute",
         [&] {
             // tmpfs before Linux 6.6 has none for users; chmod stands for it there.
             if (setxattr(path.c_str(), "user.torlund.test", "1", 1, 0) != 0) {
                 std::cerr << "no user extended attributes here (" << std::strerror(errno) << "); chmod instead\n";
                 ASSERT_EQ(chmod(path.c_str(), 0600), 0);
             }
         },
         ContentVerdict::unsure},
        {"an edit that puts the modification time back", editKeepingTheTime, ContentVerdict::unsure},
        {"written in place", [&] { std::fstream(path, std::ios::in | std::ios::out) << "X"; }, ContentVerdict::changed},
        {"deleted", [&] { unlink(path.c_str()); }, ContentVerdict::same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(path.c_str());
        std::ofstream(path) << "0123456789";
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        const FileIdentity checked = file.Identity();
        std::this_thread::sleep_for(10ms);  // a coarse clock would hide the change
        c.change();
        EXPECT_EQ(CompareContent(checked, file.Identity()), c.verdict);
        EXPECT_EQ(SameContent(checked, file.Identity()), c.verdict == ContentVerdict::same);
    }
}

TEST(CFileTest, ReadAtLeavesThePositionWhereReadGoesOn)
{
    TempDir dir;
    const std::string path = dir.Write("b.XML", "0123456789");
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    char text[8] = {};
    ASSERT_EQ(file.Read(text, 3), 3u);
    EXPECT_EQ(file.ReadAt(text, 4, 5), 4u);
    EXPECT_EQ(std::string(text, 4), "5678");
    EXPECT_EQ(file.ReadAt(text, 4, 8), 2u) << "past the end";
    ASSERT_EQ(file.Read(text, 3), 3u);
    EXPECT_EQ(std::string(text, 3), "345");
}
