#pragma once
// A file of the local disk, opened for reading, over POSIX calls.

#include <cstddef>
#include <cstdint>
#include <string>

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

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        shareDenyWrite = 0x0020,  // accepted; Linux has no share modes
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
    // Current size of the open file as the file system reports it now.
    uint64_t GetLength() const;
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    [[noreturn]] void ThrowLastError() const;

    int m_fd = -1;
    std::string m_strFileName;
};
