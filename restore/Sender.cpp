// The paced sender: the backup goes to the panel in writes of at most
// kChunkSize bytes, each by a chunk writer thread of its own, each followed
// by the panel's pause.

#include "TransferRecord.h"

#include "FtpLink.h"
#include "Thread.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace {

// Whether the chunk writer's write failed; set before g_evChunkDone, read
// after it.
std::atomic<bool> s_bWriteFailed {false};

// False, with the fault recorded, when the file is no longer what was
// checked: an edit is caught at the next block, not after the whole file.
bool SourceUnchanged()
{
    try {
        const FileIdentity now = g_SourceFile.Identity();
        if (SameContent(g_SourceIdentity, now))
            return true;
        if (now.size < g_nFileSize)
            RecordTransferFault("The backup file is now " + std::to_string(now.size)
                                + " bytes long; it is shorter than when it was checked.");
        else
            RecordTransferFault(kSourceChanged);
    } catch (const CFileException& e) {
        RecordTransferFault("Reading the backup file failed: " + e.Description());
    }
    return false;
}

// Reads the next block; false (with the fault recorded) when the read fails
// or the file has changed since the check.
bool ReadNextBlock()
{
    try {
        g_nBufferBytes = g_SourceFile.Read(g_Buffer, kBlockSize);
    } catch (const CFileException& e) {
        RecordTransferFault("Reading the backup file failed: " + e.Description());
        return false;
    }
    return SourceUnchanged();
}

}  // namespace

unsigned SenderThreadProc(void* /*pParam*/)
{
    g_evStart.Lock();
    uint32_t nOffset = 0;
    do {
        if (g_bStopRequested) {
            RecordTransferFault("The upload was stopped by the user.");
            break;
        }
        // Never more than the size taken at the check, even if the file grew.
        const uint64_t nLeftInFile = g_nFileSize - g_nBytesSent;
        g_Job.pChunk = g_Buffer + nOffset;
        g_Job.nChunkLen = static_cast<uint32_t>(
            std::min<uint64_t>({kChunkSize, g_nBufferBytes - nOffset, nLeftInFile}));
        if (g_Job.nChunkLen == 0)
            break;  // the file ended early; reported below
        if (!AfxBeginThread(ChunkWriterThreadProc, &g_Job)) {
            RecordTransferFault("Could not start a thread to write to the panel.");
            break;
        }
        s_bWriteFailed = false;
        g_evChunkGo.SetEvent();
        g_evChunkDone.Lock();
        if (s_bWriteFailed)
            break;  // the piece did not reach the panel
        g_nBytesSent += g_Job.nChunkLen;
        if (g_bTransferFailed)
            break;  // the engine broke the transfer off
        nOffset += g_Job.nChunkLen;
        if (nOffset == kBlockSize) {
            nOffset = 0;
            if (!ReadNextBlock() || g_nBufferBytes == 0)
                break;
        }
    } while (g_nBytesSent < g_nFileSize);

    if (!g_bTransferFailed && g_nBytesSent < g_nFileSize)
        RecordTransferFault("The backup file ended after " + std::to_string(g_nBytesSent) + " bytes; it is shorter than when it was checked.");
    if (!g_bTransferFailed)
        SourceUnchanged();  // once more after the last byte
    g_evSenderEnded.SetEvent();
    return 1;
}

unsigned ChunkWriterThreadProc(void* pParam)
{
    g_evChunkGo.Lock();
    const ChunkJob* pJob = static_cast<const ChunkJob*>(pParam);
    try {
        pJob->pRemoteFile->Write(pJob->pChunk, pJob->nChunkLen);
        Sleep(ChunkPauseMs());
    } catch (const CInternetException& e) {
        RecordTransferFault(e.what());
        s_bWriteFailed = true;
    }
    g_evChunkDone.SetEvent();
    return 0;
}
