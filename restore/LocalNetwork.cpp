/*
 * Turns the panel's address and this computer's IPv4 addresses into advice for when the panel
 * cannot be reached. LocalNetworkAdviceReason resolves the host, reads the interfaces, asks the
 * system which address it would send from, and hands the results to LocalNetworkReason. That one
 * makes no system calls and decides from its arguments alone. Addresses are held in host byte
 * order and converted where they enter or leave a socket structure, so masks and shifts apply to
 * them directly.
 */
#include "LocalNetwork.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uint32_t kSlash24 = 0xffffff00u;

bool IsLoopbackAddress(uint32_t address)
{
    return (address >> 24) == 127;
}

// The prefix length of a netmask; a mask that is not contiguous is shown
// as it is.
std::string PrefixText(uint32_t netmask)
{
    int bits = 0;
    while (bits < 32 && (netmask & (0x80000000u >> bits)) != 0)
        ++bits;
    const uint32_t contiguous = bits == 0 ? 0 : ~0u << (32 - bits);
    return contiguous == netmask ? std::to_string(bits) : IPv4Text(netmask);
}

std::string NetworkText(uint32_t address, uint32_t netmask)
{
    return IPv4Text(address & netmask) + "/" + PrefixText(netmask);
}

// "10.0.0.5/24 (wlp2s0)", "10.8.0.2/32 to 10.8.0.1 (tun0)".
std::string AddressText(const LocalAddress& local)
{
    std::string text = IPv4Text(local.nAddress) + "/" + PrefixText(local.nNetmask);
    if (local.bPointToPoint)
        text += " to " + IPv4Text(local.nPeer);
    return text + " (" + local.strInterface + (local.bLinkUp ? ")" : ", no link)");
}

bool OnPanelNetwork(const LocalAddress& local, uint32_t panel)
{
    if (local.bPointToPoint && local.nPeer == panel)
        return true;
    return local.nNetmask != 0 && local.nNetmask != ~0u
           && (local.nAddress & local.nNetmask) == (panel & local.nNetmask);
}

// An address on the panel's /24 for this computer: .10 unless the panel
// has it.
std::string SuggestedAddress(uint32_t panel)
{
    const uint32_t network = panel & kSlash24;
    uint32_t host = 10;
    while (network + host == panel)
        ++host;
    return IPv4Text(network + host) + "/24";
}

}  // namespace

std::string IPv4Text(uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xff) + "."
           + std::to_string((address >> 8) & 0xff) + "." + std::to_string(address & 0xff);
}

std::string DescribeLocalNetwork(const std::vector<LocalAddress>& addresses, uint32_t panel,
                                 std::optional<uint32_t> sendsFrom)
{
    return ReasonWords(LocalNetworkReason(addresses, panel, sendsFrom));
}

// The first case that fits ends the search: a panel on loopback, a panel address that is this
// computer's own, an address on the panel's network, no address but loopback, and last, addresses
// on other networks.
Reason LocalNetworkReason(const std::vector<LocalAddress>& addresses, uint32_t panel, std::optional<uint32_t> sendsFrom)
{
    if (IsLoopbackAddress(panel))
        return Reason();
    std::vector<const LocalAddress*> own;
    for (const LocalAddress& local : addresses)
        if (!local.bLoopback && !IsLoopbackAddress(local.nAddress))
            own.push_back(&local);
    // Must come before the network test: an address of this computer lies on its own network too,
    // so a clash of addresses would pass for a panel within reach.
    for (const LocalAddress* local : own)
        if (local->nAddress == panel)
            return MakeReason(reasons::kPanelIsOwnAddress, {IPv4Text(panel), local->strInterface});

    std::vector<const LocalAddress*> onNetwork;
    for (const LocalAddress* local : own)
        if (OnPanelNetwork(*local, panel))
            onNetwork.push_back(local);
    if (!onNetwork.empty()) {
        // The one the system sends from, else one whose link is up.
        const LocalAddress* chosen = onNetwork.front();
        // The choice changes just while it has no link, so the first address with its link up
        // wins, in the order of the list.
        for (const LocalAddress* local : onNetwork)
            if (local->bLinkUp && !chosen->bLinkUp)
                chosen = local;
        bool bSendsFromIt = false;
        // The sending address overrides the choice above, whatever its link state, since it is the
        // one the traffic uses.
        for (const LocalAddress* local : onNetwork)
            if (sendsFrom && local->nAddress == *sendsFrom) {
                chosen = local;
                bSendsFromIt = true;
            }
        const std::string network = chosen->bPointToPoint && chosen->nPeer == panel
                                        ? IPv4Text(panel)
                                        : NetworkText(chosen->nAddress, chosen->nNetmask);
        if (!chosen->bLinkUp)
            return MakeReason(reasons::kNetworkNoLink, {network, AddressText(*chosen), chosen->strInterface});
        Reason reason = MakeReason(reasons::kOnPanelNetwork, {network, AddressText(*chosen)});
        // An address here is on the panel's network, yet the system sends from another one, so a
        // second reason is appended. The interface text stays empty when that address is not in
        // the list.
        if (sendsFrom && !bSendsFromIt) {
            std::string through;
            for (const LocalAddress* local : own)
                if (local->nAddress == *sendsFrom)
                    through = " (" + local->strInterface + ")";
            reason.Then(MakeReason(reasons::kOtherRoute, {IPv4Text(*sendsFrom), through, network}));
        }
        return reason;
    }

    const std::string network = NetworkText(panel, kSlash24);
    if (own.empty())
        return MakeReason(reasons::kOnlyLoopback, {network, SuggestedAddress(panel)});
    std::string list;
    for (size_t i = 0; i < own.size(); ++i)
        list += (i == 0 ? "" : ", ") + AddressText(*own[i]);
    return MakeReason(own.size() == 1 ? reasons::kOffNetworkOne : reasons::kOffNetworkMany,
                      {network, list, SuggestedAddress(panel)});
}

