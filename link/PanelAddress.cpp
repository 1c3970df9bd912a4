// The panel's address as the link connects to it: the name as typed made
// into one numeric address, so that every spelling of one address is one
// panel (for the transfer lock) and the link connects to exactly that one.

#include "FtpControl.h"
#include "FtpLink.h"
#include "PeerCheck.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

namespace {

bool LoopbackOnly()
{
    const char* value = std::getenv("TORLUND_LOOPBACK_ONLY");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// curl resolves "localhost" itself, never asking the system, and so do we:
// it is this computer whatever /etc/hosts says.
bool IsLocalhostName(const std::string& host)
{
    return strcasecmp(host.c_str(), "localhost") == 0 || strcasecmp(host.c_str(), "localhost.") == 0;
}

// The address in its one numeric form (an IPv4 address seen through IPv6,
// ::ffff:a.b.c.d, is that IPv4 address); empty when it has none.
std::string NumericForm(const sockaddr* address, socklen_t length)
{
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
            char text[INET_ADDRSTRLEN] = {};
            return inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], text, sizeof text) ? text : "";
        }
    }
    char text[NI_MAXHOST] = {};
    if (getnameinfo(address, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return text;
}

// The first IPv4 address of the answer, else its first IPv6 one: a panel
// speaks active-mode FTP with PORT, which is IPv4's.
std::string Choose(const addrinfo* list)
{
    std::string v6;
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET)
            return NumericForm(a->ai_addr, a->ai_addrlen);
        if (a->ai_family == AF_INET6 && v6.empty())
            v6 = NumericForm(a->ai_addr, a->ai_addrlen);
    }
    return v6;
}

std::string Lookup(const std::string& host, bool numericOnly)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0)
        return {};
    const std::string chosen = Choose(list);
    freeaddrinfo(list);
    return chosen;
}

[[noreturn]] void CannotResolve(const std::string& host, INTERNET_PORT port)
{
    FailureFacts facts;
    facts.curlCode = CURLE_COULDNT_RESOLVE_HOST;
    facts.panel = host + " port " + std::to_string(port ? port : INTERNET_DEFAULT_FTP_PORT);
    facts.panelHost = host;
    facts.panelPort = std::to_string(port ? port : INTERNET_DEFAULT_FTP_PORT);
    throw CInternetException(FailureReason(reasons::kLoginFailed, facts), CURLE_COULDNT_RESOLVE_HOST);
}

[[noreturn]] void RefuseOffLoopback(const std::string& host)
{
    throw CInternetException(MakeReason(reasons::kOffLoopback, {host}), 0);
}

}  // namespace

std::string ResolvePanelAddress(const std::string& host, INTERNET_PORT port)
{
    if (!IsValidHost(host))
        throw CInternetException(MakeReason(reasons::kBadPanelAddress, {Quoted(host)}), 0);
    // A number in any of its spellings (127.1, 2130706433, 0:0:0:0:0:0:0:1)
    // asks nobody; a name may ask a name server, which is no loopback
    // address: under TORLUND_LOOPBACK_ONLY only "localhost" is a name.
    std::string address = IsLocalhostName(host) ? "127.0.0.1" : Lookup(host, true);
    if (address.empty()) {
        if (LoopbackOnly())
            RefuseOffLoopback(host);
        address = Lookup(host, false);
    }
    if (address.empty())
        CannotResolve(host, port);
    if (LoopbackOnly() && !IsLoopbackHost(address))
        RefuseOffLoopback(host);
    return address;
}
