// The session with the panel: login, the listing and the end of the session,
// each a request on the connection's multi handle, bounded. The listing is
// read here rather than by curl's wildcard matching, which would fetch each
// matching file and knows neither bare names nor a line it cannot read.

#include "FtpControl.h"
#include "FtpLink.h"
#include "FtpTranscript.h"
#include "PeerCheck.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fnmatch.h>
#include <strings.h>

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

// One word of a listing line, and where it ends in the line.
struct Word {
    std::string text;
    size_t end;
};

std::vector<Word> SplitWords(const std::string& line)
{
    std::vector<Word> words;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i == line.size())
            return words;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        words.push_back({line.substr(start, i - start), i});
    }
}

bool IsDigits(const std::string& text, size_t least, size_t most)
{
    if (text.size() < least || text.size() > most)
        return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// `text` is digits and the separators at the places `shape` has them:
// "99-99-99" takes "12-18-26".
bool HasShape(const std::string& text, const char* shape)
{
    if (text.size() != std::strlen(shape))
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (shape[i] == '9' ? !digit : text[i] != shape[i])
            return false;
    }
    return true;
}

bool IsClock(const std::string& text)
{
    return HasShape(text, "99:99") || HasShape(text, "9:99") || HasShape(text, "99:99:99");
}

// A day of the month as ls writes it in some language: "18", "18." (German),
// "18日" (Japanese, Chinese), and a month written in digits ("12月") looks the
// same. The month's own word may be anything ("Dec", "Dez", "déc.").
bool IsDayLike(const std::string& text)
{
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    if (digits == 0 || digits > 2)
        return false;
    for (size_t i = digits; i < text.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// The last word of a date: a time of day, or a year for an older file.
bool IsTimeOrYear(const std::string& text)
{
    return IsClock(text) || IsDigits(text, 4, 4);
}

// The mode of a Unix listing, "-rw-r--r--": its first letter names the kind.
bool IsUnixMode(const std::string& text)
{
    if (text.size() < 10 || std::strchr("-dlbcpsD", text[0]) == nullptr)
        return false;
    for (size_t i = 1; i < 10; ++i)
        if (std::strchr("rwxsStTlL-", text[i]) == nullptr)
            return false;
    return true;
}

bool IsDosDate(const std::string& text)
{
    return HasShape(text, "99-99-99") || HasShape(text, "99-99-9999");
}

// "10:15AM", "22:15", or "10:15" with "AM" as a word of its own.
bool IsDosClock(const std::string& text)
{
    if (IsClock(text))
        return true;
    const std::string half = text.size() > 2 ? text.substr(text.size() - 2) : std::string();
    return (strcasecmp(half.c_str(), "AM") == 0 || strcasecmp(half.c_str(), "PM") == 0)
           && IsClock(text.substr(0, text.size() - 2));
}

int64_t SizeOf(const std::string& digits)
{
    return IsDigits(digits, 1, 18) ? std::stoll(digits) : -1;
}

enum class LineKind {
    File,       // a file, a link or a directory, in `entry`
    Skipped,    // a detailed line of anything else, or one that cannot be read
    Summary,    // "total 12"
    Other,      // not a detailed line: a bare name, or noise
};

// Where the date that ends at word `last` begins, when it is one: three
// words ("Dec 18 12:00", "18. Dez 2025", "12月 18 12:00": a month and a day
// in either order and any language, then a time or a year) or the two of
// ls --time-style=long-iso ("2026-12-18 12:00"). 0 when it is none.
size_t DateStart(const std::vector<Word>& words, size_t last)
{
    if (last >= 2 && HasShape(words[last - 1].text, "9999-99-99") && IsClock(words[last].text))
        return last - 1;
    if (last >= 3 && IsTimeOrYear(words[last].text)
        && (IsDayLike(words[last - 1].text) || IsDayLike(words[last - 2].text)))
        return last - 2;
    return 0;
}

// "-rw-r--r-- 1 owner group 2484 Dec 18 12:00 name with blanks", read by
// its fields: the type letter, the size before the date, and the name after
// the date's last word and one blank. A date is found by its shape, in any
// language; the usual places come first (9 fields; 8 without a group or a
// link count), so that a name that holds a date of its own stays whole.
// Where no date can be read at all, the usual places still give the size
// and the name: a date must not hide a file.
LineKind ReadUnixLine(const std::string& line, const std::vector<Word>& words, FtpListingEntry& entry)
{
    const char type = words[0].text[0];
    if (type != '-' && type != 'l' && type != 'd')
        return LineKind::Skipped;  // a device, a pipe, a socket
    size_t sizeAt = 0;  // the word that holds the size, and the last word before the name
    size_t lastAt = 0;
    const auto tryDateEndingAt = [&](size_t last) {
        const size_t start = last + 1 < words.size() ? DateStart(words, last) : 0;
        if (start < 2 || !IsDigits(words[start - 1].text, 1, 18))
            return false;
        sizeAt = start - 1;
        lastAt = last;
        return true;
    };
    bool found = tryDateEndingAt(7) || tryDateEndingAt(6);
    for (size_t last = 3; !found && last + 1 < words.size(); ++last)
        found = tryDateEndingAt(last);
    if (!found) {
        if (words.size() >= 9 && IsDigits(words[4].text, 1, 18))
            sizeAt = 4, lastAt = 7;
        else if (words.size() >= 8 && IsDigits(words[3].text, 1, 18))
            sizeAt = 3, lastAt = 6;
        else
            return LineKind::Skipped;
    }
    const size_t nameStart = words[lastAt].end + 1;
    if (nameStart >= line.size())
        return LineKind::Skipped;
    entry.name = line.substr(nameStart);
    entry.size = SizeOf(words[sizeAt].text);
    entry.kind = type == 'd' ? FtpEntryKind::Directory : type == 'l' ? FtpEntryKind::Link : FtpEntryKind::File;
    if (entry.kind == FtpEntryKind::Link) {
        // "name -> target": the link is known by its own name.
        const size_t arrow = entry.name.find(" -> ");
        if (arrow != std::string::npos)
            entry.name.erase(arrow);
        entry.size = -1;  // the size of the link itself, not of the file it names
    }
    if (entry.name.empty())
        return LineKind::Skipped;
    return LineKind::File;
}

// "12-18-26  10:15AM   2484 name" or "12-18-26  10:15AM   <DIR>   name" (a
// directory):
// the name starts after the blanks that follow the size.
LineKind ReadDosLine(const std::string& line, const std::vector<Word>& words, FtpListingEntry& entry)
{
    size_t next = 1;
    if (next < words.size() && IsDosClock(words[next].text))
        ++next;
    else
        return LineKind::Skipped;
    if (next < words.size() && (strcasecmp(words[next].text.c_str(), "AM") == 0
                                || strcasecmp(words[next].text.c_str(), "PM") == 0))
        ++next;
    if (next + 1 >= words.size())
        return LineKind::Skipped;
    const Word& sizeOrDir = words[next];
    const bool bDirectory = strcasecmp(sizeOrDir.text.c_str(), "<DIR>") == 0;
    if (!bDirectory && !IsDigits(sizeOrDir.text, 1, 18))
        return LineKind::Skipped;
    const size_t start = line.find_first_not_of(" \t", sizeOrDir.end);
    entry.name = line.substr(start);
    entry.size = bDirectory ? -1 : SizeOf(sizeOrDir.text);
    entry.kind = bDirectory ? FtpEntryKind::Directory : FtpEntryKind::File;
    return LineKind::File;
}

LineKind ReadLine(const std::string& line, FtpListingEntry& entry)
{
    const std::vector<Word> words = SplitWords(line);
    if (words.empty())
        return LineKind::Other;
    if (IsUnixMode(words[0].text))
        return ReadUnixLine(line, words, entry);
    if (IsDosDate(words[0].text))
        return ReadDosLine(line, words, entry);
    if (words.size() == 2 && words[0].text == "total" && IsDigits(words[1].text, 1, 18))
        return LineKind::Summary;
    return LineKind::Other;
}

bool HasControlCharacterBesidesTab(const std::string& text)
{
    for (const char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
            return true;
    return false;
}

}  // namespace

bool MatchesPattern(const std::string& name, const std::string& pattern)
{
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

std::vector<FtpListingEntry> ParseListing(const std::string& body)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < body.size();) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos)
            end = body.size();
        std::string line = body.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A name with a control character is no file of the panel's (and
        // the line would carry it into a message).
        if (!line.empty() && !HasControlCharacterBesidesTab(line))
            lines.push_back(std::move(line));
        start = end + 1;
    }
    // A listing is detailed when any line is: then a line that is not is
    // noise. Otherwise each line is a bare name, as NLST gives them.
    std::vector<FtpListingEntry> files;
    bool detailed = false;
    std::vector<std::string> others;
    for (const std::string& line : lines) {
        FtpListingEntry entry;
        switch (ReadLine(line, entry)) {
        case LineKind::File: files.push_back(std::move(entry)); detailed = true; break;
        case LineKind::Skipped: detailed = true; break;
        case LineKind::Summary: break;
        case LineKind::Other: others.push_back(line); break;
        }
    }
    if (detailed)
        return files;
    for (std::string& name : others) {
        const size_t slash = name.find_last_of('/');  // some answer "./name" or "dir/name"
        if (slash != std::string::npos)
            name.erase(0, slash + 1);
        if (!name.empty() && name != "." && name != "..")
            files.push_back({std::move(name), -1});
    }
    return files;
}

