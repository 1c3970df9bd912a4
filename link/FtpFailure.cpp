// The one-line messages that a failed request raises: what went wrong, in
// words a technician can act on, from curl's result and the panel's reply.

#include "FtpControl.h"
#include "FtpLink.h"

#include <cctype>
#include <cerrno>
#include <curl/curl.h>

namespace {

// In active mode the panel connects to us: the usual obstacle is here.
const char* const kConnectBackFailed = "the panel could not connect back to this computer; a firewall here may block "
                                       "it (the panel needs active-mode FTP)";

// What a failure reply of the panel means. A 421 is "service not
// available": at the login, a panel busy with another session; later, a
// service that is shutting down.
std::string ReplyMeaning(long reply, bool bAtLogin)
{
    switch (reply) {
    case 421:
        return bAtLogin ? "the panel is busy or allows no more sessions"
                        : "the panel ended the session (its FTP service may be shutting down or restarting)";
    case 425: return kConnectBackFailed;
    case 426: return "the panel broke the transfer off";
    case 451: return "the panel could not write the backup; its storage may be full";
    case 452:
    case 552: return "the panel has no room for the backup";
    case 530: return "the panel refused the user name or password";
    default: return "the panel refused the data";
    }
}

// Why a connect failed, from the system's error: only a refusal means that
// the panel's computer answered; the rest say that it could not be reached.
std::string ConnectMeaning(const std::string& panel, long osError)
{
    const char* cause = nullptr;
    switch (osError) {
    case 0:
    case ECONNREFUSED:
        return "nothing listens at " + panel + ": the connection was refused (check the address and port in Panel "
               "Settings, and that the panel's FTP service is on)";
    case EHOSTUNREACH: cause = "there is no route to it (a panel that is off, or a firewall that rejects)"; break;
    case ENETUNREACH: cause = "this computer has no network that leads to it"; break;
    case EACCES:
    case EPERM: cause = "a firewall on this computer refused the connection"; break;
    default: cause = "the connection failed"; break;
    }
    return "the panel could not be reached at " + panel + ": " + cause + " (check the address in Panel Settings, the "
           "cable, and that the panel is on and on this computer's network)";
}

// What curl's result means.
std::string ResultMeaning(const FailureFacts& facts)
{
    const std::string& panel = facts.panel;
    const bool foreignPeer = facts.foreignPeer;
    const int curlCode = facts.curlCode;
    switch (curlCode) {
    case CURLE_LOGIN_DENIED: return "the panel refused the user name or password";
    case CURLE_COULDNT_CONNECT: return ConnectMeaning(panel, facts.osError);
    case CURLE_COULDNT_RESOLVE_HOST: return "the address " + panel + " cannot be resolved";
    case CURLE_OPERATION_TIMEDOUT: return "the panel did not answer in time";
    case CURLE_WEIRD_SERVER_REPLY: return "the panel gave an unexpected answer";
    case CURLE_UPLOAD_FAILED: return "the panel refused to store the file";
    case CURLE_PARTIAL_FILE: return "the panel reported the store as incomplete";
    case CURLE_FTP_PORT_FAILED: return "the panel refused the data port";
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT: return kConnectBackFailed;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE: return "the panel refused the request";
    case CURLE_FTP_COULDNT_SET_TYPE: return "the panel refused the transfer type";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return "the connection to the panel was lost";
    case CURLE_ABORTED_BY_CALLBACK:
        return foreignPeer ? "a computer other than the panel connected to the data port"
                           : "the transfer was broken off";
    default: return curl_easy_strerror(static_cast<CURLcode>(curlCode));
    }
}

}  // namespace

std::string Quoted(const std::string& text)
{
    constexpr size_t kMostChars = 40;
    std::string shown;
    for (const char c : text.substr(0, kMostChars))
        shown += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return "\"" + shown + (text.size() > kMostChars ? "...\"" : "\"");
}

std::string DescribeFailure(const char* doing, const FailureFacts& facts)
{
    const bool bAtLogin = std::string(doing).rfind("Login", 0) == 0;
    if (facts.replyBound > 0)
        return std::string(doing) + ": the panel's reply was too long: more than " + std::to_string(facts.replyBound)
               + " bytes (" + std::to_string(facts.replyBound / 1024)
               + " KiB, the most this computer's FTP library reads of the replies to one command), which no "
                 "panel sends.";
    if (facts.eprtRefused)
        return std::string(doing) + ": the panel refused EPRT (panel reply " + std::to_string(facts.reply)
               + "), which a connection over IPv6 needs for its data connection: set the panel's IPv4 address in "
                 "Panel Settings.";
    // A reply the panel sent of its own accord says more than what curl saw;
    // a foreign computer on the data port is what we saw ourselves.
    if (!facts.refusal.empty() && !facts.foreignPeer)
        return std::string(doing) + ": " + ReplyMeaning(std::stol(facts.refusal.substr(0, 3)), bAtLogin)
               + " (panel reply " + facts.refusal + ").";
    // A 421 says itself why nothing came (curl takes it for a timeout of its own).
    std::string meaning;
    if (facts.reply == 421)
        meaning = ReplyMeaning(facts.reply, bAtLogin);
    else if (facts.connectBackMissing && !facts.foreignPeer)
        meaning = kConnectBackFailed;
    else if (facts.curlCode == CURLE_FTP_ACCEPT_FAILED && facts.reply >= 400 && facts.reply != 425)
        meaning = "the panel refused the transfer";  // its failure reply came before its data connection
    else if (facts.reply == 425)
        meaning = ReplyMeaning(facts.reply, bAtLogin);
    else if (facts.bareReply && facts.afterData
             && (facts.reply == 426 || facts.reply == 451 || facts.reply == 452 || facts.reply == 552))
        meaning = ReplyMeaning(facts.reply, bAtLogin);  // a final reply: as it would be read with its words
    else
        meaning = ResultMeaning(facts);
    std::string message = std::string(doing) + ": " + meaning;
    // Only a reply that failed says anything: "125 transfer starting" does not.
    if (facts.reply >= 400)
        message += " (panel reply " + std::to_string(facts.reply) + (facts.bareReply ? ", a code without text" : "")
                   + ")";
    return message + ".";
}
