#pragma once
// The process-wide record of the one transfer that runs at a time, shared by
// the user-interface thread, the sender and its chunk writers. The events
// order every access; g_nBytesSent is the one value read while written.

#include "CEvent.h"
#include "CFile.h"

#include <atomic>
#include <cstdint>
#include <string>

class CInternetFile;

constexpr uint32_t kBlockSize = 1024;  // bytes read from the backup file at a time
constexpr uint32_t kChunkSize = 128;   // largest write to the panel
constexpr unsigned kChunkPauseMs = 1000;  // the panel's pace: pause after every write

struct ChunkJob {
    CInternetFile* pRemoteFile;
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

// How a transfer ended short. A chunk writer or the sender fills in the fault
// before the event that hands control on; g_bTransferFailed is raised last.
extern std::string g_strTransferFault;
extern std::atomic<bool> g_bTransferFailed;
extern std::atomic<bool> g_bStopRequested;  // the user asked to break off
extern CEvent g_evSenderEnded;              // the sender will touch nothing more

// Clears the fault, stop and event state before a transfer starts.
void ResetTransferState();

// The pause after each written piece; only tests shorten it.
unsigned ChunkPauseMs();
void SetChunkPauseMsForTesting(unsigned milliseconds);

unsigned SenderThreadProc(void* pParam);
unsigned ChunkWriterThreadProc(void* pParam);
