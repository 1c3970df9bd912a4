#pragma once
// A real vsftpd on 127.0.0.1 for the restore tests, next to the Python panel
// simulator: Debian's own FTP server with real PAM authentication, active-mode
// data connections and its own transfer and protocol logs.
//
// The server runs as root in a private mount namespace of its own: our PAM
// service file is bind-mounted over /etc/pam.d there, and the "disk full"
// variant mounts a small tmpfs as the FTP root. Nothing outside the server's
// temporary folder changes, and the mounts vanish with the process. It runs
// in a PID namespace of its own too (unshare(1), with tini as its init), so
// that its sessions end with it. It dies with the thread that started it
// (PR_SET_PDEATHSIG): start it from the test's own thread. It shares that
// thread's network: made while a PrivateNetwork lives, it listens on that
// network's loopback, behind its filter.
//
//     VsftpdServer server;                        // or VsftpdServer(options)
//     if (!server.SkipReason().empty()) GTEST_SKIP() << server.SkipReason();
//     UsePanel(QString::fromStdString(server.Address()), "Corvex", "173073");
//     ...
//     EXPECT_EQ(server.StoredFile("KR-730Backup.xml"), backup);
//     EXPECT_EQ(server.Transfers().back().cCompletion, 'c');

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct VsftpdOptions {
    // The one virtual user; any other name or password gets "530 Login
    // incorrect.". Neither may hold ':' or a line break (password file).
    std::string strUser = "Corvex";
    std::string strPassword = "173073";
    // Put into the FTP root before the server starts, so that NLST lists an
    // XML file; an empty name seeds nothing.
    std::string strSeedName = "KR-730Backup.xml";
    std::string strSeedContent = "<?xml version=\"1.0\"?>\n<Backup/>\n";
    // Non-zero: the FTP root is a tmpfs of this many bytes (rounded up to whole
    // 4 KiB pages; the seed file takes one until an upload of its name replaces
    // it), so that an upload larger than the space left fails on the server
    // with "451 Failure writing to local file.".
    size_t nDiskBytes = 0;
    // Active-mode data connections come from port 20 (as from a panel) or,
    // when false, from an ephemeral port.
    bool bConnectFromPort20 = true;
    // Further "name=value" lines for vsftpd.conf, e.g. "data_connection_timeout=3".
    std::vector<std::string> extraConfig;
};

// One line of the server's xferlog (wu-ftpd format).
struct VsftpdTransfer {
    std::string strFile;  // as the client saw it, e.g. "/KR-730Backup.xml"
    long long nBytes = 0; // bytes taken from (or sent on) the data connection;
                          // after a failed write, more than reached the disk
    char cType = 0;       // 'b' binary (TYPE I), 'a' ASCII
    char cDirection = 0;  // 'i' upload, 'o' download
    std::string strUser;
    char cCompletion = 0; // 'c' the server answered 226, 'i' it reported a failure
};

class VsftpdServer {
public:
    explicit VsftpdServer(VsftpdOptions options = {});
    ~VsftpdServer();
    VsftpdServer(const VsftpdServer&) = delete;
    VsftpdServer& operator=(const VsftpdServer&) = delete;

    // Empty while the server runs; otherwise why it could not be started,
    // worded for GTEST_SKIP().
    const std::string& SkipReason() const { return m_strSkipReason; }
    bool Running() const { return m_pid > 0; }

    int Port() const { return m_nPort; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_nPort); }
    const VsftpdOptions& Options() const { return m_options; }
    // The server's private folder (configuration, logs, FTP root).
    const std::string& Directory() const { return m_strDirectory; }
    // The FTP root as the server sees it. With nDiskBytes it is a tmpfs that
    // only the server's mount namespace shows: read it with StoredFile/Files.
    const std::string& Root() const { return m_strRoot; }

    // A file in the FTP root, nullopt if there is none. Works while the server
    // runs and after Stop() (the tmpfs is copied out before the server goes).
    std::optional<std::string> StoredFile(const std::string& name) const;
    // The names in the FTP root, sorted.
    std::vector<std::string> Files() const;

    // The xferlog: one line for each finished or failed transfer.
    std::string TransferLog() const;
    std::vector<VsftpdTransfer> Transfers() const;
    // vsftpd's own log with every command and reply ("FTP command: ...",
    // "FTP response: ...", "OK UPLOAD", "FAIL UPLOAD", "FAIL LOGIN", ...).
    std::string ProtocolLog() const;
    // The commands received and replies sent, in order ("PASS <password>" is
    // masked by the server), e.g. "STOR KR-730Backup.xml", "226 Transfer complete.".
    std::vector<std::string> Commands() const;
    std::vector<std::string> Replies() const;

    // The server logs a transfer just before its final reply, so a client that
    // broke the connection off may be ahead of the log: wait for it.
    bool WaitForTransfers(size_t count, std::chrono::milliseconds timeout) const;

    // Ends the server and all its sessions (SIGTERM, then SIGKILL); the folder
    // stays until the object goes. Safe to call twice.
    void Stop();

    // Why no server can start here, without trying; empty if one may.
    static std::string Unavailable();

private:
    std::string Start();
    std::string LaunchOnce(int port, bool* portTaken);
    bool WaitUntilListening(int port, std::chrono::milliseconds timeout);
    pid_t VsftpdPid() const;
    std::string RootAsSeen() const;
    void CopyRootOut();

    VsftpdOptions m_options;
    std::string m_strSkipReason;
    std::string m_strDirectory;
    std::string m_strRoot;
    std::string m_strRootCopy; // where the tmpfs content is kept after Stop()
    pid_t m_pid = 0;
    int m_nPort = 0;
};
