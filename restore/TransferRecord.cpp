#include "TransferRecord.h"

#include "FtpLink.h"

#include <mutex>

// Defined together so that they are constructed in this order and destroyed
// in the reverse one, g_SourceFile first.
CEvent g_evChunkGo;
CEvent g_evChunkDone;
CEvent g_evStart;
CFile g_SourceFile;
FileIdentity g_SourceIdentity;
QByteArray g_SourceDigest;

char g_Buffer[kBlockSize + 1];
uint32_t g_nBufferBytes = 0;
ChunkJob g_Job = {nullptr, 0, nullptr};
std::atomic<uint64_t> g_nBytesSent {0};
uint64_t g_nFileSize = 0;

std::atomic<bool> g_bTransferFailed {false};
std::atomic<bool> g_bStopRequested {false};
CEvent g_evSenderEnded;

namespace {
std::atomic<unsigned> s_nChunkPauseMs {kChunkPauseMs};
std::mutex s_faultMutex;
std::string s_strTransferFault;  // guarded by s_faultMutex
bool s_bFaultUnworded = false;   // guarded by s_faultMutex: the first reason could not be kept
Reason s_TransferFault;          // guarded by s_faultMutex
}

void RecordTransferFault(const std::string& reason) noexcept
{
    std::lock_guard<std::mutex> lock(s_faultMutex);
    if (s_strTransferFault.empty() && !s_bFaultUnworded) {
        try {
            s_strTransferFault = reason;
        } catch (...) {
            s_bFaultUnworded = true;  // no memory for its copy: said when asked
        }
    }
    g_bTransferFailed = true;
}

void RecordTransferFault(const Reason& reason) noexcept
{
    std::lock_guard<std::mutex> lock(s_faultMutex);
    if (s_strTransferFault.empty() && !s_bFaultUnworded) {
        try {
            s_strTransferFault = ReasonWords(reason);
            s_TransferFault = reason;
        } catch (...) {
            s_strTransferFault.clear();
            s_TransferFault = Reason();
            s_bFaultUnworded = true;  // no memory for its copy: said when asked
        }
    }
    g_bTransferFailed = true;
}

Reason TransferFaultReason()
{
    std::lock_guard<std::mutex> lock(s_faultMutex);
    return s_bFaultUnworded ? Reason() : s_TransferFault;
}

std::string TransferFault()
{
    std::lock_guard<std::mutex> lock(s_faultMutex);
    return s_bFaultUnworded ? std::string("The transfer failed: this computer ran out of memory.") : s_strTransferFault;
}

unsigned ChunkPauseMs() { return s_nChunkPauseMs.load(); }
void SetChunkPauseMsForTesting(unsigned milliseconds) { s_nChunkPauseMs.store(milliseconds); }

void ResetTransferState()
{
    {
        std::lock_guard<std::mutex> lock(s_faultMutex);
        s_strTransferFault.clear();
        s_bFaultUnworded = false;
        s_TransferFault = Reason();
    }
    g_bTransferFailed = false;
    g_bStopRequested = false;
    g_evChunkGo.ResetEvent();
    g_evChunkDone.ResetEvent();
    g_evStart.ResetEvent();
    g_evSenderEnded.ResetEvent();
}
