#pragma once
// A file of the local disk, opened for reading, over POSIX calls.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>

class CFileException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        isDirectory,
        sharingViolation,
        hardIO,
        diskFull,
        notRegularFile,  // a device or pipe: nothing with a size to send
    };

    CFileException(Cause cause = none, int osError = -1, const char* fileName = nullptr);

    // Fills `text` with a one-line description naming the file, cut to fit
    // `capacity` characters including the terminating zero.
    bool GetErrorMessage(char* text, unsigned capacity) const;
    std::string Description() const;

    Cause m_cause;
    int m_lOsError;      // errno of the failed call, or -1
    std::string m_strFileName;
};

// What tells whether a file's bytes are still those that were checked: the
// same inode with the same size and times holds the same bytes.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t size = 0;
    timespec modified {};
    timespec changed {};
    uint64_t links = 0;
};
// What two identities of one open file tell of its bytes.
enum class ContentVerdict {
    same,     // nothing moved, or only what a lost name moves (deleted, renamed over)
    changed,  // what a write moves: the device, the inode, the size or the modification time
    // Only the change time moved. A chmod, a chown or an extended attribute
    // moves it and leaves the bytes alone; so does an edit that puts the
    // modification time back (touch -d). Only a re-read of the bytes tells.
    unsure,
};
ContentVerdict CompareContent(const FileIdentity& checked, const FileIdentity& now);
// True when `now` surely holds the bytes that `checked` had: an unsure
// verdict is no proof. The change time also moves when a name of the file
// goes (deleted, or replaced by a rename), which leaves the bytes alone;
// then the modification time still tells.
bool SameContent(const FileIdentity& checked, const FileIdentity& now);

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        // Linux has no share modes: an advisory read lock (F_OFD_SETLK) keeps
        // programs that honour locks from writing meanwhile, and an open
        // fails while one of them holds a write lock.
        shareDenyWrite = 0x0020,
    };
    enum SeekPosition { begin = SEEK_SET, current = SEEK_CUR, end = SEEK_END };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens an existing file for reading. On failure returns false and fills
    // `error` when given.
    bool Open(const char* fileName, unsigned flags, CFileException* error = nullptr);
    // Both raise CFileException on failure.
    uint64_t Seek(int64_t offset, SeekPosition from);
    unsigned Read(void* buffer, unsigned count);
    // Reads at `offset` without moving the position that Read goes on from.
    unsigned ReadAt(void* buffer, unsigned count, uint64_t offset) const;
    // The open file's identity now (fstat); raises CFileException.
    FileIdentity Identity() const;
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    [[noreturn]] void ThrowLastError() const;

    int m_fd = -1;
    std::string m_strFileName;
};
