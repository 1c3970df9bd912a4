// The store: STOR in image type over an active-mode data connection, fed one
// piece at a time. curl asks for data through the read callback; while no
// piece waits the callback pauses the transfer, so nothing runs between
// pieces and no thread is needed to hold the transfer open.

#include "FtpControl.h"
#include "FtpLink.h"
#include "FtpTranscript.h"

#include <algorithm>
#include <cstring>
#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace {

using Clock = FtpControl::Clock;

// Why a request that did not get where it should ended: curl's result when
// curl finished it (`ifDoneWell` when curl saw nothing wrong), else our own.
int FailureCode(FtpControl::Stop stop, CURLcode result, CURLcode ifDoneWell)
{
    switch (stop) {
    case FtpControl::Stop::Done: return result == CURLE_OK ? ifDoneWell : result;
    case FtpControl::Stop::Deadline: return CURLE_OPERATION_TIMEDOUT;
    default: return CURLE_ABORTED_BY_CALLBACK;
    }
}

}  // namespace

// curl calls this with its own exact signature.
struct StoreCallbacks {
    static size_t Read(char* buffer, size_t size, size_t nitems, void* self)
    {
        return static_cast<CInternetFile*>(self)->TakePiece(buffer, size * nitems);
    }
    static size_t Discard(char*, size_t size, size_t nitems, void*) { return size * nitems; }
};

CInternetFile::CInternetFile(std::shared_ptr<FtpControl> control) : m_pControl(std::move(control)) {}

CInternetFile::~CInternetFile()
{
    std::lock_guard<std::mutex> lock(m_pControl->driving);
    BreakOff();
}

void CInternetFile::Fail(int curlCode, long reply, const char* doing, Reason own)
{
    if (!m_bFinished || m_nFailureCode == 0) {
        m_nFailureCode = curlCode;
        m_nFailureReply = reply;
        m_OwnReason = std::move(own);
    }
    BreakOff();
    Reason reason;
    if (!m_OwnReason.empty()) {
        reason = m_OwnReason;
        reason.lead = doing;
    } else {
        reason = FailureReason(doing, m_pControl->Facts(m_nFailureCode, m_nFailureReply));
    }
    CInternetException failure(std::move(reason), m_nFailureCode, m_nFailureReply);
    failure.m_bStoreTaken = m_bStoreTaken;
    m_pControl->transcript->Failure(failure.what());
    throw failure;
}

void CInternetFile::BreakOff()
{
    if (m_bFinished)
        return;
    FtpControl& control = *m_pControl;
    m_bFinished = true;
    if (m_nFailureCode == 0)
        m_nFailureCode = CURLE_ABORTED_BY_CALLBACK;
    if (control.running) {
        control.breakOff = true;  // curl drops the connection with the store
        control.EndRequest();
    }
    if (control.openFile == this) {
        control.openFile = nullptr;
        control.openForReading = false;
    }
    if (control.easy != nullptr) {
        // Later requests on this connection must not call back into this file.
        curl_easy_setopt(control.easy, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(control.easy, CURLOPT_READDATA, nullptr);
        if (m_bReading) {
            m_received.clear();  // what came of a read that failed is no part of a file
            m_nHandedOut = 0;
            curl_easy_setopt(control.easy, CURLOPT_WRITEFUNCTION, &StoreCallbacks::Discard);
            curl_easy_setopt(control.easy, CURLOPT_WRITEDATA, nullptr);
            curl_easy_setopt(control.easy, CURLOPT_IGNORE_CONTENT_LENGTH, 0L);
        }
    }
}

void CInternetFile::Start(const std::string& url)
{
    FtpControl& control = *m_pControl;
    std::lock_guard<std::mutex> lock(control.driving);
    if (!control.SessionAlive()) {
        m_bFinished = true;
        throw CInternetException(Led(reasons::kOpeningFailed, MakeReason(reasons::kSessionGone)), 0);
    }
    if (control.openFile != nullptr) {
        m_bFinished = true;
        throw CInternetException(MakeReason(reasons::kFileAlreadyOpen), 0);
    }
    CURL* curl = control.easy;
    control.BeginDataRequest();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);  // STOR in image type
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &StoreCallbacks::Read);
    curl_easy_setopt(curl, CURLOPT_READDATA, this);
    control.openFile = this;

    // The first call for data comes only once the panel accepted STOR and
    // the data connection is up; a refusal ends the request before it.
    const FtpControl::Stop stop = control.Drive([this] { return m_bDataFlowing; }, Clock::now() + kStoreStartBound);
    // Real services empty the file once they take STOR, before any data:
    // only a refusal of it (a failure reply but for the data connection's
    // 425 and 426) leaves the panel's file as it was.
    const long storeReply = control.LastReply();
    m_bStoreTaken = stop == FtpControl::Stop::Condition
                    || (control.lastCommand == "STOR" && (storeReply < 400 || storeReply == 425 || storeReply == 426));
    if (stop != FtpControl::Stop::Condition)
        Fail(FailureCode(stop, control.result, CURLE_UPLOAD_FAILED), control.LastReply(),
             "Opening the remote file failed");
}

