// The platform layer: the auto-reset event, the file's error descriptions,
// and a file saved whole or not at all.

#include "CEvent.h"
#include "CFile.h"
#include "TestSupport.h"
#include "Thread.h"
#include "WholeFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <chrono>
#include <dirent.h>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <iostream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

// Each test sets up its own event, temporary folder or small disk, drives one piece of the
// platform layer against the real system and compares what comes back. The event and thread tests
// signal across threads under time bounds. The CFile tests hold a file open while locks, edits,
// deletions or renames happen to it from outside. The SaveFileWhole tests compare the folder's
// names, contents and modes around a save. Checks that depend on missing rights go through
// RunUnprivileged, because root passes them, and tests that cannot build their situation here
// skip.
TEST(CEventTest, OneSignalReleasesExactlyOneWait)
{
    CEvent event;
    std::atomic<int> released {0};
    // Both waits end after 2 s at the latest, so the thread that gets no signal returns false and
    // can still be joined.
    std::thread a([&] { if (event.Lock(2000)) ++released; });
    std::thread b([&] { if (event.Lock(2000)) ++released; });
    // Gives both threads time to be waiting when the signal comes. A late thread does not spoil
    // the count, since a signal that finds no waiter is kept for the next one.
    std::this_thread::sleep_for(50ms);
    event.SetEvent();
    // The second join lasts until the losing wait has run out, so the count is read only when no
    // further release can come.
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
    // The signal is already there, so Lock has nothing to wait for; 500 ms is slack for a busy
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

TEST(ThreadTest, BeginThreadRunsTheFunctionWithItsParameter)
{
    CEvent done;
    // The lambda captures nothing and can reach the event only through p, so the signal shows both
    // that the function ran and that the parameter arrived.
    ASSERT_TRUE(AfxBeginThread([](void* p) -> unsigned { static_cast<CEvent*>(p)->SetEvent(); return 0; }, &done));
    EXPECT_TRUE(done.Lock(2000));
}

// One way for an open to fail. make prepares it in the given folder when its turn comes and
// returns the path to open, from which the expected text is then built.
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
             // The content is written first and the rights are taken away afterwards, since mode 0
             // would keep an ordinary user from writing it.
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
        // The result is packed into one number because that is what RunUnprivileged gives back: 0
        // when all is well, 3 when the file opened and the description was wrong too. IsOpen is
        // asked as well, so a failed Open that keeps a file open also counts as opened.
        const auto check = [&] {
            CFile file;
            CFileException error(CFileException::none, -1, nullptr);
            const bool opened = file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite, &error);
            char text[1024];
            // The buffer starts unfilled, so it is compared only once GetErrorMessage has reported
            // success.
            const bool described = error.GetErrorMessage(text, sizeof text) && text == expected;
            return (opened || file.IsOpen() ? 1 : 0) | (described ? 0 : 2);
        };
        EXPECT_EQ(c.asUnprivilegedUser ? RunUnprivileged(check) : check(), 0)
            << "1: opened, 2: wrong description, 126: no unprivileged user";
    }
}

