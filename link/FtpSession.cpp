// The session with the panel: login, the listing and the end of the session,
// each a request on the connection's multi handle, bounded.

#include "FtpControl.h"
#include "FtpLink.h"
#include "FtpTranscript.h"
#include "PeerCheck.h"

#include <cstdlib>
#include <cstring>
#include <fnmatch.h>

namespace {

using Clock = FtpControl::Clock;

bool HasControlCharacter(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f)
            return true;
    return false;
}

bool LoopbackOnly()
{
    const char* value = std::getenv("TORLUND_LOOPBACK_ONLY");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

size_t DiscardBody(char*, size_t size, size_t nitems, void*) { return size * nitems; }

struct Listing {
    std::string body;
    bool tooLong = false;
};

size_t CollectListing(char* data, size_t size, size_t nitems, void* target)
{
    auto* listing = static_cast<Listing*>(target);
    const size_t n = size * nitems;
    if (listing->body.size() + n > kListingCapBytes) {
        listing->tooLong = true;
        return 0;  // curl ends the listing with a write error
    }
    listing->body.append(data, n);
    return n;
}

std::vector<std::string> SplitNames(const std::string& body)
{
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

}  // namespace

bool MatchesPattern(const std::string& name, const std::string& pattern)
{
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

// ---------------------------------------------------------------------------

CInternetSession::CInternetSession(const char* agent, DWORD /*context*/, DWORD /*accessType*/)
    : m_strAgent(agent ? agent : "Torlund")
{
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CFtpConnection* CInternetSession::GetFtpConnection(const char* server, const char* user,
                                                   const char* password, INTERNET_PORT port,
                                                   bool passive)
{
    const std::string host = server ? server : "";
    m_pLastTranscript = std::make_shared<FtpTranscript>();  // a new attempt: the last one's record goes
    const auto refuse = [this](const std::string& message) {
        m_pLastTranscript->Failure(message);
        throw CInternetException(message);
    };
    if (passive)
        refuse("Passive mode is not supported: the panel opens no data port.");
    if (!IsValidHost(host))
        refuse(Quoted(host) + " is not a valid panel address.");
    if (LoopbackOnly() && !IsLoopbackHost(host))
        refuse("Refused to connect to " + host + ": TORLUND_LOOPBACK_ONLY=1 allows only loopback addresses.");
    // A line break would let the name or password smuggle in another command.
    if (HasControlCharacter(user ? user : "") || HasControlCharacter(password ? password : ""))
        refuse("The user name or password contains a control character.");

    try {
        std::unique_ptr<CFtpConnection> connection(new CFtpConnection(
            std::make_shared<FtpControl>(host, port ? port : INTERNET_DEFAULT_FTP_PORT, m_pLastTranscript)));
        connection->Login(user ? user : "", password ? password : "");
        return connection.release();
    } catch (const std::bad_alloc&) {
        throw CInternetException("Not enough memory to connect to the panel.");
    }
}

std::string CInternetSession::LastTranscript() const
{
    return m_pLastTranscript ? m_pLastTranscript->Text() : std::string();
}

// ---------------------------------------------------------------------------

CFtpConnection::CFtpConnection(std::shared_ptr<FtpControl> control) : m_pControl(std::move(control)) {}

CFtpConnection::~CFtpConnection()
{
    Close();
}

std::string CFtpConnection::Url(const std::string& path) const
{
    std::string url = m_pControl->DirectoryUrl();
    if (!path.empty()) {
        char* escaped = curl_easy_escape(m_pControl->easy, path.c_str(), static_cast<int>(path.size()));
        url += escaped ? escaped : "";
        curl_free(escaped);
    }
    return url;
}

void CFtpConnection::Fail(int curlCode, const char* doing) const
{
    const long reply = m_pControl->LastReply();
    const std::string message =
        DescribeFailure(doing, curlCode, reply, m_pControl->PanelName(), m_pControl->foreignPeer);
    m_pControl->transcript->Failure(message);
    throw CInternetException(message, curlCode, reply);
}

void CFtpConnection::Login(const char* user, const char* password)
{
    FtpControl& control = *m_pControl;
    std::lock_guard<std::mutex> lock(control.driving);
    CURL* curl = control.easy;
    // Options that hold for every request on this control connection.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERNAME, user);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password);
    curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");  // active mode on the control connection's address
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 0L);  // plain PORT, what an embedded panel speaks
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kReplyTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, kDataConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(curl, CURLOPT_MAXCONNECTS, 1L);  // one control connection, never a second login

    curl_easy_setopt(curl, CURLOPT_URL, Url("").c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
    switch (control.Drive({}, Clock::now() + kLoginBound)) {
    case FtpControl::Stop::Done: break;
    case FtpControl::Stop::Deadline: Fail(CURLE_OPERATION_TIMEDOUT, "Login failed");
    default: Fail(CURLE_ABORTED_BY_CALLBACK, "Login failed");
    }
    if (control.result != CURLE_OK)
        Fail(control.result, "Login failed");
    char* ip = nullptr;
    curl_easy_getinfo(curl, CURLINFO_PRIMARY_IP, &ip);
    control.panelIp = ip ? ip : "";
}

std::vector<std::string> CFtpConnection::ListNames()
{
    FtpControl& control = *m_pControl;
    std::lock_guard<std::mutex> lock(control.driving);
    if (!control.SessionAlive())
        throw CInternetException("Listing failed: the session with the panel has ended.");
    CURL* curl = control.easy;
    control.foreignPeer = false;
    Listing listing;
    curl_easy_setopt(curl, CURLOPT_URL, Url("").c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);  // NLST
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectListing);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &listing);
    const FtpControl::Stop stop = control.Drive({}, Clock::now() + kListingBound);
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    if (stop == FtpControl::Stop::Deadline)
        throw CInternetException("Listing failed: the panel did not end its listing within "
                                     + std::to_string(kListingBound.count()) + " s.",
                                 CURLE_OPERATION_TIMEDOUT);
    if (stop != FtpControl::Stop::Done)
        Fail(CURLE_ABORTED_BY_CALLBACK, "Listing failed");
    if (listing.tooLong)
        throw CInternetException("Listing failed: the panel sent a listing of more than "
                                     + std::to_string(kListingCapBytes >> 20) + " MiB, which no panel has.",
                                 CURLE_WRITE_ERROR);
    if (control.result != CURLE_OK)
        Fail(control.result, "Listing failed");
    return SplitNames(listing.body);
}

CInternetFile* CFtpConnection::OpenFile(const char* fileName, DWORD /*access*/, DWORD /*flags*/,
                                        DWORD /*context*/)
{
    const std::string name = fileName ? fileName : "";
    if (name.empty() || name.find('/') != std::string::npos || HasControlCharacter(name.c_str()))
        throw CInternetException(Quoted(name) + " is not a valid remote file name.");
    try {
        std::unique_ptr<CInternetFile> file(new CInternetFile(m_pControl));
        file->Start(Url(name));
        return file.release();
    } catch (const std::bad_alloc&) {
        throw CInternetException("Not enough memory to open the remote file.");
    }
}

void CFtpConnection::Close()
{
    FtpControl& control = *m_pControl;
    control.RequestBreakOff();  // a request that waits on another thread gives up now
    std::lock_guard<std::mutex> lock(control.driving);
    if (control.openFile != nullptr)
        control.openFile->BreakOff();  // curl drops the session with the store
    control.breakOff = false;          // it woke whoever waited; what stands may still say goodbye
    control.EndSession();
}

// ---------------------------------------------------------------------------

CFtpFileFind::CFtpFileFind(CFtpConnection* connection, DWORD /*context*/) : m_pConnection(connection) {}

bool CFtpFileFind::FindFile(const char* pattern, DWORD /*flags*/)
{
    Close();
    m_strFailure.clear();
    try {
        m_names = m_pConnection->ListNames();
    } catch (const CInternetException& e) {
        m_strFailure = e.what();
        return false;  // a listing that cannot be made finds nothing
    }
    for (const std::string& name : m_names)
        if (MatchesPattern(name, pattern ? pattern : "*"))
            return true;
    return false;
}