size_t CInternetFile::TakePiece(char* buffer, size_t capacity)
{
    m_bDataFlowing = true;
    if (m_pControl->BreakOffRequested())
        return CURL_READFUNC_ABORT;
    if (m_nPending > 0) {
        const size_t n = std::min(capacity, m_nPending);
        std::memcpy(buffer, m_pPending, n);
        m_pPending += n;
        m_nPending -= n;
        m_nHandedOver += n;
        return n;
    }
    if (m_bEnding) {
        // The orderly end: the panel sees the end of the file and answers.
        if (m_pControl->dataSocket != CURL_SOCKET_BAD)
            SetResetOnClose(m_pControl->dataSocket, false);
        return 0;  // curl closes the data connection and awaits 226
    }
    return CURL_READFUNC_PAUSE;  // nothing to send until the next Write
}

void CInternetFile::Write(const void* data, unsigned count)
{
    if (count == 0)
        return;
    RefuseRequestOnForbiddenThread("Writing to the panel");
    FtpControl& control = *m_pControl;
    std::lock_guard<std::mutex> lock(control.driving);
    if (m_bFinished || control.BreakOffRequested() || control.easy == nullptr)
        Fail(CURLE_ABORTED_BY_CALLBACK, 0, "Writing to the panel failed");
    // A panel out of room says so on the control connection while its data
    // connection may still take bytes: stop before sending more.
    if (control.PeekRefusal(0))
        Fail(CURLE_SEND_ERROR, control.LastReply(), "Writing to the panel failed");
    if (m_nHandedOver == 0)
        m_lastTaken = Clock::now();  // the stall clock starts with the data, not with the store's start
    m_pPending = static_cast<const char*>(data);
    m_nPending = count;
    const uint64_t target = m_nHandedOver + count;
    const auto sent = [&] {
        curl_off_t uploaded = 0;
        curl_easy_getinfo(control.easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
        return m_nPending == 0 && static_cast<uint64_t>(uploaded) >= target;
    };
    curl_easy_pause(control.easy, CURLPAUSE_CONT);
    control.sendingPiece = true;
    struct NotSendingAfter {
        FtpControl& control;
        ~NotSendingAfter() { control.sendingPiece = false; }
    } const notSending {control};
    const FtpControl::Stop stop = control.Drive(sent, Clock::now() + kPieceBound);
    m_pPending = nullptr;  // the caller's buffer is not ours past this point
    m_nPending = 0;
    if (stop != FtpControl::Stop::Condition)
        Fail(FailureCode(stop, control.result, CURLE_PARTIAL_FILE), control.LastReply(), "Writing to the panel failed");
    if (!PanelTakesData())
        Fail(CURLE_SEND_ERROR, control.LastReply(), "Writing to the panel failed",
             MakeReason(reasons::kPanelStalled, {std::to_string(kStallBound.count())}));
}

bool CInternetFile::PanelTakesData()
{
    int unacknowledged = 0;
    const curl_socket_t data = m_pControl->dataSocket;
    if (data == CURL_SOCKET_BAD || ::ioctl(data, SIOCOUTQ, &unacknowledged) != 0)
        return true;  // nothing to tell by
    const uint64_t taken = m_nHandedOver - std::min<uint64_t>(m_nHandedOver, static_cast<uint64_t>(unacknowledged));
    const auto now = Clock::now();
    if (unacknowledged == 0 || taken > m_nAcknowledged)
        m_lastTaken = now;
    m_nAcknowledged = taken;
    return now - m_lastTaken <= kStallBound;
}

void CInternetFile::Close()
{
    RefuseRequestOnForbiddenThread("Ending the store");
    FtpControl& control = *m_pControl;
    std::lock_guard<std::mutex> lock(control.driving);
    if (m_bReading) {
        BreakOff();  // nothing when it was read to its end
        return;
    }
    if (m_bConfirmed)
        return;
    // A store already ended (or broken off) falls through to its verdict.
    if (m_bFinished || control.BreakOffRequested() || control.easy == nullptr)
        Fail(CURLE_ABORTED_BY_CALLBACK, 0, "The panel did not confirm the backup");
    m_bEnding = true;
    curl_easy_pause(control.easy, CURLPAUSE_CONT);
    const FtpControl::Stop stop = control.Drive({}, Clock::now() + kFinalReplyBound);
    const long reply = control.LastReply();
    // Only a final 226 or 250 (RFC 959 has both for a completed store)
    // proves that the panel holds the whole file.
    if (stop == FtpControl::Stop::Done && control.result == CURLE_OK && (reply == 226 || reply == 250)) {
        m_bConfirmed = true;
        m_bFinished = true;
        control.openFile = nullptr;
        curl_easy_setopt(control.easy, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(control.easy, CURLOPT_READDATA, nullptr);
        AskStoredSize();
        return;
    }
    // Any other final reply is quoted: curl read it and calls the store
    // partial (a 552 a full disk) without saying what the panel wrote.
    // (curl takes a 421 for a timeout of its own.)
    const bool finalReplyRead = stop == FtpControl::Stop::Done
                                && (control.result == CURLE_OK || control.result == CURLE_PARTIAL_FILE
                                    || control.result == CURLE_REMOTE_DISK_FULL
                                    || (control.result == CURLE_OPERATION_TIMEDOUT && reply == 421));
    const std::string line = control.transcript->LastReply();
    if (finalReplyRead && reply > 0 && line.compare(0, 3, std::to_string(reply)) == 0) {
        if (reply >= 400) {
            if (control.panelRefusal.empty())
                control.panelRefusal = line;  // worded as a failure reply during the store
        } else {
            Fail(CURLE_PARTIAL_FILE, reply, "The panel did not confirm the backup",
                 MakeReason(reasons::kStoreNotConfirmed, {line}));
        }
    }
    Fail(FailureCode(stop, control.result, CURLE_PARTIAL_FILE), reply, "The panel did not confirm the backup");
}

void CInternetFile::AskStoredSize()
{
    // The same file URL without a body, on the session that the multi handle keeps.
    const int64_t size = m_pControl->AskSize(kStoredSizeBound);
    m_nStoredSize = size;
    m_strUnreadableSize = m_pControl->unreadableSize;
    m_bSizeBrokenOff = size < 0 && m_pControl->BreakOffRequested();
    if (size >= 0)
        m_pControl->transcript->Note("The panel holds " + std::to_string(size) + " bytes.");
    else if (!m_strUnreadableSize.empty())
        m_pControl->transcript->Note("The panel's answer to SIZE, " + Quoted(m_strUnreadableSize)
                                     + ", gives no size: it is taken as unknown.");
    else if (m_bSizeBrokenOff)
        m_pControl->transcript->Note("The request for the size was broken off before the panel answered.");
    else
        m_pControl->transcript->Note("The panel did not tell the size it holds.");
}

void CInternetFile::Abort()
{
    // A flag and a wake-up, nothing more: the break-off itself (curl drops
    // the connection, and a store that lost it waits a moment for the
    // panel's reason) runs on the thread that drives the transfer, at its
    // next call, its Close or the connection's, or the file's end. The
    // caller may be the event loop's thread, which never waits on the panel.
    m_pControl->RequestBreakOff();
}