// ---------------------------------------------------------------------------

CInternetSession::CInternetSession(const char* agent, DWORD /*context*/, DWORD /*accessType*/)
    : m_strAgent(agent ? agent : "Torlund")
{
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string CInternetSession::ResolvePanel(const char* server, INTERNET_PORT port)
{
    RefuseRequestOnForbiddenThread("The panel's address");
    const auto refuse = [this](const CInternetException& failure) {
        const auto transcript = std::make_shared<FtpTranscript>();
        transcript->Failure(failure.what());
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pLastTranscript = transcript;
        }
        throw failure;
    };
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bAborted)
            throw CInternetException(MakeReason(reasons::kLoginBrokenOff), CURLE_ABORTED_BY_CALLBACK);
    }
    try {
        return ResolvePanelAddress(server ? server : "", port);
    } catch (const CInternetException& e) {
        refuse(e);
    }
    return {};
}

CFtpConnection* CInternetSession::GetFtpConnection(const char* server, const char* user,
                                                   const char* password, INTERNET_PORT port,
                                                   bool passive, const std::function<void()>& onConnected,
                                                   const std::string& address)
{
    RefuseRequestOnForbiddenThread("The login");
    const std::string host = server ? server : "";
    std::shared_ptr<FtpTranscript> transcript;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bContinueTranscript || !m_pLastTranscript)
            m_pLastTranscript = std::make_shared<FtpTranscript>();  // a new attempt: the last one's record goes
        m_bContinueTranscript = false;
        transcript = m_pLastTranscript;
    }
    const auto refuse = [&transcript](const CInternetException& failure) {
        transcript->Failure(failure.what());
        throw failure;
    };
    if (passive)
        refuse(CInternetException(MakeReason(reasons::kPassiveMode), 0));
    std::string connectTo = address;
    if (connectTo.empty()) {
        try {
            connectTo = ResolvePanelAddress(host, port);
        } catch (const CInternetException& e) {
            refuse(e);
        }
    }
    // What the caller resolved is held to the same rule, before any socket.
    if (LoopbackOnly() && !IsLoopbackHost(connectTo))
        refuse(CInternetException(MakeReason(reasons::kOffLoopback, {host}), 0));
    // A line break would let the name or password smuggle in another command.
    if (HasControlCharacter(user ? user : "") || HasControlCharacter(password ? password : ""))
        refuse(CInternetException(MakeReason(reasons::kLoginControlCharacter), 0));

    try {
        const auto control =
            std::make_shared<FtpControl>(host, connectTo, port ? port : INTERNET_DEFAULT_FTP_PORT, transcript);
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
        throw CInternetException(MakeReason(reasons::kNoMemoryToConnect), 0);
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
    m_bContinueTranscript = false;
}

