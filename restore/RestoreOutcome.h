#pragma once
// How an attempt ended, as one value: what the window, the terminal tool and
// the desktop say at the end is read from here, never from the log.

#include <cstdint>
#include <string>

// The step of an attempt where it ended: for a failure, the step that
// failed, so that a caller can tell a bad file from a refused login
// without reading the log.
enum class RestoreStage {
    Lock,         // another attempt holds the panel (or this program's one transfer)
    Check,        // the backup file's check
    Settings,     // the panel settings cannot be read, or name no valid address
    Login,        // the password, the connection and the login
    Listing,      // the panel's listing of its *.XML files
    OpeningFile,  // the store's start on the panel
    Transfer,     // the store: the pieces, the panel's final reply, the size it holds
};

struct RestoreOutcome {
    bool bConfirmed = false;   // the panel confirmed the whole backup
    bool bStoreBegun = false;  // a store was opened on the panel: it may hold part of the file
    bool bStopped = false;     // the user or a signal stopped the attempt
    // Why it failed, one or more whole sentences; empty when confirmed.
    std::string strReason;
    // What a failure means for the panel and what to do ("... Upload the
    // file again."); empty before a store began.
    std::string strDetail;
    // What the panel confirmed, in a sentence; empty unless confirmed.
    std::string strConfirmation;
    uint64_t nFileSize = 0;     // of the backup as it was checked
    uint64_t nBytesSent = 0;    // handed to the network
    int64_t nStoredSize = -1;   // what the panel said it holds; -1 when it did not say
    RestoreStage eStage = RestoreStage::Check;
};
