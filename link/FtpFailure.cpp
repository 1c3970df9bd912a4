// The one-line messages that a failed request raises: what went wrong, in
// words a technician can act on, from curl's result and the panel's reply.

#include "FtpLink.h"

#include <curl/curl.h>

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
