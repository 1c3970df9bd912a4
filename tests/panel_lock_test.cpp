// The panel's lock on its own: its key from every spelling of an address,
// the refusals before any lock, and the flock in the machine's shared folder
// (another object, a child program, another user). The whole program's use of
// it (spellings, runtime folders, kill -9, a read-only folder) is in cli_test.

#include "FtpLink.h"
#include "PanelLock.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// An address that no test's panel listens on, so that these locks never
// meet those of the runs that other tests make at the same time.
const std::string kAddress = "127.42.42.42";

unsigned short PortOfThisTest(int offset)
{
    return static_cast<unsigned short>(20000 + (getpid() * 7 + offset) % 40000);
}

std::string LockPath(const std::string& address, unsigned short port)
{
    return CPanelLock::Folder() + "/" + CPanelLock::FileName(address, port);
}

// Removes the lock files a test made: only the test itself knows their keys.
class LockFiles {
public:
    ~LockFiles()
    {
        for (const std::string& path : m_paths)
            unlink(path.c_str());
    }
    unsigned short Port(int offset)
    {
        const unsigned short port = PortOfThisTest(offset);
        m_paths.push_back(LockPath(kAddress, port));
        return port;
    }

private:
    std::vector<std::string> m_paths;
};

std::string NameOf(const std::string& spelling, unsigned short port)
{
    return CPanelLock::FileName(ResolvePanelAddress(spelling, port), port);
}

}  // namespace

// Every spelling of one address is one panel; the other address, or another
// port, is another panel. The name is short whatever was typed.
TEST(PanelLockTest, EverySpellingOfAnAddressIsOneKey)
{
    const struct Group {
        const char* address;
        std::vector<const char*> spellings;
    } groups[] = {
        {"127.0.0.1", {"127.0.0.1", "localhost", "LOCALHOST", "localhost.", "127.1", "127.0.1", "2130706433",
                       "0x7f000001", "0177.0.0.1", "127.000.000.001", "::ffff:127.0.0.1"}},
        {"::1", {"::1", "0:0:0:0:0:0:0:1", "0::1", "0000:0000:0000:0000:0000:0000:0000:0001", "::0:1"}},
    };
    const QRegularExpression shortName("^torlund-[0-9a-f]{32}\\.lock$");
    std::vector<std::string> names;
    for (const Group& group : groups) {
        const std::string expected = CPanelLock::FileName(group.address, 2121);
        EXPECT_TRUE(shortName.match(QString::fromStdString(expected)).hasMatch()) << expected;
        for (const char* spelling : group.spellings) {
            SCOPED_TRACE(spelling);
            EXPECT_EQ(NameOf(spelling, 2121), expected);
        }
        names.push_back(expected);
    }
    EXPECT_NE(names[0], names[1]) << "127.0.0.1 and ::1 are two panels";
    EXPECT_NE(CPanelLock::FileName("127.0.0.1", 2121), CPanelLock::FileName("127.0.0.1", 2122));
    EXPECT_NE(CPanelLock::FileName("127.0.0.1", 2121), CPanelLock::FileName("127.0.0.2", 2121));
    EXPECT_EQ(CPanelLock::FileName("127.0.0.1", 0), CPanelLock::FileName("127.0.0.1", 21)) << "0 is FTP's port";
    EXPECT_EQ(CPanelLock::FileName("localhost", 21), "") << "a name is no key: only what it resolves to";
}