void CInternetSession::ContinueTranscript()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bContinueTranscript = true;
}

void CInternetSession::NoteInTranscript(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pLastTranscript)
        m_pLastTranscript = std::make_shared<FtpTranscript>();
    m_pLastTranscript->Note(text);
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

void CFtpConnection::Fail(int curlCode, const char* doing, int connectError) const
{
    const long reply = m_pControl->LastReply();
    const FailureFacts facts = m_pControl->Facts(curlCode, reply);
    CInternetException failure(FailureReason(doing, facts), curlCode, reply);
    m_pControl->transcript->Failure(failure.what());
    if (connectError != 0)
        failure.m_nConnectError = facts.osError != 0 ? static_cast<int>(facts.osError) : connectError;
    throw failure;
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
        Reason reason = MakeReason(reasons::kNoAnswerInTime,
                                   {control.host, std::to_string(control.port), std::to_string(kConnectBound.count())});
        reason.lead = reasons::kLoginFailed;
        CInternetException failure(std::move(reason), CURLE_OPERATION_TIMEDOUT);
        control.transcript->Failure(failure.what());
        failure.m_nConnectError = ETIMEDOUT;
        throw failure;
    }
    case FtpControl::Stop::Deadline: Fail(CURLE_OPERATION_TIMEDOUT, "Login failed");
    default: Fail(CURLE_ABORTED_BY_CALLBACK, "Login failed");
    }
    if (control.result == CURLE_COULDNT_CONNECT)
        Fail(control.result, "Login failed", ECONNREFUSED);  // no connection was made: the panel may yet answer
    if (control.result != CURLE_OK)
        Fail(control.result, "Login failed");
    if (!bConnected && onConnected)
        onConnected();  // a panel that answered at once
    char* ip = nullptr;
    curl_easy_getinfo(curl, CURLINFO_PRIMARY_IP, &ip);
    control.panelIp = ip ? ip : "";
}

