/*
 * Stores files on an FTP server through libcurl, in active mode, and lists the names there. A
 * session checks the address and login data and hands out a connection, whose one curl handle
 * carries the login, the listings and the stores in turn. OpenFile starts a store on a thread of
 * its own, because curl pulls data through a callback while the caller pushes it with Write; the
 * two meet in TakePiece under the file's mutex and condition variable. The caller then writes its
 * pieces and calls Close, which alone tells whether the store succeeded. Destroying a file without
 * Close breaks the store off.
 */
#include "FtpLink.h"

#include "PeerCheck.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <fnmatch.h>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Our own waits on the perform thread sit above curl's bounds, so that curl's
// more precise error normally arrives first.
constexpr auto kStoreStartBound = std::chrono::seconds(kConnectTimeoutSeconds + kReplyTimeoutSeconds)
                                  + std::chrono::milliseconds(kDataConnectTimeoutMs) + 5s;
// The longest that one Write waits for curl to take its whole piece.
constexpr auto kPieceTakenBound = 30s;
// Counted from the moment Close announces the end of data; it has to cover the rest of the sending
// as well as the wait for the final reply.
constexpr auto kFinalReplyBound = std::chrono::seconds(kReplyTimeoutSeconds) + 5s;

CURL* Handle(void* p) { return static_cast<CURL*>(p); }

// The text must not be null; callers put "" in its place. The cast matters where char is signed: a
// UTF-8 byte such as 0xC3 would otherwise count as -61, fall below 0x20 and be refused as a
// control character.
bool HasControlCharacter(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f)
            return true;
    return false;
}

// Only the exact value "1" switches the limit on; "true", "01" or an unset variable leave it off.
// The environment is read again at each call.
bool LoopbackOnly()
{
    const char* value = std::getenv("TORLUND_LOOPBACK_ONLY");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Claims every byte as handled, since curl ends a transfer with a write error when the count
// returned differs from the count given. Without a write function curl would print the body to
// standard output.
size_t DiscardBody(char*, size_t size, size_t nitems, void*) { return size * nitems; }

// `target` is the std::string given as CURLOPT_WRITEDATA. curl may call this many times for one
// listing and cut it anywhere, even inside a name, so the body is split into lines only once it is
// complete.
size_t CollectBody(char* data, size_t size, size_t nitems, void* target)
{
    static_cast<std::string*>(target)->append(data, size * nitems);
    return size * nitems;
}

}  // namespace

// curl calls these with its own exact signatures.
struct CurlCallbacks {
    // curl asks this for each socket it sets up, but only the accepted data connection is checked:
    // in active mode we listen, and any computer could connect first. The error makes curl end
    // with CURLE_ABORTED_BY_CALLBACK, the same code as our own break-off, so m_bForeignPeer is
    // what lets DescribeFailure tell the two apart.
    static int SocketOption(void* self, curl_socket_t socket, curlsocktype purpose)
    {
        auto* connection = static_cast<CFtpConnection*>(self);
        if (purpose == CURLSOCKTYPE_ACCEPT && !IsPanelPeer(socket, connection->m_strPanelIp)) {
            connection->m_bForeignPeer = true;
            return CURL_SOCKOPT_ERROR;
        }
        return CURL_SOCKOPT_OK;
    }

    // Runs on the file's perform thread and may block there until the caller writes, closes or
    // aborts.
    static size_t Read(char* buffer, size_t size, size_t nitems, void* self)
    {
        return static_cast<CInternetFile*>(self)->TakePiece(buffer, size * nitems);
    }

    static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // curl calls this about once a second even while a send is stuck, so
        // an abort reaches a store that the panel no longer reads.
        return static_cast<CInternetFile*>(self)->IsAborting() ? 1 : 0;
    }
};