// What cannot be connected to is refused in its own words before any lock
// (and before any socket: under TORLUND_LOOPBACK_ONLY a name other than
// localhost is not even looked up).
TEST(PanelLockTest, AnAddressThatCannotBeConnectedToIsRefusedAsSuch)
{
    const std::string offLoopback = "TORLUND_LOOPBACK_ONLY=1 allows only loopback addresses.";
    const struct Case {
        std::string host;
        std::string words;
    } cases[] = {
        {"", "\"\" is not a valid panel address."},
        {"a/b", "\"a/b\" is not a valid panel address."},
        {"127.0.0.1:abc", "\"127.0.0.1:abc\" is not a valid panel address."},
        {"[::1", "\"[::1\" is not a valid panel address."},
        {std::string(254, 'a'), "is not a valid panel address."},
        {std::string(243, 'a'), "Refused to connect to " + std::string(243, 'a') + ": " + offLoopback},
        {"panel.example.invalid", "Refused to connect to panel.example.invalid: " + offLoopback},
        {"10.0.0.1", "Refused to connect to 10.0.0.1: " + offLoopback},
        {"167772161", "Refused to connect to 167772161: " + offLoopback},  // 10.0.0.1 as one number
        {"::ffff:10.0.0.1", "Refused to connect to ::ffff:10.0.0.1: " + offLoopback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.substr(0, 40));
        try {
            const std::string address = ResolvePanelAddress(c.host, 2121);
            ADD_FAILURE() << "resolved to " << address;
        } catch (const CInternetException& e) {
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
    }
}

// The lock: one holder per panel; another panel beside it; free again once
// released, with the file kept (removing it would race with the next locker).
TEST(PanelLockTest, OneHolderPerPanelAndFreeOnceReleased)
{
    LockFiles made;
    const unsigned short port = made.Port(0);
    const unsigned short otherPort = made.Port(1);
    CPanelLock first;
    ASSERT_EQ(first.Take(kAddress, port, "x:1"), CPanelLock::Result::Taken) << first.Failure();
    EXPECT_TRUE(first.IsHeld());
    EXPECT_TRUE(first.Failure().empty());

    CPanelLock second;
    EXPECT_EQ(second.Take(kAddress, port, "x:1"), CPanelLock::Result::Held);
    EXPECT_TRUE(second.Failure().empty()) << "a lock held is no lock that cannot be made";
    EXPECT_FALSE(second.IsHeld());
    CPanelLock beside;
    EXPECT_EQ(beside.Take(kAddress, otherPort, "x:2"), CPanelLock::Result::Taken) << beside.Failure();

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    struct stat st {};
    EXPECT_EQ(stat(LockPath(kAddress, port).c_str(), &st), 0) << "the lock file went with its release";
    EXPECT_EQ(second.Take(kAddress, port, "x:1"), CPanelLock::Result::Taken) << second.Failure();
}

// A lock file that nobody holds may go (a cleaner of /tmp, the tests' own
// clearing after a run): the next lock makes it again and excludes as before.
TEST(PanelLockTest, ALockFileRemovedWhileFreeIsMadeAgain)
{
    LockFiles made;
    const unsigned short port = made.Port(6);
    {
        CPanelLock first;
        ASSERT_EQ(first.Take(kAddress, port, "x:1"), CPanelLock::Result::Taken) << first.Failure();
    }
    ASSERT_EQ(unlink(LockPath(kAddress, port).c_str()), 0);
    CPanelLock again;
    ASSERT_EQ(again.Take(kAddress, port, "x:1"), CPanelLock::Result::Taken) << again.Failure();
    struct stat st {};
    EXPECT_EQ(stat(LockPath(kAddress, port).c_str(), &st), 0);
    CPanelLock refused;
    EXPECT_EQ(refused.Take(kAddress, port, "x:1"), CPanelLock::Result::Held);
}

// A program started while the lock is held does not inherit it: once the
// holder releases it, the panel is free although that program still runs.
TEST(PanelLockTest, AProgramStartedMeanwhileDoesNotKeepTheLock)
{
    LockFiles made;
    const unsigned short port = made.Port(2);
    CPanelLock holder;
    ASSERT_EQ(holder.Take(kAddress, port, "x:1"), CPanelLock::Result::Taken) << holder.Failure();
    int output = -1;
    int child = StartChildProcess({"/bin/sh", "-c", "echo started; exec sleep 30"}, &output);
    EXPECT_EQ(FirstLineOf(output), "started");
    holder.Release();
    CPanelLock next;
    EXPECT_EQ(next.Take(kAddress, port, "x:1"), CPanelLock::Result::Taken) << "the child program holds the lock";
    StopChildProcess(child);
}

// One lock for every user: a lock file that root made is taken by another
// user, and one that another user made is taken by root (even where Linux
// refuses O_CREAT on another's file in a sticky folder); while one holds
// it, the other is refused as another Torlund.
TEST(PanelLockTest, OneLockForEveryUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to be two users";
    LockFiles made;
    const unsigned short rootsFirst = made.Port(3);
    const unsigned short othersFirst = made.Port(4);
    const unsigned short unreadable = made.Port(5);
    enum { kTaken = 10, kHeld = 11, kCannot = 12, kCannotRead = 13 };
    // The other user's run holds the lock while it lives, as a run of torlund-cli would.
    const auto takeAs = [](unsigned short port) {
        return RunUnprivileged([port] {
            CPanelLock lock;
            const CPanelLock::Result result = lock.Take(kAddress, port, "x:1");
            if (result == CPanelLock::Result::CannotMake)
                return lock.Failure().find("cannot be read by this user: Permission denied. Remove it") != std::string::npos
                           ? kCannotRead : kCannot;
            return result == CPanelLock::Result::Taken ? kTaken : kHeld;
        });
    };
    {
        CPanelLock root;
        ASSERT_EQ(root.Take(kAddress, rootsFirst, "x:1"), CPanelLock::Result::Taken) << root.Failure();
        EXPECT_EQ(takeAs(rootsFirst), kHeld) << "another user stored beside root";
    }
    EXPECT_EQ(takeAs(rootsFirst), kTaken) << "root's lock file cannot be locked by another user";

    EXPECT_EQ(takeAs(othersFirst), kTaken);
    struct stat st {};
    ASSERT_EQ(stat(LockPath(kAddress, othersFirst).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << "the other user's lock file";
    CPanelLock root;
    EXPECT_EQ(root.Take(kAddress, othersFirst, "x:1"), CPanelLock::Result::Taken) << root.Failure();

    // A lock file that its owner made unreadable to others is said as such,
    // never as another Torlund, nor as a folder to be made writable.
    {
        CPanelLock made0;
        ASSERT_EQ(made0.Take(kAddress, unreadable, "x:1"), CPanelLock::Result::Taken) << made0.Failure();
    }
    ASSERT_EQ(chmod(LockPath(kAddress, unreadable).c_str(), 0), 0);
    EXPECT_EQ(takeAs(unreadable), kCannotRead);
}
