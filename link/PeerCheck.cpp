/*
 * Tests addresses for an FTP link without any name lookup: inet_pton reads numeric text only, so a
 * host name never equals a peer. IsPanelPeer asks the system who is at the far end of an accepted
 * socket and leaves the comparison to IsSameAddress, which compares binary addresses and ignores
 * ports.
 */
#include "PeerCheck.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstring>
#include <netinet/in.h>

bool IsSameAddress(const sockaddr* peer, const std::string& panelIp)
{
    if (peer == nullptr || panelIp.empty())
        return false;
    in_addr v4 {};
    in6_addr v6 {};
    if (peer->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(peer);
        return inet_pton(AF_INET, panelIp.c_str(), &v4) == 1 && in->sin_addr.s_addr == v4.s_addr;
    }
    if (peer->sa_family == AF_INET6) {
        const auto* in = reinterpret_cast<const sockaddr_in6*>(peer);
        if (inet_pton(AF_INET6, panelIp.c_str(), &v6) == 1)
            return std::memcmp(&in->sin6_addr, &v6, sizeof v6) == 0;
        // An IPv4 panel seen through a dual-stack socket: ::ffff:a.b.c.d
        if (inet_pton(AF_INET, panelIp.c_str(), &v4) == 1 && IN6_IS_ADDR_V4MAPPED(&in->sin6_addr))
            return std::memcmp(&in->sin6_addr.s6_addr[12], &v4, 4) == 0;
    }
    return false;
}

bool IsPanelPeer(int acceptedSocket, const std::string& panelIp)
{
    sockaddr_storage peer {};
    socklen_t len = sizeof peer;
    if (getpeername(acceptedSocket, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
        return false;
    return IsSameAddress(reinterpret_cast<const sockaddr*>(&peer), panelIp);
}

bool IsLoopbackHost(const std::string& host)
{
    if (host == "localhost")
        return true;
    in_addr v4 {};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6 {};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool IsValidHost(const std::string& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    in6_addr v6 {};
    // Tested first, because the colons of an IPv6 address would fail the character test below.
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return true;
    for (const unsigned char c : host)
        if (!std::isalnum(c) && c != '-' && c != '.')
            return false;
    return host.front() != '-' && host.front() != '.';
}
