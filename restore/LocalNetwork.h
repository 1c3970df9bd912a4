#pragma once
// This computer's own network, for when the panel cannot be reached: is any
// of its addresses on the panel's network, and if not, which does it have
// and what would put it there. The panel's factory address sits on a direct
// cable, so the commonest fault is a wired port with no address (or another
// site's) while the traffic goes out over Wi-Fi.

#include "Reasons.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One IPv4 address of one interface, as getifaddrs gives it. Addresses are
// in host byte order.
struct LocalAddress {
    std::string strInterface;  // "eth0", "wlp2s0"
    uint32_t nAddress = 0;
    uint32_t nNetmask = 0;
    bool bLoopback = false;
    bool bPointToPoint = false;  // a tunnel: nPeer is the other end
    uint32_t nPeer = 0;
    bool bLinkUp = true;  // up and running: a wired port with no cable in is not
};

// What to say about this computer's network when nothing answered at
// `panel`: one or two sentences, or empty when there is nothing to say (a
// panel on loopback is on this computer whatever its network). `sendsFrom`
// is the address the system would send to the panel from, when known. When
// no address is on the panel's network, that network is taken to be the /24
// of the panel's address (the factory setting on a direct cable), and an
// address on it is suggested that is not the panel's own.
std::string DescribeLocalNetwork(const std::vector<LocalAddress>& addresses, uint32_t panel,
                                 std::optional<uint32_t> sendsFrom = std::nullopt);
// The same as reasons of the catalogue (network.*), to be put into the user's words.
Reason LocalNetworkReason(const std::vector<LocalAddress>& addresses, uint32_t panel,
                          std::optional<uint32_t> sendsFrom = std::nullopt);

// This computer's IPv4 addresses (getifaddrs), every interface's.
std::vector<LocalAddress> ReadLocalAddresses();
// The address the system would send to `panel` from: a UDP socket connected
// to it (which sends nothing) and its own name. Empty when there is no route,
// and, under TORLUND_LOOPBACK_ONLY=1, for any address off loopback, which is
// then not asked at all.
std::optional<uint32_t> SourceAddressTowards(uint32_t panel);
// The IPv4 address that `host` names (a literal, else the resolver's first);
// empty for an IPv6 address or a name that does not resolve. May wait on the
// resolver: not on the event loop's thread.
std::optional<uint32_t> PanelIPv4Address(const std::string& host);

// All of the above for the panel at `host`: what to add to a reason that
// says the panel could not be reached; empty when there is nothing. Its code
// is "network.on-panel-network" when this computer is on the panel's network.
Reason LocalNetworkAdviceReason(const std::string& host);

// "192.168.1.73", for messages.
std::string IPv4Text(uint32_t address);
