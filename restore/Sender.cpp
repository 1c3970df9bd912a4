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

#include "TransferRecord.h"

#include "FtpLink.h"
#include "Thread.h"
#include "UnexpectedFailure.h"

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

// The digest of every byte handed to the panel, in order, for the read-back:
// written by the sender, read after g_evSenderEnded.
QCryptographicHash s_sentHash(QCryptographicHash::Sha256);

// Adds the source file's bytes from `at` to g_nFileSize to `hash`, read
// without moving the position the sender reads on from; false when the file
// ends early. Raises CFileException.
bool HashSource(QCryptographicHash& hash, uint64_t at)
{
    std::vector<char> piece(64 * 1024);
    while (at < g_nFileSize) {
        const auto want = static_cast<unsigned>(std::min<uint64_t>(piece.size(), g_nFileSize - at));
        const unsigned got = g_SourceFile.ReadAt(piece.data(), want, at);
        if (got == 0)
            return false;
        hash.addData(QByteArrayView(piece.data(), got));
        at += got;
    }
    return true;
}

// The digest of the file's first g_nFileSize bytes as it holds them now;
// empty when it ends early. Raises CFileException.
QByteArray SourceDigest()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return HashSource(hash, 0) ? hash.result() : QByteArray();
}

// Whether the file still holds the bytes that were checked. Where its
// identity cannot tell (only the change time moved, as a chmod moves it; or
// the times moved while the file and its size stayed, as a touch moves them,
// and as an edit in place does), the bytes are read again and compared with
// the check's digest; once they prove the same, the new identity is the one
// to compare with, so they are not read again for the same change. `now`
// gets the identity. Raises CFileException.
bool StillAsSent(FileIdentity& now)
{
    now = g_SourceFile.Identity();
    switch (CompareContent(g_SourceIdentity, now)) {
    case ContentVerdict::same: return true;
    case ContentVerdict::changed:
        if (now.device != g_SourceIdentity.device || now.inode != g_SourceIdentity.inode
            || now.size != g_SourceIdentity.size)
            return false;  // another file, or another length: an edit for sure
        break;
    case ContentVerdict::unsure: break;
    }
    if (g_SourceDigest.isEmpty() || SourceDigest() != g_SourceDigest)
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
            RecordTransferFault(MakeReason(reasons::kFileShorterNow, {std::to_string(now.size)}));
        else
            RecordTransferFault(MakeReason(reasons::kFileChanged));
    } catch (const CFileException& e) {
        RecordTransferFault(MakeReason(reasons::kFileReadFailed, {e.Description()}));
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
        RecordTransferFault(MakeReason(reasons::kFileReadFailed, {e.Description()}));
        return false;
    }
    return SourceUnchanged();
}

}  // namespace

void TakeSourceDigest()
{
    g_SourceDigest.clear();
    try {
        // The first block goes out from the check's buffer, the rest from the file.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(QByteArrayView(g_Buffer, g_nBufferBytes));
        if (!HashSource(hash, g_nBufferBytes))
            return;
        // Only a file untouched since its check gives the checked bytes.
        if (CompareContent(g_SourceIdentity, g_SourceFile.Identity()) != ContentVerdict::same)
            return;
        g_SourceDigest = hash.result();
    } catch (const CFileException&) {
        // Nothing to compare with: a change of the file's times then counts as an edit.
    }
}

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

namespace {

// The sender's loop: pieces until the file's checked size went out, or a
// fault (recorded) ends it.
void SendPieces()
{
    uint32_t nOffset = 0;
    do {
        if (g_bStopRequested) {
            RecordTransferFault(MakeReason(reasons::kUploadStopped));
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
            RecordTransferFault(MakeReason(reasons::kNoWriterThread));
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
        RecordTransferFault(MakeReason(reasons::kFileEndedAfter, {std::to_string(g_nBytesSent)}));
    if (!g_bTransferFailed)
        SourceUnchanged();  // once more after the last byte
    // What went out must be the file as it was checked, not a piece of one
    // version and a piece of another that a change of the times let by.
    if (!g_bTransferFailed && !g_SourceDigest.isEmpty() && s_sentHash.result() != g_SourceDigest)
        RecordTransferFault(MakeReason(reasons::kFileChanged));
    // The last piece's pause is the panel's too: the end of data waits for it.
    if (!g_bTransferFailed)
        std::this_thread::sleep_until(s_nextWriteAt);
}

}  // namespace

unsigned SenderThreadProc(void* /*pParam*/)
{
    g_evStart.Lock();
    s_sentHash.reset();
    s_nextWriteAt = Clock::time_point::min();
    try {
        SendPieces();
    } catch (...) {
        // Raised between pieces (no chunk writer runs then): the transfer
        // fails with the reason, and the program goes on.
        RecordTransferFault(UnexpectedFailure("Sending the backup"));
    }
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
        // The link's failure keeps its code (RecordTransferFault never raises).
        if (!e.m_Reason.empty())
            RecordTransferFault(e.m_Reason);
        else
            RecordTransferFault(UnexpectedFailure("Writing to the panel"));
    } catch (...) {
        RecordTransferFault(UnexpectedFailure("Writing to the panel"));
        s_bWriteFailed = true;
    }
    g_evChunkDone.SetEvent();
    return 0;
}