// Case is ignored, so "*.BAK" matches "panel.bak". A leading dot must be matched by a dot in the
// pattern: "*" does not match ".config".
bool MatchesPattern(const std::string& name, const std::string& pattern)
{
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

// ---------------------------------------------------------------------------

CInternetSession::CInternetSession(const char* agent, DWORD /*context*/, DWORD /*accessType*/)
    : m_strAgent(agent ? agent : "Torlund")
{
    // curl's global setup is to run once per process, and not while another thread does the same;
    // call_once ensures both when several sessions are created.
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// All checks come before the first socket is opened. Port 0 stands for the default FTP port, and a
// null user or password for an empty one. The caller owns the returned connection and must delete
// it.
CFtpConnection* CInternetSession::GetFtpConnection(const char* server, const char* user,
                                                   const char* password, INTERNET_PORT port,
                                                   bool passive)
{
    const std::string host = server ? server : "";
    if (passive)
        throw CInternetException("Passive mode is not supported: the panel opens no data port.");
    if (!IsValidHost(host))
        throw CInternetException("\"" + host + "\" is not a valid panel address.");
    if (LoopbackOnly() && !IsLoopbackHost(host))
        throw CInternetException("Refused to connect to " + host
                                 + ": TORLUND_LOOPBACK_ONLY=1 allows only loopback addresses.");
    // A line break would let the name or password smuggle in another command.
    if (HasControlCharacter(user ? user : "") || HasControlCharacter(password ? password : ""))
        throw CInternetException("The user name or password contains a control character.");

    // Login raises an exception on failure; the unique_ptr then destroys the connection, whose
    // destructor frees the curl handle.
    std::unique_ptr<CFtpConnection> connection(new CFtpConnection);
    connection->Login(host, port ? port : INTERNET_DEFAULT_FTP_PORT, user ? user : "",
                      password ? password : "");
    return connection.release();
}

// ---------------------------------------------------------------------------

CFtpConnection::~CFtpConnection()
{
    Close();
}

std::string CFtpConnection::Url(const std::string& path) const
{
    const bool v6 = m_strHost.find(':') != std::string::npos;
    std::string url = "ftp://" + (v6 ? "[" + m_strHost + "]" : m_strHost) + ":"
                      + std::to_string(m_nPort) + "/";
    if (!path.empty()) {
        char* escaped = curl_easy_escape(Handle(m_curl), path.c_str(), static_cast<int>(path.size()));
        url += escaped ? escaped : "";
        curl_free(escaped);
    }
    return url;
}

long CFtpConnection::LastReply() const
{
    long reply = 0;
    curl_easy_getinfo(Handle(m_curl), CURLINFO_RESPONSE_CODE, &reply);
    return reply;
}

// Builds for example "Login failed: the panel refused the user name or password (panel reply
// 530)." A reply of 0 means that none came and is left out. Codes without a case of their own get
// curl's own wording.
std::string DescribeFailure(const char* doing, int curlCode, long reply, const std::string& panel,
                            bool foreignPeer)
{
    std::string what;
    switch (curlCode) {
    case CURLE_LOGIN_DENIED: what = "the panel refused the user name or password"; break;
    case CURLE_COULDNT_CONNECT: what = "nothing answers at " + panel; break;
    case CURLE_COULDNT_RESOLVE_HOST: what = "the address " + panel + " cannot be resolved"; break;
    case CURLE_OPERATION_TIMEDOUT: what = "the panel did not answer in time"; break;
    case CURLE_WEIRD_SERVER_REPLY: what = "the panel gave an unexpected answer"; break;
    case CURLE_UPLOAD_FAILED: what = "the panel refused to store the file"; break;
    case CURLE_PARTIAL_FILE: what = "the panel reported the store as incomplete"; break;
    case CURLE_FTP_PORT_FAILED: what = "the panel refused the data port"; break;
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT: what = "the panel did not open the data connection"; break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: what = "the connection to the panel was lost"; break;
    case CURLE_ABORTED_BY_CALLBACK:
        what = foreignPeer ? "a computer other than the panel connected to the data port"
                              : "the transfer was broken off";
        break;
    default: what = curl_easy_strerror(static_cast<CURLcode>(curlCode)); break;
    }
    std::string message = std::string(doing) + ": " + what;
    if (reply > 0)
        message += " (panel reply " + std::to_string(reply) + ")";
    return message + ".";
}

// Always throws. The reply is read from the handle, so this must run before another request on it
// replaces the code.
void CFtpConnection::Fail(int curlCode, const char* doing) const
{
    const long reply = LastReply();
    throw CInternetException(
        DescribeFailure(doing, curlCode, reply, m_strHost + " port " + std::to_string(m_nPort), m_bForeignPeer),
        curlCode, reply);
}

// Makes a request without a body, which connects and logs in but opens no data connection. curl
// keeps the control connection in the handle, and later requests reuse it. Host and port are
// stored first because Url and Fail read them.
void CFtpConnection::Login(const std::string& host, INTERNET_PORT port, const char* user,
                           const char* password)
{
    m_strHost = host;
    m_nPort = port;
    m_curl = curl_easy_init();
    if (m_curl == nullptr)
        throw CInternetException("Cannot start the FTP client.");
    CURL* curl = Handle(m_curl);
    // Options that hold for every request on this control connection.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps curl from using signals for its timeouts, which do not mix with requests made on other
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERNAME, user);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password);
    curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");  // active mode on the control connection's address
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 0L);  // plain PORT, what an embedded panel speaks
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kReplyTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, kDataConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &CurlCallbacks::SocketOption);
    // curl keeps this pointer as long as the handle lives, so the connection object must stay at
    // its address.
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
    // curl sends no CWD and puts the name into the command itself, so the session's directory does
    // not change between requests.
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));

    curl_easy_setopt(curl, CURLOPT_URL, Url("").c_str());
    // Stays set on the handle, so ListNames and Start each have to switch it off.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK)
        Fail(result, "Login failed");
    char* ip = nullptr;
    // The string belongs to curl and may change with the next request, hence the copy.
    // SocketOption compares data connections with this address.
    curl_easy_getinfo(curl, CURLINFO_PRIMARY_IP, &ip);
    m_strPanelIp = ip ? ip : "";
}

