// The backup file check: the file must carry an XML declaration and one of the
// two panel models' root tags in its first block.

#include "BackupCheck.h"

#include "RestoreEngine.h"
#include "ShownText.h"
#include "TransferRecord.h"

#include <algorithm>
#include <cstring>
#include <string>

// Logs the line that says why the file is refused; it is the attempt's
// reason too. It names the file, whose name may hold a line break.
void CRestoreEngine::RefuseBackupFile(const std::string& line)
{
    const std::string shown = ShownText(line);
    m_strLog += shown + "\r\n";
    m_View.UpdateData(false);
    m_Outcome.strReason = shown;
    m_Outcome.nFileSize = g_nFileSize;  // what was read of it: 0 when it could not be opened
}

namespace {

// The check itself, on `file` opened here: empty when `path` is a backup
// (its size, first block and kind filled in), else the line that says why not;
// `bRead` once it was read as a file of a fixed size.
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

}  // namespace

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

bool CRestoreEngine::OpenBackupFile()
{
    std::memset(g_Buffer, 0, sizeof g_Buffer);
    g_nBufferBytes = 0;
    g_nBytesSent = 0;
    g_nFileSize = 0;  // not the last attempt's file's
    g_SourceDigest.clear();

    bool bRead = false;
    const std::string refusal = CheckBackupStart(g_SourceFile, m_strFilePath, g_Buffer, g_nBufferBytes, g_nFileSize,
                                                 g_SourceIdentity, m_nBackupKind, bRead);
    if (!refusal.empty()) {
        RefuseBackupFile(refusal);
        return false;
    }
    m_strLog += ShownText(m_strFilePath) + " Opened\r\n";
    m_View.UpdateData(false);
    return true;
}
