#pragma once
// A network of its own for the calling thread: a fresh network namespace with
// only a loopback, where a test may put a packet filter (nft) between a
// server and the program without touching the machine's own network.
//
// The namespace belongs to the thread that makes the object, and to what
// that thread starts while the object lives: servers (a VsftpdServer made
// after it), the engine's link worker and chunk writers. The thread goes back
// to its own network when the object goes; the namespace, and its filter,
// vanish with the last process in it.
//
//     PrivateNetwork network;                     // before the server
//     if (!network.SkipReason().empty()) GTEST_SKIP() << network.SkipReason();
//     VsftpdServer server(options);               // inside, on its loopback
//     ASSERT_EQ(network.Filter("table inet t { ... }"), "");

#include <string>

class PrivateNetwork {
public:
    PrivateNetwork();
    ~PrivateNetwork();
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    // Empty when the thread is in its own network with its loopback up;
    // otherwise why not, worded for GTEST_SKIP().
    const std::string& SkipReason() const { return m_strSkipReason; }

    // Loads an nft ruleset (as for `nft -f`) into this namespace's filter;
    // empty on success, else nft's complaint. Refuses to run outside the
    // private namespace, so that the machine's own filter is never changed.
    std::string Filter(const std::string& ruleset) const;

private:
    bool Inside() const;

    int m_nOriginal = -1;            // the thread's own network, to go back to
    bool m_bMoved = false;           // the thread left it
    unsigned long long m_nInode = 0; // the private namespace's identity
    std::string m_strSkipReason;
};
