#include "VsftpdServer.h"

#include <algorithm>
#include <cerrno>
#include <crypt.h>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <glob.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <pwd.h>
#include <random>
#include <sched.h>
#include <signal.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kUnshare = "/usr/bin/unshare";
constexpr const char* kTini = "/usr/bin/tini";
// The name only exists inside the server's mount namespace, where our own
// folder stands in for /etc/pam.d.
constexpr const char* kPamService = "torlund-test-vsftpd";
constexpr const char* kPamModule = "pam_pwdfile.so";

std::string ReadAll(const std::string& path, bool* found = nullptr)
{
    std::ifstream in(path, std::ios::binary);
    if (found)
        *found = bool(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteAll(const std::string& path, const std::string& content, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    return ::close(fd) == 0;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

void RemoveTree(const std::string& path)
{
    // FTW_MOUNT: never descend into a mount that is still there by mistake.
    ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

// scripts/install-deps unpacks vsftpd and pam_pwdfile from their Debian
// packages into this folder, so that no FTP service is installed on the
// machine; a system's own vsftpd serves where that folder has none.
std::vector<std::string> PackageRoots()
{
    std::vector<std::string> roots;
    const char* env = ::getenv("TORLUND_TEST_PACKAGES");
    if (env && *env)
        roots.emplace_back(env);
#ifdef TORLUND_TEST_PACKAGES
    roots.emplace_back(TORLUND_TEST_PACKAGES);
#endif
    roots.emplace_back("");
    return roots;
}

std::string VsftpdPath()
{
    for (const std::string& root : PackageRoots())
        if (::access((root + "/usr/sbin/vsftpd").c_str(), X_OK) == 0)
            return root + "/usr/sbin/vsftpd";
    return "/usr/sbin/vsftpd";
}

std::string PamModulePath()
{
    glob_t found{};
    std::string path;
    std::vector<std::string> patterns;
    for (const std::string& root : PackageRoots())
        for (const char* folder : {"/lib/*/security/", "/usr/lib/*/security/", "/lib/security/", "/usr/lib/security/"})
            patterns.push_back(root + folder);
    for (const std::string& pattern : patterns) {
        const std::string full = pattern + kPamModule;
        if (::glob(full.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0)
            path = found.gl_pathv[0];
        ::globfree(&found);
        if (!path.empty())
            break;
    }
    return path;
}

struct Account {
    std::string strName;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The local account that the virtual user's files belong to: the one the
// vsftpd package creates, else the one every Debian system has.
std::optional<Account> GuestAccount()
{
    for (const char* name : {"ftp", "nobody"}) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwnam_r(name, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            return Account{found->pw_name, found->pw_uid, found->pw_gid};
    }
    return std::nullopt;
}

std::string PasswordHash(const std::string& password)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./";
    std::random_device random;
    std::string setting = "$6$";
    for (int i = 0; i < 16; ++i)
        setting += alphabet[random() % 64];
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char* hash = ::crypt_r(password.c_str(), setting.c_str(), data.get());
    return hash && hash[0] != '*' ? hash : "";
}

int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// What the child does between fork and exec may only use async-signal-safe
// calls (the test process has threads), so everything is prepared before.
struct ChildPlan {
    pid_t parent = 0;
    int errorFd = -1;
    int outputFd = -1;
    const char* pamDir = nullptr;
    const char* root = nullptr;
    const char* tmpfsOptions = nullptr; // null: no tmpfs
    const char* seedSource = nullptr;   // copied into the tmpfs
    const char* seedTarget = nullptr;
    uid_t guestUid = 0;
    gid_t guestGid = 0;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
};

[[noreturn]] void ChildFail(const ChildPlan& plan, const char* step)
{
    const int error = errno;
    char message[256];
    size_t length = 0;
    for (const char* p = step; *p && length < 200; ++p)
        message[length++] = *p;
    const char* text = " failed: errno ";
    for (const char* p = text; *p; ++p)
        message[length++] = *p;
    char digits[12];
    int count = 0;
    int value = error;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 11);
    while (count > 0)
        message[length++] = digits[--count];
    (void)!::write(plan.errorFd, message, length);
    ::_exit(127);
}

[[noreturn]] void RunChild(const ChildPlan& plan)
{
    // Die with the test; the check closes the race with a parent that died
    // before the prctl.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        ChildFail(plan, "prctl(PR_SET_PDEATHSIG)");
    if (::getppid() != plan.parent)
        ::_exit(1);

    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGTERM, SIGCHLD, SIGHUP, SIGINT})
        ::signal(sig, SIG_DFL);

    // vsftpd reports a fatal error ("500 OOPS: ...") on fd 0, its control
    // connection under inetd; the output file catches it.
    ::dup2(plan.outputFd, 0);
    ::dup2(plan.outputFd, 1);
    ::dup2(plan.outputFd, 2);
    // Sockets and files of the test must not stay open in the server.
    if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0)
        for (int fd = 3; fd < 4096; ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);

    if (::unshare(CLONE_NEWNS) != 0)
        ChildFail(plan, "unshare(CLONE_NEWNS)");
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        ChildFail(plan, "making / private in the new mount namespace");
    if (::mount(plan.pamDir, "/etc/pam.d", nullptr, MS_BIND, nullptr) != 0)
        ChildFail(plan, "bind-mounting the PAM folder over /etc/pam.d");
    if (plan.tmpfsOptions) {
        if (::mount("tmpfs", plan.root, "tmpfs", MS_NOSUID | MS_NODEV, plan.tmpfsOptions) != 0)
            ChildFail(plan, "mount -t tmpfs");
        if (plan.seedSource) {
            const int in = ::open(plan.seedSource, O_RDONLY | O_CLOEXEC);
            const int out = ::open(plan.seedTarget, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (in < 0 || out < 0)
                ChildFail(plan, "copying the seed file into the tmpfs");
            char buffer[4096];
            for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;)
                if (::write(out, buffer, size_t(n)) != n)
                    ChildFail(plan, "writing the seed file into the tmpfs");
            if (::fchown(out, plan.guestUid, plan.guestGid) != 0)
                ChildFail(plan, "chown of the seed file");
            ::close(in);
            ::close(out);
        }
    }
    // unshare(1) starts tini as the first process of a new PID namespace and
    // waits for it; tini runs vsftpd and reaps orphaned session processes
    // (vsftpd itself must not: its listener exits on reaping a process that
    // is not one of its sessions). When tini goes, the kernel ends every
    // process of the namespace; --kill-child makes tini go with unshare,
    // which goes with the test.
    ::execve(kUnshare, plan.argv, plan.envp);
    ChildFail(plan, "execve(/usr/bin/unshare)");
}

// "pid start-time": names a process for good, even once its pid is reused.
std::string ProcessIdentity(pid_t pid)
{
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(stat.substr(close + 2));
    std::string state, field;
    fields >> state;
    for (int i = 4; i <= 22 && fields >> field; ++i) {
    }
    // A zombie is as good as gone.
    if (state == "Z" || state == "X")
        return {};
    return std::to_string(pid) + " " + field;
}

// Folders of test processes that were killed before they could remove them
// (the servers went with them).
void RemoveAbandonedFolders(const std::string& base)
{
    glob_t found{};
    if (::glob((base + "/torlund-vsftpd-*/owner").c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            const std::string owner = ReadAll(found.gl_pathv[i]);
            const pid_t pid = pid_t(std::atol(owner.c_str()));
            if (pid > 0 && ProcessIdentity(pid) != owner) {
                const std::string folder = found.gl_pathv[i];
                RemoveTree(folder.substr(0, folder.size() - std::strlen("/owner")));
            }
        }
    }
    ::globfree(&found);
}

// The child of `parent`: tini under unshare(1), vsftpd under tini.
pid_t ChildOf(pid_t parent)
{
    pid_t child = 0;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
                continue;
            // "pid (comm) state ppid ...": comm may hold spaces, so start after the last ')'.
            const std::string stat = ReadAll(std::string("/proc/") + entry->d_name + "/stat");
            const size_t close = stat.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream fields(stat.substr(close + 1));
            std::string state;
            long ppid = 0;
            fields >> state >> ppid;
            if (ppid == parent) {
                child = pid_t(std::atol(entry->d_name));
                break;
            }
        }
        ::closedir(proc);
    }
    return child;
}

} // namespace

