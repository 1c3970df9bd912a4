#pragma once
// The FTP link to the panel: plain FTP (RFC 959), active mode, one control
// connection per CFtpConnection, driven by the thread that makes the request
// (curl's multi interface): the link starts no thread of its own.
//
// Promises that every class below keeps:
// - No request waits past its bound: the login, the listing, the start of a
//   store, each piece, the final reply and the closing QUIT each end within
//   a bound, as a CInternetException when they fail.
// - Every failure, including a handle that curl cannot give, is a
//   CInternetException; nothing else leaves the link.
// - The objects may be closed and destroyed in any order: a remote file
//   outlives its connection (and then refuses work), a connection closes
//   with a file still open (breaking the store off).
// - Requests on one connection run one at a time; a second thread that makes
//   one waits for the first. CInternetFile::Abort and CFtpConnection::Close
//   may be called while another thread is inside a request: that request
//   ends at once (within a second where curl waits for a reply itself).

#include <atomic>
#include "Reasons.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using DWORD = unsigned long;
using INTERNET_PORT = unsigned short;

constexpr DWORD PRE_CONFIG_INTERNET_ACCESS = 0;
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FTP_TRANSFER_TYPE_BINARY = 0x00000002;
constexpr INTERNET_PORT INTERNET_DEFAULT_FTP_PORT = 21;

// Every bound on a wait for the panel, in one place. A paced upload is slow
// by design, so nothing bounds the whole transfer: each wait has its own.
//
// curl's own bounds, each on one thing the panel does:
constexpr std::chrono::seconds kConnectBound(10);     // nothing takes the TCP connection: unreachable
constexpr std::chrono::seconds kReplyBound(15);       // each reply; a small service may take 10 s for one
constexpr std::chrono::seconds kDataConnectBound(10); // the panel's data connection after its 150/125
constexpr std::chrono::seconds kQuitBound(1);         // QUIT's answer changes nothing: never wait long for it
//
// Our own bounds, on what curl cannot bound alone. Each sits above the curl
// bounds that the wait contains, so that curl's more precise error normally
// comes first.
constexpr std::chrono::seconds kLoginBound = kConnectBound + 4 * kReplyBound + std::chrono::seconds(5);  // greeting, USER, PASS, PWD
// A listing must end this long after the panel began it (its 150); the
// replies before that have their own bound.
constexpr std::chrono::seconds kListingBound(20);
constexpr std::chrono::seconds kListingRequestBound = 4 * kReplyBound + kListingBound;  // PORT, TYPE, LIST, the data, 226
constexpr std::chrono::seconds kStoreStartBound = 3 * kReplyBound + kDataConnectBound + std::chrono::seconds(5);  // PORT, TYPE, STOR, the data connection
constexpr std::chrono::seconds kPieceBound(30);       // one piece handed to the data connection
// A panel that takes no data (the bytes sit unacknowledged in our socket)
// for this long has stopped: better to say so now than after the whole file.
constexpr std::chrono::seconds kStallBound(30);
constexpr std::chrono::seconds kFinalReplyBound = kReplyBound + std::chrono::seconds(5);
constexpr std::chrono::seconds kStoredSizeBound = 2 * kReplyBound + std::chrono::seconds(5);  // SIZE, REST
// A read (RETR) starts as a store does: PORT, TYPE, RETR, the data connection.
constexpr std::chrono::seconds kRetrieveStartBound = kStoreStartBound;
// Its data and its final reply must come within this long of the data
// connection: a panel's backup is some 100 KB, a second or two at the slowest.
constexpr std::chrono::seconds kRetrieveBound(30);
// A panel lists a handful of names; anything longer is not a panel's listing.
constexpr size_t kListingCapBytes = 1 << 20;
// A panel's backup is some 100 KB; a file this long is not one.
constexpr uint64_t kRetrieveCapBytes = 16 << 20;

