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

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using DWORD = unsigned long;
using INTERNET_PORT = unsigned short;

constexpr DWORD PRE_CONFIG_INTERNET_ACCESS = 0;
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FTP_TRANSFER_TYPE_BINARY = 0x00000002;
constexpr INTERNET_PORT INTERNET_DEFAULT_FTP_PORT = 21;

// curl's bounds on the panel's answers. A paced upload is slow by design, so
// there is no bound on the whole transfer, only on each wait for the panel.
constexpr long kConnectTimeoutSeconds = 10;
constexpr long kReplyTimeoutSeconds = 10;
constexpr long kDataConnectTimeoutMs = 10000;

// Our own bounds, on what curl cannot bound alone. Each sits above the curl
// bounds that the wait contains, so that curl's more precise error normally
// comes first.
constexpr std::chrono::seconds kLoginBound(30);      // greeting, USER, PASS, PWD
constexpr std::chrono::seconds kListingBound(20);    // PORT, TYPE, LIST (and NLST), its data, its end
constexpr std::chrono::seconds kStoreStartBound(35); // PORT, TYPE, STOR, the data connection
constexpr std::chrono::seconds kPieceBound(30);      // one piece handed to the data connection
// A panel that takes no data (the bytes sit unacknowledged in our socket)
// for this long has stopped: better to say so now than after the whole file.
constexpr std::chrono::seconds kStallBound(30);
constexpr std::chrono::seconds kFinalReplyBound(kReplyTimeoutSeconds + 5);
// A panel lists a handful of names; anything longer is not a panel's listing.
constexpr size_t kListingCapBytes = 1 << 20;

class CInternetException : public std::runtime_error {
public:
    explicit CInternetException(const std::string& message, int curlCode = 0, long reply = 0)
        : std::runtime_error(message), m_nCurlCode(curlCode), m_nReply(reply)
    {
    }
    int m_nCurlCode;  // 0 when the failure is our own
    long m_nReply;    // the panel's last reply code, 0 when none
};

struct FtpControl;
class FtpTranscript;

// The remote file that a store writes into.
class CInternetFile {
public:
    // Breaks the store off unless it was closed.
    ~CInternetFile();
    CInternetFile(const CInternetFile&) = delete;
    CInternetFile& operator=(const CInternetFile&) = delete;

    // Returns when all `count` bytes are handed to the data connection
    // (within kPieceBound); raises when the store has failed, was broken off
    // or the panel stops taking data.
    void Write(const void* data, unsigned count);
    // Ends the data and waits for the panel's final reply. Returns only when
    // the panel answered 226 or 250 (both confirm a store); raises otherwise,
    // quoting any other final reply, and again on every later call. Then asks
    // the panel the stored size (SIZE) on the same session.
    void Close();
    // What the panel said it holds after the confirmation, in bytes; -1 when it does
    // not tell (no SIZE, 500/502/550) or before Close.
    int64_t StoredSize() const { return m_nStoredSize; }
    // Breaks the store off. From any thread, at any time, also while Write or
    // Close waits on another thread: that call raises at once. The session
    // of the connection ends with it; later calls raise.
    void Abort();

private:
    friend class CFtpConnection;
    friend struct StoreCallbacks;
    explicit CInternetFile(std::shared_ptr<FtpControl> control);
    void Start(const std::string& url);  // raises when the panel refuses the store
    // Ends the store as failed and raises. `ownReason` words what the link
    // itself found, in place of curl's result.
    [[noreturn]] void Fail(int curlCode, long reply, const char* doing, const std::string& ownReason = {});
    // Whether the panel still takes what was handed over, from the bytes
    // our socket holds unacknowledged; false once it has taken none for kStallBound.
    bool PanelTakesData();
    // Ends the store as failed, with `driving` held: takes the file off its
    // connection so that nothing calls back into it.
    void BreakOff();
    void AskStoredSize();  // with `driving` held, after the confirmation
    size_t TakePiece(char* buffer, size_t capacity);  // curl's read callback

    std::shared_ptr<FtpControl> m_pControl;
    const char* m_pPending = nullptr;  // the piece that Write hands to curl
    size_t m_nPending = 0;
    uint64_t m_nHandedOver = 0;        // bytes handed to curl so far
    uint64_t m_nAcknowledged = 0;      // of those, what the panel's end has taken
    std::chrono::steady_clock::time_point m_lastTaken = std::chrono::steady_clock::now();
    bool m_bDataFlowing = false;       // curl asked for the first byte
    bool m_bEnding = false;            // Close: the next call for data gets the end
    bool m_bFinished = false;          // the store is over, confirmed or not
    bool m_bConfirmed = false;
    int64_t m_nStoredSize = -1;
    int m_nFailureCode = 0;
    long m_nFailureReply = 0;
    std::string m_strOwnReason;
};

