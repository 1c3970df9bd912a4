#include "FtpControl.h"

#include "FtpLink.h"
#include "FtpTranscript.h"
#include "PeerCheck.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <thread>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long one poll sleeps at most; a wake-up or curl's own timers end it sooner.
constexpr std::chrono::milliseconds kPollSlice(1000);
// How long a store that lost its connection waits for the panel's reason:
// this, and while a piece is sent and within its bound, as long as for any
// reply. A panel out of room may reset the data connection first and say
// why seconds later; a session that is gone ends the wait at once.
constexpr std::chrono::milliseconds kRefusalLeastWait(1000);
// The wait is broken off within this much after a stop.
constexpr int kRefusalSliceMs = 100;
// The most of a reply that a message quotes: it comes from outside.
constexpr size_t kQuotedReplyChars = 120;

// curl calls these with its own exact signatures.
int OnSocketOption(void* self, curl_socket_t socket, curlsocktype purpose)
{
    auto* control = static_cast<FtpControl*>(self);
    if (purpose == CURLSOCKTYPE_IPCXN) {
        control->controlSocket = socket;
    } else if (purpose == CURLSOCKTYPE_ACCEPT) {
        // An active-mode data port takes whoever connects first; only the
        // panel may deliver or take a file there.
        if (!IsPanelPeer(socket, control->panelIp)) {
            control->foreignPeer = true;
            return CURL_SOCKOPT_ERROR;
        }
        control->dataSocket = socket;
        control->dataAccepted = true;
        // Every end of a store's data but the orderly one is a reset, so
        // that the panel never takes a broken-off store (nor a crash or a
        // kill of this program) for a complete file. The orderly end lifts it.
        // A read ends in order when the panel ends it; only one that is
        // broken off here is reset (ResetReadData).
        if (control->openFile != nullptr && !control->openForReading)
            SetResetOnClose(socket, true);
    }
    return CURL_SOCKOPT_OK;
}

int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // curl waits for some replies (a store's final one, QUIT's) inside its
    // own loop, and calls this about once a second meanwhile: a break-off
    // and our bound reach it there too.
    const auto* control = static_cast<FtpControl*>(self);
    return control->BreakOffRequested() || control->cutReply != 0 || FtpControl::Clock::now() > control->deadline
               ? 1
               : 0;
}

// The verb of a command line, in capitals: "STOR KR-730Backup.xml" gives "STOR".
std::string Verb(const char* data, size_t size)
{
    std::string verb;
    for (size_t i = 0; i < size && std::isalpha(static_cast<unsigned char>(data[i])) && verb.size() < 8; ++i)
        verb += static_cast<char>(std::toupper(static_cast<unsigned char>(data[i])));
    return verb;
}

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
{
    auto* control = static_cast<FtpControl*>(self);
    FtpTranscript* const transcript = control->transcript.get();
    switch (type) {
    case CURLINFO_HEADER_OUT:
        control->lastCommand = Verb(data, size);
        transcript->Command(data, size);
        break;
    case CURLINFO_HEADER_IN:
        if (size > 0 && data[0] == '1')
            control->preliminaryReplyAt = FtpControl::Clock::now();
        control->NoteReplyLine(data, size);
        transcript->Reply(data, size);
        break;
    case CURLINFO_TEXT:
        control->NoteInfo(data, size);
        transcript->Info(data, size);
        break;
    case CURLINFO_DATA_OUT: transcript->DataSent(size); break;
    case CURLINFO_DATA_IN: transcript->DataReceived(size); break;
    default: break;
    }
    return 0;
}

int OnCloseSocket(void* self, curl_socket_t socket)
{
    auto* control = static_cast<FtpControl*>(self);
    if (socket == control->controlSocket) {
        // curl gives up a store's session without reading what the panel
        // said (a full disk answers 452 and drops the data): read it first.
        if (control->openFile != nullptr && control->panelRefusal.empty() && control->cutReply == 0)
            control->PeekRefusal(static_cast<int>(
                (control->sendingPiece ? std::clamp<std::chrono::milliseconds>(
                                             std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 control->deadline - FtpControl::Clock::now()),
                                             kRefusalLeastWait, kReplyBound)
                                       : kRefusalLeastWait)
                    .count()));
        control->controlSocket = CURL_SOCKET_BAD;
    }
    return ::close(socket);
}

}  // namespace

