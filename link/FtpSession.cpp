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
                                                   bool passive, const std::function<void()>& onConnected)
{
    RefuseRequestOnForbiddenThread("The login");
    const std::string host = server ? server : "";
    const auto transcript = std::make_shared<FtpTranscript>();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pLastTranscript = transcript;  // a new attempt: the last one's record goes
    }
    const auto refuse = [&transcript](const std::string& message) {
        transcript->Failure(message);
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
        const auto control =
            std::make_shared<FtpControl>(host, port ? port : INTERNET_DEFAULT_FTP_PORT, transcript);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pCurrent = control;
            if (m_bAborted)
                control->RequestBreakOff();  // stopped before the login began: it sends nothing
        }
        std::unique_ptr<CFtpConnection> connection(new CFtpConnection(control));
        connection->Login(user ? user : "", password ? password : "", onConnected);
        return connection.release();
    } catch (const std::bad_alloc&) {
        throw CInternetException("Not enough memory to connect to the panel.");
    }
}

void CInternetSession::Abort()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bAborted = true;
    if (const std::shared_ptr<FtpControl> current = m_pCurrent.lock())
        current->RequestBreakOff();
}

void CInternetSession::ResumeRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bAborted = false;
    m_pCurrent.reset();
}

std::string CInternetSession::LastTranscript() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pLastTranscript ? m_pLastTranscript->Text() : std::string();
}

void CInternetSession::ForgetTranscript()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pLastTranscript.reset();
}

// ---------------------------------------------------------------------------

CFtpConnection::CFtpConnection(std::shared_ptr<FtpControl> control) : m_pControl(std::move(control)) {}

CFtpConnection::~CFtpConnection()
{
    EndSession();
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
    const std::string message = DescribeFailure(doing, m_pControl->Facts(curlCode, reply));
    m_pControl->transcript->Failure(message);
    throw CInternetException(message, curlCode, reply);
}

void CFtpConnection::Login(const char* user, const char* password, const std::function<void()>& onConnected)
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
    // curl's connect timeout covers the whole FTP login, not only the TCP
    // connect: it gets the login's bound, and the TCP connect is bounded below.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>((kLoginBound - std::chrono::seconds(5)).count()));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(kReplyBound.count()));
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(kDataConnectBound).count()));
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(curl, CURLOPT_MAXCONNECTS, 1L);  // one control connection, never a second login

    curl_easy_setopt(curl, CURLOPT_URL, Url("").c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
    // Nothing took the TCP connection within its bound: the panel cannot be
    // reached, which is not the same as a panel that took it and is silent.
    const auto connectDeadline = Clock::now() + kConnectBound;
    bool bConnected = false;
    const auto unreachable = [&] {
        if (bConnected)
            return false;
        curl_off_t connectTime = 0;
        curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectTime);
        if (connectTime > 0) {
            bConnected = true;
            if (onConnected)
                onConnected();
            return false;
        }
        return Clock::now() >= connectDeadline;
    };
    switch (control.Drive(unreachable, Clock::now() + kLoginBound)) {
    case FtpControl::Stop::Done: break;
    case FtpControl::Stop::Condition: {
        control.EndRequest();
        const std::string message = "Login failed: the panel could not be reached at " + control.PanelName()
                                    + ": nothing took the connection within "
                                    + std::to_string(kConnectBound.count())
                                    + " s (check the address in Panel Settings, the cable, and that the panel is on "
                                      "and on this computer's network).";
        control.transcript->Failure(message);
        throw CInternetException(message, CURLE_OPERATION_TIMEDOUT);
    }
    case FtpControl::Stop::Deadline: Fail(CURLE_OPERATION_TIMEDOUT, "Login failed");
    default: Fail(CURLE_ABORTED_BY_CALLBACK, "Login failed");
    }
    if (control.result != CURLE_OK)
        Fail(control.result, "Login failed");
    if (!bConnected && onConnected)
        onConnected();  // a panel that answered at once
    char* ip = nullptr;
    curl_easy_getinfo(curl, CURLINFO_PRIMARY_IP, &ip);
    control.panelIp = ip ? ip : "";
}

std::vector<std::string> CFtpConnection::ListNames()
{
    RefuseRequestOnForbiddenThread("The listing");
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
    // Each reply has its bound; the data, once the panel began it, must end
    // within the listing's own.
    const auto dataOverdue = [&control] {
        return control.preliminaryReplyAt != Clock::time_point {}
               && Clock::now() - control.preliminaryReplyAt > kListingBound;
    };
    const FtpControl::Stop stop = control.Drive(dataOverdue, Clock::now() + kListingRequestBound);
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    if (stop == FtpControl::Stop::Condition) {
        control.EndRequest();
        throw CInternetException("Listing failed: the panel did not end its listing within "
                                     + std::to_string(kListingBound.count()) + " s.",
                                 CURLE_OPERATION_TIMEDOUT);
    }
    if (stop == FtpControl::Stop::Deadline)
        Fail(CURLE_OPERATION_TIMEDOUT, "Listing failed");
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
    RefuseRequestOnForbiddenThread("Opening the remote file");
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
    RefuseRequestOnForbiddenThread("Closing the session");
    EndSession();
}

void CFtpConnection::EndSession()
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
