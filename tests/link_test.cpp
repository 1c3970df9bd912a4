// The FTP link on its own, against the panel simulator: the checks on the
// panel's address, the listing in every style a panel may answer, the
// store's lifetime in every order of calls, and the bounds on what the
// panel sends.

#include "FakeWindow.h"
#include "FtpLink.h"
#include "PanelSettings.h"
#include "PeerCheck.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <netinet/in.h>
#include <sched.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// Every private address written in the tests, tools, scripts, benchmark and
// CI of this tree (as data: the factory panel's, a Wi-Fi's, a tunnel's...).
std::vector<std::string> PrivateAddressesTheTreeNames()
{
    const QRegularExpression privateAddress(
        R"(\b(10\.\d+\.\d+\.\d+|192\.168\.\d+\.\d+|172\.(1[6-9]|2\d|3[01])\.\d+\.\d+)\b)");
    // A set, so an address written in many files is tried once only.
    std::set<std::string> found;
    for (const char* folder : {"tests", "tools", "scripts", "bench", ".ci"}) {
        // QDir::Files alone skips dot files; Hidden brings in such files as well, and
        // Subdirectories descends into each folder.
        QDirIterator files(QStringLiteral(TORLUND_SOURCE_DIR "/") + folder, QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Latin-1 turns each byte into one character, so a binary file or one in another
            // encoding cannot fail to decode, and the digits and dots sought are ASCII anyway.
            const QString text = QString::fromLatin1(file.readAll());
            for (auto match = privateAddress.globalMatch(text); match.hasNext();)
                found.insert(match.next().captured(1).toStdString());
        }
    }
    return {found.begin(), found.end()};
}

}  // namespace