std::vector<std::string> CFtpConnection::ListNames()
{
    CURL* curl = Handle(m_curl);
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, Url("").c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);  // NLST
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl);
    // Restored before the result is looked at, so that a failed listing leaves the handle fit for
    // the next request too. WRITEDATA still points at the local `body` afterwards; DiscardBody
    // never touches it.
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
    if (result != CURLE_OK)
        Fail(result, "Listing failed");

    // Cuts the body into bare names. "/data/A.BAK\r\nB.BAK" gives "A.BAK" (the line ends at 12,
    // the next starts at 13) and "B.BAK", whose missing line end is replaced by the end of the
    // body. Empty lines, and entries that end in a slash, leave nothing and are dropped.
    std::vector<std::string> names;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos)
            end = body.size();
        std::string line = body.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t slash = line.find_last_of('/');
        if (slash != std::string::npos)
            line.erase(0, slash + 1);
        if (!line.empty())
            names.push_back(line);
        start = end + 1;
    }
    return names;
}

// Opens a store whatever access is asked for. One file at a time, since the connection has a
// single curl handle. The caller owns the returned file; m_pOpenFile only refers to it until
// Finish clears it.
CInternetFile* CFtpConnection::OpenFile(const char* fileName, DWORD /*access*/, DWORD /*flags*/,
                                        DWORD /*context*/)
{
    if (m_curl == nullptr)
        throw CInternetException("The connection to the panel is closed.");
    if (m_pOpenFile != nullptr)
        throw CInternetException("A file is already open on this connection.");
    const std::string name = fileName ? fileName : "";
    if (name.empty() || name.find('/') != std::string::npos || HasControlCharacter(name.c_str()))
        throw CInternetException("\"" + name + "\" is not a valid remote file name.");

    std::unique_ptr<CInternetFile> file(new CInternetFile(*this));
    file->Start(Url(name));
    // Set only after Start succeeded: when it throws, the file is destroyed at once and no pointer
    // to it remains.
    m_pOpenFile = file.get();
    return file.release();
}