class CInternetException : public std::runtime_error {
public:
    explicit CInternetException(const std::string& message, int curlCode = 0, long reply = 0)
        : std::runtime_error(message), m_nCurlCode(curlCode), m_nReply(reply)
    {
    }
    // With its reason from the catalogue: `message` is its English words.
    CInternetException(Reason reason, int curlCode, long reply = 0)
        : std::runtime_error(ReasonWords(reason)), m_nCurlCode(curlCode), m_nReply(reply), m_Reason(std::move(reason))
    {
    }
    int m_nCurlCode;  // 0 when the failure is our own
    long m_nReply;    // the panel's last reply code, 0 when none
    // A login that made no connection at all: the system's error of the
    // connect (ECONNREFUSED, EHOSTUNREACH, ...), or ETIMEDOUT when nothing
    // took it within kConnectBound; 0 when the panel took the connection.
    int m_nConnectError = 0;
    // A store that failed: the panel took its STOR (it refused nothing of
    // it), so it may have begun the file, which real services empty then.
    bool m_bStoreTaken = false;
    // The reason as a code and its arguments; empty where the link has only
    // its words (what() is then the whole reason).
    Reason m_Reason;
};

struct FtpControl;
class FtpTranscript;

// A remote file: one that a store writes into (opened with GENERIC_WRITE),
// or one read from the panel (GENERIC_READ).
class CInternetFile {
public:
    // Breaks the store (or the read) off unless it was closed.
    ~CInternetFile();
    CInternetFile(const CInternetFile&) = delete;
    CInternetFile& operator=(const CInternetFile&) = delete;

    // Returns when all `count` bytes are handed to the data connection
    // (within kPieceBound); raises when the store has failed, was broken off
    // or the panel stops taking data.
    void Write(const void* data, unsigned count);
    // A store: ends the data and waits for the panel's final reply. Returns
    // only when the panel answered 226 or 250 (both confirm a store); raises
    // otherwise, quoting any other final reply, and again on every later
    // call. Then asks the panel the stored size (SIZE) on the same session.
    // A read: see Read.
    void Close();
    // What the panel said it holds after the confirmation, in bytes; -1 when it does
    // not tell (no SIZE, 500/502/550, an answer that gives no number) or before Close.
    int64_t StoredSize() const { return m_nStoredSize; }
    // The panel's answer to SIZE as it came, when it is a 213 that gives no
    // size ("213 717abc"); empty otherwise.
    const std::string& UnreadableSizeReply() const { return m_strUnreadableSize; }
    // The size was not told because the request was broken off (Abort)
    // before the panel answered SIZE.
    bool StoredSizeBrokenOff() const { return m_bSizeBrokenOff; }
    // From any thread: the panel has confirmed the store (226 or 250); its
    // size may still be awaited.
    bool IsConfirmed() const { return m_bConfirmed.load(); }
    // A file opened for reading: copies up to `count` bytes of the panel's
    // file into `buffer` and returns how many, waiting for them; 0 at the
    // end, and only once the panel confirmed the whole file (226 or 250).
    // Raises when the read fails or was broken off, when the data and the
    // final reply take longer than kRetrieveBound, or when the file passes
    // kRetrieveCapBytes; and again on every later call. What came before a
    // failure is handed out first, so that the caller sees every byte the
    // panel gave; the call after it raises. (Close on such a
    // file ends the read: one not read to its end is broken off, with the
    // reset; it never raises.)
    unsigned Read(void* buffer, unsigned count);
    // Bytes that Read has returned so far.
    uint64_t BytesRead() const { return m_nRead; }
    // Breaks the store (or the read) off. From any thread, at any time, also
    // while Write, Read or Close waits on another thread: that call raises at
    // once. The session of the connection ends with it; later calls raise.
    // Never waits: it only asks. The connection is dropped (a store with the
    // reset) by the thread that makes the next call on the file, closes it
    // or the connection, or destroys it.
    void Abort();

private:
    friend class CFtpConnection;
    friend struct StoreCallbacks;
    friend struct RetrieveCallbacks;
    explicit CInternetFile(std::shared_ptr<FtpControl> control);
    void Start(const std::string& url);  // raises when the panel refuses the store
    void StartRead(const std::string& url);  // raises when the panel refuses to send the file
    // Ends the store as failed and raises. `ownReason` words what the link
    // itself found, in place of curl's result.
    [[noreturn]] void Fail(int curlCode, long reply, const char* doing, Reason own = {});
    // Whether the panel still takes what was handed over, from the bytes
    // our socket holds unacknowledged; false once it has taken none for kStallBound.
    bool PanelTakesData();
    // Ends the store as failed, with `driving` held: takes the file off its
    // connection so that nothing calls back into it.
    void BreakOff();
    void AskStoredSize();  // with `driving` held, after the confirmation
    size_t TakePiece(char* buffer, size_t capacity);  // curl's read callback
    size_t TakeData(const char* data, size_t size);   // curl's write callback, for a read
    // A read's request ended (`stop`): what it means, raising for a failure.
    void EndRead(int stop);
    // The same, but a failure with data still to hand out is kept for the
    // call of Read after that data.
    void EndReadAfterData(int stop);
    unsigned HandOut(void* buffer, unsigned count);  // what has come, to the caller of Read