// The tests hold the link to loopback (TORLUND_LOOPBACK_ONLY=1): every
// address off it is refused before a socket is made, each private address
// that this tree names among them, so that none of them is ever sent to.
TEST(LoopbackGuardTest, RefusesOtherAddressesBeforeAnySocket)
{
    std::vector<std::string> addresses = PrivateAddressesTheTreeNames();
    // An empty or wrong folder would give an empty list, and the loop below would then pass
    // without having tried anything. Finding the factory address proves that the tree was read.
    ASSERT_NE(std::find(addresses.begin(), addresses.end(), kFactoryPanelAddress), addresses.end())
        << "the tree's addresses were not read";
    for (const char* other : {"198.51.100.7", "panel.example", "::2", "::ffff:10.0.0.1", "167772161"})
        addresses.emplace_back(other);
    // In a network namespace of its own the child could reach nothing even if
    // the guard failed; the guard's own words show that it refused.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first call needs privileges; the second makes a user namespace along with the
        // network one, which many systems allow an ordinary user. Exit code 77 tells the parent
        // that neither worked, and it skips the test.
        if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            _exit(77);
        setenv("TORLUND_LOOPBACK_ONLY", "1", 1);
        CInternetSession session;
        for (const std::string& address : addresses) {
            try {
                // Returns only if a login was made; the delete then frees it before the failure is
                // reported.
                delete session.GetFtpConnection(address.c_str(), "Corvex", "173073", 0, false);
                std::fprintf(stderr, "connected to %s\n", address.c_str());
                // _exit and not exit or return: the child is a copy of the test program, and must
                // not run the parent's exit handlers or go on with the remaining tests. A failed
                // EXPECT in the child would be lost to the parent, so results travel as exit
                // codes.
                _exit(1);
            } catch (const CInternetException& e) {
                // In the empty namespace a real attempt to connect would raise the same exception
                // type. Only the variable's name in the text proves that the guard refused and not
                // the network.
                if (std::string(e.what()).find("TORLUND_LOOPBACK_ONLY") == std::string::npos) {
                    std::fprintf(stderr, "%s was not refused by the guard: %s\n", address.c_str(), e.what());
                    _exit(2);
                }
            }
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // False when a signal ended the child, so a crash is not read as an exit code.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Each case is tried against the same running simulator, and the number of connections is compared
// before and after. The exact text of the exception shows that the check on control characters
// refused, and the unchanged count shows that it did so before connecting.
TEST(LoginGuardTest, AControlCharacterInTheUserNameOrPasswordIsRefusedBeforeAnythingIsSent)
{
    // A hand-edited settings file reaches the link without the dialog's
    // check: a line break there would send the rest as a command of its own.
    struct Case {
        const char* name;
        const char* user;
        const char* password;
    };
    // Line breaks are the ones that could start a new FTP command, and CR and LF are tried alone
    // as well as together. The tab, the escape and DEL (0x7f, which lies above the printable ASCII
    // range, not below it) hold the check to control characters in general.
    const std::vector<Case> cases = {
        {"CR LF in the user name", "Corvex\r\nDELE KR-730Backup.xml", "173073"},
        {"LF in the user name", "Corvex\nDELE KR-730Backup.xml", "173073"},
        {"CR in the user name", "Corvex\rDELE KR-730Backup.xml", "173073"},
        {"CR LF in the password", "Corvex", "173073\r\nDELE KR-730Backup.xml"},
        {"LF in the password", "Corvex", "173073\nDELE KR-730Backup.xml"},
        {"CR in the password", "Corvex", "173073\rDELE KR-730Backup.xml"},
        {"a tab in the user name", "Corvex\t", "173073"},
        {"an escape in the password", "Corvex", "173073\x1b[2J"},
        {"DEL in the password", "Corvex", "173073\x7f"},
    };
    PanelSimulator panel;
    CInternetSession session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t connectsBefore = panel.Events("connect").size();
        const qsizetype commandsBefore = panel.Commands().size();
        try {
            delete session.GetFtpConnection("127.0.0.1", c.user, c.password, static_cast<INTERNET_PORT>(panel.Port()));
            ADD_FAILURE() << "logged in with a control character";
        } catch (const CInternetException& e) {
            EXPECT_STREQ(e.what(), "The user name or password contains a control character.");
        }
        // mid() drops the commands of earlier cases, so the message shows what this case alone
        // sent.
        EXPECT_EQ(panel.Events("connect").size(), connectsBefore)
            << "the panel was reached; it received: " << panel.Commands().mid(commandsBefore).join(" | ").toStdString();
    }
    // The same panel takes a clean login, so the silence above was the guard's.
    delete session.GetFtpConnection("127.0.0.1", "Corvex", "173073", static_cast<INTERNET_PORT>(panel.Port()));
    // The count is over the simulator's whole life: one connection, the clean login's, and none
    // from the cases above.
    EXPECT_EQ(panel.Events("connect").size(), 1u);
}

// Only a refused connection means that nothing listens: a network that
// leads nowhere (no cable, the wrong network) is a panel that cannot be
// reached. A network namespace of its own, its loopback down, has no route
// even to 127.0.0.1.
TEST(ConnectFaultTest, ANetworkThatLeadsNowhereIsNotCalledRefused)
{
    const int port = ClosedLoopbackPort();
    // Carries the exception's text from the child to the parent; an exit code could not hold it.
    int words[2];
    ASSERT_EQ(pipe(words), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(words[0]);
        if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            _exit(77);
        CInternetSession session;
        // Sent as it is if the login succeeds, so that the comparison in the parent fails with a
        // telling text.
        std::string message = "no failure";
        try {
            delete session.GetFtpConnection("127.0.0.1", "Corvex", "173073", static_cast<INTERNET_PORT>(port));
        } catch (const CInternetException& e) {
            message = e.what();
        }
        [[maybe_unused]] const ssize_t n = write(words[1], message.data(), message.size());
        _exit(0);
    }
    // The parent's copy of the write end has to go before the loop below. While it is open, read()
    // would wait for more after the child has ended and never return 0.
    close(words[1]);
    std::string message;
    char buffer[512];
    // Reads up to the end of the pipe before waiting for the child, so the child cannot be stuck
    // in a write that nobody empties.
    for (ssize_t n; (n = read(words[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<size_t>(n));
    close(words[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no network namespace can be made here";
    // rfind with position 0 asks whether the text starts with this. What follows the prefix, such
    // as the system's own wording of the error, is left open.
    EXPECT_EQ(message.rfind("Login failed: the panel could not be reached at 127.0.0.1 port " + std::to_string(port)
                                + ": this computer has no network that leads to it",
                            0),
              0u)
        << message;
}

// First the comparison of addresses on structures filled in by hand, then the same decision on
// accepted sockets, where the peer's address has to be asked of the system.
TEST(PeerCheckTest, OnlyTheControlConnectionsPeerMayConnect)
{
    sockaddr_in v4 {};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &v4.sin_addr);
    // An IPv6 socket that also takes IPv4 reports an IPv4 peer in this mapped form. It has to
    // count as the same computer as the plain address.
    sockaddr_in6 mapped {};
    mapped.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr);
    sockaddr_in6 v6 {};
    v6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::1", &v6.sin6_addr);
    const auto* a4 = reinterpret_cast<const sockaddr*>(&v4);
    const auto* am = reinterpret_cast<const sockaddr*>(&mapped);
    const auto* a6 = reinterpret_cast<const sockaddr*>(&v6);

    EXPECT_TRUE(IsSameAddress(a4, "127.0.0.1"));
    EXPECT_FALSE(IsSameAddress(a4, "127.0.0.2"));
    EXPECT_TRUE(IsSameAddress(am, "127.0.0.1"));
    EXPECT_FALSE(IsSameAddress(am, "127.0.0.3"));
    EXPECT_TRUE(IsSameAddress(a6, "::1"));
    EXPECT_FALSE(IsSameAddress(a6, "127.0.0.1"));
    // An unknown panel address matches nobody, rather than everybody.
    EXPECT_FALSE(IsSameAddress(a4, ""));

    // And on real sockets: a listener on 127.0.0.1 reached from two addresses.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one at bind. getsockname then writes it back
    // into the same structure, which the clients below connect to.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t len = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &len);
    listen(listener, 2);
    for (const auto& [from, expected] : {std::pair {"127.0.0.1", true}, std::pair {"127.0.0.2", false}}) {
        const int client = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in source {};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from, &source.sin_addr);
        ASSERT_EQ(bind(client, reinterpret_cast<sockaddr*>(&source), sizeof source), 0);
        // Completes before accept is called, as the listener's queue holds the finished
        // connection. One thread can therefore play both sides.
        ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const int accepted = accept(listener, nullptr, nullptr);
        EXPECT_EQ(IsPanelPeer(accepted, "127.0.0.1"), expected) << from;
        close(accepted);
        close(client);
    }
    close(listener);
}

TEST(PatternTest, MatchesXmlEntriesWhateverTheirCase)
{
    for (const char* name : {"KR-730Backup.xml", "backup.XML", "a.Xml"})
        EXPECT_TRUE(MatchesPattern(name, "*.XML")) << name;
    // The pattern has to match the whole name, so a further ending after .xml fails, and so does a
    // name without the dot. The star needs at least one character: \".XML\" alone is no match.
    for (const char* name : {"config.txt", "KR-730Backup.xml.bak", "xml", ".XML"})
        EXPECT_FALSE(MatchesPattern(name, "*.XML")) << name;
}

// Each entry as "f name size", "l name" or "d name": what kind, name and size count.
std::vector<std::string> Described(const std::vector<FtpListingEntry>& entries)
{
    // Gives a listing as plain strings, so that a failed comparison prints readable entries. The
    // size is left out for links and directories, whose sizes the tests do not hold to anything.
    std::vector<std::string> shown;
    for (const FtpListingEntry& entry : entries) {
        const char kind = entry.kind == FtpEntryKind::File ? 'f' : entry.kind == FtpEntryKind::Link ? 'l' : 'd';
        shown.push_back(std::string(1, kind) + " " + entry.name
                        + (entry.kind == FtpEntryKind::File ? " " + std::to_string(entry.size) : std::string()));
    }
    return shown;
}

// In a detailed line the date is the landmark: the size is the field before it and the name all
// that follows. In \"1 ftp 2484 Dec 18 12:00 2024 report.xml\" that gives 2484 and \"2024
// report.xml\", although the group is missing and the name starts like a year. In \"1 1 12 2000
// Dec 18 2023 b.xml\" the size is 2000, which looks like a year itself.
TEST(ListingParserTest, ReadsEachLineByItsFields)
{
    struct Case {
        const char* name;
        // A std::string and not a C string, because one body holds a zero byte, at which a C
        // string would end. That line is built with its length for the same reason.
        std::string body;
        std::vector<std::string> entries;
    };
    // The rows fix these rules as well: a link loses its \" -> target\"; a bare name has the size
    // -1, for unknown, and loses its folders; \".\" and \"..\" are no entries; devices and pipes
    // are left out. A line with a size that is no number or too large, or with a control
    // character, is dropped. Once any line is detailed, even an unreadable one, bare names in the
    // same listing count as noise.
    const std::vector<Case> cases = {
        {"Unix, CR LF, names with blanks; a directory and a link kept, a device and the total left out",
         "total 12\r\n"
         "-rw-r--r--   1 root     root         2484 Dec 18 12:00 KR-730Backup.xml\r\n"
         "-rw-r--r--    1 1000     1000           53 Dec 18  2023 name with  two blanks.XML\r\n"
         "-rw-r--r--   1 root     root            7 Jan  2 09:05  leading blank.xml\r\n"
         "drwxr-xr-x   2 root     root         4096 Dec 18 12:00 folder.XML\r\n"
         "lrwxrwxrwx   1 root     root           16 Dec 18 12:00 link.XML -> KR-730Backup.xml\r\n"
         "crw-rw-rw-   1 root     root       1,   3 Dec 18 12:00 null.XML\r\n"
         "prw-r--r--   1 root     root            0 Dec 18 12:00 fifo.XML\r\n",
         {"f KR-730Backup.xml 2484", "f name with  two blanks.XML 53", "f  leading blank.xml 7", "d folder.XML",
          "l link.XML"}},
        {"vsftpd, proftpd, pure-ftpd and busybox as they write it",
         "-rw-r--r--    1 1000     1000         2484 Dec 18 12:00 vsftpd.xml\r\n"
         "-rw-r--r--   1 panel    panel        2484 Dec 18 12:00 proftpd.xml\r\n"
         "-rw-r--r--    1 1000       1000             2484 Dec 18 12:00 pure-ftpd.xml\r\n"
         "-rw-r--r--    1 0        0             2484 Dec 18 12:00 busybox.xml\r\n"
         "lrwxrwxrwx    1 0        0               16 Dec 18 12:00 KR-730Backup.xml -> /data/panel.xml\r\n",
         {"f vsftpd.xml 2484", "f proftpd.xml 2484", "f pure-ftpd.xml 2484", "f busybox.xml 2484",
          "l KR-730Backup.xml"}},
        {"dates in other languages, month or day first, multibyte, a time or a year",
         "-rw-r--r-- 1 root root 2484 Dez 18 12:00 de.xml\n"
         "-rw-r--r-- 1 root root 2484 18. Dez 2025 de-year.xml\n"
         "-rw-r--r-- 1 root root 2484 déc. 18 12:00 fr.xml\n"
         "-rw-r--r-- 1 root root 2484 18 déc. 12:00 fr-day-first.xml\n"
         "-rw-r--r-- 1 root root 2484 12月 18 12:00 ja.xml\n"
         "-rw-r--r-- 1 root root 2484 12月 18日 2025 zh-year.xml\n"
         "-rw-r--r-- 1 root root 2484 12월 18 12:00 ko.xml\n"
         "-rw-r--r-- 1 root root 2484 дек 18 12:00 ru.xml\n"
         "lrwxrwxrwx 1 root root 16 Dez 18 12:00 KR-730Backup.xml -> panel.xml\n",
         {"f de.xml 2484", "f de-year.xml 2484", "f fr.xml 2484", "f fr-day-first.xml 2484", "f ja.xml 2484",
          "f zh-year.xml 2484", "f ko.xml 2484", "f ru.xml 2484", "l KR-730Backup.xml"}},
        {"a date that does not parse hides no file: the usual fields give size and name",
         "-rw-r--r--   1 root     root         2484 ??? ?? ????? KR-730Backup.xml\r\n"
         "-rw-r--r--   1 ftp          53 -- -- -- no group.xml\r\n",
         {"f KR-730Backup.xml 2484", "f no group.xml 53"}},
        {"Unix as other servers write it: no group, an owner named like a month, a name holding a date, ISO dates, LF",
         "-rw-r--r-- 1 ftp 2484 Dec 18 12:00 no group.xml\n"
         "-rw-r--r-- 1 jan dec 11 Dec 18 12:00 Dec 18 12:00 odd.xml\n"
         "-rw-r--r-- 1 ftp 2484 Dec 18 12:00 2024 report.xml\n"
         "-rw-r--r-- 1 user group 99 2026-12-18 12:00 iso.XML\n"
         "-rw-r--r--+ 1 user group 5 DEC 18 12:00 acl.xml",
         {"f no group.xml 2484", "f Dec 18 12:00 odd.xml 11", "f 2024 report.xml 2484", "f iso.XML 99",
          "f acl.xml 5"}},
        {"owners and groups of digits that look like sizes or years",
         "-rw-r--r-- 1 1000 2000 2484 Dec 18 2023 a.xml\n"
         "-rw-r--r-- 1 1 12 2000 Dec 18 2023 b.xml\n",
         {"f a.xml 2484", "f b.xml 2000"}},
        {"MS-DOS, directories kept as directories",
         "12-18-26  10:15AM                 2484 KR-730Backup.XML\r\n"
         "12-18-26  10:15AM       <DIR>          Backups.XML\r\n"
         "12-18-2026  22:15                    7 four digit year.xml\r\n"
         "01-02-26  09:05 PM                   9 apart.xml\r\n",
         {"f KR-730Backup.XML 2484", "d Backups.XML", "f four digit year.xml 7", "f apart.xml 9"}},
        {"bare names, LF, paths cut off",
         "KR-730Backup.xml\nsub/dir/other.XML\n./third.xml\n.\n..\nname with blanks.xml\n",
         {"f KR-730Backup.xml -1", "f other.XML -1", "f third.xml -1", "f name with blanks.xml -1"}},
        {"bare names, CR LF, no line end at the end", "a.xml\r\nb.XML", {"f a.xml -1", "f b.XML -1"}},
        {"an empty listing", "", {}},
        {"only line ends", "\r\n\n\r\n", {}},
        {"only a total", "total 0\r\n", {}},
        {"garbage beside detailed lines is left out",
         "-rw-r--r--   1 root     root         2484 Dec 18 12:00 good.xml\r\n"
         "-rw-r--r--   1 root     root         2484 KR-730Backup.xml\r\n"
         "-rw-r--r--   1 root     root         many Dec 18 12:00 nosize.xml\r\n"
         "-rw-r--r--   1 root     root         2484 Dec 18 12:00\r\n"
         "-rw-r--r--   1 root     root 99999999999999999999 Dec 18 12:00 huge.xml\r\n"
         "12-18-26  garbage.xml\r\n"
         "12-18-26  10:15AM   <DIR>\r\n"
         "ls: cannot open directory .: Permission denied\r\n"
         "-rw-r--r--   1 root     root            1 Dec 18 12:00 bell\x07.xml\r\n"
             + std::string("-rw-r--r--   1 root     root            1 Dec 18 12:00 nul\0.xml\r\n", 65),
         {"f good.xml 2484"}},
        {"a detailed line that cannot be read makes the others noise too",
         "-rw-r--r-- 1 root root 2484 KR-730Backup.xml\r\nKR-730Backup.xml\r\n", {}},
        {"a bare name with a control character is left out", "bad\x1b[1m.xml\r\ngood.xml\r\n", {"f good.xml -1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the order too: entries come out in the order of the listing's lines.
        EXPECT_EQ(Described(ParseListing(c.body)), c.entries);
    }
}

// The same five entries are put in the panel's folder for each case: two XML files, a text file, a
// folder and a link. Only the style of the answer differs, so each difference in what is found
// comes from what that style can express.
TEST(ListingTest, TheFileFindReadsEachStyleThePanelMayAnswer)
{
    struct Case {
        const char* name;
        QStringList simulator;
        std::vector<std::string> found;  // what "*.XML" finds, in the panel's order (see Described)
        const char* answered;            // the transcript's note
    };
    // notes.txt is missing here since the pattern does not match it, yet the note below counts it:
    // three plain files are the two XML files and notes.txt.
    const std::vector<std::string> unix = {"f KR-730Backup.xml 300", "d a folder.XML", "l link.xml",
                                           "f name with blanks.XML 5"};
    const char* const unixNote = "LIST answered: 3 plain files, 1 link, 1 directory listed.";
    // The notes count every entry the panel listed, whatever its name.
    const std::vector<Case> cases = {
        {"LIST in the Unix style", {}, unix, unixNote},
        {"LIST in the Unix style with a German date", {"--list-date", "Dez 18 12:00"}, unix, unixNote},
        {"LIST in the Unix style with a French date, day first", {"--list-date", "18 déc. 2025"}, unix, unixNote},
        {"LIST in the Unix style with a Japanese date", {"--list-date", "12月 18 12:00"}, unix, unixNote},
        // The MS-DOS style knows no links: the link shows as the file it names.
        {"LIST in the MS-DOS style", {"--list-style", "msdos"},
         {"f KR-730Backup.xml 300", "d a folder.XML", "f link.xml 300", "f name with blanks.XML 5"},
         "LIST answered: 4 plain files, 1 directory listed."},
        {"LIST with bare names", {"--list-style", "names"},
         {"f KR-730Backup.xml -1", "f a folder.XML -1", "f link.xml -1", "f name with blanks.XML -1"},
         "LIST answered: 5 plain files listed."},
        {"LIST refused: NLST instead", {"--without", "LIST=500"},
         {"f KR-730Backup.xml -1", "f a folder.XML -1", "f link.xml -1", "f name with blanks.XML -1"},
         "NLST answered: 5 plain files listed."},
        {"a listing confirmed with 250", {"--listing-final-reply", "250 Listing sent."}, unix, unixNote},
        {"a listing's 226 before its data connection closes", {"--early-final-reply"}, unix, unixNote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel(c.simulator);
        const QString dir = panel.Directory();
        // 300 bytes, the size that the expected entries give for this file, and in the MS-DOS
        // style for the link to it.
        std::ofstream(dir.toStdString() + "/KR-730Backup.xml", std::ios::binary | std::ios::trunc)
            << std::string(300, 'x');
        std::ofstream(dir.toStdString() + "/name with blanks.XML") << "12345";
        std::ofstream(dir.toStdString() + "/notes.txt") << "not a backup";
        ASSERT_TRUE(QDir(dir).mkdir("a folder.XML"));
        ASSERT_EQ(symlink("KR-730Backup.xml", (dir + "/link.xml").toLocal8Bit().constData()), 0);

        CInternetSession session;
        std::unique_ptr<CFtpConnection> connection(
            session.GetFtpConnection("127.0.0.1", "Corvex", "173073", static_cast<INTERNET_PORT>(panel.Port())));
        CFtpFileFind finder(connection.get());
        // The finder has no current entry until FindFile has read a listing, and says so with
        // false rather than an exception.
        EXPECT_FALSE(finder.FindNextFile()) << "an entry before any listing";
        EXPECT_TRUE(finder.FindFile("*.XML"));
        EXPECT_EQ(finder.FailureReason(), "");
        std::vector<FtpListingEntry> found;
        // FindNextFile moves to the next match and must be called before the first entry is read
        // as well. GetEntry describes that match until FindNextFile returns false.
        while (finder.FindNextFile()) {
            EXPECT_EQ(finder.IsDirectory(), finder.GetEntry().kind == FtpEntryKind::Directory);
            EXPECT_EQ(finder.IsLink(), finder.GetEntry().kind == FtpEntryKind::Link);
            found.push_back(finder.GetEntry());
        }
        EXPECT_EQ(Described(found), c.found);
        // Past the end the finder gives neutral values, an empty name and the length -1, and does
        // not repeat the last entry.
        EXPECT_EQ(finder.GetFileName(), "") << "an entry after the last";
        EXPECT_EQ(finder.GetLength(), -1);
        EXPECT_FALSE(finder.FindNextFile());

        // Another pattern reads the listing afresh and starts from its first entry.
        EXPECT_TRUE(finder.FindFile("*.txt"));
        EXPECT_TRUE(finder.FindNextFile());
        EXPECT_EQ(finder.GetFileName(), "notes.txt");
        EXPECT_FALSE(finder.FindNextFile());
        // A listing that was read but holds no match also gives false. A caller that has to tell
        // this from a failure needs FailureReason, which is empty after the good listing above.
        EXPECT_FALSE(finder.FindFile("*.bin"));
        EXPECT_FALSE(finder.FindNextFile());
        connection->Close();

        const std::string transcript = session.LastTranscript();
        EXPECT_NE(transcript.find(c.answered), std::string::npos) << transcript;
    }
}

// FindFile does not raise here: it returns false and leaves the text in FailureReason. Each case
// asks twice on one session, so a failed listing must leave the control connection in step with
// the panel's replies.
TEST(ListingTest, AListingThatIsNotConfirmedOrRefusedFindsNothingAndSaysWhy)
{
    struct Case {
        const char* name;
        QStringList simulator;
        std::string reason;
        QStringList listings;  // the listing commands the panel saw
    };
    // The last column shows when NLST is tried: only after LIST was refused as a command the panel
    // does not know. A 550 is an answer about the files, so LIST is simply sent again by the
    // second call. With both refused, each call sends the pair.
    const std::vector<Case> cases = {
        {"final reply 451", {"--listing-final-reply", "451 Local error."},
         "Listing failed: the panel's final reply is neither 226 nor 250 (panel reply 451 Local error.).",
         {"LIST", "LIST"}},
        // Refusals other than "not known here" are the panel's answer: no fallback.
        {"LIST refused with 550", {"--fail", "LIST=550 No files found."},
         "Listing failed: the panel refused the request (panel reply 550).", {"LIST", "LIST"}},
        {"LIST and NLST refused", {"--without", "LIST", "--without", "NLST=500"},
         "Listing failed: the panel refused the request (panel reply 500).", {"LIST", "NLST", "LIST", "NLST"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel(c.simulator);
        CInternetSession session;
        std::unique_ptr<CFtpConnection> connection(
            session.GetFtpConnection("127.0.0.1", "Corvex", "173073", static_cast<INTERNET_PORT>(panel.Port())));
        CFtpFileFind finder(connection.get());
        EXPECT_FALSE(finder.FindFile("*.XML"));
        EXPECT_EQ(finder.FailureReason(), c.reason);
        EXPECT_FALSE(finder.FindNextFile());
        // The session stays usable: a second try asks the same again.
        EXPECT_FALSE(finder.FindFile("*.XML"));
        EXPECT_EQ(finder.FailureReason(), c.reason);
        connection->Close();
        // Only the listing commands are compared, in the order in which the panel received them,
        // so a fallback that was made too often or left out shows up.
        EXPECT_EQ(panel.Commands().filter(QRegularExpression("^(LIST|NLST)")), c.listings);
    }
}

namespace {

// A logged-in connection to a simulator of its own, with the backup file open.
struct OpenStore {
    // Members are destroyed in reverse order of declaration: the file, the connection, the session
    // and last the panel. Declaring them in another order would end the simulator or the session
    // under an open file.
    explicit OpenStore(const QStringList& simulator = {}) : panel(simulator)
    {
        connection.reset(session.GetFtpConnection("127.0.0.1", "Corvex", "173073",
                                                  static_cast<INTERNET_PORT>(panel.Port())));
        // Called without an access argument, OpenFile opens the file for storing, so the tests can
        // write to it at once.
        file.reset(connection->OpenFile("KR-730Backup.xml"));
    }
    PanelSimulator panel;
    CInternetSession session;
    std::unique_ptr<CFtpConnection> connection;
    std::unique_ptr<CInternetFile> file;
};

// Calls `call` on another thread after `delay`.
class Later {
public:
    // The delay and the call are copied or moved into the thread's own lambda, so it does not
    // depend on the constructor's arguments, which are gone by the time it wakes.
    Later(milliseconds delay, std::function<void()> call)
        : m_thread([delay, call = std::move(call)] {
              std::this_thread::sleep_for(delay);
              call();
          })
    {
    }
    // Waits for the call to end. A Later inside a block therefore guarantees that the references
    // its call captured are still good, and that the call is over when the block is left.
    ~Later() { m_thread.join(); }

private:
    std::thread m_thread;
};

// An array and not a pointer, so that sizeof kPiece - 1 gives the length without the terminating
// zero. That is the number of bytes the tests write.
const char kPiece[] = "<?xml version=\"1.0\"?><KR-730Backup/>";

}  // namespace

// Each row runs its calls on an open store of its own. Two rules are checked throughout: a store
// that was cut off never reports success afterwards, and no order of calls leaves a descriptor
// open.
TEST(LinkLifetimeTest, EveryOrderOfCallsEndsCleanly)
{
    struct Order {
        const char* name;
        QStringList simulator;
        std::function<void(OpenStore&)> steps;
    };
    const std::vector<Order> orders = {
        {"write, close, close again", {}, [](OpenStore& s) {
             s.file->Write(kPiece, sizeof kPiece - 1);
             EXPECT_NO_THROW(s.file->Close());
             // Close is repeatable: the first call got the panel's confirmation, and the second
             // repeats that result instead of asking again or raising.
             EXPECT_NO_THROW(s.file->Close()) << "a confirmed store stays confirmed";
             s.connection->Close();
             EXPECT_EQ(s.panel.StoredFile("KR-730Backup.xml"), std::string(kPiece));
         }},
        {"abort, then every call raises", {}, [](OpenStore& s) {
             s.file->Write(kPiece, 10);
             s.file->Abort();
             // Abort may be repeated too, and does not raise. The failure it leaves behind is told
             // by the calls that follow.
             s.file->Abort();
             EXPECT_THROW(s.file->Write("more", 4), CInternetException);
             EXPECT_THROW(s.file->Close(), CInternetException);
             EXPECT_THROW(s.file->Close(), CInternetException) << "a second close must not turn into a success";
             s.connection->Close();
         }},
        {"close the connection with the file open", {}, [](OpenStore& s) {
             s.file->Write(kPiece, 10);
             s.connection->Close();
             s.connection->Close();
             EXPECT_THROW(s.file->Write("more", 4), CInternetException);
             EXPECT_THROW(s.file->Close(), CInternetException);
         }},
        {"destroy the connection, then the file", {}, [](OpenStore& s) {
             s.file->Write(kPiece, 10);
             // From here the file outlives its connection. Its calls must find that out and raise,
             // and Abort must still be allowed.
             s.connection.reset();
             EXPECT_THROW(s.file->Write("more", 4), CInternetException);
             s.file->Abort();
             EXPECT_THROW(s.file->Close(), CInternetException);
             s.file.reset();
         }},
        {"destroy the file, then the connection", {}, [](OpenStore& s) {
             s.file->Write(kPiece, 10);
             // A file destroyed without Close drops its half-done store. No exception may leave a
             // destructor, so nothing is reported here; the descriptor count below checks what is
             // left.
             s.file.reset();
             s.connection.reset();
         }},
        {"abort from another thread while a write waits", {"--stall-data"}, [](OpenStore& s) {
             const std::string lot(16 << 20, 'x');  // more than the buffers hold: the write waits
             const auto start = steady_clock::now();
             {
                 // The block ends only when Later has joined its thread, so the time taken below
                 // covers the abort as well as the write.
                 Later abort(300ms, [&] { s.file->Abort(); });
                 EXPECT_THROW(s.file->Write(lot.data(), static_cast<unsigned>(lot.size())), CInternetException);
             }
             EXPECT_LT(steady_clock::now() - start, 3s) << "the abort did not reach the waiting write";
             // A write that failed before the abort would raise the same exception. The lower
             // limit proves that it was really waiting when the abort came.
             EXPECT_GE(steady_clock::now() - start, 300ms) << "the write did not wait";
             EXPECT_THROW(s.file->Close(), CInternetException);
         }},
        {"close the connection from another thread while a write waits", {"--stall-data"}, [](OpenStore& s) {
             const std::string lot(16 << 20, 'x');
             const auto start = steady_clock::now();
             {
                 Later close(300ms, [&] { s.connection->Close(); });
                 EXPECT_THROW(s.file->Write(lot.data(), static_cast<unsigned>(lot.size())), CInternetException);
             }
             EXPECT_LT(steady_clock::now() - start, 3s);
         }},
        {"abort from another thread while the final reply is awaited", {"--no-final-reply"}, [](OpenStore& s) {
             // The few bytes go out without trouble; it is Close that then waits, for a final
             // reply that this simulator does not send.
             s.file->Write(kPiece, 10);
             const auto start = steady_clock::now();
             {
                 Later abort(300ms, [&] { s.file->Abort(); });
                 EXPECT_THROW(s.file->Close(), CInternetException);
             }
             EXPECT_LT(steady_clock::now() - start, 3s) << "the abort did not reach the waiting close";
             s.connection->Close();
         }},
        {"close the connection from another thread while the final reply is awaited", {"--no-final-reply"},
         [](OpenStore& s) {
             s.file->Write(kPiece, 10);
             const auto start = steady_clock::now();
             {
                 Later close(300ms, [&] { s.connection->Close(); });
                 EXPECT_THROW(s.file->Close(), CInternetException);
             }
             EXPECT_LT(steady_clock::now() - start, 3s);
         }},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        // Counted before the store exists and again after the inner block has destroyed it,
        // simulator included. Equal numbers mean that each socket opened in between was closed.
        const int fdsBefore = OpenDescriptorCount();
        {
            OpenStore store(order.simulator);
            order.steps(store);
        }
        EXPECT_EQ(OpenDescriptorCount(), fdsBefore) << "a socket was left open";
    }
}

// Ending the data connection normally is how FTP's stream mode marks the end of a file, so a
// program that dies halfway could leave a short backup that the panel believes complete. The reset
// is what tells the two apart.
TEST(LinkLifetimeTest, AStoreOfAKilledProgramEndsInAResetOnThePanel)
{
    PanelSimulator panel;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CInternetSession session;
        // The simulator was started before the fork, so the child logs in to the same panel that
        // the parent watches.
        std::unique_ptr<CFtpConnection> connection(session.GetFtpConnection(
            "127.0.0.1", "Corvex", "173073", static_cast<INTERNET_PORT>(panel.Port())));
        std::unique_ptr<CInternetFile> file(connection->OpenFile("KR-730Backup.xml"));
        file->Write(kPiece, sizeof kPiece - 1);
        // Leaving this block would run the destructors and end the store in the program's own way.
        // pause() can return after a signal was handled, hence the loop.
        for (;;)
            pause();  // until killed, the store half done
    }
    // Kills only once the panel has received data; an earlier kill could come before the store had
    // begun.
    ASSERT_TRUE(WaitUntil([&] { return !panel.Pieces().empty(); }, 10s));
    // SIGKILL cannot be handled, so no code of the child runs after it. Whatever turns the end
    // into a reset has to be arranged on the socket beforehand.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(WaitUntil([&] { return !panel.StoreEnds().isEmpty(); }, 5s));
    EXPECT_EQ(panel.StoreEnds(), QStringList {"reset"});
    EXPECT_EQ(panel.CompletedStores(), 0) << "the panel took the killed program's store as complete";
}

TEST(LinkLifetimeTest, TheStoreStartsNoThread)
{
    PanelSimulator panel;
    CInternetSession session;
    std::unique_ptr<CFtpConnection> connection(
        session.GetFtpConnection("127.0.0.1", "Corvex", "173073", static_cast<INTERNET_PORT>(panel.Port())));
    // Taken after the login, so that only threads begun by opening, writing or closing the file
    // would change the count.
    const int threads = ThreadCount();
    std::unique_ptr<CInternetFile> file(connection->OpenFile("KR-730Backup.xml"));
    for (int i = 0; i < 3; ++i) {
        file->Write(kPiece, sizeof kPiece - 1);
        EXPECT_EQ(ThreadCount(), threads);
    }
    file->Close();
    EXPECT_EQ(ThreadCount(), threads);
    std::string expected;
    for (int i = 0; i < 3; ++i)
        expected += kPiece;
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), expected);
}

// A thread that forbids link requests (the event loop's, where a wait on
// the panel would hold the window) gets each one refused at once, before
// anything goes to the panel; Abort, which never waits, stays allowed.
TEST(ForbiddenThreadTest, EveryRequestThereRaisesAndSendsNothing)
{
    PanelSimulator panel;
    const auto port = static_cast<INTERNET_PORT>(panel.Port());
    CInternetSession session;
    // The connection and the file are made on this thread, which may make requests. Only their use
    // on the forbidden thread is tested.
    std::unique_ptr<CFtpConnection> connection(session.GetFtpConnection("127.0.0.1", "Corvex", "173073", port));
    std::unique_ptr<CInternetFile> file(connection->OpenFile("KR-730Backup.xml"));
    struct Request {
        const char* name;
        std::function<void()> call;
    };
    // Each request would wait on the panel. The refusal comes before any change of state, so even
    // the refused Close calls leave the file and the session open for the writes further down.
    const std::vector<Request> requests = {
        {"a login", [&] { delete session.GetFtpConnection("127.0.0.1", "Corvex", "173073", port); }},
        {"opening a file", [&] { delete connection->OpenFile("KR-730Backup.xml", GENERIC_READ); }},
        {"a file's size", [&] { connection->GetFileSize("KR-730Backup.xml"); }},
        {"a write", [&] { file->Write(kPiece, sizeof kPiece - 1); }},
        {"the store's end", [&] { file->Close(); }},
        {"the session's end", [&] { connection->Close(); }},
    };
    // The ban belongs to the thread that asks for it and is not lifted here, so it is set on a
    // thread that ends. The main thread can still make requests afterwards.
    std::thread([&] {
        ForbidLinkRequestsOnThisThread();
        for (const Request& request : requests) {
            SCOPED_TRACE(request.name);
            try {
                request.call();
                ADD_FAILURE() << "it was made";
            } catch (const CInternetException& e) {
                EXPECT_NE(std::string(e.what()).find("thread of the window's event loop"), std::string::npos)
                    << e.what();
            }
        }
        CFtpFileFind finder(connection.get());
        // The finder reports the refusal in its own manner, by false and a reason, where the other
        // requests raise.
        EXPECT_FALSE(finder.FindFile("*.XML"));
        EXPECT_NE(finder.FailureReason().find("thread of the window's event loop"), std::string::npos)
            << finder.FailureReason();
    }).join();

    // Nothing of it reached the panel or harmed the store: it goes on here.
    file->Write(kPiece, sizeof kPiece - 1);
    file->Close();
    EXPECT_EQ(panel.StoredFile("KR-730Backup.xml"), std::string(kPiece));
    const QStringList commands = panel.Commands();
    EXPECT_EQ(panel.Events("connect").size(), 1u) << "a second login was made";
    EXPECT_EQ(commands.filter(QRegularExpression("^(LIST|NLST|RETR)")), QStringList()) << commands.join(" | ").toStdString();
    // The one SIZE is sent when the store is closed, to learn what the panel holds. A second would
    // mean that the refused GetFileSize had gone out after all.
    EXPECT_EQ(commands.filter("SIZE").size(), 1) << "only the store's own size: " << commands.join(" | ").toStdString();
    // A single piece of the length written by the main thread: the write refused earlier left
    // nothing behind, neither sent nor kept back to be sent later.
    EXPECT_EQ(panel.Pieces(), std::vector<int> {static_cast<int>(sizeof kPiece - 1)});
    std::thread([&] {
        ForbidLinkRequestsOnThisThread();
        // The new thread has to forbid requests again, since the ban is each thread's own. Abort
        // must not raise there, even on a store already closed.
        EXPECT_NO_THROW(file->Abort());
    }).join();
    connection->Close();
}

// The engine's thread is the event loop's: once an engine lives there, a
// link request made on it raises instead of waiting on the panel.
TEST(ForbiddenThreadTest, TheEngineForbidsRequestsOnItsThread)
{
    PanelSimulator panel;
    const auto port = static_cast<INTERNET_PORT>(panel.Port());
    std::thread([&] {
        CInternetSession session;
        // The same call on the same thread, before the engine exists. Its success shows that the
        // refusal below is due to the engine and not to the thread or the panel.
        EXPECT_NO_THROW(delete session.GetFtpConnection("127.0.0.1", "Corvex", "173073", port))
            << "a thread without an engine may make requests";
        FakeWindow window;  // its engine lives on this thread
        try {
            delete session.GetFtpConnection("127.0.0.1", "Corvex", "173073", port);
            ADD_FAILURE() << "a login on the engine's thread was made";
        } catch (const CInternetException& e) {
            EXPECT_NE(std::string(e.what()).find("thread of the window's event loop"), std::string::npos) << e.what();
        }
    }).join();
    // Only the first login connected; the second was refused before it reached the panel.
    EXPECT_EQ(panel.Events("connect").size(), 1u);
}

// A listing that never ends, by a connection held open or by more and more
// lines.
struct EndlessListing {
    // The simulator's option that makes the listing endless; it also gives each test its name.
    const char* mode;
    // A part of the expected failure reason, naming the bound that was hit: time for one mode,
    // size for the other.
    const char* reason;
};

// GoogleTest finds this by its name and prints the mode in place of the structure's raw bytes.
void PrintTo(const EndlessListing& listing, std::ostream* out) { *out << listing.mode; }

class EndlessListingTest : public testing::TestWithParam<EndlessListing> {};

TEST_P(EndlessListingTest, AListingThatNeverEndsFailsWithinItsBounds)
{
    // Linux gives ru_maxrss in KiB. It is the highest value so far and does not fall, so memory
    // that was freed again before the second reading still counts.
    const auto peakKiB = [] {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const EndlessListing& c = GetParam();
    PanelSimulator panel({c.mode});
    CInternetSession session;
    std::unique_ptr<CFtpConnection> connection(
        session.GetFtpConnection("127.0.0.1", "Corvex", "173073", static_cast<INTERNET_PORT>(panel.Port())));
    const long peakBefore = peakKiB();
    const auto start = steady_clock::now();
    CFtpFileFind finder(connection.get());
    EXPECT_FALSE(finder.FindFile("*.XML"));
    // The promised 20 s, and a little for the wait that sees them pass.
    const double took = duration<double>(steady_clock::now() - start).count();
    EXPECT_LT(took, 20.0 + 2.0) << "the listing took " << took << " s; it is promised to end within 20 s";
    EXPECT_NE(finder.FailureReason().find(c.reason), std::string::npos) << finder.FailureReason();
    // 16 * 1024 KiB are 16 MiB, ample room beside the 1 MiB at which a listing is given up, but
    // not for one collected without a bound.
    EXPECT_LT(peakKiB() - peakBefore, 16 * 1024) << "the listing grew the program's memory";
}

INSTANTIATE_TEST_SUITE_P(LinkBounds, EndlessListingTest,
                         testing::Values(EndlessListing {"--hold-listing-open", "did not end its listing within 20 s"},
                                         EndlessListing {"--endless-listing", "listing of more than 1 MiB"}),
                         [](const testing::TestParamInfo<EndlessListing>& param) { return TestNameOf(param.param.mode); });

// Two requests are tried with no descriptor left, a new login and a file on a session opened
// beforehand. Both must raise the link's own exception type, the one its callers catch, and not
// another type or a crash.
TEST(LinkBoundsTest, AHandleThatCannotBeHadIsAnInternetException)
{
    if (TORLUND_UNDER_SANITIZER)
        GTEST_SKIP() << "a sanitizer's own checks need descriptors; with none left it reports faults that are not there";
    PanelSimulator panel;
    // In a child, so that using up every descriptor disturbs nothing else.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CInternetSession session;
        const auto port = static_cast<INTERNET_PORT>(panel.Port());
        // Logged in while descriptors can still be had; otherwise there would be no session on
        // which to try OpenFile.
        std::unique_ptr<CFtpConnection> connection(session.GetFtpConnection("127.0.0.1", "Corvex", "173073", port));
        rlimit limit {};
        getrlimit(RLIMIT_NOFILE, &limit);
        // Lowering the soft limit to 256 makes the loop below end quickly, whatever limit the
        // system sets.
        limit.rlim_cur = 256;
        setrlimit(RLIMIT_NOFILE, &limit);
        // Each dup takes one descriptor, and the first failure means that none is left.
        while (dup(STDERR_FILENO) >= 0) {
        }
        // One bit for each wrong outcome, so the exit code tells them all at once: 6 = 2 + 4 would
        // mean that the login raised another type and the file was opened.
        int result = 0;
        try {
            delete session.GetFtpConnection("127.0.0.1", "Corvex", "173073", port);
            result |= 1;
        } catch (const CInternetException&) {
        } catch (...) {
            result |= 2;
        }
        try {
            delete connection->OpenFile("KR-730Backup.xml");
            result |= 4;
        } catch (const CInternetException&) {
        } catch (...) {
            result |= 8;
        }
        _exit(result);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // An exception that left the child's code, or a crash in it, ends it by a signal; this is
    // where that shows.
    ASSERT_TRUE(WIFEXITED(status)) << "the link crashed without descriptors";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1/4: succeeded without descriptors, 2/8: raised something else";
}

TEST(LinkBoundsTest, APanelThatNeverAnswersQuitDoesNotHoldTheClose)
{
    PanelSimulator panel({"--no-quit-reply"});
    CInternetSession session;
    std::unique_ptr<CFtpConnection> connection(
        session.GetFtpConnection("127.0.0.1", "Corvex", "173073", static_cast<INTERNET_PORT>(panel.Port())));
    // Only Close is timed. The panel receives QUIT but does not answer, so Close has to give up
    // waiting by itself, and without raising.
    const auto start = steady_clock::now();
    connection->Close();
    EXPECT_LT(steady_clock::now() - start, 3s) << "QUIT's answer is waited for 1 s at most";
    EXPECT_TRUE(panel.Commands().contains("QUIT"));
}

namespace {

// Bytes that show a file read in ASCII mode (CR LF, a lone LF), a zero that
// ends a string, and a piece shifted or lost.
std::string BinaryContent(size_t size)
{
    std::string content;
    // The tests are made in this order: index 0 gives a line feed, 89 a carriage return, 83 a
    // zero, and index 1 gives 1 * 7 = 7. The bytes depend on the index alone, so the same size
    // gives the same content, and a shorter content is the beginning of a longer one.
    for (size_t i = 0; i < size; ++i)
        content += i % 97 == 0 ? '\n' : i % 89 == 0 ? '\r' : i % 83 == 0 ? '\0' : static_cast<char>(i * 7 % 251);
    return content;
}

void PutOnPanel(const PanelSimulator& panel, const std::string& name, const std::string& content)
{
    // Written straight into the simulator's folder, not through the link, so a read is tested
    // without relying on a store. Binary mode and trunc make the file exactly the content given.
    std::ofstream(panel.Directory().toStdString() + "/" + name, std::ios::binary | std::ios::trunc) << content;
}

// Reads the whole of an open file in pieces of at most `piece` bytes.
std::string ReadAll(CInternetFile& file, unsigned piece = 1000)
{
    std::string content;
    std::vector<char> buffer(piece);
    // Read returns 0 only at the confirmed end and raises on a failure. An exception here loses
    // what was collected so far; a test that needs those bytes has to loop by itself.
    while (const unsigned n = file.Read(buffer.data(), piece)) {
        EXPECT_LE(n, piece);
        content.append(buffer.data(), n);
    }
    return content;
}

std::unique_ptr<CFtpConnection> LogIn(CInternetSession& session, const PanelSimulator& panel)
{
    return std::unique_ptr<CFtpConnection>(
        session.GetFtpConnection("127.0.0.1", "Corvex", "173073", static_cast<INTERNET_PORT>(panel.Port())));
}

}  // namespace

TEST(LinkReadTest, ReadsThePanelsFileByteForByteInImageType)
{
    struct Case {
        const char* name;
        QStringList simulator;
        size_t size;
    };
    // The sizes cover many pieces, none and a single byte; the options vary how the panel words,
    // orders or splits its replies around the same data.
    const std::vector<Case> cases = {
        {"a backup's size", {}, 100000},
        {"an empty file", {}, 0},
        {"one byte", {}, 1},
        {"a small service: 125, no SIZE", {"--small-service"}, 30000},
        {"150 before the data", {"--preliminary-reply", "150"}, 3000},
        {"replies cut inside their code", {"--split-replies"}, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel(c.simulator);
        PutOnPanel(panel, "KR-730Backup.xml", BinaryContent(c.size));
        CInternetSession session;
        const auto connection = LogIn(session, panel);
        const std::unique_ptr<CInternetFile> file(connection->OpenFile("KR-730Backup.xml", GENERIC_READ));
        EXPECT_EQ(ReadAll(*file), BinaryContent(c.size));
        char more[16];
        // The end is lasting: another read gives 0 again and neither waits nor raises.
        EXPECT_EQ(file->Read(more, sizeof more), 0u) << "a read at the end";
        EXPECT_EQ(file->BytesRead(), c.size);
        EXPECT_THROW(file->Write("x", 1), CInternetException) << "a file opened for reading took a write";
        file->Close();
        connection->Close();

        const QStringList commands = panel.Commands();
        EXPECT_TRUE(commands.contains("TYPE I")) << commands.join(" | ").toStdString();
        EXPECT_TRUE(commands.contains("RETR KR-730Backup.xml"));
        // PORT gives the address and the port as six numbers, the port as high and low byte:
        // 195,80 would be 195 * 256 + 80 = 50000. It shows that the panel connects back to this
        // computer.
        EXPECT_FALSE(commands.filter(QRegularExpression("^PORT 127,0,0,1,\\d+,\\d+$")).isEmpty());
        // filter() finds the word anywhere in a command. No passive mode is tried, EPRT is not
        // used over IPv4, and a read neither asks for the size nor stores anything.
        for (const char* never : {"EPRT", "PASV", "EPSV", "SIZE", "STOR"})
            EXPECT_TRUE(commands.filter(never).isEmpty()) << never;
        EXPECT_EQ(panel.Fields("retrieve-end", "how"), QStringList {"sent"});
        EXPECT_NE(session.LastTranscript().find("The panel sent " + std::to_string(c.size) + " bytes and confirmed them."),
                  std::string::npos)
            << session.LastTranscript();
    }
}

// The store's object is still alive, though closed, while the same connection opens the file again
// for reading. One USER command in the whole log proves that no second login was made behind the
// scenes.
TEST(LinkReadTest, AReadAfterAStoreGoesOnTheSameSession)
{
    PanelSimulator panel;
    CInternetSession session;
    const auto connection = LogIn(session, panel);
    std::string sent;
    {
        const std::unique_ptr<CInternetFile> store(connection->OpenFile("KR-730Backup.xml", GENERIC_WRITE));
        for (int i = 0; i < 3; ++i) {
            store->Write(kPiece, sizeof kPiece - 1);
            sent += kPiece;
        }
        store->Close();
        // Known only after Close, which gets the panel's confirmation and asks for the size.
        EXPECT_EQ(store->StoredSize(), static_cast<int64_t>(sent.size()));
        // Read with the store's file object still there, confirmed and closed.
        const std::unique_ptr<CInternetFile> back(connection->OpenFile("KR-730Backup.xml", GENERIC_READ));
        // Pieces of 7 bytes do not divide the data evenly, so joining them wrongly would show.
        EXPECT_EQ(ReadAll(*back, 7), sent);
        // A further request needs the replies to the read to be fully taken in; otherwise it would
        // get the wrong answer.
        EXPECT_EQ(connection->GetFileSize("KR-730Backup.xml"), static_cast<int64_t>(sent.size()))
            << "the session is not usable after the read";
    }
    connection->Close();
    const QStringList commands = panel.Commands();
    EXPECT_EQ(commands.filter(QRegularExpression("^USER")).size(), 1) << "a second login: "
                                                                       << commands.join(" | ").toStdString();
    EXPECT_LT(commands.indexOf("STOR KR-730Backup.xml"), commands.indexOf("RETR KR-730Backup.xml"));
    // indexOf gives -1 for a command that is missing, and -1 would pass the comparison above. This
    // line makes sure that the store was really there.
    EXPECT_GE(commands.indexOf("STOR KR-730Backup.xml"), 0);
    EXPECT_EQ(commands.last(), "QUIT");
}

// Each way a read of the panel's file cannot be made, and whether the
// session goes on after it.
struct UnreadableFile {
    const char* name;
    QStringList simulator;
    // 0 means that no file is put on the panel, and the test then asks for a name of its own,
    // none.xml.
    size_t size;
    std::string reason;
    bool sessionGoesOn;  // the next request on the session still works
};

void PrintTo(const UnreadableFile& file, std::ostream* out) { *out << file.name; }

// Defined above the table that uses it: objects in one source file are initialised in order, so
// the string is ready when the table's row adds it to its text.
const std::string kReadFirewall = "the panel could not connect back to this computer; a firewall here may block it "
                                  "(the panel needs active-mode FTP)";

// The session goes on after a refused RETR, since the panel answered and no transfer began. Where
// the data connection itself went wrong, or the file ran past the limit, nothing is asked of the
// session but to close. (16 << 20) + 1 is 16777217 bytes, the smallest size that is too long.
const UnreadableFile kUnreadableFiles[] = {
    {"RETR refused", {"--fail", "RETR=550 Permission denied."}, 300,
     "Reading the file from the panel failed: the panel refused the request (panel reply 550).", true},
    {"no such file", {}, 0, "Reading the file from the panel failed: the panel refused the request (panel reply 550).",
     true},
    {"a foreign computer on the data port", {"--foreign-peer", "1"}, 300,
     "Reading the file from the panel failed: a computer other than the panel connected to the data port.", false},
    {"no data connection", {"--no-data-connection", "1"}, 300,
     "Reading the file from the panel failed: " + kReadFirewall + ".", false},
    // The promised 16 MiB, and a byte more.
    {"longer than a backup can be", {}, (16u << 20) + 1,
     "Reading the file from the panel failed: the file is longer than 16 MiB, which no panel's backup is.", false},
};

class UnreadableFileTest : public testing::TestWithParam<UnreadableFile> {};

TEST_P(UnreadableFileTest, AReadThatCannotBeMadeRaisesWithItsReason)
{
    const UnreadableFile& c = GetParam();
    PanelSimulator panel(c.simulator);
    if (c.size > 0)
        PutOnPanel(panel, "KR-730Backup.xml", std::string(c.size, 'x'));
    CInternetSession session;
    const auto connection = LogIn(session, panel);
    std::string reason;
    try {
        // The failure may come from OpenFile or only from the reading, depending on the case. Both
        // stand in the same try, so the test holds the reason and not the moment.
        const std::unique_ptr<CInternetFile> file(connection->OpenFile(c.size > 0 ? "KR-730Backup.xml" : "none.xml",
                                                                       GENERIC_READ));
        ReadAll(*file, 65536);
    } catch (const CInternetException& e) {
        reason = e.what();
    }
    EXPECT_EQ(reason, c.reason);
    // Failures stand in the transcript behind \"!! \" with the same text that the exception
    // carries.
    EXPECT_NE(session.LastTranscript().find("!! " + c.reason), std::string::npos) << session.LastTranscript();
    if (c.sessionGoesOn) {
        EXPECT_NO_THROW(connection->GetFileSize("KR-730Backup.xml"));
    }
    connection->Close();
}

INSTANTIATE_TEST_SUITE_P(LinkRead, UnreadableFileTest, testing::ValuesIn(kUnreadableFiles), RowName());

// The simulator sends 1000 of 5000 bytes and then holds the connection open, so the transfer is
// still unfinished whenever it is broken off. The panel must see a reset in each case, and no
// descriptor may stay open.
TEST(LinkReadTest, AReadBrokenOffEndsInAResetOnThePanel)
{
    struct Case {
        const char* name;
        std::function<void(CInternetFile&, CFtpConnection&)> breakOff;
    };
    const std::vector<Case> cases = {
        {"aborted from another thread while a read waits", [](CInternetFile& file, CFtpConnection&) {
             // ReadAll takes the first 1000 bytes and then waits for more, so the abort meets a
             // read that is waiting.
             Later abort(300ms, [&] { file.Abort(); });
             EXPECT_THROW(ReadAll(file), CInternetException);
         }},
        {"the connection closed from another thread while a read waits", [](CInternetFile& file, CFtpConnection& c) {
             Later close(300ms, [&] { c.Close(); });
             EXPECT_THROW(ReadAll(file), CInternetException);
         }},
        {"closed before its end", [](CInternetFile& file, CFtpConnection&) {
             char first[100];
             EXPECT_EQ(file.Read(first, sizeof first), sizeof first);
             // Closing a file read only in part does not raise; it gives up the rest. Reading on
             // afterwards does raise, so the missing part cannot pass for the end of the file.
             file.Close();
             EXPECT_THROW(file.Read(first, sizeof first), CInternetException);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fdsBefore = OpenDescriptorCount();
        {
            PanelSimulator panel({"--hold-retrieve-after", "1000"});
            PutOnPanel(panel, "KR-730Backup.xml", std::string(5000, 'x'));
            CInternetSession session;
            const auto connection = LogIn(session, panel);
            const std::unique_ptr<CInternetFile> file(connection->OpenFile("KR-730Backup.xml", GENERIC_READ));
            const auto start = steady_clock::now();
            c.breakOff(*file, *connection);
            EXPECT_LT(steady_clock::now() - start, 3s);
            connection->Close();
            // The simulator notes the end in its own time, after the link's call has returned, so
            // the note has to be waited for.
            ASSERT_TRUE(WaitUntil([&] { return !panel.Fields("retrieve-end", "how").isEmpty(); }, 5s));
            EXPECT_EQ(panel.Fields("retrieve-end", "how"), QStringList {"reset"});
        }
        EXPECT_EQ(OpenDescriptorCount(), fdsBefore) << "a socket was left open";
    }
}

// Nobody breaks this read off: the link itself has to give up. The bound is on the whole file, and
// the bytes that came before the silence stay counted.
TEST(LinkBoundsTest, AFileThatNeverEndsFailsWithinItsBound)
{
    PanelSimulator panel({"--hold-retrieve-after", "1000"});
    PutOnPanel(panel, "KR-730Backup.xml", std::string(5000, 'x'));
    CInternetSession session;
    const auto connection = LogIn(session, panel);
    const std::unique_ptr<CInternetFile> file(connection->OpenFile("KR-730Backup.xml", GENERIC_READ));
    const auto start = steady_clock::now();
    std::string reason;
    try {
        ReadAll(*file);
    } catch (const CInternetException& e) {
        reason = e.what();
    }
    const double took = duration<double>(steady_clock::now() - start).count();
    // Shows that the failure came from the bound. An error that came early for another reason
    // would also satisfy the upper limit.
    EXPECT_GE(took, 29.0);
    EXPECT_LT(took, 30.0 + 2.0) << "the read took " << took << " s; it is bounded to 30 s";
    EXPECT_EQ(reason, "Reading the file from the panel failed: the panel did not send the whole file within 30 s.");
    EXPECT_EQ(file->BytesRead(), 1000u);
}

// A reply is told as the panel gave it: a failure code without text (which
// curl takes for an unfinished line and would wait past, to blame a
// firewall after the reply bound), a reply longer than curl reads, each said
// at once with its code or its bound.
TEST(LinkReplyTest, EveryReplyIsToldAsItCameAndAtOnce)
{
    // Names the step at which the refusal is expected, and so how far the test goes with the
    // session.
    enum class Request { Login, Listing, Store, StoreEnd, Read };
    struct Case {
        const char* name;
        QStringList simulator;
        Request request;
        std::string reason;
    };
    // 307200 is 300 * 1024. Both cases that expect this text, a greeting of 10485760 bytes and a
    // line of 1048576, go far past it, and both come during the login.
    const std::string tooLong = "Login failed: the panel's reply was too long: more than 307200 bytes (300 KiB, the "
                                "most this computer's FTP library reads of the replies to one command), which no "
                                "panel sends.";
    const std::vector<Case> cases = {
        {"a bare 553 to STOR", {"--fail", "STOR=553"}, Request::Store,
         "Opening the remote file failed: the panel refused to store the file (panel reply 553, a code without text)."},
        {"a bare 452 to STOR", {"--fail", "STOR=452"}, Request::Store,
         "Opening the remote file failed: the panel refused to store the file (panel reply 452, a code without text)."},
        {"a bare 452 for the store's end", {"--final-reply", "452"}, Request::StoreEnd,
         "The panel did not confirm the backup: the panel has no room for the backup (panel reply 452, a code "
         "without text)."},
        {"a bare 550 to RETR", {"--fail", "RETR=550"}, Request::Read,
         "Reading the file from the panel failed: the panel refused the request (panel reply 550, a code without "
         "text)."},
        {"a bare 550 to LIST", {"--fail", "LIST=550"}, Request::Listing,
         "Listing failed: the panel refused the request (panel reply 550, a code without text)."},
        {"a bare 530 to PASS", {"--fail", "PASS=530"}, Request::Login,
         "Login failed: the panel refused the user name or password (panel reply 530, a code without text)."},
        {"a greeting of 10 MiB", {"--greeting-bytes", QString::number(10 << 20)}, Request::Login, tooLong},
        {"a reply line of 1 MiB", {"--long-reply", QString("PWD=%1").arg(1 << 20)}, Request::Login, tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSimulator panel(c.simulator);
        CInternetSession session;
        std::string reason;
        const auto start = steady_clock::now();
        try {
            const auto connection = LogIn(session, panel);
            // For Login nothing is left to do here, as LogIn itself raises. A listing gives its
            // reason through the finder; a refused STOR raises in OpenFile, and a store that is
            // refused at its end raises only in Close, after a write that went through.
            if (c.request == Request::Listing) {
                CFtpFileFind find(connection.get());
                EXPECT_FALSE(find.FindFile("*.XML"));
                reason = find.FailureReason();
            } else if (c.request != Request::Login) {
                const std::unique_ptr<CInternetFile> file(connection->OpenFile(
                    "KR-730Backup.xml", c.request == Request::Read ? GENERIC_READ : GENERIC_WRITE));
                if (c.request == Request::Read)
                    ReadAll(*file);
                if (c.request == Request::StoreEnd) {
                    file->Write(kPiece, sizeof kPiece - 1);
                    file->Close();
                }
            }
        } catch (const CInternetException& e) {
            reason = e.what();
        }
        // Well inside the 15 s that curl would have waited for the rest of the reply.
        EXPECT_LT(steady_clock::now() - start, 5s) << "the reply was waited past";
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(reason.find("firewall"), std::string::npos);
        EXPECT_NE(session.LastTranscript().find("!! " + c.reason), std::string::npos) << session.LastTranscript();
    }
}

// SIZE is read by its number: curl takes "213 717abc" and a number past its
// range for 0, which would be "holds 0 of 717 bytes". An answer that gives
// no number is unknown, and kept as it came.
TEST(LinkReplyTest, ASizeAnswerThatGivesNoNumberIsUnknownAndQuoted)
{
    struct Case {
        QString answer;
        int64_t size;           // what the store and GetFileSize give
        std::string unreadable; // what the store keeps of the answer
    };
    // The number must be the whole answer after the code, apart from blanks at its end, and must
    // fit 64 signed bits. \"0717\" is decimal 717 and not octal 463. A negative number is refused,
    // since -1 already stands for an unknown size.
    const std::vector<Case> cases = {
        {"213 99999999999999999999999", -1, "213 99999999999999999999999"},
        {"213 717abc", -1, "213 717abc"},
        {"213 -717", -1, "213 -717"},
        {"213 ", -1, "213 "},
        {"213 0717", 717, ""},
        {"213 717 ", 717, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        PanelSimulator panel({"--size-answer", c.answer});
        CInternetSession session;
        const auto connection = LogIn(session, panel);
        {
            const std::unique_ptr<CInternetFile> store(connection->OpenFile("KR-730Backup.xml", GENERIC_WRITE));
            store->Write(kPiece, sizeof kPiece - 1);
            // Does not raise, although the size may be unreadable: the panel's final reply has
            // confirmed the store, and SIZE only adds to it.
            store->Close();
            EXPECT_EQ(store->StoredSize(), c.size);
            EXPECT_EQ(store->UnreadableSizeReply(), c.unreadable);
            // An answer came, even if it gave no number. That is kept apart from a SIZE request
            // that was cut off.
            EXPECT_FALSE(store->StoredSizeBrokenOff());
        }
        // The direct request follows the same rule as the store's own, so both give the same
        // number for the same answer.
        EXPECT_EQ(connection->GetFileSize("KR-730Backup.xml"), c.size) << "the session did not go on";
        connection->Close();
        const std::string transcript = session.LastTranscript();
        if (!c.unreadable.empty()) {
            EXPECT_NE(transcript.find("The panel's answer to SIZE, \"" + c.unreadable + "\", gives no size"),
                      std::string::npos)
                << transcript;
        }
        EXPECT_EQ(panel.Commands().last(), "QUIT");
    }
}

// What came before a read broke off is handed out before the failure is
// raised: a caller that compares must see each byte the panel gave.
TEST(LinkReplyTest, AReadThatBreaksOffHandsOutWhatCameFirst)
{
    // The panel sends 300 of 2000 bytes and then the reply 421, with which an FTP server announces
    // that it is closing the session.
    PanelSimulator panel({"--retrieve-421-after", "300"});
    PutOnPanel(panel, "KR-730Backup.xml", BinaryContent(2000));
    CInternetSession session;
    const auto connection = LogIn(session, panel);
    const std::unique_ptr<CInternetFile> file(connection->OpenFile("KR-730Backup.xml", GENERIC_READ));
    // The data, its end and the 421 all wait by the first read: curl takes
    // them in one go, and ends the read before a byte is handed out.
    ASSERT_TRUE(WaitUntil([&] { return !panel.Fields("reply", "line").filter(QRegularExpression("^421")).isEmpty(); },
                          5s));
    // The simulator notes its reply as it sends it; the pause gives the reply time to arrive
    // before the first read.
    std::this_thread::sleep_for(100ms);
    std::string got;
    std::string reason;
    try {
        // The loop is written out here because ReadAll would lose its string when the exception
        // passes through. With 64 bytes at a time, 300 bytes need at least five reads (4 * 64 =
        // 256), so the failure has to wait through several calls.
        std::vector<char> buffer(64);
        while (const unsigned n = file->Read(buffer.data(), 64))
            got.append(buffer.data(), n);
    } catch (const CInternetException& e) {
        reason = e.what();
    }
    // The content for 300 bytes is the beginning of the content for 2000, so this compares with
    // just the part that was sent.
    EXPECT_EQ(got, BinaryContent(300));
    EXPECT_EQ(file->BytesRead(), 300u);
    EXPECT_EQ(reason.rfind("Reading the file from the panel failed: ", 0), 0u) << reason;
    char more[8];
    // The failure stays: a later read raises again and does not return 0, which a caller would
    // take for the end of the file.
    EXPECT_THROW(file->Read(more, sizeof more), CInternetException) << "the failure was forgotten";
}

// Over IPv6 the data port can only be offered with EPRT (PORT has no room
// for the address); a panel that refuses it is told to be reached by its
// IPv4 address, at once, not after a wait that ends in "did not answer".
TEST(LinkReplyTest, EprtRefusedOverIpv6SaysToUseTheIpv4Address)
{
    struct Case {
        const char* name;
        QStringList simulator;
        std::string reason;  // empty: the listing is made
    };
    const std::vector<Case> cases = {
        {"EPRT taken", {}, ""},
        {"EPRT refused with 502", {"--fail", "EPRT=502 Command not implemented."},
         "Listing failed: the panel refused EPRT (panel reply 502), which a connection over IPv6 needs for its data "
         "connection: set the panel's IPv4 address in Panel Settings."},
        {"EPRT refused with a bare 500", {"--fail", "EPRT=500"},
         "Listing failed: the panel refused EPRT (panel reply 500), which a connection over IPv6 needs for its data "
         "connection: set the panel's IPv4 address in Panel Settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The address comes first and the case's own options after it, so that each case runs over
        // IPv6, the one where EPRT is taken included.
        PanelSimulator panel(QStringList {"--address", "::1"} + c.simulator);
        CInternetSession session;
        const std::unique_ptr<CFtpConnection> connection(
            session.GetFtpConnection("::1", "Corvex", "173073", static_cast<INTERNET_PORT>(panel.Port())));
        const auto start = steady_clock::now();
        CFtpFileFind find(connection.get());
        // An empty reason stands for success, so this one line holds the listing to true in the
        // first case and to false in the others.
        EXPECT_EQ(find.FindFile("*.XML"), c.reason.empty());
        EXPECT_LT(steady_clock::now() - start, 5s) << "the refusal was waited past";
        EXPECT_EQ(find.FailureReason(), c.reason);
        // In EPRT the 2 stands for IPv6, followed by the address and the port. Finding it in each
        // case shows that the refusal answered a real request and was not foreseen by the link.
        EXPECT_FALSE(panel.Commands().filter(QRegularExpression("^EPRT \\|2\\|::1\\|")).isEmpty())
            << panel.Commands().join(" | ").toStdString();
    }
}
