// Reading a file from the panel: RETR in image type over an active-mode data
// connection, on the session the connection has logged in (the easy handle
// back on the same multi handle, as for SIZE). curl hands the data to the
// write callback as it comes; Read drives curl until some has come.

#include "FtpControl.h"
#include "FtpLink.h"
#include "FtpTranscript.h"

#include <algorithm>
#include <cstring>

namespace {

using Clock = FtpControl::Clock;

const char* const kReading = "Reading the file from the panel failed";

size_t DiscardBody(char*, size_t size, size_t nitems, void*) { return size * nitems; }

}  // namespace

// curl calls this with its own exact signature.
struct RetrieveCallbacks {
    static size_t Collect(char* data, size_t size, size_t nitems, void* self)
    {
        return static_cast<CInternetFile*>(self)->TakeData(data, size * nitems);
    }
};

void CInternetFile::StartRead(const std::string& url)
{
    FtpControl& control = *m_pControl;
    std::lock_guard<std::mutex> lock(control.driving);
    m_bReading = true;
    if (!control.SessionAlive()) {
        m_bFinished = true;
        throw CInternetException(Led(reasons::kReadingFailed, MakeReason(reasons::kSessionGone)), 0);
    }
    if (control.openFile != nullptr) {
        m_bFinished = true;
        throw CInternetException(MakeReason(reasons::kFileAlreadyOpen), 0);
    }
    CURL* curl = control.easy;
    control.BeginDataRequest();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);  // TYPE I
    // No SIZE first: the data is read until the panel ends it, so that its
    // length is what the panel holds, not what it says it holds (and a
    // service that refuses SIZE still sends the file).
    curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &RetrieveCallbacks::Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    control.openFile = this;
    control.openForReading = true;

    // Open once the panel accepted RETR and its data connection is up; a
    // refusal ends the request before that. A small file may be whole by then.
    const FtpControl::Stop stop =
        control.Drive([&control] { return control.dataSocket != CURL_SOCKET_BAD; }, Clock::now() + kRetrieveStartBound);
    m_readDeadline = Clock::now() + kRetrieveBound;
    if (stop == FtpControl::Stop::Condition)
        m_bDataFlowing = true;
    else
        EndReadAfterData(static_cast<int>(stop));
}

size_t CInternetFile::TakeData(const char* data, size_t size)
{
    if (m_pControl->BreakOffRequested() || m_nReceived + size > kRetrieveCapBytes) {
        m_bTooLong = !m_pControl->BreakOffRequested();
        m_pControl->ResetReadData();  // what curl closes now is a read broken off
        return 0;  // curl ends the read with a write error
    }
    if (m_nHandedOut == m_received.size()) {
        m_received.clear();  // all handed out: the buffer holds only what waits
        m_nHandedOut = 0;
    }
    m_received.append(data, size);
    m_nReceived += size;
    return size;
}

unsigned CInternetFile::HandOut(void* buffer, unsigned count)
{
    const size_t n = std::min<size_t>(count, m_received.size() - m_nHandedOut);
    std::memcpy(buffer, m_received.data() + m_nHandedOut, n);
    m_nHandedOut += n;
    m_nRead += n;
    return static_cast<unsigned>(n);
}

unsigned CInternetFile::Read(void* buffer, unsigned count)
{
    RefuseRequestOnForbiddenThread("Reading from the panel");
    FtpControl& control = *m_pControl;
    std::lock_guard<std::mutex> lock(control.driving);
    if (!m_bReading)
        throw CInternetException(MakeReason(reasons::kOpenForWriting), 0);
    if (count == 0)
        return 0;
    if (m_nHandedOut < m_received.size())
        return HandOut(buffer, count);
    if (m_bReadEnded)
        return 0;
    if (m_nEndAfterData >= 0) {
        const int stop = m_nEndAfterData;
        m_nEndAfterData = -1;
        EndRead(stop);  // raises: what came before the failure is all out
    }
    if (m_bFinished || control.BreakOffRequested() || control.easy == nullptr)
        Fail(CURLE_ABORTED_BY_CALLBACK, 0, kReading);
    const FtpControl::Stop stop =
        control.Drive([this] { return m_nHandedOut < m_received.size(); }, m_readDeadline);
    if (stop != FtpControl::Stop::Condition)
        EndReadAfterData(static_cast<int>(stop));
    return HandOut(buffer, count);
}