namespace {
thread_local bool t_bRequestsForbidden = false;
}

void ForbidLinkRequestsOnThisThread()
{
    t_bRequestsForbidden = true;
}

void RefuseRequestOnForbiddenThread(const char* what)
{
    if (t_bRequestsForbidden)
        throw CInternetException(std::string(what) + " was asked for on the thread of the window's event loop, "
                                 "where a wait on the panel would hold the window: this is a fault of the program.");
}

void SetResetOnClose(curl_socket_t socket, bool reset)
{
    const linger value {reset ? 1 : 0, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &value, sizeof value);
}

FtpControl::FtpControl(const std::string& panelHost, const std::string& panelAddress, unsigned short panelPort,
                       std::shared_ptr<FtpTranscript> sessionTranscript)
    : host(panelHost), address(panelAddress), port(panelPort), transcript(std::move(sessionTranscript))
{
    easy = curl_easy_init();
    multi = curl_multi_init();
    if (easy == nullptr || multi == nullptr) {
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        if (multi != nullptr)
            curl_multi_cleanup(multi);
        easy = nullptr;
        multi = nullptr;
        throw CInternetException(MakeReason(reasons::kNoHandles), 0);
    }
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &OnSocketOption);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &OnCloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &OnDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);  // to the transcript only, never to the terminal
}

FtpControl::~FtpControl()
{
    std::lock_guard<std::mutex> lock(driving);
    EndSession();
}

FtpControl::Stop FtpControl::Drive(const std::function<bool()>& until, Clock::time_point requestDeadline)
{
    if (easy == nullptr || breakOff) {
        EndRequest();
        return Stop::BrokenOff;
    }
    deadline = requestDeadline;
    if (!running) {
        if (curl_multi_add_handle(multi, easy) != CURLM_OK)
            throw CInternetException(MakeReason(reasons::kNoRequest), 0);
        running = true;
        result = CURLE_OK;
        preliminaryReplyAt = {};
    }
    for (;;) {
        if (breakOff) {
            EndRequest();
            return Stop::BrokenOff;
        }
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int queued = 0;
        bool done = false;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                result = message->data.result;
                done = true;
            }
        }
        if (done) {
            // curl has closed the data connection itself (an accepted socket
            // passes no close callback): the number is no longer ours.
            dataSocket = CURL_SOCKET_BAD;
            EndRequest();  // the connection goes back to the multi handle's cache
            if (cutReply != 0)
                return Stop::Refused;  // curl gave up on it through our progress callback
            if (result == CURLE_ABORTED_BY_CALLBACK && !breakOff && Clock::now() > deadline)
                return Stop::Deadline;  // our bound, in one of curl's own waits
            return Stop::Done;
        }
        if (cutReply != 0) {
            EndRequest();  // curl would wait for the rest of a reply that has ended
            return Stop::Refused;
        }
        if (until && until())
            return Stop::Condition;
        const auto now = Clock::now();
        if (now >= deadline) {
            EndRequest();
            return Stop::Deadline;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min(left, kPollSlice).count()) + 1, nullptr);
    }
}

void FtpControl::EndRequest()
{
    if (!running)
        return;
    ResetReadData();  // still running: this breaks it off
    curl_multi_remove_handle(multi, easy);
    running = false;
    dataSocket = CURL_SOCKET_BAD;
}

void FtpControl::ResetReadData()
{
    // Outside curl's perform a running request's data socket is open until
    // curl ends the request, which Drive notes at once.
    if (openFile != nullptr && openForReading && dataSocket != CURL_SOCKET_BAD)
        SetResetOnClose(dataSocket, true);
}

void FtpControl::RequestBreakOff()
{
    breakOff = true;
    std::lock_guard<std::mutex> lock(wakeGuard);
    if (multi != nullptr)
        curl_multi_wakeup(multi);
}

