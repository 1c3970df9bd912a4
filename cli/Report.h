#pragma once
// How a run of torlund-cli ends: its exit status, read from the attempt's
// outcome (never from the log), and the one JSON object of --json.

#include "RestoreOutcome.h"

#include <string>

// The exit statuses, as torlund-cli(1) documents them. A stop by a signal
// ends the tool by that signal, once the stop is done, so that the shell
// sees 128 plus its number (130 for Ctrl-C) and a loop around it stops too.
enum ExitStatus : int {
    kExitConfirmed = 0,    // the panel confirmed the whole backup (and holds exactly it, where read back); a backup is saved
    kExitUsage = 2,        // a wrong command line, or a question cannot be asked
    kExitBackupFile = 3,   // the file is missing, unreadable or not a backup
    kExitLogin = 4,        // the settings or the panel's lock cannot be read or made, or the panel was not
                           // reached or refused the login
    kExitPanelRefused = 5, // the panel cannot take the backup: its listing or the store's start failed;
                           // a backup: the listing failed or lists no backup
    kExitTransfer = 6,     // the store began and was not confirmed; a backup: its fetch, check or save failed
    kExitPanelBusy = 7,    // another Torlund is sending to that panel; nothing was sent
    kExitDeclined = 8,     // the question was not answered yes; nothing was sent
    kExitDifferent = 9,    // verify: the panel holds another backup than the file
    kExitReportLost = 10,  // all went well, but the report asked for on standard output could not be written
};

int ExitStatusOf(const RestoreOutcome& outcome);

// What the JSON object says of a run besides the outcome.
struct RunReport {
    std::string strCommand;   // "restore", "backup" or "verify"
    std::string strPanel;     // "host:port" as connected to; empty when the settings could not be read
    std::string strFile;      // a restore's or a comparison's, as the engine was given it; where a backup was saved
    bool bDeclined = false;   // the question was not answered yes: no attempt was made
    bool bReadBackOn = false; // a restore was to read the stored file back
    std::string strRefusal;   // a backup's question that the terminal or the command line could not answer
    int nSignal = 0;          // the signal that stopped the run, or 0
    int nExitStatus = 0;      // as the shell will see it
    bool bTranscript = false; // --transcript was given
    std::string strTranscriptFailure;  // why the transcript could not be saved, or empty
};

// One line: a JSON object with the outcome, the reason, the panel and the
// file; for a restore the bytes sent, the size the panel holds and the
// read-back, for a backup the bytes received, for a comparison both files'
// lengths and where they first differ.
std::string JsonReport(const RunReport& run, const RestoreOutcome& outcome);
