#include "WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ErrorText(int error)
{
    char buffer[256];
    // The GNU strerror_r: thread-safe, returns the text (maybe not in `buffer`).
    return strerror_r(error, buffer, sizeof buffer);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that `path` names, its symbolic links followed; empty with
// `error` set when they go round in a loop.
std::string Resolved(const std::string& path, int& error)
{
    std::string target = path;
    for (int depth = 0;; ++depth) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        if (depth == 40) {
            error = ELOOP;
            return std::string();
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) {
            error = errno;
            return std::string();
        }
        link.resize(static_cast<size_t>(n));
        target = !link.empty() && link.front() == '/' ? link : FolderOf(target) + "/" + link;
    }
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;  // a write that takes nothing would go on for ever
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string SaveFileWhole(const std::string& path, const std::string& bytes, mode_t newFileMode)
{
    if (path.empty())
        return ErrorText(ENOENT);
    int error = 0;
    const std::string target = Resolved(path, error);
    if (target.empty())
        return ErrorText(error);
    struct stat existing {};
    const bool bExists = ::stat(target.c_str(), &existing) == 0;
    if (bExists && S_ISDIR(existing.st_mode))
        return ErrorText(EISDIR);
    if (bExists && !S_ISREG(existing.st_mode))
        return "it is not a regular file";  // a device or pipe is not replaced by a file
    if (bExists && ::access(target.c_str(), W_OK) != 0)
        return ErrorText(errno);  // a file kept read-only is not replaced behind its back
    const std::string folder = FolderOf(target);
    std::string base = target.substr(target.rfind('/') + 1);
    base.resize(std::min<size_t>(base.size(), 200));  // room for the mark within a name's 255 bytes

    // A name of its own beside the file: O_EXCL takes no file that is there.
    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        const unsigned long long mark =
            (static_cast<unsigned long long>(now) ^ (static_cast<unsigned long long>(::getpid()) << 20)) + attempt;
        temporary = folder + "/." + base + "." + std::to_string(mark % 1000000007ULL) + "~";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    bExists ? S_IRUSR | S_IWUSR : newFileMode);
        if (fd < 0 && errno != EEXIST)
            return ErrorText(errno);
    }
    if (fd < 0)
        return ErrorText(EEXIST);
    const auto fail = [&](int cause) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        return ErrorText(cause);
    };
    // The permissions the file had, as an editor keeps them.
    if (bExists && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return fail(errno);
    if (!WriteAll(fd, bytes))
        return fail(errno);
    // On the disk before it takes the name: a power cut after "saved" must
    // not find an empty file there.
    if (::fsync(fd) != 0)
        return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR)
        return fail(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(errno);
    // And the new name on the disk too. A file system that cannot flush a
    // folder says EINVAL; it keeps names in order by itself.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool bFlushed = dir >= 0 && (::fsync(dir) == 0 || errno == EINVAL);
    const int cause = errno;
    if (dir >= 0)
        ::close(dir);
    if (!bFlushed)
        return "the file is written, but its folder could not be flushed to the disk: " + ErrorText(cause);
    return std::string();
}