bool FtpControl::PeekRefusal(int waitMs)
{
    if (controlSocket == CURL_SOCKET_BAD)
        return false;
    const auto until = Clock::now() + std::chrono::milliseconds(waitMs);
    char text[512];
    std::string waiting;
    size_t end = std::string::npos;
    for (;;) {
        // In slices, so that a stop ends the wait; what is peeked stays for
        // curl, so a part of a line is looked at again after a pause.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd ready {controlSocket, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::clamp<long long>(left, 0, kRefusalSliceMs)));
        if (polled < 0 && errno != EINTR)
            return false;
        if (polled > 0) {
            const ssize_t n = ::recv(controlSocket, text, sizeof text, MSG_PEEK | MSG_DONTWAIT);
            if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
                return false;  // the panel closed the session, or it failed: no word will come
            if (n > 0) {
                waiting.assign(text, static_cast<size_t>(n));
                end = waiting.find('\n');
                if (end != std::string::npos || waiting.size() == sizeof text)
                    break;
            }
        }
        if (left <= 0 || BreakOffRequested())
            break;
        if (polled > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a part of a line: the rest is on its way
    }
    if (waiting.size() < 4 || end == std::string::npos)
        return false;  // no whole line
    const bool failure = (waiting[0] == '4' || waiting[0] == '5') && std::isdigit(static_cast<unsigned char>(waiting[1]))
                         && std::isdigit(static_cast<unsigned char>(waiting[2]));
    if (!failure)
        return false;
    std::string line;
    for (size_t i = 0; i < end && line.size() < kQuotedReplyChars; ++i)
        if (std::isprint(static_cast<unsigned char>(waiting[i])))
            line += waiting[i];
    panelRefusal = line;
    return true;
}

namespace {
size_t DiscardHeaders(char*, size_t size, size_t nitems, void*) { return size * nitems; }

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The size in "213 2484" (RFC 3659: the code, a blank, digits), or -1 for
// anything else: curl reads "213 717abc" and a number past its range as 0.
int64_t SizeOfReply(const std::string& line)
{
    if (line.size() < 5 || line.compare(0, 4, "213 ") != 0)
        return -1;
    size_t end = line.size();
    while (end > 4 && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    const std::string digits = line.substr(4, end - 4);
    if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), IsDigit))
        return -1;
    return std::stoll(digits);
}
}  // namespace

void FtpControl::NoteReplyLine(const char* data, size_t size)
{
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    const bool coded = line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]);
    const long code = coded ? std::stol(line.substr(0, 3)) : 0;
    if (multilineCode != 0) {
        // Only "<code> " ends a multi-line reply; what comes between is text.
        if (code == multilineCode && line.size() > 3 && line[3] == ' ')
            multilineCode = 0;
        return;
    }
    if (!coded)
        return;
    if (line.size() > 3 && line[3] == '-') {
        multilineCode = code;
        return;
    }
    if (code == 213 && lastCommand == "SIZE")
        sizeReply = line;
    if (code < 400 || code > 599 || cutReply != 0)
        return;
    if (lastCommand == "EPRT") {
        cutReply = code;
        cutAtEprt = true;
    } else if (line.size() == 3) {
        cutReply = code;
    }
}

void FtpControl::NoteInfo(const char* data, size_t size)
{
    // libcurl 7.88 (Debian's, with the fix for unbounded headers) ends a
    // request whose replies pass 300 KiB with a receive error and says so
    // only here: "Too large response headers: 314844 > 307200".
    static const std::string tooLarge = "Too large response headers";
    const std::string text(data, size);
    if (text.compare(0, tooLarge.size(), tooLarge) != 0)
        return;
    const size_t bound = text.find("> ");
    replyBound = 300 * 1024;
    if (bound != std::string::npos && bound + 2 < text.size() && IsDigit(text[bound + 2]))
        replyBound = std::stoull(text.substr(bound + 2));
}