    std::shared_ptr<FtpControl> m_pControl;
    const char* m_pPending = nullptr;  // the piece that Write hands to curl
    size_t m_nPending = 0;
    uint64_t m_nHandedOver = 0;        // bytes handed to curl so far
    uint64_t m_nAcknowledged = 0;      // of those, what the panel's end has taken
    std::chrono::steady_clock::time_point m_lastTaken {};  // set when the first piece is handed over
    bool m_bDataFlowing = false;       // curl asked for the first byte
    bool m_bEnding = false;            // Close: the next call for data gets the end
    bool m_bFinished = false;          // the store is over, confirmed or not
    std::atomic<bool> m_bConfirmed {false};
    bool m_bStoreTaken = false;        // the panel took STOR (see CInternetException)
    int64_t m_nStoredSize = -1;
    std::string m_strUnreadableSize;
    bool m_bSizeBrokenOff = false;
    // A read: what has come and not yet been handed out, and how it goes.
    bool m_bReading = false;
    std::string m_received;
    size_t m_nHandedOut = 0;           // of m_received
    uint64_t m_nRead = 0;              // handed out in all
    uint64_t m_nReceived = 0;          // taken from curl in all
    bool m_bTooLong = false;           // the file passed kRetrieveCapBytes
    bool m_bReadEnded = false;         // the panel confirmed the whole file
    int m_nEndAfterData = -1;          // a failed end (a Stop) kept until what came is handed out
    std::chrono::steady_clock::time_point m_readDeadline {};
    int m_nFailureCode = 0;
    long m_nFailureReply = 0;
    Reason m_OwnReason;  // the link's own finding, where curl's result says less
};

// What a listing's entry is. A symbolic link is listed as such by a Unix
// service and as the file it names by others: either way it is read as that
// file. A bare name (NLST) is taken for a file.
enum class FtpEntryKind { File, Link, Directory };

// One entry that a listing names.
struct FtpListingEntry {
    std::string name;
    int64_t size = -1;  // in bytes; -1 when the listing does not say (NLST, a bare name, a link, a directory)
    FtpEntryKind kind = FtpEntryKind::File;
};

// The files, links and directories that the body of a LIST (or NLST) answer
// names, in order: lines in the Unix style ("-rw-r--r-- 1 owner group 2484
// Dec 18 12:00 name", "lrwxrwxrwx ... name -> target", "drwxr-xr-x ..."),
// read by their fields, with a date in any language or none that can be
// read; the MS-DOS style ("12-18-26  10:15AM  2484 name", "<DIR>" for a
// directory); or a bare name each; ended by CR LF or LF. Devices, pipes and
// sockets are left out, and so are lines that cannot be read and names with
// a control character; a listing of bare names keeps every name.
std::vector<FtpListingEntry> ParseListing(const std::string& body);

