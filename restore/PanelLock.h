#pragma once
// One store (or backup) at a time to each panel on this computer, whoever
// asks: the window, the terminal tool, cron, sudo or another user. Two
// stores to one panel leave whichever ended last, so the second is refused.
//
// The lock is keyed on the address the link connects to (numeric, as
// resolved: every spelling of one address is one panel) and the port, and
// is an flock(2) on a file in one folder that the whole machine shares. The
// kernel releases it when the process ends, however it ends, so nothing is
// ever stale. The file stays; one removed while nobody holds it is made
// again, and a locker that had opened it just before notices and locks the new one.
// Another computer restoring the same panel is out of its sight.

#include "Reasons.h"

#include <string>

struct stat;

class CPanelLock {
public:
    enum class Result {
        Taken,      // held from now until Release (or the object goes)
        Held,       // another Torlund holds it: EWOULDBLOCK, and only that
        CannotMake, // the lock could not be made: Failure() says why, and what to do
    };

    CPanelLock() = default;
    ~CPanelLock() { Release(); }
    CPanelLock(const CPanelLock&) = delete;
    CPanelLock& operator=(const CPanelLock&) = delete;

    // Takes the lock for the panel at `address` (numeric, as the link
    // connects to it) and `port` (0: the FTP default) without waiting.
    // `shown` is the panel's address and port as the user wrote them, for the words.
    Result Take(const std::string& address, unsigned short port, const std::string& shown);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    // Why the last Take could not make the lock: a sentence naming the
    // folder and the system's reason, and what to do. Empty otherwise.
    // In the user's words; FailureReason() is the same as a reason of the catalogue.
    const std::string& Failure() const { return m_strFailure; }
    const Reason& FailureReason() const { return m_Failure; }

    // The folder of every panel's lock: /run/lock where it is the shared
    // folder for locks that it is on Debian (world-writable with the sticky
    // bit), else /tmp. The same for every user and environment of a machine.
    static std::string Folder();
    // The lock file's name for a panel: a digest of its numeric address and
    // port, so it is as short for any address and the same for every
    // spelling of one ("127.0.0.1" and "::ffff:127.0.0.1", "::1" and
    // "0:0:0:0:0:0:0:1"). Empty for an `address` that is not numeric.
    static std::string FileName(const std::string& address, unsigned short port);

private:
    // Opens (or makes) the lock file at `path` and locks it; `st` is the file locked.
    Result LockFileAt(const std::string& path, const std::string& shown, const std::string& folder, struct stat& st);
    // Says why the lock cannot be made: `entry` with the panel, the folder and its own arguments.
    Result CannotMake(const ReasonEntry& entry, std::vector<std::string> args);

    int m_fd = -1;
    std::string m_strFailure;
    Reason m_Failure;
};