int64_t FtpControl::AskSize(std::chrono::seconds bound)
{
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    // With no body curl writes header-like lines: they go nowhere.
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DiscardHeaders);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
    sizeReply.clear();
    unreadableSize.clear();
    const Stop stop = Drive({}, Clock::now() + bound);
    curl_off_t size = -1;
    if (stop == Stop::Done && result == CURLE_OK)
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    if (size >= 0 && !sizeReply.empty()) {
        // The number is read here: curl's reading of a bad one is 0.
        size = SizeOfReply(sizeReply);
        if (size < 0)
            unreadableSize = sizeReply;
    }
    return size;
}

std::string FtpControl::DirectoryUrl() const
{
    if (address.find(':') == std::string::npos)
        return "ftp://" + address + ":" + std::to_string(port) + "/";
    std::string v6 = address;
    const size_t zone = v6.find('%');  // a link-local address's interface, "%25" in a URL
    if (zone != std::string::npos)
        v6.insert(zone + 1, "25");
    return "ftp://[" + v6 + "]:" + std::to_string(port) + "/";
}

FailureFacts FtpControl::Facts(int curlCode, long reply) const
{
    FailureFacts facts;
    facts.curlCode = curlCode;
    facts.reply = reply;
    if (easy != nullptr)
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &facts.osError);
    facts.panel = PanelName();
    facts.panelHost = host;
    facts.panelPort = std::to_string(port);
    facts.foreignPeer = foreignPeer;
    facts.refusal = panelRefusal;
    const bool timedOut = curlCode == CURLE_OPERATION_TIMEDOUT;
    const bool needsConnectBack = lastCommand == "PORT" || lastCommand == "LIST" || lastCommand == "NLST"
                                  || lastCommand == "STOR" || lastCommand == "RETR";
    facts.connectBackMissing = timedOut && needsConnectBack && preliminaryReplyAt == Clock::time_point {};
    facts.replyBound = replyBound;
    if (cutReply != 0) {
        // What curl would have made of the reply had it been read to its end.
        facts.reply = cutReply;
        facts.connectBackMissing = false;
        facts.eprtRefused = cutAtEprt;
        facts.bareReply = !cutAtEprt;
        facts.afterData = dataAccepted;
        if (lastCommand == "STOR" || lastCommand == "APPE")
            facts.curlCode = CURLE_UPLOAD_FAILED;
        else if (lastCommand == "PORT" || lastCommand == "EPRT")
            facts.curlCode = CURLE_FTP_PORT_FAILED;
        else if (lastCommand == "TYPE")
            facts.curlCode = CURLE_FTP_COULDNT_SET_TYPE;
        else if (lastCommand == "USER" || lastCommand == "PASS")
            facts.curlCode = CURLE_LOGIN_DENIED;
        else
            facts.curlCode = CURLE_REMOTE_ACCESS_DENIED;  // RETR, LIST, NLST, CWD, ...
    }
    return facts;
}

long FtpControl::LastReply() const
{
    if (cutReply != 0)
        return cutReply;  // curl never took it for a reply
    long reply = 0;
    if (easy != nullptr)
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply);
    return reply;
}

void FtpControl::EndSession()
{
    if (easy == nullptr)
        return;
    EndRequest();
    // QUIT goes out from curl's own handle for closing connections, which
    // our transcript does not see. That handle takes its reply timeout from
    // the handle added last, so a short one, added and taken off again,
    // bounds the wait: the answer to QUIT changes nothing. (A last request
    // of ours that forbids reuse would send QUIT from this handle, but
    // libcurl 7.88 then reads the reply into a freed buffer.)
    if (SessionAlive()) {
        transcript->Note("The session ends: QUIT.");
        curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(kQuitBound.count()));
        if (curl_multi_add_handle(multi, easy) == CURLM_OK)
            curl_multi_remove_handle(multi, easy);
    }
    curl_easy_cleanup(easy);
    easy = nullptr;
    CURLM* ending = nullptr;
    {
        std::lock_guard<std::mutex> lock(wakeGuard);
        std::swap(ending, multi);
    }
    curl_multi_cleanup(ending);
}