void CInternetFile::EndReadAfterData(int how)
{
    FtpControl& control = *m_pControl;
    const auto stop = static_cast<FtpControl::Stop>(how);
    const bool bEndedWell = stop == FtpControl::Stop::Done && control.result == CURLE_OK && control.dataAccepted;
    // The bytes that came before a failure are the panel's too: a caller
    // that compares them must see them (a difference in them is one).
    if (!bEndedWell && m_nHandedOut < m_received.size() && !control.BreakOffRequested()) {
        m_nEndAfterData = how;
        return;
    }
    EndRead(how);
}

void CInternetFile::EndRead(int how)
{
    FtpControl& control = *m_pControl;
    const auto stop = static_cast<FtpControl::Stop>(how);
    // curl ends a read with CURLE_OK only after the data connection ended
    // in order and the panel's final reply was 226 or 250.
    if (stop == FtpControl::Stop::Done && control.result == CURLE_OK && !control.dataAccepted)
        Fail(CURLE_FTP_ACCEPT_FAILED, control.LastReply(), kReading, MakeReason(reasons::kDataNeverCame));
    if (stop == FtpControl::Stop::Done && control.result == CURLE_OK) {
        m_bReadEnded = true;
        m_bFinished = true;
        control.openFile = nullptr;
        control.openForReading = false;
        curl_easy_setopt(control.easy, CURLOPT_WRITEFUNCTION, &DiscardBody);
        curl_easy_setopt(control.easy, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(control.easy, CURLOPT_IGNORE_CONTENT_LENGTH, 0L);
        control.transcript->Note("The panel sent " + std::to_string(m_nReceived) + " bytes and confirmed them.");
        return;
    }
    if (stop == FtpControl::Stop::Done && control.result == CURLE_WRITE_ERROR && m_bTooLong)
        Fail(CURLE_WRITE_ERROR, 0, kReading,
             MakeReason(reasons::kReadTooLong, {std::to_string(kRetrieveCapBytes >> 20)}));
    if (stop == FtpControl::Stop::Deadline)
        Fail(CURLE_OPERATION_TIMEDOUT, control.LastReply(), kReading,
             m_bDataFlowing
                 ? MakeReason(reasons::kReadTooSlow, {std::to_string(kRetrieveBound.count())})
                 : Reason());
    if (stop == FtpControl::Stop::Done && control.result == CURLE_PARTIAL_FILE) {
        // curl read a final reply other than 226 or 250 after the data: quote it.
        const std::string line = control.transcript->LastReply();
        const long reply = control.LastReply();
        if (reply > 0 && line.compare(0, 3, std::to_string(reply)) == 0)
            Fail(CURLE_PARTIAL_FILE, reply, kReading,
                 MakeReason(reasons::kReadNotConfirmed, {line}));
    }
    Fail(stop == FtpControl::Stop::Done ? control.result : CURLE_ABORTED_BY_CALLBACK, control.LastReply(), kReading);
}

int64_t CFtpConnection::GetFileSize(const char* fileName)
{
    RefuseRequestOnForbiddenThread("Asking the panel a file's size");
    const std::string name = fileName ? fileName : "";
    FtpControl& control = *m_pControl;
    std::lock_guard<std::mutex> lock(control.driving);
    if (!control.SessionAlive() || control.openFile != nullptr)
        throw CInternetException(MakeReason(reasons::kSizeSessionGone, {Quoted(name)}), 0);
    curl_easy_setopt(control.easy, CURLOPT_URL, Url(name).c_str());
    const int64_t size = control.AskSize(kStoredSizeBound);
    if (control.BreakOffRequested())
        Fail(CURLE_ABORTED_BY_CALLBACK, "Asking the panel the size of the file failed");
    if (size >= 0)
        control.transcript->Note("The panel gives " + std::to_string(size) + " bytes for " + name + ".");
    else if (!control.unreadableSize.empty())
        control.transcript->Note("The panel's answer to SIZE for " + name + ", " + Quoted(control.unreadableSize)
                                 + ", gives no size: it is taken as unknown.");
    else
        control.transcript->Note("The panel did not tell the size of " + name + ".");
    return size;
}