void CFtpConnection::Close()
{
    if (m_pOpenFile != nullptr) {
        m_pOpenFile->Abort();
        m_pOpenFile->m_pConnection = nullptr;
        m_pOpenFile = nullptr;
    }
    if (m_curl != nullptr) {
        curl_easy_cleanup(Handle(m_curl));  // sends QUIT, bounded by the reply timeout
        m_curl = nullptr;
    }
}

// ---------------------------------------------------------------------------

CFtpFileFind::CFtpFileFind(CFtpConnection* connection, DWORD /*context*/) : m_pConnection(connection)
{
}

// Makes a fresh listing at each call and keeps all its names, matching or not. False means either
// that no name matches or that the listing failed; a null pattern is taken as "*".
bool CFtpFileFind::FindFile(const char* pattern, DWORD /*flags*/)
{
    Close();
    try {
        m_names = m_pConnection->ListNames();
    } catch (const CInternetException&) {
        return false;  // a listing that cannot be made finds nothing
    }
    for (const std::string& name : m_names)
        if (MatchesPattern(name, pattern ? pattern : "*"))
            return true;
    return false;
}

// ---------------------------------------------------------------------------

CInternetFile::CInternetFile(CFtpConnection& connection)
    : m_pConnection(&connection),
      m_strPanel(connection.m_strHost + " port " + std::to_string(connection.m_nPort))
{
}

// Has no effect after Close. Otherwise the thread must be joined here, because destroying a
// std::thread that is still joinable terminates the program.
CInternetFile::~CInternetFile()
{
    Abort();
}

// Takes no lock, because Write calls it with m_mutex held and the mutex cannot be locked twice.
void CInternetFile::Fail(int curlCode, long reply, const char* doing) const
{
    throw CInternetException(DescribeFailure(doing, curlCode, reply, m_strPanel, m_bForeignPeer), curlCode,
                             reply);
}

bool CInternetFile::IsAborting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bAborting;
}

// All options are set before the thread starts: a curl handle may be used by one thread at a time,
// and from then until the join in Finish it belongs to the perform thread.
void CInternetFile::Start(const std::string& url)
{
    CURL* curl = Handle(m_pConnection->m_curl);
    m_pConnection->m_bForeignPeer = false;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);  // STOR in image type
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &CurlCallbacks::Read);
    curl_easy_setopt(curl, CURLOPT_READDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlCallbacks::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);

    m_perform = std::thread([this, curl] {
        const CURLcode result = curl_easy_perform(curl);
        long reply = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
        // Result, reply and the done flag change under one lock, so whoever sees m_bPerformDone
        // also sees the values that go with it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bForeignPeer = m_pConnection->m_bForeignPeer;
        m_nResult = result;
        m_nReply = reply;
        m_bPerformDone = true;
        m_changed.notify_all();
    });

    // The first call for data comes only once the panel accepted STOR and
    // the data connection is up; a refusal ends the perform before it.
    bool flowing;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, kStoreStartBound, [this] { return m_bDataFlowing || m_bPerformDone; });
        // Both are needed: curl may have asked for data and then failed before this thread woke.
        flowing = m_bDataFlowing && !m_bPerformDone;
    }
    if (!flowing) {
        // Joins the thread, so the result and reply read below are final and need no lock.
        Finish(false);
        const bool timedOut = m_nResult == CURLE_OK;
        Fail(timedOut ? CURLE_OPERATION_TIMEDOUT : m_nResult, m_nReply, "Opening the remote file failed");
    }
}