class CFtpConnection {
public:
    ~CFtpConnection();
    CFtpConnection(const CFtpConnection&) = delete;
    CFtpConnection& operator=(const CFtpConnection&) = delete;

    // Opens `fileName` in the current remote directory: for writing (a
    // store, STOR) with GENERIC_WRITE, for reading (RETR) with GENERIC_READ;
    // always in image type, over an active-mode data connection that only
    // the panel may take. Returns once the panel has accepted the command
    // and connected the data connection (a store: once it takes data).
    CInternetFile* OpenFile(const char* fileName, DWORD access = GENERIC_WRITE,
                            DWORD flags = FTP_TRANSFER_TYPE_BINARY, DWORD context = 1);
    // The size that the panel gives for `fileName` in the current remote
    // directory (SIZE, in image type), or -1 when it does not tell. Raises
    // only when the session is over or the request was broken off.
    int64_t GetFileSize(const char* fileName);
    // Ends the session (QUIT, bounded). A remote file still open is broken
    // off first; it stays a valid object that refuses work. Safe to repeat.
    void Close();

private:
    friend class CInternetSession;
    friend class CFtpFileFind;
    explicit CFtpConnection(std::shared_ptr<FtpControl> control);

    void Login(const char* user, const char* password, const std::function<void()>& onConnected);
    void EndSession();  // Close, without the check of the calling thread: for the destructor
    // The entries of the current remote directory: LIST, or NLST where
    // the panel refuses LIST (500, 502, 504). Each reply within its bound,
    // the data within kListingBound of the panel's start of it, and
    // kListingCapBytes for each answer. Raises when the listing cannot be
    // made, or its final reply is neither 226 nor 250.
    std::vector<FtpListingEntry> ListFiles();
    // One listing request (`namesOnly`: NLST); its body in `body`. Returns
    // curl's result code; raises when the request was broken off, ran out of
    // time or sent too much.
    int List(bool namesOnly, std::string& body);
    std::string Url(const std::string& path) const;
    [[noreturn]] void Fail(int curlCode, const char* doing, int connectError = 0) const;

    std::shared_ptr<FtpControl> m_pControl;
};

// The entries of the current remote directory that match a pattern,
// read in the manner of a file-find: FindFile, then FindNextFile for each
// entry. The listing is read at once; the names are matched here, without
// regard to letter case, since servers differ on patterns.
class CFtpFileFind {
public:
    explicit CFtpFileFind(CFtpConnection* connection, DWORD context = 1);
    ~CFtpFileFind() { Close(); }
    // True when an entry matches `pattern`; a refused or failed listing
    // finds nothing and leaves its reason in FailureReason().
    bool FindFile(const char* pattern, DWORD flags = INTERNET_FLAG_RELOAD);
    // Moves to the next matching entry: true when there is one, which the
    // calls below then describe; false when all have been read. (Unlike
    // MFC's, it is true for the last entry too: `while (FindNextFile())`.)
    bool FindNextFile();
    // The entry that FindNextFile moved to; empty before the first.
    const std::string& GetFileName() const { return m_current.name; }
    // Its size in bytes; -1 when the listing did not say (NLST) or before the first.
    int64_t GetLength() const { return m_current.size; }
    // Whether the entry is a directory; a symbolic link, which names a file
    // or a directory as far as the listing tells, is never one.
    bool IsDirectory() const { return m_current.kind == FtpEntryKind::Directory; }
    // Whether the panel listed it as a symbolic link (read as the file it names).
    bool IsLink() const { return m_current.kind == FtpEntryKind::Link; }
    // The entry as the listing gave it.
    const FtpListingEntry& GetEntry() const { return m_current; }
    void Close();
    // Why the last listing could not be made; empty when it was made.
    const std::string& FailureReason() const { return m_strFailure; }
    // The same as a reason of the catalogue; empty when it has only words.
    const Reason& Failure() const { return m_Failure; }

private:
    CFtpConnection* m_pConnection;
    std::vector<FtpListingEntry> m_matches;
    size_t m_nNext = 0;
    FtpListingEntry m_current;
    std::string m_strFailure;
    Reason m_Failure;
};