TEST(CFileTest, ErrorMessageIsCutToTheCapacity)
{
    // A name of 3000 characters cannot fit: of the 1024 bytes, 1023 hold text and the last one the
    // closing zero.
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
    // Seek returns the new position, so seeking to the end gives the size.
    EXPECT_EQ(file.Seek(0, CFile::end), 10u);
    EXPECT_EQ(file.Seek(4, CFile::begin), 4u);
    // Zeroed, so that the six bytes read from position 4 are followed by a zero and can be
    // compared as a string.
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
    // Tries to lock the whole file through a descriptor of its own, without waiting. An open file
    // description lock belongs to the descriptor's open file and not to the process, so it can
    // clash with a lock held by this same process. The descriptor is returned open because closing
    // it drops the lock; the caller closes it.
    const auto lockFor = [&](short type) {
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        const bool taken = fcntl(fd, F_OFD_SETLK, &lock) == 0;
        return std::pair {fd, taken};
    };

    {
        // Not closed by hand: leaving the block has to release the lock, which the next block
        // depends on.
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
        // The same object is opened again after its failed Open, while fd still holds the write
        // lock.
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
    // The open file stays the old one when its name is deleted or taken over by a rename, so its
    // bytes are the same. The write in place changes one byte and keeps the size at 10, so the
    // size cannot give it away; the append makes it 14.
    const std::vector<Case> cases = {
        {"nothing", [] {}, true},
        {"written in place", [&] { std::fstream(path, std::ios::in | std::ios::out) << "X"; }, false},
        {"grown", [&] { std::ofstream(path, std::ios::app) << "more"; }, false},
        {"deleted", [&] { unlink(path.c_str()); }, true},
        {"replaced by a rename", [&] {
             // Also ten bytes long, so size alone would not tell the new file from the old.
             std::ofstream(path + ".new") << "ABCDEFGHIJ";
             rename((path + ".new").c_str(), path.c_str());
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rows edit, delete or replace the file, so each row starts by writing the ten
        // bytes anew.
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
        // Puts back the access and modification times. The system stamps the change time itself
        // during this call, so with the size still 10 that is the trace the edit leaves.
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
        // The chmod row leaves the file at 0400, which an ordinary user could not open for
        // writing; removing the name first gives each row a new file with ordinary rights.
        unlink(path.c_str());
        std::ofstream(path) << "0123456789";
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        const FileIdentity checked = file.Identity();
        std::this_thread::sleep_for(10ms);  // a coarse clock would hide the change
        c.change();
        EXPECT_EQ(CompareContent(checked, file.Identity()), c.verdict);
        // SameContent has only two answers, so "unsure" must come out as not the same.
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
    // The first Read takes "012" and leaves the position at 3. ReadAt then takes four bytes from
    // 5, and from 8 only the two that are left; the next Read still goes on at 3 with "345".
    ASSERT_EQ(file.Read(text, 3), 3u);
    EXPECT_EQ(file.ReadAt(text, 4, 5), 4u);
    EXPECT_EQ(std::string(text, 4), "5678");
    EXPECT_EQ(file.ReadAt(text, 4, 8), 2u) << "past the end";
    ASSERT_EQ(file.Read(text, 3), 3u);
    EXPECT_EQ(std::string(text, 3), "345");
}

namespace {

// Reads the file as raw bytes. A file that cannot be opened gives an empty string, just as an
// empty file does.
std::string ContentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Hidden names are included, so a leftover temporary file shows up. The set makes the comparison
// independent of the order in which the folder is read; a folder that cannot be opened gives an
// empty set.
std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// The permission bits without the file type, following a symbolic link to its file; 0 if the path
// cannot be examined.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace

// On a full disk, under and over Qt's 16 KiB buffer, with no room at all or
// room for a part: the save fails with the system's reason, the good file
// under the name stays byte for byte, and nothing is left beside it.
TEST(SaveFileWholeTest, AFullDiskFailsAndLeavesTheOldFileAsItWas)
{
    struct Case {
        const char* name;
        size_t nSize;  // of the new file
        size_t nFree;  // left on the disk
    };
    // The new file is larger than the free room in each row. With 9894 bytes against 8192, or
    // 40960 against 16384, a part can be written before the room runs out, which is where a
    // remnant could stay behind.
    const Case cases[] = {
        {"small, no room at all", 2484, 0},
        {"small, room for a part", 9894, 8192},
        {"over the buffer, no room", 40 * 1024, 0},
        {"over the buffer, room for a part", 40 * 1024, 16 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new disk for each row, because the row fills it up.
        SmallDisk disk(256 * 1024);
        if (!disk.SkipReason().empty())
            GTEST_SKIP() << disk.SkipReason();
        const std::string good = std::string("good backup\n") + std::string(5000, 'g');
        const std::string path = disk.Path() + "/good.XML";
        // An empty string means success, any other text is the reason for the failure. The good
        // file has to be saved while there is still room.
        ASSERT_EQ(SaveFileWhole(path, good), "");
        ASSERT_TRUE(disk.Fill(c.nFree)) << "free: " << disk.FreeBytes();
        // Taken after the filling, so that whatever Fill puts on the disk is already counted.
        const std::set<std::string> before = NamesIn(disk.Path());

        EXPECT_EQ(SaveFileWhole(path, std::string(c.nSize, 'n')), "No space left on device");
        EXPECT_EQ(ContentOf(path), good) << "the good file was touched";
        EXPECT_EQ(NamesIn(disk.Path()), before) << "a part of a file was left beside it";
        // A new name on the full disk is not made either.
        EXPECT_EQ(SaveFileWhole(disk.Path() + "/new.XML", std::string(c.nSize, 'n')), "No space left on device");
        EXPECT_EQ(NamesIn(disk.Path()), before);
    }
}

// Where it can be written, the file holds exactly the bytes; an existing
// file keeps its permissions, a new one gets the mode asked less the umask;
// a symbolic link stays and its file is replaced.
TEST(SaveFileWholeTest, WritesTheBytesKeepsPermissionsAndFollowsALink)
{
    TempDir dir;
    // The length is given because the text begins with a zero byte and would otherwise be empty.
    // Ten takes in the nine characters and the literal's own closing zero, so there are zero bytes
    // both at the start and before the 70000 'x'.
    const std::string bytes = std::string("\0binary\xff\n", 10) + std::string(70000, 'x');
    const std::string fresh = dir.Path() + "/fresh.XML";
    // Fixed so that the expected modes do not depend on who runs the test: 022 leaves 0600 as it
    // is. The mask belongs to the whole process, so it is put back after these checks.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(SaveFileWhole(fresh, bytes), "");
    EXPECT_EQ(ContentOf(fresh), bytes);
    EXPECT_EQ(ModeOf(fresh), 0644u);
    const std::string secret = dir.Path() + "/settings.conf";
    EXPECT_EQ(SaveFileWhole(secret, "a=1\n", 0600), "");
    EXPECT_EQ(ModeOf(secret), 0600u);
    ::umask(mask);

    // Different from the 0644 the file was created with, so that keeping the mode can be told from
    // setting it again.
    ASSERT_EQ(::chmod(fresh.c_str(), 0640), 0);
    EXPECT_EQ(SaveFileWhole(fresh, "shorter"), "");
    EXPECT_EQ(ContentOf(fresh), "shorter") << "the old bytes past the new end stayed";
    EXPECT_EQ(ModeOf(fresh), 0640u) << "the file's permissions were not kept";

    const std::string link = dir.Path() + "/link.XML";
    // The target is relative and is resolved from the link's folder, not from the working
    // directory.
    ASSERT_EQ(::symlink("fresh.XML", link.c_str()), 0);
    EXPECT_EQ(SaveFileWhole(link, "through the link"), "");
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and report a regular file.
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(ContentOf(fresh), "through the link");
    // The exact set of names also shows that none of the saves left a temporary file behind.
    EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string> {"fresh.XML", "link.XML", "settings.conf"}));
}

// What cannot be a file is refused with its reason, and nothing is made.
TEST(SaveFileWholeTest, WhatCannotBeWrittenIsRefusedWithItsReason)
{
    TempDir dir;
    ASSERT_EQ(::mkdir((dir.Path() + "/folder").c_str(), 0755), 0);
    // The link points to itself, so following it never reaches a file.
    ASSERT_EQ(::symlink("loop", (dir.Path() + "/loop").c_str()), 0);
    // Opening a pipe for writing can block until a reader comes, so the refusal also has to arrive
    // without waiting for one.
    ASSERT_EQ(::mkfifo((dir.Path() + "/pipe").c_str(), 0644), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {dir.Path() + "/folder", "Is a directory"},
        {dir.Path() + "/no such folder/b.XML", "No such file or directory"},
        {dir.Path() + "/loop", "Too many levels of symbolic links"},
        {dir.Path() + "/pipe", "it is not a regular file"},
        {"", "No such file or directory"},
    };
    const std::set<std::string> before = NamesIn(dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SaveFileWhole(c.path, "bytes"), c.reason);
    }
    EXPECT_EQ(NamesIn(dir.Path()), before);
    EXPECT_TRUE(NamesIn(dir.Path() + "/folder").empty());
    // A folder that refuses a new file (not for root, who may write anyway).
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    // The folder can still be entered and listed, but no new name can be made in it.
    ASSERT_EQ(::chmod((dir.Path() + "/folder").c_str(), 0555), 0);
    const int refused = RunUnprivileged([&] {
        return SaveFileWhole(dir.Path() + "/folder/b.XML", "bytes") == "Permission denied" ? 0 : 1;
    });
    ::chmod((dir.Path() + "/folder").c_str(), 0755);
    EXPECT_EQ(refused, 0);
    // A file kept read-only is not replaced (where its user cannot write it).
    const std::string kept = dir.Path() + "/folder/kept.XML";
    // Needs the folder's write permission, which was given back just before.
    ASSERT_EQ(SaveFileWhole(kept, "kept"), "");
    ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
    // With the folder open to everyone, a rename over the name would be allowed, so a refusal can
    // only come from the file's own 0444.
    ASSERT_EQ(::chmod((dir.Path() + "/folder").c_str(), 0777), 0);
    const int keptAsItWas = RunUnprivileged([&] {
        // Without this check, a "Permission denied" caused by a closed folder on the way would
        // pass for the file's refusal.
        if (::access((dir.Path() + "/folder").c_str(), W_OK | X_OK) != 0)
            return 2;  // the test's own folders are closed to this user
        return SaveFileWhole(kept, "other") == "Permission denied" ? 0 : 1;
    });
    // Comes after all the other checks, so a skip leaves out only the two about the read-only
    // file.
    if (keptAsItWas == 2)
        GTEST_SKIP() << "the test's folders cannot be reached by a user other than root";
    EXPECT_EQ(keptAsItWas, 0);
    EXPECT_EQ(ContentOf(kept), "kept");
}
