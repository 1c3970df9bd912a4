/*
 * Moves the calling thread into a new network namespace, brings its loopback up and loads nft
 * rulesets there. The constructor works in steps, and the first one that fails leaves its reason
 * in m_strSkipReason, which also makes Filter refuse to run. The descriptor opened before the move
 * is the way back, and the destructor uses it.
 */
#include "PrivateNetwork.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kNft = "/usr/sbin/nft";
// The calling thread's own namespace, not the process's: only this thread moves.
constexpr const char* kThreadNetwork = "/proc/thread-self/ns/net";

// Two equal numbers mean the same namespace; 0 stands for a failed stat.
unsigned long long Inode(const char* path)
{
    struct stat info {};
    return ::stat(path, &info) == 0 ? static_cast<unsigned long long>(info.st_ino) : 0;
}

std::string LoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::string("socket: ") + std::strerror(errno);
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    std::string failure;
    if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        failure = std::string("reading the loopback's flags: ") + std::strerror(errno);
    // The flag is added to those just read, so the others keep their values.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (failure.empty() && ::ioctl(fd, SIOCSIFFLAGS, &request) != 0)
        failure = std::string("bringing the loopback up: ") + std::strerror(errno);
    ::close(fd);
    return failure;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

PrivateNetwork::PrivateNetwork()
{
    if (::access(kNft, X_OK) != 0) {
        m_strSkipReason = std::string(kNft) + " is missing: apt-get install nftables";
        return;
    }
    // This must come before unshare, since afterwards the same path names the new namespace.
    m_nOriginal = ::open(kThreadNetwork, O_RDONLY | O_CLOEXEC);
    if (m_nOriginal < 0) {
        m_strSkipReason = std::string("cannot open ") + kThreadNetwork + ": " + std::strerror(errno);
        return;
    }
    const unsigned long long original = Inode(kThreadNetwork);
    if (::unshare(CLONE_NEWNET) != 0) {
        m_strSkipReason = std::string("a private network namespace needs root (CAP_SYS_ADMIN) here: unshare: ")
                          + std::strerror(errno);
        ::close(m_nOriginal);
        // With -1 the destructor knows there is nothing to restore or close.
        m_nOriginal = -1;
        return;
    }
    // Set before the remaining checks, so that the destructor moves the thread back even if one of
    // them fails.
    m_bMoved = true;
    m_nInode = Inode(kThreadNetwork);
    if (m_nInode == 0 || m_nInode == original) {
        m_strSkipReason = "the thread did not move to a network namespace of its own";
        return;
    }
    m_strSkipReason = LoopbackUp();
}

PrivateNetwork::~PrivateNetwork()
{
    if (m_nOriginal < 0)
        return;
    // setns moves only the thread that calls it, so the object must be destroyed on the thread
    // that made it.
    if (m_bMoved && ::setns(m_nOriginal, CLONE_NEWNET) != 0)
        std::abort(); // the rest of the tests would run in the wrong network
    ::close(m_nOriginal);
}

bool PrivateNetwork::Inside() const
{
    // The inode is read afresh at each call, so a call from a thread in another network yields
    // false.
    return m_strSkipReason.empty() && m_nInode != 0 && Inode(kThreadNetwork) == m_nInode;
}

std::string PrivateNetwork::Filter(const std::string& ruleset) const
{
    if (!Inside())
        return "not inside the private network namespace: the filter is not loaded";
    const char* tmp = ::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/torlund-nft-XXXXXX";
    // mkstemp replaces the six X's in place, so path holds the real name from here on.
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return std::string("mkstemp: ") + std::strerror(errno);
    const bool written = ::write(fd, ruleset.data(), ruleset.size()) == static_cast<ssize_t>(ruleset.size());
    ::close(fd);
    const std::string output = path + ".out";
    std::string failure;
    // posix_spawn starts nft from this thread, so it works in this thread's namespace.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 1 is already the output file at this point, so nft's error messages land there
    // too.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string program = kNft, option = "-f";
    char* argv[] = {program.data(), option.data(), path.data(), nullptr};
    char* envp[] = {nullptr};
    pid_t pid = 0;
    int status = 0;
    // Each step runs only if the one before succeeded, and the cleanup below is reached either
    // way. posix_spawn returns its error number, hence error rather than errno.
    if (!written)
        failure = "cannot write the ruleset to " + path;
    else if (const int error = ::posix_spawn(&pid, kNft, &actions, nullptr, argv, envp); error != 0)
        failure = std::string("cannot run nft: ") + std::strerror(error);
    else if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failure = "nft failed: " + ReadAll(output);
    posix_spawn_file_actions_destroy(&actions);
    ::unlink(path.c_str());
    ::unlink(output.c_str());
    return failure;
}
