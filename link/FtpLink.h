#pragma once
// The FTP link to the panel: plain FTP (RFC 959), active mode, one control
// connection per CFtpConnection. Every wait on the panel is bounded.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using DWORD = unsigned long;
using INTERNET_PORT = unsigned short;

constexpr DWORD PRE_CONFIG_INTERNET_ACCESS = 0;
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FTP_TRANSFER_TYPE_BINARY = 0x00000002;
constexpr INTERNET_PORT INTERNET_DEFAULT_FTP_PORT = 21;

// Bounds on the panel's answers. A paced upload is slow by design, so there
// is no bound on the whole transfer, only on each wait for the panel.
constexpr long kConnectTimeoutSeconds = 10;
constexpr long kReplyTimeoutSeconds = 10;
constexpr long kDataConnectTimeoutMs = 10000;

class CInternetException : public std::runtime_error {
public:
    explicit CInternetException(const std::string& message, int curlCode = 0, long reply = 0)
        : std::runtime_error(message), m_nCurlCode(curlCode), m_nReply(reply)
    {
    }
    int m_nCurlCode;  // 0 when the failure is our own
    long m_nReply;    // the panel's last reply code, 0 when none
};

class CFtpConnection;

// The remote file that a store writes into. Write hands pieces to the data
// connection; Close ends the data and waits for the panel's verdict.
class CInternetFile {
public:
    ~CInternetFile();
    CInternetFile(const CInternetFile&) = delete;
    CInternetFile& operator=(const CInternetFile&) = delete;

    // Returns when curl has taken all `count` bytes; raises CInternetException
    // when the store has failed or the panel stops taking data.
    void Write(const void* data, unsigned count);
    // Ends the data and waits for the panel's final reply. Returns only when
    // the panel answered 226; raises CInternetException otherwise.
    void Close();
    // Breaks the store off without waiting for a verdict. Safe to call from
    // any thread, also while Write waits.
    void Abort();

private:
    friend class CFtpConnection;
    explicit CInternetFile(CFtpConnection& connection);
    [[noreturn]] void Fail(int curlCode, long reply, const char* doing) const;
    void Start(const std::string& url);  // raises when the panel refuses the store
    void Finish(bool ending);            // ends the perform and joins its thread

    friend struct CurlCallbacks;
    size_t TakePiece(char* buffer, size_t capacity);  // on the perform thread
    bool IsAborting() const;

    CFtpConnection* m_pConnection;  // null once the connection has closed
    const std::string m_strPanel;   // for messages after the connection is gone
    std::thread m_perform;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    const char* m_pPending = nullptr;  // piece that Write hands to curl
    size_t m_nPending = 0;
    bool m_bDataFlowing = false;       // curl asked for the first byte
    bool m_bEnding = false;
    bool m_bAborting = false;
    bool m_bPerformDone = false;
    bool m_bJoined = false;
    bool m_bForeignPeer = false;
    int m_nResult = 0;
    long m_nReply = 0;
};

class CFtpConnection {
public:
    ~CFtpConnection();
    CFtpConnection(const CFtpConnection&) = delete;
    CFtpConnection& operator=(const CFtpConnection&) = delete;

    // Opens `fileName` in the current remote directory for writing.
    CInternetFile* OpenFile(const char* fileName, DWORD access = GENERIC_WRITE,
                            DWORD flags = FTP_TRANSFER_TYPE_BINARY, DWORD context = 1);
    // Ends the session (QUIT). An open remote file is broken off first.
    void Close();

private:
    friend class CInternetSession;
    friend class CFtpFileFind;
    friend class CInternetFile;
    CFtpConnection() = default;

    void Login(const std::string& host, INTERNET_PORT port, const char* user, const char* password);
    std::vector<std::string> ListNames();
    std::string Url(const std::string& path) const;
    [[noreturn]] void Fail(int curlCode, const char* doing) const;
    long LastReply() const;

    friend struct CurlCallbacks;

    void* m_curl = nullptr;  // the easy handle is the control connection
    std::string m_strHost;
    INTERNET_PORT m_nPort = 0;
    std::string m_strPanelIp;  // peer of the control connection
    bool m_bForeignPeer = false;
    CInternetFile* m_pOpenFile = nullptr;
};

// Whether the current remote directory holds an entry matching a pattern.
// The listing is read at once; the names are matched here, without regard
// to letter case, since servers differ on patterns.
class CFtpFileFind {
public:
    explicit CFtpFileFind(CFtpConnection* connection, DWORD context = 1);
    ~CFtpFileFind() { Close(); }
    // True when an entry matches; a refused or failed listing finds nothing.
    bool FindFile(const char* pattern, DWORD flags = INTERNET_FLAG_RELOAD);
    void Close() { m_names.clear(); }

private:
    CFtpConnection* m_pConnection;
    std::vector<std::string> m_names;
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

private:
    std::string m_strAgent;
};

// A one-line message for a failed request, from curl's result code and the
// panel's last reply.
std::string DescribeFailure(const char* doing, int curlCode, long reply, const std::string& panel,
                            bool foreignPeer = false);

// True when the FTP pattern `pattern` matches `name`, ignoring letter case.
bool MatchesPattern(const std::string& name, const std::string& pattern);
