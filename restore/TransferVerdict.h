#pragma once
// What the panel said of a store, and what the attempt makes of it: the
// finisher hears the panel's final reply and the size it holds on the link
// worker, and the event loop's thread reads it, with the read-back, only
// after the finisher's result came back; the outcome's words are made here.

#include "Reasons.h"
#include "RestoreOutcome.h"

#include <cstdint>
#include <string>

class CInternetFile;
class CReadBack;

class CTransferVerdict {
public:
    // The store's start: whether the panel had taken STOR when it failed
    // (it may have emptied its file then).
    void SetStoreTakenAtOpen(bool bTaken) { m_bStoreTakenAtOpen = bTaken; }
    bool StoreTakenAtOpen() const { return m_bStoreTakenAtOpen; }

    // Nothing heard yet: the finisher's start.
    void Clear();
    // Ends the store on `file`: its data's end, the panel's 226 (or 250) and
    // the size it holds; or the link's failure, kept with its code.
    void HearEnd(CInternetFile& file);
    // Once more before success is said: an edit after the last read still
    // means the technician's file is not what the panel holds.
    void CheckSourceAfterSend();
    // The finisher's job failed: whatever the panel said, it was not all
    // heard and checked.
    void FinisherFailed(const std::string& reason);

    // The panel's word is in, and it says what was sent: the read-back is
    // what is left to prove. A size that is wrong already says that it is
    // not the backup; a stop before the size leaves nothing to go on.
    bool WantsReadBack(uint64_t nFileSize) const;

    // What the attempt ends with, from the transfer record's counts and
    // fault, this verdict and the read-back; `bStopped`: the user stopped
    // it; `bReadBackAsked`: the setting asked for the read-back.
    RestoreOutcome Outcome(const CReadBack& readBack, bool bStopped, bool bReadBackAsked) const;
    // The log's closing lines for that outcome.
    static std::string LogLines(const RestoreOutcome& outcome);

private:
    // The words of a confirmed store: what was checked of it, and what not.
    void Confirm(RestoreOutcome& outcome, const CReadBack& readBack, bool bStopped, bool bReadBackAsked) const;

    bool m_bStoreConfirmed = false;
    bool m_bSourceChangedAfterSend = false;
    int64_t m_nStoredSize = -1;      // what the panel said it holds, -1 unknown
    std::string m_strUnreadableSize; // its answer to SIZE when that gives no number
    bool m_bSizeStopped = false;     // the stop came before the panel told the size
    std::string m_strFinishFault;
    Reason m_FinishFault;            // the same with its code, when the link gave one
    bool m_bStoreTakenAtOpen = false;
};
