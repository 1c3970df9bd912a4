#pragma once
// One FTP control connection (a curl easy handle) and the multi handle that
// drives its requests on whichever thread makes them. Internal to the link:
// the public classes share it, so that each can go in any order.

#include "Reasons.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <curl/curl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class FtpTranscript;

class CInternetFile;

// What is known of a failed request, for its message.
struct FailureFacts {
    int curlCode = 0;
    long osError = 0;          // the system's errno behind a failed connect, 0 when none
    long reply = 0;            // the panel's last reply code, 0 when none
    std::string panel;         // "host port N"
    std::string panelHost;     // the same in its parts, for a reason's arguments
    std::string panelPort;
    bool foreignPeer = false;  // a computer other than the panel took the data port
    std::string refusal;       // a failure reply that the panel sent of its own accord (a full disk's 452)
    // The panel stayed silent after a command that needs its data connection
    // back to us: real servers try that connection before they answer.
    bool connectBackMissing = false;
    bool eprtRefused = false;    // the panel refused EPRT, which an IPv6 connection needs for its data port
    bool bareReply = false;      // `reply` came as a code without text
    bool afterData = false;      // the request's data connection had come
    uint64_t replyBound = 0;     // the panel's replies passed curl's bound of this many bytes; 0 when not
};

// A one-line message for a failed request: "<doing>: <what went wrong>."
std::string DescribeFailure(const char* doing, const FailureFacts& facts);
// The same as a reason of the catalogue; `doing` is one of its leads.
Reason FailureReason(const char* doing, const FailureFacts& facts);

// Raises CInternetException when requests are forbidden on the calling
// thread (ForbidLinkRequestsOnThisThread): `what` would have waited there.
void RefuseRequestOnForbiddenThread(const char* what);

// With `reset`, closing the socket resets the connection instead of ending
// it in order (SO_LINGER with no time).
void SetResetOnClose(curl_socket_t socket, bool reset);

struct FtpControl {
    using Clock = std::chrono::steady_clock;
    enum class Stop {
        Condition,  // the caller's condition holds; the request goes on
        Done,       // curl finished the request: see `result`
        Deadline,   // our bound passed; the request was broken off
        BrokenOff,  // RequestBreakOff() was called; the request was broken off
        Refused,    // a reply that curl would wait past came (see `cutReply`); the request was broken off
    };

    // Raises CInternetException when curl cannot give its handles. Every
    // command, reply and data byte count goes to `transcript`.
    // `panelAddress` is the numeric address connected to; `panelHost` the
    // panel's name as given, for the texts.
    FtpControl(const std::string& panelHost, const std::string& panelAddress, unsigned short panelPort,
               std::shared_ptr<FtpTranscript> sessionTranscript);
    ~FtpControl();
    FtpControl(const FtpControl&) = delete;
    FtpControl& operator=(const FtpControl&) = delete;

    // Starts the request set up on `easy` unless it runs, then drives it until
    // `until` holds, it is done, `deadline` passes or a break-off is asked for.
    // Every way but Condition ends the request. Call with `driving` held.
    Stop Drive(const std::function<bool()>& until, Clock::time_point requestDeadline);
    // A request with a data connection (a listing, a store, a read) begins:
    // what the last one's data connection told is forgotten.
    void BeginDataRequest()
    {
        foreignPeer = false;
        dataAccepted = false;
    }
    // Ends the running request, if any; mid-transfer that breaks it off and
    // curl drops the connection (a read's data connection with a reset).
    void EndRequest();
    // A read's data connection, while it is open, is to end in a reset: the
    // read is being broken off.
    void ResetReadData();
    // From any thread: the request being driven ends at once; one that is
    // started later ends before it begins. Once asked, the session is over.
    void RequestBreakOff();
    bool BreakOffRequested() const { return breakOff.load(); }
    // The panel's last reply code, 0 when none.
    long LastReply() const;
    // Ends the session: breaks off what runs, sends QUIT and frees the
    // handles. Call with `driving` held; later requests are refused.
    void EndSession();
    bool SessionAlive() const { return easy != nullptr && !breakOff && controlSocket != CURL_SOCKET_BAD; }
    std::string PanelName() const { return host + " port " + std::to_string(port); }
    // What a failure of the request just driven knows, with curl's or our result.
    FailureFacts Facts(int curlCode, long reply) const;
    // The panel's FTP directory at the address connected to, "ftp://address:port/".
    std::string DirectoryUrl() const;
    // Looks at the control connection without taking what curl would read;
    // true when a failure reply (4xx, 5xx) that the panel sent of its own
    // accord waits there, kept in `panelRefusal`. Waits up to `waitMs` for one.
    bool PeekRefusal(int waitMs);
    // SIZE of the file that `easy`'s URL names, on this session (curl sends
    // SIZE and REST 0 for a request without a body), within `bound`; -1 when
    // the panel does not tell, or its 213 gives no number (then kept in
    // `unreadableSize`, as it came). Call with `driving` held.
    int64_t AskSize(std::chrono::seconds bound);
    // A line of a reply, as curl read it: notes what curl would misread or
    // wait past (`cutReply`, `sizeReply`).
    void NoteReplyLine(const char* data, size_t size);
    // curl's own words on the transcript: notes a reply past its bound.
    void NoteInfo(const char* data, size_t size);

    const std::string host;
    const std::string address;  // numeric: what the link connects to
    const unsigned short port;
    const std::shared_ptr<FtpTranscript> transcript;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    std::mutex driving;   // held by the thread that makes a request or ends the session
    std::mutex wakeGuard; // keeps `multi` alive while another thread wakes it
    std::atomic<bool> breakOff {false};
    bool running = false;         // the easy handle is in the multi handle
    Clock::time_point deadline;   // of the request being driven; curl's own waits see it too
    CURLcode result = CURLE_OK;   // of the last request that curl finished
    std::string panelIp;          // peer of the control connection, once logged in
    bool foreignPeer = false;     // a computer other than the panel took the data port
    // The panel's data connection of the request came. curl (7.88) may end
    // an active-mode read as complete when the panel's 1xx reply is in the
    // moment the command goes out and its connection is not yet: no data
    // ever came then, and an empty file or listing is not what the panel holds.
    bool dataAccepted = false;
    // A store's piece is being driven: a connection lost now may be the
    // panel's refusal (a full disk), whose reply can come seconds later.
    bool sendingPiece = false;
    std::string panelRefusal;     // a failure reply the panel sent during a store
    // A failure reply after which curl would wait for what never comes: a
    // code without text (curl needs a blank after the code to end a reply),
    // or EPRT refused (over IPv6 curl then has no data port to offer). The
    // request ends at once with it; 0 when none. The session ends with it.
    long cutReply = 0;
    bool cutAtEprt = false;       // that reply refused EPRT
    long multilineCode = 0;       // inside a multi-line reply ("213-") of this code
    std::string sizeReply;        // the last 213 to SIZE, as it came, without its line end
    std::string unreadableSize;   // a 213 to the last SIZE that gives no number, as it came
    uint64_t replyBound = 0;      // curl ended a request at its bound on replies, of this many bytes
    std::string lastCommand;      // the verb of the last command sent ("STOR"), for the reason of a silence
    Clock::time_point preliminaryReplyAt {};  // when the last 1xx reply came: the panel began a transfer
    curl_socket_t controlSocket = CURL_SOCKET_BAD;
    curl_socket_t dataSocket = CURL_SOCKET_BAD;
    CInternetFile* openFile = nullptr;  // the store or read in progress, guarded by `driving`
    bool openForReading = false;        // openFile is a read (RETR)
};
