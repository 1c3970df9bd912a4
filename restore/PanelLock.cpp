#include "PanelLock.h"

#include "ReasonText.h"

#include <QCryptographicHash>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned short kDefaultPort = 21;

// The address in one form for all its spellings; empty when not numeric.
std::string Canonical(const std::string& address)
{
    const size_t percent = address.find('%');  // a link-local address's interface
    const std::string bare = address.substr(0, percent);
    const std::string zone = percent == std::string::npos ? std::string() : address.substr(percent);
    char text[INET6_ADDRSTRLEN] = {};
    in_addr v4 {};
    if (zone.empty() && inet_pton(AF_INET, bare.c_str(), &v4) == 1)
        return inet_ntop(AF_INET, &v4, text, sizeof text) ? text : "";
    in6_addr v6 {};
    if (inet_pton(AF_INET6, bare.c_str(), &v6) != 1)
        return {};
    if (IN6_IS_ADDR_V4MAPPED(&v6) && zone.empty())
        return inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text) ? text : "";
    return inet_ntop(AF_INET6, &v6, text, sizeof text) ? text + zone : "";
}

bool IsSharedFolder(const char* path)
{
    struct stat st {};
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & (S_ISVTX | 0777)) == (S_ISVTX | 0777);
}

}  // namespace

std::string CPanelLock::Folder()
{
    // Debian's folder for locks that every user shares (tmpfs, mode 1777,
    // also /var/lock). Where a system keeps it to root, /tmp is shared by all.
    return IsSharedFolder("/run/lock") ? "/run/lock" : "/tmp";
}

std::string CPanelLock::FileName(const std::string& address, unsigned short port)
{
    const std::string canonical = Canonical(address);
    if (canonical.empty())
        return {};
    const std::string key = canonical + " port " + std::to_string(port ? port : kDefaultPort);
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256);
    return "torlund-" + digest.toHex().left(32).toStdString() + ".lock";
}

CPanelLock::Result CPanelLock::Take(const std::string& address, unsigned short port, const std::string& shown)
{
    Release();
    m_strFailure.clear();
    m_Failure = Reason();
    const std::string folder = Folder();
    const std::string name = FileName(address, port);
    if (name.empty())
        return CannotMake(reasons::kLockNotNumeric, {shown, folder, address});
    const std::string path = folder + "/" + name;
    // A lock file that is removed between our open and our flock (by hand,
    // by a cleaner of /tmp, by the tests) is one that no later Torlund opens:
    // the lock is held only once the name still leads to the file locked.
    for (int attempt = 0; attempt < 5; ++attempt) {
        struct stat st {};
        const Result result = LockFileAt(path, shown, folder, st);
        if (result != Result::Taken)
            return result;
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            return Result::Taken;
        Release();
    }
    return CannotMake(reasons::kLockVanishing, {shown, folder, path});
}

CPanelLock::Result CPanelLock::CannotMake(const ReasonEntry& entry, std::vector<std::string> args)
{
    m_Failure = MakeReason(entry, std::move(args));
    m_strFailure = ReasonText(m_Failure);
    return Result::CannotMake;
}

CPanelLock::Result CPanelLock::LockFileAt(const std::string& path, const std::string& shown, const std::string& folder,
                                          struct stat& st)
{
    const auto cannot = [&](const ReasonEntry& entry, std::vector<std::string> more) {
        std::vector<std::string> args {shown, folder};
        args.insert(args.end(), more.begin(), more.end());
        return CannotMake(entry, std::move(args));
    };
    // Read-only is all flock needs, so a file that another user made (mode
    // 0644 under the usual umask) locks as well. The existing file is opened
    // without O_CREAT: Linux refuses O_CREAT on another user's file in a
    // sticky folder (fs.protected_regular). No link is followed, and
    // O_NONBLOCK keeps a FIFO planted under the name from holding us.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    int fd = -1;
    bool bCreating = false;
    for (int tries = 0; fd < 0 && tries < 5; ++tries) {
        bCreating = false;
        fd = ::open(path.c_str(), flags);
        if (fd < 0 && errno == ENOENT) {
            bCreating = true;
            fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
            if (fd < 0 && errno == EEXIST)
                continue;  // another Torlund made it just now: open that one
        }
        if (fd < 0 && errno != EINTR)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            return cannot(reasons::kLockIsLink, {path});
        if (error == EACCES && !bCreating)
            return cannot(reasons::kLockUnreadable, {path, std::strerror(error)});
        return cannot(reasons::kLockFolder, {std::strerror(error)});
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return cannot(reasons::kLockNotPlain, {path});
    }
    int result = 0;
    do
        result = flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::Held;
        return cannot(reasons::kLockNotTaken, {std::strerror(error)});
    }
    m_fd = fd;
    return Result::Taken;
}

void CPanelLock::Release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);  // releases the flock; the file stays for the next locker
    m_fd = -1;
}
