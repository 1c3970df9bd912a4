#pragma once
#include "Reasons.h"
// The process-wide record of the one transfer that runs at a time, shared by
// the engine's thread, the sender and its chunk writers. The events order
// every access to the buffer, the job and the source file: the engine fills
// them before it signals g_evStart and touches them again only after
// g_evSenderEnded (but for CInternetFile::Abort, which the link allows from
// any thread). g_nBytesSent is the one value read while written.

#include "CEvent.h"
#include "CFile.h"

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CInternetFile;

constexpr uint32_t kBlockSize = 1024;  // bytes read from the backup file at a time
constexpr uint32_t kChunkSize = 128;   // largest write to the panel
constexpr unsigned kChunkPauseMs = 1000;  // the panel's pace: pause after every write

struct ChunkJob {
    std::unique_ptr<CInternetFile> pRemoteFile;  // the store that is open on the panel
    uint32_t nChunkLen;
    const char* pChunk;
};

extern char g_Buffer[kBlockSize + 1];  // the last byte stays zero
extern uint32_t g_nBufferBytes;
extern ChunkJob g_Job;
extern std::atomic<uint64_t> g_nBytesSent;
extern uint64_t g_nFileSize;
extern CEvent g_evChunkGo;
extern CEvent g_evChunkDone;
extern CEvent g_evStart;
extern CFile g_SourceFile;
// The source file as it was checked, or as it was last proved to hold the
// same bytes (after a change of its metadata or its times only).
extern FileIdentity g_SourceIdentity;
// The SHA-256 digest of what the check found to send: the first block as
// read into g_Buffer, the rest of the g_nFileSize bytes as the file held
// them then. What every byte sent must be; empty until taken, and when the
// file changed before it could be.
extern QByteArray g_SourceDigest;

// How a transfer ended short. Whoever finds a fault (a chunk writer, the
// sender, the engine breaking off) records it here; the first reason wins,
// and the transfer is marked failed with it. Any thread may call these;
// recording never raises, even where the reason's words cannot be kept.
void RecordTransferFault(const std::string& reason) noexcept;
// The same with its code (a link's failure): the first fault is kept.
void RecordTransferFault(const Reason& reason) noexcept;
std::string TransferFault();
// The first fault's reason; empty when it came as words only.
Reason TransferFaultReason();
extern std::atomic<bool> g_bTransferFailed;  // raised by RecordTransferFault only
extern std::atomic<bool> g_bStopRequested;   // the user asked to break off
extern CEvent g_evSenderEnded;               // the sender will touch nothing more

// Clears the fault, stop and event state before a transfer starts.
void ResetTransferState();

// The pause after each written piece; only tests shorten it.
unsigned ChunkPauseMs();
void SetChunkPauseMsForTesting(unsigned milliseconds);

// After the check, before the transfer: takes g_SourceDigest, reading the
// whole file (so not on the event loop's thread). It stays empty where the
// file cannot be read to its size or has changed since the check.
void TakeSourceDigest();
// Whether the source file still holds the bytes that were sent, for the
// check after the panel's final reply: a change of its metadata or its
// times only (a chmod, an extended attribute, a touch) is settled by
// reading the bytes again.
// Only after g_evSenderEnded.
bool SourceStillAsSent();
// The SHA-256 digest of the bytes the sender handed to the panel, in order.
// Only after g_evSenderEnded.
QByteArray SentDigest();

unsigned SenderThreadProc(void* pParam);
unsigned ChunkWriterThreadProc(void* pParam);
