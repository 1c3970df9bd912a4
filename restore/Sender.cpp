// The paced sender: the backup goes to the panel in writes of at most
// kChunkSize bytes, each by a chunk writer thread of its own, each followed
// by the panel's pause.
//
// The pause is kept on an absolute clock: the next write may begin one pause
// after the previous write returned, and not before. The writer hands back
// a little before that moment, so that the sender's bookkeeping, the next
// block's read and the next writer's start happen inside the pause instead
// of after it; the next writer then waits out the rest. Thread starts and
// wake-ups so do not add up piece after piece.

#include "ShownText.h"
#include "TransferRecord.h"

#include "FtpLink.h"
#include "Thread.h"

#include <QCryptographicHash>
#include <sys/prctl.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long before the next write may begin a writer hands back: ample for
// a thread's start and a block's read on a loaded machine. A later start
// only lengthens that one pause; it is never shortened.
constexpr std::chrono::milliseconds kHandBackLead {50};

// The earliest moment the next write may begin: one pause after the
// previous write returned. Written by a chunk writer before g_evChunkDone,
// read by the next one after g_evChunkGo and by the sender after
// g_evChunkDone.
Clock::time_point s_nextWriteAt;

std::chrono::milliseconds Pause()
{
    return std::chrono::milliseconds(ChunkPauseMs());
}

// Whether the chunk writer's write failed; set before g_evChunkDone, read
// after it.
std::atomic<bool> s_bWriteFailed {false};

// The digest of the file's bytes as the sender found them at its start,
// which every byte it sends must be one of, and whether the first block was
// still as checked then. Written by the sender before its loop, read by it
// and, after g_evSenderEnded, by the engine.
QByteArray s_sourceDigest;
bool s_bFirstBlockAsChecked = false;

// The digest of every byte handed to the panel, in order, for the read-back:
// written by the sender, read after g_evSenderEnded.
QCryptographicHash s_sentHash(QCryptographicHash::Sha256);

// The digest of the file's first g_nFileSize bytes, read without moving the
// position the sender reads on from; empty when the file ends early.
// Raises CFileException.
QByteArray SourceDigest()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> piece(64 * 1024);
    for (uint64_t at = 0; at < g_nFileSize;) {
        const auto want = static_cast<unsigned>(std::min<uint64_t>(piece.size(), g_nFileSize - at));
        const unsigned got = g_SourceFile.ReadAt(piece.data(), want, at);
        if (got == 0)
            return {};
        hash.addData(QByteArrayView(piece.data(), got));
        at += got;
    }
    return hash.result();
}

// Whether the file still holds the bytes the sender found at its start.
// When its identity leaves that unsure (only the change time moved, as a
// chmod moves it, and as an edit that put the modification time back does),
// the bytes are read again and compared; once they prove the same, the new
// identity is the one to compare with, so they are not read again for the
// same change. `now` gets the identity. Raises CFileException.
bool StillAsSent(FileIdentity& now)
{
    now = g_SourceFile.Identity();
    switch (CompareContent(g_SourceIdentity, now)) {
    case ContentVerdict::same: return true;
    case ContentVerdict::changed: return false;
    case ContentVerdict::unsure: break;
    }
    if (!s_bFirstBlockAsChecked || s_sourceDigest.isEmpty() || SourceDigest() != s_sourceDigest)
        return false;
    g_SourceIdentity = now;
    return true;
}

// False, with the fault recorded, when the file is no longer what was
// checked: an edit is caught at the next block, not after the whole file.
bool SourceUnchanged()
{
    try {
        FileIdentity now;
        if (StillAsSent(now))
            return true;
        if (now.size < g_nFileSize)
            RecordTransferFault("The backup file is now " + std::to_string(now.size)
                                + " bytes long; it is shorter than when it was checked.");
        else
            RecordTransferFault(kSourceChanged);
    } catch (const CFileException& e) {
        RecordTransferFault("Reading the backup file failed: " + ShownText(e.Description()));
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
        RecordTransferFault("Reading the backup file failed: " + ShownText(e.Description()));
        return false;
    }
    return SourceUnchanged();
}

// Takes the digest of what is to be sent, and whether the file still holds
// the first block as it was checked (it goes out from the check's buffer).
// The verdict waits for the check at the end of the block, as for any edit.
void RememberSource()
{
    s_sourceDigest.clear();
    s_bFirstBlockAsChecked = false;
    try {
        s_sourceDigest = SourceDigest();
        char first[kBlockSize];
        const unsigned n = g_SourceFile.ReadAt(first, g_nBufferBytes, 0);
        s_bFirstBlockAsChecked = n == g_nBufferBytes && std::memcmp(first, g_Buffer, n) == 0;
    } catch (const CFileException&) {
        // Nothing to compare with: a change of the change time counts as an edit.
    }
}

}  // namespace

bool SourceStillAsSent()
{
    try {
        FileIdentity now;
        return StillAsSent(now);
    } catch (const CFileException&) {
        return false;
    }
}

QByteArray SentDigest()
{
    return s_sentHash.result();
}

unsigned SenderThreadProc(void* /*pParam*/)
{
    g_evStart.Lock();
    RememberSource();
    s_sentHash.reset();
    s_nextWriteAt = Clock::time_point::min();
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
        s_sentHash.addData(QByteArrayView(g_Job.pChunk, g_Job.nChunkLen));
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
    // The last piece's pause is the panel's too: the end of data waits for it.
    if (!g_bTransferFailed)
        std::this_thread::sleep_until(s_nextWriteAt);
    g_evSenderEnded.SetEvent();
    return 1;
}

unsigned ChunkWriterThreadProc(void* pParam)
{
    g_evChunkGo.Lock();
    const ChunkJob* pJob = static_cast<const ChunkJob*>(pParam);
    // The pace is this thread's wake-up: no slack of the kernel's on top.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    try {
        std::this_thread::sleep_until(s_nextWriteAt);
        pJob->pRemoteFile->Write(pJob->pChunk, pJob->nChunkLen);
        s_nextWriteAt = Clock::now() + Pause();
        std::this_thread::sleep_until(s_nextWriteAt - std::min(kHandBackLead, Pause() / 2));
    } catch (const CInternetException& e) {
        RecordTransferFault(e.what());
        s_bWriteFailed = true;
    }
    g_evChunkDone.SetEvent();
    return 0;
}