// Hands curl the next part of the caller's piece, on the perform thread. With a capacity of 65536,
// a Write of 100000 bytes is taken in two calls, 65536 and then 34464; only the second clears
// m_pPending and wakes Write. Copying under the lock keeps Write from returning, and its caller
// from freeing the buffer, in the middle of the copy.
size_t CInternetFile::TakePiece(char* buffer, size_t capacity)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_bDataFlowing) {
        m_bDataFlowing = true;
        m_changed.notify_all();
    }
    m_changed.wait(lock, [this] { return m_pPending != nullptr || m_bEnding || m_bAborting; });
    // Checked before the end of data: returning 0 here would end the store in good order, and the
    // panel could confirm a file cut short.
    if (m_bAborting)
        return CURL_READFUNC_ABORT;
    if (m_pPending == nullptr)
        return 0;  // end of data: curl closes the data connection and awaits 226
    const size_t n = std::min(capacity, m_nPending);
    std::memcpy(buffer, m_pPending, n);
    m_pPending += n;
    m_nPending -= n;
    if (m_nPending == 0) {
        m_pPending = nullptr;
        m_changed.notify_all();
    }
    return n;
}

// Blocks until curl has copied the whole piece, so the buffer need only live until the return.
// That does not mean the panel has it; a later Write or Close reports a loss.
void CInternetFile::Write(const void* data, unsigned count)
{
    // An empty piece must not reach TakePiece, which would return 0 bytes for it, and curl takes
    // that as the end of the file.
    if (count == 0)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bPerformDone || m_bEnding || m_bAborting)
        Fail(m_bPerformDone ? m_nResult : CURLE_ABORTED_BY_CALLBACK, m_nReply, "Writing to the panel failed");
    m_pPending = static_cast<const char*>(data);
    m_nPending = count;
    m_changed.notify_all();
    // Also wakes when the perform ends, since nobody would take the piece after that.
    const bool taken = m_changed.wait_for(lock, kPieceTakenBound,
                                          [this] { return m_pPending == nullptr || m_bPerformDone; });
    if (taken && m_pPending == nullptr)
        return;
    m_pPending = nullptr;  // the caller's buffer is not ours past this point
    Fail(m_bPerformDone ? m_nResult : CURLE_OPERATION_TIMEDOUT, m_nReply, "Writing to the panel failed");
}

// Ends the data and waits for the verdict: m_bEnding makes TakePiece return 0, curl closes the
// data connection and reads the final reply. Throws unless curl succeeded and that reply is 226.
void CInternetFile::Close()
{
    {
        // A store already ended (or broken off) falls through to its verdict.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_bEnding = true;
        m_changed.notify_all();
        if (!m_changed.wait_for(lock, kFinalReplyBound, [this] { return m_bPerformDone; })) {
            // Finish locks the same mutex and the perform thread needs it to record its result, so
            // joining with it held would never end.
            lock.unlock();
            Finish(false);
            Fail(CURLE_OPERATION_TIMEDOUT, 0, "The panel did not confirm the backup");
        }
    }
    // Only joins and detaches here; the perform is already done and is not marked as aborted.
    Finish(true);
    // Only the final 226 proves that the panel holds the whole file.
    if (m_nResult != CURLE_OK || m_nReply != 226)
        Fail(m_nResult == CURLE_OK ? CURLE_PARTIAL_FILE : m_nResult, m_nReply,
             "The panel did not confirm the backup");
}

void CInternetFile::Abort()
{
    Finish(false);
}

// Joins the perform thread and gives the handle back to the connection; with `ending` false it
// first breaks the store off. Only the first complete run has an effect, so Close, Abort and the
// destructor can follow one another. It must not be called from a curl callback, as the thread
// would then join itself.
void CInternetFile::Finish(bool ending)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bJoined)
            return;
        if (!ending)
            m_bAborting = true;
        // Wakes a TakePiece that waits for data; curl cannot call Progress while it is blocked
        // there.
        m_changed.notify_all();
    }
    // The lock is released by now, because the perform thread takes it to publish its result.
    // There is no thread to join if Start never got as far as creating one.
    if (m_perform.joinable())
        m_perform.join();  // curl's own bounds and the progress callback end it
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bJoined = true;
    if (m_pConnection == nullptr)
        return;
    // Frees the connection for the next OpenFile.
    if (m_pConnection->m_pOpenFile == this)
        m_pConnection->m_pOpenFile = nullptr;
    // Later performs on this connection must not call back into this file.
    CURL* curl = Handle(m_pConnection->m_curl);
    // Touching the handle is allowed only after the join above.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
}