std::string VsftpdServer::Unavailable()
{
    if (::geteuid() != 0)
        return "vsftpd needs root here (PAM, chroot, port 20, a private mount namespace); running as uid "
            + std::to_string(::geteuid());
    if (::access(kUnshare, X_OK) != 0)
        return std::string(kUnshare) + " is missing: apt-get install util-linux";
    if (::access(kTini, X_OK) != 0)
        return std::string(kTini) + " is missing: apt-get install tini";
    if (::access(VsftpdPath().c_str(), X_OK) != 0)
        return "vsftpd is missing: scripts/install-deps tests unpacks it (no service) for the tests";
    if (PamModulePath().empty())
        return std::string(kPamModule) + " is missing: scripts/install-deps tests unpacks it for the tests";
    if (!GuestAccount())
        return "neither an 'ftp' nor a 'nobody' account exists for the virtual FTP user";
    if (PasswordHash("x").empty())
        return "crypt_r cannot make a SHA-512 password hash";
    return {};
}

VsftpdServer::VsftpdServer(VsftpdOptions options)
    : m_options(std::move(options))
{
    m_strSkipReason = Unavailable();
    if (m_strSkipReason.empty())
        m_strSkipReason = Start();
    if (!m_strSkipReason.empty())
        Stop();
}

VsftpdServer::~VsftpdServer()
{
    Stop();
    if (!m_strDirectory.empty())
        RemoveTree(m_strDirectory);
}

