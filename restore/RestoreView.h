#pragma once
// What the restore engine needs of a window: the engine's own view of it.
// Every call comes on the thread that runs the event loop. Texts are 8-bit,
// in the locale's encoding (UTF-8), as the engine's strings are.

#include "RestoreOutcome.h"

#include <string>

class CRestoreView {
public:
    // Copies between the boxes and the engine's m_strFilePath / m_strLog:
    // false shows the strings (refresh), true reads the boxes back.
    virtual bool UpdateData(bool bSaveAndValidate = true) = 0;
    // "Did you remember to set Factory Defaults?"; true only for Yes.
    virtual bool AskFactoryDefaults() = 0;
    // The progress bar, 0 to 100; the first call makes it.
    virtual void ShowProgress(int nPercent) = 0;
    // A new attempt: the bar, if made, goes back to 0, so that an old 100 %
    // never stands beside a new failure.
    virtual void ResetProgress() = 0;
    // Beside the bar: what the attempt is doing now (connecting, logging in,
    // how far the transfer is). An empty text clears it.
    virtual void ShowTransferInfo(const std::string& text) = 0;
    // An attempt has begun (the question was answered Yes): the last one's
    // reason goes, and nothing may start another until AttemptEnded.
    virtual void AttemptStarted() = 0;
    // The paced store has begun: the panel now takes the backup.
    virtual void TransferStarted() = 0;
    // The attempt has ended and everything it opened is released.
    virtual void AttemptEnded(const RestoreOutcome& outcome) = 0;

    // A backup: the panel lists both models' backups (KR-730Backup.xml and
    // KN-730Backup.xml): which is to be taken? 1 the KR-730's, 2 the
    // KN-730's, 0 to cancel. The session with the panel waits meanwhile.
    virtual int AskBackupModel() = 0;
    // A backup: where to save it, once the listing has told which model's
    // backup the panel holds and before anything is fetched. `suggestedName`
    // is a file name such as KR-730Backup-192.168.1.73-2026-12-18.XML (the
    // model, the panel's address as set, the date). Returns the path to save
    // it in, "-" for standard output, or an empty text to cancel (nothing is
    // fetched then). A file already there is replaced: ask first.
    virtual std::string AskBackupDestination(const std::string& suggestedName) = 0;
    // Why the last of those two questions went unanswered when the view
    // could not put it (no terminal to ask on, a file there that it may not
    // replace); empty when the user cancelled it.
    virtual std::string UnansweredReason() const { return std::string(); }

protected:
    ~CRestoreView() = default;
};
