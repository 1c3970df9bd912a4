// This computer's own network, when the panel cannot be reached: the
// decision from a list of addresses, and the real list read in a network of
// the test's own. Nothing here sends to an address off loopback: the route
// towards one is never asked.

#include "LocalNetwork.h"
#include "PrivateNetwork.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

uint32_t Ip(const char* text)
{
    in_addr address {};
    EXPECT_EQ(::inet_pton(AF_INET, text, &address), 1) << text;
    return ntohl(address.s_addr);
}

LocalAddress Address(const char* name, const char* address, const char* netmask, bool bLinkUp = true)
{
    LocalAddress local;
    local.strInterface = name;
    local.nAddress = Ip(address);
    local.nNetmask = Ip(netmask);
    local.bLoopback = std::strcmp(name, "lo") == 0;
    local.bLinkUp = bLinkUp;
    return local;
}

LocalAddress Tunnel(const char* name, const char* address, const char* peer)
{
    LocalAddress local = Address(name, address, "255.255.255.255");
    local.bPointToPoint = true;
    local.nPeer = Ip(peer);
    return local;
}

const LocalAddress kLoopback = Address("lo", "127.0.0.1", "255.0.0.0");

// Runs /usr/sbin/ip from this thread, so in this thread's network; empty on
// success, else why not.
std::string RunIp(std::vector<std::string> arguments)
{
    std::string program = "/usr/sbin/ip";
    std::vector<char*> argv {program.data()};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    char* envp[] = {nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    std::string failure;
    if (const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp); error != 0)
        failure = std::string("cannot run ip: ") + std::strerror(error);
    else if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failure = "ip failed";
    posix_spawn_file_actions_destroy(&actions);
    return failure;
}

// Waits (up to three seconds) until `name` has its link as `bUp` says:
// the kernel tells a carrier's change a little later.
bool LinkIs(const char* name, bool bUp)
{
    for (int i = 0; i < 60; ++i) {
        for (const LocalAddress& local : ReadLocalAddresses())
            if (local.strInterface == name && local.bLinkUp == bUp)
                return true;
        ::usleep(50 * 1000);
    }
    return false;
}

}  // namespace

