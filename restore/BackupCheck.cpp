// The backup file check: the file must carry an XML declaration and one of the
// two panel models' root tags in its first block.

#include "BackupCheck.h"

#include "RestoreEngine.h"
#include "TransferRecord.h"

#include <algorithm>
#include <cstring>
#include <string>

// Logs the line that says why the file is refused; it is the attempt's
// reason too.
void CRestoreEngine::RefuseBackupFile(const std::string& line)
{
    m_strLog += line + "\r\n";
    m_View.UpdateData(false);
    m_Outcome.strReason = line;
}

bool CRestoreEngine::OpenBackupFile()
{
    CFileException error(CFileException::none, -1, nullptr);
    std::memset(g_Buffer, 0, sizeof g_Buffer);
    g_nBufferBytes = 0;
    g_nBytesSent = 0;

    if (!g_SourceFile.Open(m_strFilePath.c_str(), CFile::modeRead | CFile::shareDenyWrite, &error)) {
        char szCause[1024];
        error.GetErrorMessage(szCause, sizeof szCause);
        RefuseBackupFile(std::string("Couldn't open source file: ") + szCause);
        return false;
    }

    try {
        g_nFileSize = g_SourceFile.Seek(0, CFile::end);
        g_SourceFile.Seek(0, CFile::begin);
        g_nBufferBytes = g_SourceFile.Read(g_Buffer, kBlockSize);
        g_SourceIdentity = g_SourceFile.Identity();
    } catch (const CFileException& e) {
        g_SourceFile.Close();
        RefuseBackupFile("Couldn't read source file: " + e.Description());
        return false;
    }
    // What is sent must be what was checked: a file whose reads disagree
    // with its size (a /proc file says 0 and reads on) is nothing to send.
    if (g_nBufferBytes != std::min<uint64_t>(g_nFileSize, kBlockSize) || g_SourceIdentity.size != g_nFileSize) {
        g_SourceFile.Close();
        RefuseBackupFile("Couldn't read source file: " + m_strFilePath + " gives " + std::to_string(g_nBufferBytes)
                         + " bytes to read where its size says " + std::to_string(g_nFileSize)
                         + "; only a file of a fixed size can be sent.");
        return false;
    }

    m_nBackupKind = BackupKindOf(g_Buffer);
    if (m_nBackupKind == 0) {
        g_SourceFile.Close();
        RefuseBackupFile(m_strFilePath + " is not a valid backup file");
        return false;
    }
    m_strLog += m_strFilePath + " Opened\r\n";
    m_View.UpdateData(false);
    return true;
}
