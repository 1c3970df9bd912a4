// The backup file check: the file must carry an XML declaration and one of the
// two panel models' root tags in its first block.

#include "BackupCheck.h"

#include "ShownText.h"
#include "TransferRecord.h"

#include <algorithm>
#include <cstring>
#include <string>

std::string CheckBackupStart(CFile& file, const std::string& path, char* block, uint32_t& nBlockBytes,
                             uint64_t& nSize, FileIdentity& identity, int& nKind, bool& bRead)
{
    bRead = false;
    CFileException error(CFileException::none, -1, nullptr);
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite, &error)) {
        char szCause[1024];
        error.GetErrorMessage(szCause, sizeof szCause);
        return std::string("Couldn't open source file: ") + szCause;
    }

    try {
        nSize = file.Seek(0, CFile::end);
        file.Seek(0, CFile::begin);
        nBlockBytes = file.Read(block, kBlockSize);
        identity = file.Identity();
    } catch (const CFileException& e) {
        file.Close();
        return "Couldn't read source file: " + e.Description();
    }
    // What is sent must be what was checked: a file whose reads disagree
    // with its size (a /proc file says 0 and reads on) is nothing to send.
    if (nBlockBytes != std::min<uint64_t>(nSize, kBlockSize) || identity.size != nSize) {
        file.Close();
        return "Couldn't read source file: " + path + " gives " + std::to_string(nBlockBytes)
               + " bytes to read where its size says " + std::to_string(nSize)
               + "; only a file of a fixed size can be sent.";
    }

    bRead = true;
    nKind = BackupKindOf(block);
    if (nKind == 0) {
        file.Close();
        return path + " is not a valid backup file";
    }
    return std::string();
}

BackupFileCheck CheckBackupFile(const std::string& path)
{
    CFile file;
    char block[kBlockSize + 1] = {};
    uint32_t nBlockBytes = 0;
    FileIdentity identity;
    BackupFileCheck check;
    check.strProblem =
        CheckBackupStart(file, path, block, nBlockBytes, check.nSize, identity, check.nKind, check.bRead);
    if (!check.strProblem.empty())
        check.nKind = 0;
    return check;
}