// The decision, from the list of addresses and the panel's: none on the
// panel's network (the interfaces named, an address suggested that is not
// the panel's), one on it (named), and what lies between.
// The addresses here are data for a pure function: no socket is made.
TEST(LocalNetworkTest, SaysWhetherThisComputerIsOnThePanelsNetwork)
{
    struct Case {
        const char* name;
        std::vector<LocalAddress> addresses;
        const char* panel;
        std::optional<uint32_t> sendsFrom;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"only Wi-Fi, on another network", {kLoopback, Address("wlp2s0", "10.0.0.5", "255.255.255.0")},
         "192.168.1.73", std::nullopt,
         "This computer has no address on 192.168.1.0/24, where the panel is: its address is 10.0.0.5/24 (wlp2s0). "
         "Give the wired interface an address such as 192.168.1.10/24."},
        {"several interfaces, none on it",
         {kLoopback, Address("wlp2s0", "10.0.0.5", "255.255.255.0"), Address("enp3s0", "192.168.7.20", "255.255.255.0"),
          Address("docker0", "172.17.0.1", "255.255.0.0")},
         "192.168.1.73", std::nullopt,
         "This computer has no address on 192.168.1.0/24, where the panel is: its addresses are 10.0.0.5/24 (wlp2s0), "
         "192.168.7.20/24 (enp3s0), 172.17.0.1/16 (docker0). Give the wired interface an address such as "
         "192.168.1.10/24."},
        {"the panel at .10: the suggestion skips it", {kLoopback, Address("wlp2s0", "10.0.0.5", "255.255.255.0")},
         "192.168.1.10", std::nullopt,
         "This computer has no address on 192.168.1.0/24, where the panel is: its address is 10.0.0.5/24 (wlp2s0). "
         "Give the wired interface an address such as 192.168.1.11/24."},
        {"loopback only", {kLoopback}, "192.168.1.73", std::nullopt,
         "This computer has no address on 192.168.1.0/24, where the panel is: it has no address but loopback. Give "
         "the wired interface an address such as 192.168.1.10/24."},
        {"one on it, among others",
         {kLoopback, Address("wlp2s0", "10.0.0.5", "255.255.255.0"), Address("enp3s0", "192.168.1.20", "255.255.255.0")},
         "192.168.1.73", std::nullopt,
         "This computer is on the panel's network 192.168.1.0/24 through 192.168.1.20/24 (enp3s0)."},
        {"on it through a /16", {kLoopback, Address("eth0", "172.16.0.3", "255.255.0.0")}, "172.16.5.9", std::nullopt,
         "This computer is on the panel's network 172.16.0.0/16 through 172.16.0.3/16 (eth0)."},
        {"a /16 elsewhere does not hold a panel outside it", {Address("eth0", "172.16.0.3", "255.255.0.0")},
         "172.18.5.9", std::nullopt,
         "This computer has no address on 172.18.5.0/24, where the panel is: its address is 172.16.0.3/16 (eth0). "
         "Give the wired interface an address such as 172.18.5.10/24."},
        {"a point-to-point address whose peer is the panel", {kLoopback, Tunnel("ppp0", "10.64.0.2", "10.64.0.1")},
         "10.64.0.1", std::nullopt, "This computer is on the panel's network 10.64.0.1 through 10.64.0.2/32 to 10.64.0.1 (ppp0)."},
        {"a point-to-point address elsewhere is no network of the panel's",
         {kLoopback, Tunnel("tun0", "10.8.0.2", "10.8.0.1")}, "192.168.1.73", std::nullopt,
         "This computer has no address on 192.168.1.0/24, where the panel is: its address is 10.8.0.2/32 to 10.8.0.1 "
         "(tun0). Give the wired interface an address such as 192.168.1.10/24."},
        {"on it, but the cable is out",
         {kLoopback, Address("enp3s0", "192.168.1.20", "255.255.255.0", false), Address("wlp2s0", "10.0.0.5", "255.255.255.0")},
         "192.168.1.73", std::nullopt,
         "This computer has an address on the panel's network 192.168.1.0/24, 192.168.1.20/24 (enp3s0, no link), but "
         "enp3s0 has no link: check its cable to the panel."},
        {"on it, and the system sends from there", {kLoopback, Address("enp3s0", "192.168.1.20", "255.255.255.0")},
         "192.168.1.73", Ip("192.168.1.20"),
         "This computer is on the panel's network 192.168.1.0/24 through 192.168.1.20/24 (enp3s0)."},
        {"on it, but a VPN takes the traffic",
         {kLoopback, Address("enp3s0", "192.168.1.20", "255.255.255.0"), Tunnel("tun0", "10.8.0.2", "10.8.0.1")},
         "192.168.1.73", Ip("10.8.0.2"),
         "This computer is on the panel's network 192.168.1.0/24 through 192.168.1.20/24 (enp3s0). Yet it would send "
         "to the panel from 10.8.0.2 (tun0): a VPN or another route takes the traffic for 192.168.1.0/24."},
        {"the panel's address is this computer's own", {kLoopback, Address("enp3s0", "192.168.1.73", "255.255.255.0")},
         "192.168.1.73", std::nullopt,
         "The panel's address 192.168.1.73 is this computer's own (enp3s0): the panel needs an address of its own."},
        {"a panel on loopback is on this computer", {kLoopback, Address("wlp2s0", "10.0.0.5", "255.255.255.0")},
         "127.0.0.1", std::nullopt, ""},
        {"a panel elsewhere on 127/8 too", {kLoopback}, "127.4.5.6", std::nullopt, ""},
    };
    // Data only: held to loopback, not even the route towards an address of
    // this table off loopback is asked, so no socket is ever made for one.
    const char* loopbackOnly = std::getenv("TORLUND_LOOPBACK_ONLY");
    ASSERT_TRUE(loopbackOnly != nullptr && std::string(loopbackOnly) == "1");
    const auto unreachable = [](uint32_t address) {
        if ((address >> 24) != 127) {
            EXPECT_EQ(SourceAddressTowards(address), std::nullopt) << "a route was asked towards " << address;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unreachable(Ip(c.panel));
        for (const LocalAddress& local : c.addresses) {
            unreachable(local.nAddress);
            if (local.bPointToPoint)
                unreachable(local.nPeer);
        }
        const std::string said = DescribeLocalNetwork(c.addresses, Ip(c.panel), c.sendsFrom);
        EXPECT_EQ(said, c.expected);
        // The engine tells by the code, in every language, that this computer is on the panel's network.
        const Reason reason = LocalNetworkReason(c.addresses, Ip(c.panel), c.sendsFrom);
        EXPECT_EQ(std::string(reason.code()) == "network.on-panel-network",
                  c.expected.rfind("This computer is on the panel's network", 0) == 0)
            << reason.code();
        EXPECT_EQ(reason.empty(), c.expected.empty());
        if (c.expected.find("such as") != std::string::npos) {
            EXPECT_EQ(said.find(std::string(c.panel) + "/"), std::string::npos) << "the suggestion is the panel's own";
        }
    }
}

