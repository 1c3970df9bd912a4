#pragma once

#include <cstdint>
#include <string>

class CFile;
struct FileIdentity;

// Which panel model a backup's first block belongs to: 0 none, 1 KR-730,
// 2 KN-730. `block` is zero-terminated; the zero ends the text searched.
int BackupKindOf(const char* block);

// The file name the panel expects for a backup of `kind` (1 or 2).
const char* RemoteBackupName(int kind);
// The model of `kind`: "KR-730" or "KN-730".
const char* ModelName(int kind);

// A file checked as Upload checks it, with no attempt and no panel.
struct BackupFileCheck {
    int nKind = 0;           // as BackupKindOf; 0 when it is no backup (or cannot be read)
    uint64_t nSize = 0;      // its size, when it could be read
    bool bRead = false;      // it was opened and read (so nSize holds)
    std::string strProblem;  // empty for a backup, else the line Upload would log
};
BackupFileCheck CheckBackupFile(const std::string& path);
// The check itself, on `file` opened here: empty when `path` is a backup
// (its size, first block of kBlockSize bytes and kind filled in), else the
// line that says why not; `bRead` once it was read as a file of a fixed size.
std::string CheckBackupStart(CFile& file, const std::string& path, char* block, uint32_t& nBlockBytes,
                             uint64_t& nSize, FileIdentity& identity, int& nKind, bool& bRead);