std::string VsftpdServer::Start()
{
    // PAM arguments end at white space, so the folder must have none.
    const char* tmp = ::getenv("TMPDIR");
    std::string base = tmp && *tmp && !std::strpbrk(tmp, " \t\n") ? tmp : "/tmp";
    RemoveAbandonedFolders(base);
    std::string pattern = base + "/torlund-vsftpd-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return "cannot make a temporary folder under " + base + ": " + std::strerror(errno);
    m_strDirectory = pattern;
    WriteAll(m_strDirectory + "/owner", ProcessIdentity(::getpid()), 0644);
    m_strRoot = m_strDirectory + "/root";
    m_strRootCopy = m_strDirectory + "/root-after-stop";

    const Account guest = *GuestAccount();
    const uid_t uid = guest.uid;
    const gid_t gid = guest.gid;

    // The guest account must reach its root through our folder; the secure
    // chroot folder must be empty, root's, and not writable by others.
    if (::chmod(m_strDirectory.c_str(), 0755) != 0 || ::mkdir(m_strRoot.c_str(), 0755) != 0
        || ::chown(m_strRoot.c_str(), uid, gid) != 0 || ::mkdir((m_strDirectory + "/empty").c_str(), 0755) != 0
        || ::mkdir((m_strDirectory + "/pam.d").c_str(), 0755) != 0 || ::mkdir(m_strRootCopy.c_str(), 0755) != 0)
        return "cannot prepare " + m_strDirectory + ": " + std::strerror(errno);

    if (!m_options.strSeedName.empty()) {
        const std::string seed = m_options.nDiskBytes ? m_strDirectory + "/seed" : m_strRoot + "/" + m_options.strSeedName;
        if (!WriteAll(seed, m_options.strSeedContent, 0644) || ::chown(seed.c_str(), uid, gid) != 0)
            return "cannot write the seed file " + seed;
    }

    const std::string hash = PasswordHash(m_options.strPassword);
    if (hash.empty() || !WriteAll(m_strDirectory + "/passwd", m_options.strUser + ":" + hash + "\n", 0600))
        return "cannot write the password file";
    // Only the virtual user's password counts; account and session checks of
    // the system's stack (pam_unix, /etc/ftpusers) do not apply to it.
    const std::string pam = "auth required " + PamModulePath() + " pwdfile=" + m_strDirectory + "/passwd nodelay\n"
                            "account required pam_permit.so\n"
                            "session required pam_permit.so\n";
    if (!WriteAll(m_strDirectory + "/pam.d/" + kPamService, pam, 0644))
        return "cannot write the PAM service file";

    std::string failure;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = FreePort();
        if (port == 0)
            return "no free port on 127.0.0.1";
        bool portTaken = false;
        failure = LaunchOnce(port, &portTaken);
        if (failure.empty()) {
            m_nPort = port;
            return {};
        }
        if (!portTaken)
            break;
    }
    return failure;
}