// One plain file that a listing names.
struct FtpListingEntry {
    std::string name;
    int64_t size = -1;  // in bytes; -1 when the listing does not say (NLST, a bare name)
};

// The plain files that the body of a LIST (or NLST) answer names, in order:
// lines in the Unix style ("-rw-r--r-- 1 owner group 2484 Dec 18 12:00 name"),
// the MS-DOS style ("12-18-26  10:15AM  2484 name") or a bare name each, ended
// by CR LF or LF. Directories, links and devices are left out, and so are
// lines that cannot be read; a listing of bare names keeps every name.
std::vector<FtpListingEntry> ParseListing(const std::string& body);

class CFtpConnection {
public:
    ~CFtpConnection();
    CFtpConnection(const CFtpConnection&) = delete;
    CFtpConnection& operator=(const CFtpConnection&) = delete;

    // Opens `fileName` in the current remote directory for writing.
    CInternetFile* OpenFile(const char* fileName, DWORD access = GENERIC_WRITE,
                            DWORD flags = FTP_TRANSFER_TYPE_BINARY, DWORD context = 1);
    // Ends the session (QUIT, bounded). A remote file still open is broken
    // off first; it stays a valid object that refuses work. Safe to repeat.
    void Close();

private:
    friend class CInternetSession;
    friend class CFtpFileFind;
    explicit CFtpConnection(std::shared_ptr<FtpControl> control);

    void Login(const char* user, const char* password);
    // The plain files of the current remote directory: LIST, or NLST where
    // the panel refuses LIST (500, 502, 504); within kListingBound in all,
    // and kListingCapBytes for each answer. Raises when the listing cannot be
    // made, or its final reply is neither 226 nor 250.
    std::vector<FtpListingEntry> ListFiles();
    // One listing request (`namesOnly`: NLST) until `deadline`; its body in
    // `body`. Returns curl's result code; raises when the request was broken off,
    // ran out of time or sent too much.
    int List(bool namesOnly, std::chrono::steady_clock::time_point deadline, std::string& body);
    std::string Url(const std::string& path) const;
    [[noreturn]] void Fail(int curlCode, const char* doing) const;

    std::shared_ptr<FtpControl> m_pControl;
};

// The plain files of the current remote directory that match a pattern,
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
    // Always false: the listing keeps plain files only (a bare name is taken for one).
    bool IsDirectory() const { return false; }
    void Close();
    // Why the last listing could not be made; empty when it was made.
    const std::string& FailureReason() const { return m_strFailure; }

private:
    CFtpConnection* m_pConnection;
    std::vector<FtpListingEntry> m_matches;
    size_t m_nNext = 0;
    FtpListingEntry m_current;
    std::string m_strFailure;
};

class CInternetSession {
public:
    explicit CInternetSession(const char* agent = nullptr, DWORD context = 1,
                              DWORD accessType = PRE_CONFIG_INTERNET_ACCESS);
    ~CInternetSession() = default;
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // Logs in and returns the connection (never null), or raises
    // CInternetException. Port 0 means the FTP default, 21. Only active mode
    // is supported, since that is what the panel speaks.
    CFtpConnection* GetFtpConnection(const char* server, const char* user, const char* password,
                                     INTERNET_PORT port = 0, bool passive = false);

    // Every command and reply of the last connection asked for, with times
    // (the password masked, data bytes only counted); empty before the first.
    std::string LastTranscript() const;
    // A new attempt begins: the last one's record goes, even if this one
    // never asks for a connection.
    void ForgetTranscript() { m_pLastTranscript.reset(); }

private:
    std::string m_strAgent;
    std::shared_ptr<FtpTranscript> m_pLastTranscript;
};

// A one-line message for a failed request, from curl's result code and the
// panel's last reply, or from `refusal`: a failure reply line that the panel
// sent of its own accord (a full disk's 452), when there was one.
std::string DescribeFailure(const char* doing, int curlCode, long reply, const std::string& panel,
                            bool foreignPeer = false, const std::string& refusal = {});

// `text` in quotes for a message, cut short and made printable: it may
// come from outside, and a long one must not flood the window.
std::string Quoted(const std::string& text);

// True when the FTP pattern `pattern` matches `name`, ignoring letter case.
bool MatchesPattern(const std::string& name, const std::string& pattern);
