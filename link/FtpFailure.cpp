// The one-line messages that a failed request raises: what went wrong, in
// words a technician can act on, from curl's result and the panel's reply.

#include "FtpControl.h"
#include "FtpLink.h"

#include <cctype>
#include <cerrno>
#include <curl/curl.h>

namespace {

using namespace reasons;

// What a failure reply of the panel means. A 421 is "service not
// available": at the login, a panel busy with another session; later, a
// service that is shutting down.
const ReasonEntry& ReplyMeaning(long reply, bool bAtLogin)
{
    switch (reply) {
    case 421: return bAtLogin ? kPanelBusy : kSessionEnded;
    case 425: return kConnectBack;  // in active mode the panel connects to us: the usual obstacle is here
    case 426: return kPanelBrokeOff;
    case 451: return kCannotWrite;
    case 452:
    case 552: return kNoRoom;
    case 530: return kLoginRefused;
    default: return kDataRefused;
    }
}

// Why a connect failed, from the system's error: only a refusal means that
// the panel's computer answered; the rest say that it could not be reached.
Reason ConnectMeaning(const FailureFacts& facts)
{
    const std::vector<std::string> panel {facts.panelHost, facts.panelPort};
    switch (facts.osError) {
    case 0:
    case ECONNREFUSED: return MakeReason(kNothingListens, panel);
    case EHOSTUNREACH: return MakeReason(kNoRoute, panel);
    case ENETUNREACH: return MakeReason(kNoNetwork, panel);
    case EACCES:
    case EPERM: return MakeReason(kFirewallHere, panel);
    default: return MakeReason(kUnreachable, panel);
    }
}

// What curl's result means.
Reason ResultMeaning(const FailureFacts& facts)
{
    const bool foreignPeer = facts.foreignPeer;
    const int curlCode = facts.curlCode;
    switch (curlCode) {
    // vsftpd answers PASS with "500 OOPS: ..." when its own configuration
    // fails: the service broke, the user name and password were not judged.
    case CURLE_LOGIN_DENIED: return MakeReason(facts.reply == 500 ? kLoginServerFailed : kLoginRefused);
    case CURLE_COULDNT_CONNECT: return ConnectMeaning(facts);
    case CURLE_COULDNT_RESOLVE_HOST: return MakeReason(kUnresolved, {facts.panelHost, facts.panelPort});
    case CURLE_OPERATION_TIMEDOUT: return MakeReason(kReplyTimeout);
    case CURLE_WEIRD_SERVER_REPLY: return MakeReason(kOddReply);
    case CURLE_UPLOAD_FAILED: return MakeReason(kStoreRefused);
    case CURLE_PARTIAL_FILE: return MakeReason(kStoreIncomplete);
    case CURLE_FTP_PORT_FAILED: return MakeReason(kPortRefused);
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT: return MakeReason(kConnectBack);
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE: return MakeReason(kRequestRefused);
    case CURLE_FTP_COULDNT_SET_TYPE: return MakeReason(kTypeRefused);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return MakeReason(kConnectionLost);
    case CURLE_ABORTED_BY_CALLBACK: return MakeReason(foreignPeer ? kForeignPeer : kBrokenOff);
    default: return MakeReason(kLibrary, {curl_easy_strerror(static_cast<CURLcode>(curlCode))});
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
    return ReasonWords(FailureReason(doing, facts));
}

Reason FailureReason(const char* doing, const FailureFacts& facts)
{
    const bool bAtLogin = std::string(doing).rfind("Login", 0) == 0;
    Reason reason;
    if (facts.replyBound > 0) {
        reason = MakeReason(kReplyTooLong, {std::to_string(facts.replyBound), std::to_string(facts.replyBound / 1024)});
    } else if (facts.eprtRefused) {
        reason = MakeReason(kEprtRefused, {std::to_string(facts.reply)});
    } else if (!facts.refusal.empty() && !facts.foreignPeer) {
        // A reply the panel sent of its own accord says more than what curl saw;
        // a foreign computer on the data port is what we saw ourselves.
        reason = MakeReason(ReplyMeaning(std::stol(facts.refusal.substr(0, 3)), bAtLogin));
        reason.reply = facts.refusal;
    } else {
        // A 421 says itself why nothing came (curl takes it for a timeout of its own).
        if (facts.reply == 421)
            reason = MakeReason(ReplyMeaning(facts.reply, bAtLogin));
        else if (facts.connectBackMissing && !facts.foreignPeer)
            reason = MakeReason(kConnectBack);
        else if (facts.curlCode == CURLE_FTP_ACCEPT_FAILED && facts.reply >= 400 && facts.reply != 425)
            reason = MakeReason(kTransferRefused);  // its failure reply came before its data connection
        else if (facts.reply == 425)
            reason = MakeReason(ReplyMeaning(facts.reply, bAtLogin));
        else if (facts.bareReply && facts.afterData
                 && (facts.reply == 426 || facts.reply == 451 || facts.reply == 452 || facts.reply == 552))
            reason = MakeReason(ReplyMeaning(facts.reply, bAtLogin));  // a final reply: as it would be read with its words
        else
            reason = ResultMeaning(facts);
        // Only a reply that failed says anything: "125 transfer starting" does not.
        if (facts.reply >= 400) {
            reason.reply = std::to_string(facts.reply);
            reason.bBareReply = facts.bareReply;
        }
    }
    reason.lead = doing;
    return reason;
}
