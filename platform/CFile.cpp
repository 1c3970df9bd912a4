/*
 * Reads regular files through one descriptor, which Open sets and Close or the destructor gives
 * up. Open tells of failure by its return value and the caller's exception object, while Seek,
 * Read, ReadAt and Identity throw, and these four need a successful Open first. Both ways turn
 * errno into a cause with the same mapping. Identity takes a snapshot of the open file, and
 * CompareContent weighs two snapshots to tell whether the bytes may have changed between them.
 */
#include "CFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Open also passes codes it picks itself: a pipe becomes ENODEV here and so notRegularFile.
CFileException::Cause CauseOf(int err)
{
    switch (err) {
    case ENOENT: return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return CFileException::badPath;
    case EMFILE:
    case ENFILE: return CFileException::tooManyOpenFiles;
    case EACCES:
    case EPERM: return CFileException::accessDenied;
    case EISDIR: return CFileException::isDirectory;
    case ETXTBSY:
    case EBUSY: return CFileException::sharingViolation;
    case EIO: return CFileException::hardIO;
    case ENOSPC: return CFileException::diskFull;
    case ENODEV: return CFileException::notRegularFile;
    default: return CFileException::genericException;
    }
}

// An advisory read lock on the whole file, held as long as the descriptor
// is open. A file system without locks gives none, and the open goes on.
bool LockForReading(int fd)
{
    // The zeroed fields matter: a length of 0 reaches to the end of the file however it grows, and
    // F_OFD_SETLK demands a zero l_pid.
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return true;
    // These two errors mean that a conflicting lock is held; another one, such as EINVAL, still
    // lets the open go on.
    return errno != EAGAIN && errno != EACCES;
}

}  // namespace

CFileException::CFileException(Cause cause, int osError, const char* fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName ? fileName : "")
{
}

std::string CFileException::Description() const
{
    const std::string name = m_strFileName.empty() ? std::string("The file") : m_strFileName;
    switch (m_cause) {
    case none: return "No error occurred.";
    case fileNotFound: return name + " was not found.";
    case badPath: return name + " is not a valid path.";
    case tooManyOpenFiles: return "Too many files are open to open " + name + ".";
    case accessDenied: return "Access to " + name + " was denied.";
    case isDirectory: return name + " is a folder, not a file.";
    case sharingViolation: return name + " is in use by another program.";
    case hardIO: return "A hardware error occurred while reading " + name + ".";
    case diskFull: return "The disk is full.";
    case notRegularFile: return name + " is not a regular file.";
    case genericException: break;
    }
    // The default of -1 is no errno, so it gets the text without a system message.
    if (m_lOsError > 0)
        return "An error occurred with " + name + ": " + std::strerror(m_lOsError) + ".";
    return "An unknown error occurred with " + name + ".";
}

bool CFileException::GetErrorMessage(char* text, unsigned capacity) const
{
    if (text == nullptr || capacity == 0)
        return false;
    const std::string description = Description();
    // One byte is kept for the zero: with a capacity of 9, "The disk is full." becomes "The disk".
    const size_t n = std::min<size_t>(description.size(), capacity - 1);
    std::memcpy(text, description.data(), n);
    text[n] = '\0';
    return true;
}

CFile::~CFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ContentVerdict CompareContent(const FileIdentity& checked, const FileIdentity& now)
{
    const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    if (checked.device != now.device || checked.inode != now.inode || checked.size != now.size
        || !same(checked.modified, now.modified))
        return ContentVerdict::changed;
    // A moved link count accounts for a moved change time: deleting the only name takes links from
    // 1 to 0 and gives same, while a chmod leaves links at 1 and gives unsure.
    if (same(checked.changed, now.changed) || checked.links != now.links)
        return ContentVerdict::same;
    return ContentVerdict::unsure;
}

bool SameContent(const FileIdentity& checked, const FileIdentity& now)
{
    return CompareContent(checked, now) == ContentVerdict::same;
}

bool CFile::Open(const char* fileName, unsigned flags, CFileException* error)
{
    // The former file goes first, so a failed Open leaves the object closed.
    Close();
    // O_NONBLOCK keeps a FIFO given as the path from blocking the open.
    int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // Kept at once, since later calls may overwrite errno; the checks below replace it when the
    // open itself succeeded.
    int err = errno;
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            err = errno;
        } else if (S_ISDIR(st.st_mode)) {
            err = EISDIR;
        } else if (!S_ISREG(st.st_mode)) {
            err = ENODEV;
        } else if ((flags & shareDenyWrite) && !LockForReading(fd)) {
            err = ETXTBSY;  // another program holds a write lock: in use
        } else {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            // The members are set once every check has passed; a refused descriptor is closed
            // below and never reaches them.
            m_fd = fd;
            m_strFileName = fileName;
            return true;
        }
        ::close(fd);
    }
    if (error) {
        error->m_cause = CauseOf(err);
        error->m_lOsError = err;
        error->m_strFileName = fileName;
    }
    return false;
}

void CFile::ThrowLastError() const
{
    // Copied before the exception is built, as building its strings could change errno.
    const int err = errno;
    throw CFileException(CauseOf(err), err, m_strFileName.c_str());
}

uint64_t CFile::Seek(int64_t offset, SeekPosition from)
{
    // The result counts from the start of the file: Seek(0, end) on a file of 500 bytes returns
    // 500 and leaves the position there.
    const off_t pos = ::lseek(m_fd, offset, from);
    if (pos < 0)
        ThrowLastError();
    return static_cast<uint64_t>(pos);
}

unsigned CFile::Read(void* buffer, unsigned count)
{
    for (;;) {
        // May return fewer bytes than asked for, and 0 at the end of the file, so callers loop
        // until 0.
        const ssize_t n = ::read(m_fd, buffer, count);
        if (n >= 0)
            return static_cast<unsigned>(n);
        // A signal that interrupts the call before any byte arrives is no failure; the read is
        // tried again.
        if (errno != EINTR)
            ThrowLastError();
    }
}

unsigned CFile::ReadAt(void* buffer, unsigned count, uint64_t offset) const
{
    for (;;) {
        const ssize_t n = ::pread(m_fd, buffer, count, static_cast<off_t>(offset));
        if (n >= 0)
            return static_cast<unsigned>(n);
        if (errno != EINTR)
            ThrowLastError();
    }
}

FileIdentity CFile::Identity() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        ThrowLastError();
    FileIdentity identity;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = static_cast<uint64_t>(st.st_size);
    identity.modified = st.st_mtim;
    identity.changed = st.st_ctim;
    identity.links = st.st_nlink;
    return identity;
}

void CFile::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a second Close or the destructor do nothing; the system may already have given
        // that number to another file.
        m_fd = -1;
    }
    m_strFileName.clear();
}