int CFtpConnection::List(bool namesOnly, std::string& body)
{
    RefuseRequestOnForbiddenThread("The listing");
    FtpControl& control = *m_pControl;
    CURL* curl = control.easy;
    control.BeginDataRequest();
    Listing listing;
    curl_easy_setopt(curl, CURLOPT_URL, Url("").c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, namesOnly ? 1L : 0L);  // NLST : LIST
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
        throw CInternetException(
            Led(reasons::kListingFailed, MakeReason(reasons::kListingTooSlow, {std::to_string(kListingBound.count())})),
            CURLE_OPERATION_TIMEDOUT);
    }
    if (stop == FtpControl::Stop::Deadline)
        Fail(CURLE_OPERATION_TIMEDOUT, "Listing failed");
    if (stop != FtpControl::Stop::Done)
        Fail(CURLE_ABORTED_BY_CALLBACK, "Listing failed");
    if (control.result == CURLE_OK && !control.dataAccepted) {
        CInternetException failure(Led(reasons::kListingFailed, MakeReason(reasons::kDataNeverCame)),
                                   CURLE_FTP_ACCEPT_FAILED, control.LastReply());
        control.transcript->Failure(failure.what());
        throw failure;
    }
    if (listing.tooLong)
        throw CInternetException(
            Led(reasons::kListingFailed, MakeReason(reasons::kListingTooLong, {std::to_string(kListingCapBytes >> 20)})),
            CURLE_WRITE_ERROR);
    body = std::move(listing.body);
    return control.result;
}