std::string VsftpdServer::LaunchOnce(int port, bool* portTaken)
{
    const Account guest = *GuestAccount();
    std::ostringstream config;
    config << "# A test server: loopback only, one virtual user, active mode only.\n"
              "listen=YES\n"
              "listen_ipv6=NO\n"
              "listen_address=127.0.0.1\n"
              "listen_port=" << port << "\n"
              "background=NO\n"
              "anonymous_enable=NO\n"
              // The virtual user logs in through PAM and works as the guest account.
              "local_enable=YES\n"
              "guest_enable=YES\n"
              "guest_username=" << guest.strName << "\n"
              "virtual_use_local_privs=YES\n"
              "write_enable=YES\n"
              "local_umask=022\n"
              "pam_service_name=" << kPamService << "\n"
              "local_root=" << m_strRoot << "\n"
              "chroot_local_user=YES\n"
              "allow_writeable_chroot=YES\n"
              "secure_chroot_dir=" << m_strDirectory << "/empty\n"
              // The panel's restore works in active mode only.
              "port_enable=YES\n"
              "pasv_enable=NO\n"
              "connect_from_port_20=" << (m_options.bConnectFromPort20 ? "YES" : "NO") << "\n"
              // vsftpd 3.0.3's seccomp filter kills the session at its first
              // data connection on this system's kernel and C library.
              "seccomp_sandbox=NO\n"
              // A wrong password is answered at once instead of after a second.
              "delay_failed_login=0\n"
              "xferlog_enable=YES\n"
              "xferlog_std_format=YES\n"
              "xferlog_file=" << m_strDirectory << "/xferlog\n"
              "dual_log_enable=YES\n"
              "vsftpd_log_file=" << m_strDirectory << "/vsftpd.log\n"
              "log_ftp_protocol=YES\n"
              "syslog_enable=NO\n";
    for (const std::string& line : m_options.extraConfig)
        config << line << "\n";
    const std::string configPath = m_strDirectory + "/vsftpd.conf";
    const std::string outputPath = m_strDirectory + "/vsftpd.out";
    if (!WriteAll(configPath, config.str(), 0600))
        return "cannot write " + configPath;

    std::string tmpfsOptions;
    if (m_options.nDiskBytes)
        tmpfsOptions = "size=" + std::to_string(m_options.nDiskBytes) + ",mode=0755,uid=" + std::to_string(guest.uid)
                       + ",gid=" + std::to_string(guest.gid);
    const std::string seedSource = m_strDirectory + "/seed";
    const std::string seedTarget = m_strRoot + "/" + m_options.strSeedName;
    const std::string pamDir = m_strDirectory + "/pam.d";

    std::vector<std::string> words{"unshare", "--pid", "--kill-child=SIGKILL", "--", kTini, "--", VsftpdPath(), configPath};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string path = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    std::vector<char*> envp{path.data(), nullptr};

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        return std::string("pipe2: ") + std::strerror(errno);
    const int outputFd = ::open(outputPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    ChildPlan plan;
    plan.parent = ::getpid();
    plan.errorFd = errorPipe[1];
    plan.outputFd = outputFd;
    plan.pamDir = pamDir.c_str();
    plan.root = m_strRoot.c_str();
    plan.tmpfsOptions = m_options.nDiskBytes ? tmpfsOptions.c_str() : nullptr;
    plan.seedSource = m_options.nDiskBytes && !m_options.strSeedName.empty() ? seedSource.c_str() : nullptr;
    plan.seedTarget = seedTarget.c_str();
    plan.guestUid = guest.uid;
    plan.guestGid = guest.gid;
    plan.argv = argv.data();
    plan.envp = envp.data();

    const pid_t pid = outputFd >= 0 ? ::fork() : -1;
    if (pid == 0)
        RunChild(plan);
    const int forkError = errno;
    ::close(errorPipe[1]);
    if (outputFd >= 0)
        ::close(outputFd);
    if (pid < 0) {
        ::close(errorPipe[0]);
        return std::string("cannot start vsftpd: ") + std::strerror(forkError);
    }

    // The pipe closes on exec; anything in it says which step failed.
    std::string childError;
    char buffer[256];
    for (ssize_t n; (n = ::read(errorPipe[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        childError.append(buffer, size_t(n));
    }
    ::close(errorPipe[0]);
    m_pid = pid;
    if (!childError.empty()) {
        Stop();
        const size_t at = childError.rfind("errno ");
        if (at != std::string::npos)
            childError = childError.substr(0, at) + std::strerror(std::atoi(childError.c_str() + at + 6));
        return "cannot start vsftpd in a private mount namespace: " + childError;
    }
    if (WaitUntilListening(port, std::chrono::seconds(10)))
        return {};

    const bool exited = m_pid == 0;
    Stop();
    std::string output = ReadAll(outputPath);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    *portTaken = output.find("could not bind") != std::string::npos;
    return exited ? "vsftpd exited at start: " + (output.empty() ? std::string("(no output)") : output)
                  : "vsftpd did not listen on 127.0.0.1:" + std::to_string(port) + " within 10 s";
}

bool VsftpdServer::WaitUntilListening(int port, std::chrono::milliseconds timeout)
{
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", unsigned(port));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            return false;
        }
        // A listening socket on the port that belongs to our process: asking
        // with a connection instead would put a session into the logs. The
        // server is in this thread's network (a PrivateNetwork's, perhaps),
        // which need not be the process's.
        std::istringstream table(ReadAll("/proc/thread-self/net/tcp"));
        std::string line;
        std::getline(table, line);
        std::string inode;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, address, remote, state, queues, timer, retransmits, uid, timeouts, node;
            fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >> timeouts >> node;
            if (address == local && state == "0A")
                inode = node;
        }
        const pid_t vsftpd = inode.empty() ? 0 : VsftpdPid();
        if (vsftpd > 0) {
            const std::string fdDir = "/proc/" + std::to_string(vsftpd) + "/fd";
            const std::string wanted = "socket:[" + inode + "]";
            if (DIR* dir = ::opendir(fdDir.c_str())) {
                bool ours = false;
                while (const dirent* entry = ::readdir(dir)) {
                    char target[64];
                    const ssize_t n = ::readlink((fdDir + "/" + entry->d_name).c_str(), target, sizeof target - 1);
                    if (n > 0 && std::string(target, size_t(n)) == wanted)
                        ours = true;
                }
                ::closedir(dir);
                if (ours)
                    return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string VsftpdServer::RootAsSeen() const
{
    if (!m_options.nDiskBytes)
        return m_strRoot;
    // The tmpfs is only mounted in the server's namespace; /proc shows it.
    return m_pid > 0 ? "/proc/" + std::to_string(m_pid) + "/root" + m_strRoot : m_strRootCopy;
}

std::optional<std::string> VsftpdServer::StoredFile(const std::string& name) const
{
    if (m_strDirectory.empty())
        return std::nullopt;
    bool found = false;
    std::string content = ReadAll(RootAsSeen() + "/" + name, &found);
    if (!found)
        return std::nullopt;
    return content;
}

std::vector<std::string> VsftpdServer::Files() const
{
    std::vector<std::string> names;
    if (m_strDirectory.empty())
        return names;
    if (DIR* dir = ::opendir(RootAsSeen().c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void VsftpdServer::CopyRootOut()
{
    for (const std::string& name : Files()) {
        bool found = false;
        const std::string content = ReadAll(RootAsSeen() + "/" + name, &found);
        if (found)
            WriteAll(m_strRootCopy + "/" + name, content, 0644);
    }
}

std::string VsftpdServer::TransferLog() const
{
    return m_strDirectory.empty() ? std::string() : ReadAll(m_strDirectory + "/xferlog");
}

std::vector<VsftpdTransfer> VsftpdServer::Transfers() const
{
    // "Fri Dec 18 19:11:13 2026 1 127.0.0.1 1000 /up.xml b _ i g Corvex ftp 0 * c":
    // eight fields, the file name, then nine fields.
    std::vector<VsftpdTransfer> transfers;
    for (const std::string& line : Lines(TransferLog())) {
        std::istringstream in(line);
        std::vector<std::string> fields;
        for (std::string field; in >> field;)
            fields.push_back(field);
        if (fields.size() < 18)
            continue;
        const size_t tail = fields.size() - 9;
        VsftpdTransfer transfer;
        transfer.nBytes = std::atoll(fields[7].c_str());
        for (size_t i = 8; i < tail; ++i)
            transfer.strFile += (i > 8 ? " " : "") + fields[i];
        transfer.cType = fields[tail][0];
        transfer.cDirection = fields[tail + 2][0];
        transfer.strUser = fields[tail + 4];
        transfer.cCompletion = fields[tail + 8][0];
        transfers.push_back(transfer);
    }
    return transfers;
}

std::string VsftpdServer::ProtocolLog() const
{
    return m_strDirectory.empty() ? std::string() : ReadAll(m_strDirectory + "/vsftpd.log");
}

namespace {
std::vector<std::string> Quoted(const std::string& log, const std::string& marker)
{
    // ... FTP command: Client "127.0.0.1", "STOR KR-730Backup.xml"
    std::vector<std::string> found;
    for (const std::string& line : Lines(log)) {
        const size_t at = line.find(marker);
        if (at == std::string::npos)
            continue;
        const size_t open = line.find(", \"", at);
        if (open != std::string::npos && line.size() >= open + 4 && line.back() == '"')
            found.push_back(line.substr(open + 3, line.size() - open - 4));
    }
    return found;
}
} // namespace

std::vector<std::string> VsftpdServer::Commands() const
{
    return Quoted(ProtocolLog(), "] FTP command: ");
}

std::vector<std::string> VsftpdServer::Replies() const
{
    return Quoted(ProtocolLog(), " FTP response: ");
}

bool VsftpdServer::WaitForTransfers(size_t count, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Transfers().size() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

pid_t VsftpdServer::VsftpdPid() const
{
    const pid_t init = m_pid > 0 ? ChildOf(m_pid) : 0;
    return init > 0 ? ChildOf(init) : 0;
}

void VsftpdServer::Stop()
{
    if (m_pid <= 0)
        return;
    if (m_options.nDiskBytes)
        CopyRootOut();
    // vsftpd ends on SIGTERM (it has no handler, nor an orderly shutdown);
    // then tini exits, the kernel ends the sessions, and unshare exits.
    // If that stalls, SIGKILL for tini (which the kernel delivers to the
    // first process of a namespace) and last for unshare. Killing from the
    // inside out leaves no zombie to an init that may not reap.
    const pid_t init = ChildOf(m_pid);
    const pid_t vsftpd = init > 0 ? ChildOf(init) : 0;
    const auto exited = [this](std::chrono::milliseconds timeout) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    bool gone = false;
    if (vsftpd > 0) {
        ::kill(vsftpd, SIGTERM);
        gone = exited(std::chrono::seconds(2));
    }
    if (!gone && init > 0) {
        ::kill(init, SIGKILL);
        gone = exited(std::chrono::seconds(2));
    }
    if (!gone) {
        int status = 0;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
    m_pid = 0;
}