// The link's requests wait on the panel, so they never run on the thread of
// an event loop: after ForbidLinkRequestsOnThisThread, a request made on the
// calling thread raises at once instead of waiting. (Abort, which never
// waits, stays allowed.)
void ForbidLinkRequestsOnThisThread();

class CInternetSession {
public:
    explicit CInternetSession(const char* agent = nullptr, DWORD context = 1,
                              DWORD accessType = PRE_CONFIG_INTERNET_ACCESS);
    ~CInternetSession() = default;
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // Logs in and returns the connection (never null), or raises
    // CInternetException. Port 0 means the FTP default, 21. Only active mode
    // is supported, since that is what the panel speaks. `onConnected`, when
    // given, is called (on this thread) once the panel took the TCP
    // connection, before the login's replies. The link connects to
    // `address` (what ResolvePanel gave for `server`), or else resolves
    // `server` itself; its texts name `server` as it was given.
    CFtpConnection* GetFtpConnection(const char* server, const char* user, const char* password,
                                     INTERNET_PORT port = 0, bool passive = false,
                                     const std::function<void()>& onConnected = {},
                                     const std::string& address = {});
    // ResolvePanelAddress, as a request of this session: not on a forbidden
    // thread, refused after Abort, and a refusal kept in the transcript.
    std::string ResolvePanel(const char* server, INTERNET_PORT port = 0);

    // From any thread: the request in progress on the connection made last
    // (or being made) ends at once, and every later request on it raises
    // before it sends anything; a login begun after this fails at once too,
    // until ResumeRequests. Never waits.
    void Abort();
    // A new attempt may connect again.
    void ResumeRequests();

    // Every command and reply of the last connection asked for, with times
    // (the password masked, data bytes only counted); empty before the first.
    // From any thread.
    std::string LastTranscript() const;
    // A new attempt begins: the last one's record goes, even if this one
    // never asks for a connection.
    void ForgetTranscript();
    // The next login adds to the last record instead of starting a new
    // one: a login tried again (a panel that is still starting) keeps its
    // earlier tries in the record.
    void ContinueTranscript();
    // A line of the caller's own in the record (marked "**"), begun if there
    // is none yet. From any thread.
    void NoteInTranscript(const std::string& text);

private:
    std::string m_strAgent;
    mutable std::mutex m_mutex;  // guards what follows: Abort and the transcript come from other threads
    std::shared_ptr<FtpTranscript> m_pLastTranscript;
    std::weak_ptr<FtpControl> m_pCurrent;
    bool m_bAborted = false;
    bool m_bContinueTranscript = false;
};

// The one numeric address (IPv4 "127.0.0.1", IPv6 "::1") that the link
// connects to for the panel at `host` (a name, or an address in any of its
// spellings: "127.1", "2130706433", "0:0:0:0:0:0:0:1"): the first IPv4
// address the name has, else its first IPv6 one; "localhost" is 127.0.0.1
// without asking the system. Raises CInternetException for a host that is
// no valid address, one that cannot be resolved (naming `port` in the
// text), and under TORLUND_LOOPBACK_ONLY=1 for one off loopback, before
// any socket is opened (a name other than "localhost" is not even looked up).
// It may wait on a name server: never on the event loop's thread.
std::string ResolvePanelAddress(const std::string& host, INTERNET_PORT port = 0);

// `text` in quotes for a message, cut short and made printable: it may
// come from outside, and a long one must not flood the window.
std::string Quoted(const std::string& text);

// True when the FTP pattern `pattern` matches `name`, ignoring letter case.
bool MatchesPattern(const std::string& name, const std::string& pattern);