std::vector<FtpListingEntry> CFtpConnection::ListFiles()
{
    FtpControl& control = *m_pControl;
    std::lock_guard<std::mutex> lock(control.driving);
    if (!control.SessionAlive())
        throw CInternetException(Led(reasons::kListingFailed, MakeReason(reasons::kSessionGone)), 0);
    // LIST without an argument: the current directory, in the detailed form
    // that a file-find reads and that the panel's service is known to give.
    // An argument means something else to each server (a pattern, a path,
    // options for ls), so the pattern is matched here instead.
    std::string body;
    const char* answered = "LIST";
    int result = List(false, body);
    const long refused = control.LastReply();
    if (result == CURLE_FTP_COULDNT_RETR_FILE && (refused == 500 || refused == 502 || refused == 504)
        && control.SessionAlive()) {
        // A service that does not know LIST may still give bare names.
        control.transcript->Note("The panel does not take LIST (reply " + std::to_string(refused)
                                 + "): asking for the bare names (NLST).");
        answered = "NLST";
        result = List(true, body);
    }
    // curl also gives up waiting for the data connection when a failure
    // reply comes first: then that reply is the panel's final word too.
    const long lastReply = control.LastReply();
    if (result == CURLE_PARTIAL_FILE || result == CURLE_REMOTE_DISK_FULL
        || (result == CURLE_FTP_ACCEPT_FAILED && lastReply >= 400 && lastReply != 425)) {
        // curl read a final reply other than 226 or 250: the listing may be cut short.
        const std::string line = control.transcript->LastReply();
        const long reply = control.LastReply();
        if (line.compare(0, 3, std::to_string(reply)) == 0) {
            CInternetException failure(Led(reasons::kListingFailed, MakeReason(reasons::kListingNotConfirmed, {line})),
                                       result, reply);
            control.transcript->Failure(failure.what());
            throw failure;
        }
    }
    if (result != CURLE_OK)
        Fail(result, "Listing failed");
    std::vector<FtpListingEntry> files = ParseListing(body);
    size_t counts[3] = {0, 0, 0};
    for (const FtpListingEntry& entry : files)
        ++counts[static_cast<int>(entry.kind)];
    const auto counted = [](size_t n, const char* one, const char* many) {
        return std::to_string(n) + (n == 1 ? one : many);
    };
    std::string note = std::string(answered) + " answered: "
                       + counted(counts[0], " plain file", " plain files");
    if (counts[1] != 0)
        note += ", " + counted(counts[1], " link", " links");
    if (counts[2] != 0)
        note += ", " + counted(counts[2], " directory", " directories");
    control.transcript->Note(note + " listed.");
    return files;
}

CInternetFile* CFtpConnection::OpenFile(const char* fileName, DWORD access, DWORD /*flags*/,
                                        DWORD /*context*/)
{
    RefuseRequestOnForbiddenThread("Opening the remote file");
    const std::string name = fileName ? fileName : "";
    if (name.empty() || name.find('/') != std::string::npos || HasControlCharacter(name.c_str()))
        throw CInternetException(MakeReason(reasons::kBadRemoteName, {Quoted(name)}), 0);
    if (access != GENERIC_READ && access != GENERIC_WRITE)
        throw CInternetException(MakeReason(reasons::kOpenBothWays), 0);
    try {
        std::unique_ptr<CInternetFile> file(new CInternetFile(m_pControl));
        if (access == GENERIC_READ)
            file->StartRead(Url(name));
        else
            file->Start(Url(name));
        return file.release();
    } catch (const std::bad_alloc&) {
        throw CInternetException(MakeReason(reasons::kNoMemoryToOpen), 0);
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
    m_Failure = Reason();
    std::vector<FtpListingEntry> files;
    try {
        files = m_pConnection->ListFiles();
    } catch (const CInternetException& e) {
        m_strFailure = e.what();
        m_Failure = e.m_Reason;
        return false;  // a listing that cannot be made finds nothing
    }
    const std::string wanted = pattern ? pattern : "*";
    for (FtpListingEntry& file : files)
        if (MatchesPattern(file.name, wanted))
            m_matches.push_back(std::move(file));
    return !m_matches.empty();
}

bool CFtpFileFind::FindNextFile()
{
    if (m_nNext >= m_matches.size()) {
        m_current = {};
        return false;
    }
    m_current = m_matches[m_nNext++];
    return true;
}

void CFtpFileFind::Close()
{
    m_matches.clear();
    m_nNext = 0;
    m_current = {};
}