std::vector<LocalAddress> ReadLocalAddresses()
{
    std::vector<LocalAddress> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return addresses;
    const auto ipv4 = [](const sockaddr* address) {
        return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    };
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so that is tested before the family
        // is read. Other families are in the list too.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        LocalAddress local;
        local.strInterface = entry->ifa_name ? entry->ifa_name : "";
        local.nAddress = ipv4(entry->ifa_addr);
        // Without an IPv4 netmask the address stands alone, as a /32, and OnPanelNetwork does not
        // match it by network.
        local.nNetmask = entry->ifa_netmask != nullptr && entry->ifa_netmask->sa_family == AF_INET
                             ? ipv4(entry->ifa_netmask)
                             : ~0u;
        local.bLoopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        // The flag is tested first because on Linux ifa_dstaddr shares its storage with the
        // broadcast address of an ordinary interface.
        local.bPointToPoint = (entry->ifa_flags & IFF_POINTOPOINT) != 0 && entry->ifa_dstaddr != nullptr
                              && entry->ifa_dstaddr->sa_family == AF_INET;
        if (local.bPointToPoint)
            local.nPeer = ipv4(entry->ifa_dstaddr);
        local.bLinkUp = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
        addresses.push_back(std::move(local));
    }
    ::freeifaddrs(list);
    return addresses;
}

std::optional<uint32_t> SourceAddressTowards(uint32_t panel)
{
    // Where only loopback is allowed (tests, the demo) no route towards any
    // other address is asked, though asking sends nothing: no socket at all.
    const char* loopbackOnly = std::getenv("TORLUND_LOOPBACK_ONLY");
    if (loopbackOnly != nullptr && std::strcmp(loopbackOnly, "1") == 0 && !IsLoopbackAddress(panel))
        return std::nullopt;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(21);
    to.sin_addr.s_addr = htonl(panel);
    // Stays empty when connect finds no route or the socket's own name cannot be read.
    std::optional<uint32_t> from;
    sockaddr_in own {};
    socklen_t length = sizeof own;
    // A datagram socket's connect only picks the route: nothing is sent.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) == 0 && own.sin_family == AF_INET)
        from = ntohl(own.sin_addr.s_addr);
    ::close(fd);
    return from;
}

std::optional<uint32_t> PanelIPv4Address(const std::string& host)
{
    in_addr literal {};
    if (::inet_pton(AF_INET, host.c_str(), &literal) == 1)
        return ntohl(literal.s_addr);
    if (host.find(':') != std::string::npos)
        return std::nullopt;  // IPv6
    addrinfo hints {};
    // Asking for IPv4 alone is what makes the cast of the result to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return address;
}

Reason LocalNetworkAdviceReason(const std::string& host)
{
    const std::optional<uint32_t> panel = PanelIPv4Address(host);
    if (!panel || IsLoopbackAddress(*panel))
        return Reason();
    return LocalNetworkReason(ReadLocalAddresses(), *panel, SourceAddressTowards(*panel));
}
