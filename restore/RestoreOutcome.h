#pragma once
// How an attempt ended, as one value: what the window, the terminal tool and
// the desktop say at the end is read from here, never from the log. An
// attempt is a restore (Upload) or a backup (Back Up Panel).

#include "Reasons.h"

#include <cstdint>
#include <string>

// The step of an attempt where it ended: for a failure, the step that
// failed, so that a caller can tell a bad file from a refused login
// without reading the log.
enum class RestoreStage {
    Lock,         // another attempt holds the panel (or this program's one transfer)
    LockFailed,   // the panel's lock could not be made on this computer (its folder refused it)
    Check,        // the backup file's check
    Settings,     // the panel settings cannot be read, or name no valid address
    Wait,         // chosen: the wait for a panel where nothing answered yet (still starting)
    Login,        // the password, the connection and the login
    Listing,      // the panel's listing of its *.XML files
    OpeningFile,  // the store's start on the panel
    Transfer,     // the store: the pieces, the panel's final reply, the size it holds
};

struct RestoreOutcome {
    // How a restore's read-back went: the stored file fetched from the panel
    // again on the store's session and compared byte for byte with what was sent.
    enum ReadBack {
        NotDone,      // not asked for (Panel Settings), or the store was not confirmed whole
        Equal,        // the panel holds exactly the bytes sent
        Different,    // it holds others: see nFirstDifference and nReadBackLength (also when
                      // the read-back broke off after bytes that differ: see nReadBackCompared)
        NotPossible,  // it could not be read back (strReadBackProblem says why); its content was not
                      // compared, or only the first nReadBackCompared bytes, which are the same
    };

    bool bConfirmed = false;   // a restore: the panel confirmed the whole backup; a backup: it is saved
    bool bStoreBegun = false;  // the panel took STOR: it may have emptied its file, or hold part of it
    bool bStopped = false;     // the user or a signal stopped the attempt (or cancelled a backup's question)
    // Why it failed, one or more whole sentences in the user's language;
    // empty when confirmed. `reason` is the same as a code of the catalogue
    // with its arguments (a reason without a code of its own has its
    // stage's), for the short form beside the bar and for scripts.
    std::string strReason;
    Reason reason;
    // What a failure means for the panel and what to do ("... Upload the
    // file again."; a backup's "Nothing was saved."); empty for a restore
    // that failed before a store began.
    std::string strDetail;
    // What the panel confirmed, or where the backup went, in a sentence;
    // empty unless confirmed.
    std::string strConfirmation;
    // The same from the catalogue where it has an entry (its short form for
    // the label); empty otherwise.
    Reason confirmation;
    uint64_t nFileSize = 0;     // of the backup as it was checked
    uint64_t nBytesSent = 0;    // handed to the network
    int64_t nStoredSize = -1;   // what the panel said it holds; -1 when it did not say
    RestoreStage eStage = RestoreStage::Check;

    // A backup taken from the panel.
    bool bBackup = false;
    std::string strSavedPath;     // where it was saved, "-" for standard output; empty unless saved
    uint64_t nBytesReceived = 0;  // what the panel sent of it

    // A comparison of a file with the panel's backup (Compare with Panel,
    // torlund-cli verify): nothing written, the verdict in eReadBack (Equal
    // is confirmed), the panel's file in nBytesReceived and nReadBackLength.
    bool bCompare = false;

    // A restore's read-back, or a comparison's verdict.
    ReadBack eReadBack = NotDone;
    int64_t nFirstDifference = -1;  // the first byte offset at which the two differ; -1 unless Different
    int64_t nReadBackLength = -1;   // bytes the panel gave back; -1 unless read back to its end
    // A read-back that broke off (a stall, a reset, a failure reply): how many
    // bytes it compared before; -1 unless it broke off after some came.
    int64_t nReadBackCompared = -1;
    std::string strReadBackProblem; // why it could not be read back (also in the session's transcript)
};