// The panel's address as the link would take it, and the route towards a
// loopback panel (the only one a test may ask for).
TEST(LocalNetworkTest, ThePanelsAddressAndTheRouteTowardsALoopbackPanel)
{
    EXPECT_EQ(PanelIPv4Address("192.168.1.73"), Ip("192.168.1.73"));
    EXPECT_EQ(PanelIPv4Address("localhost"), Ip("127.0.0.1"));
    EXPECT_EQ(PanelIPv4Address("::1"), std::nullopt);
    EXPECT_EQ(SourceAddressTowards(Ip("127.0.0.1")), Ip("127.0.0.1"));
    // Held to loopback, the route towards the factory address is never
    // asked: no socket is made for it, so no address of the tables below can
    // be reached from these tests.
    ASSERT_EQ(std::string(std::getenv("TORLUND_LOOPBACK_ONLY")), "1");
    EXPECT_EQ(SourceAddressTowards(Ip("192.168.1.73")), std::nullopt);
    EXPECT_EQ(ReasonWords(LocalNetworkAdviceReason("127.0.0.1")), "") << "a loopback panel is on this computer";
    EXPECT_EQ(ReasonWords(LocalNetworkAdviceReason("::1")), "");

    bool bLoopbackSeen = false;
    for (const LocalAddress& local : ReadLocalAddresses())
        if (local.nAddress == Ip("127.0.0.1"))
            bLoopbackSeen = local.bLoopback && local.nNetmask == Ip("255.0.0.0") && local.bLinkUp;
    EXPECT_TRUE(bLoopbackSeen) << "the loopback is not read as it is";
}

// The real list, in a network of the test's own whose only address besides
// loopback is off the panel's network: the advice names that interface and
// its address. The panel's address is only compared, never sent to.
TEST(LocalNetworkTest, InANetworkWhoseOnlyAddressIsElsewhereTheAdviceNamesIt)
{
    PrivateNetwork network;
    if (!network.SkipReason().empty())
        GTEST_SKIP() << network.SkipReason();
    // A veth pair: both ends in this namespace, so nothing leaves it.
    if (const std::string failure = RunIp({"link", "add", "site0", "type", "veth", "peer", "name", "site1"});
        !failure.empty())
        GTEST_SKIP() << "no veth pair in the private network: " << failure;
    ASSERT_EQ(RunIp({"address", "add", "10.0.0.5/24", "dev", "site0"}), "");
    ASSERT_EQ(RunIp({"link", "set", "site1", "up"}), "");
    ASSERT_EQ(RunIp({"link", "set", "site0", "up"}), "");
    ASSERT_TRUE(LinkIs("site0", true));

    const std::vector<LocalAddress> addresses = ReadLocalAddresses();
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0].strInterface, "lo");
    EXPECT_TRUE(addresses[0].bLoopback);
    EXPECT_EQ(addresses[1].strInterface, "site0");
    EXPECT_EQ(addresses[1].nAddress, Ip("10.0.0.5"));
    EXPECT_EQ(addresses[1].nNetmask, Ip("255.255.255.0"));
    EXPECT_FALSE(addresses[1].bLoopback);
    EXPECT_FALSE(addresses[1].bPointToPoint);

    // The tests hold the link to loopback, so the route towards the panel
    // is not asked: the advice is the list's alone.
    ASSERT_EQ(std::string(std::getenv("TORLUND_LOOPBACK_ONLY")), "1");
    EXPECT_EQ(ReasonWords(LocalNetworkAdviceReason("192.168.1.73")),
              "This computer has no address on 192.168.1.0/24, where the panel is: its address is 10.0.0.5/24 "
              "(site0). Give the wired interface an address such as 192.168.1.10/24.");
    EXPECT_EQ(ReasonWords(LocalNetworkAdviceReason("10.0.0.99")),
              "This computer is on the panel's network 10.0.0.0/24 through 10.0.0.5/24 (site0).");

    ASSERT_EQ(RunIp({"link", "set", "site1", "down"}), "");  // the cable out
    ASSERT_TRUE(LinkIs("site0", false));
    EXPECT_EQ(ReasonWords(LocalNetworkAdviceReason("10.0.0.99")),
              "This computer has an address on the panel's network 10.0.0.0/24, 10.0.0.5/24 (site0, no link), but "
              "site0 has no link: check its cable to the panel.");
}
