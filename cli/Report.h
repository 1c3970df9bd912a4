#pragma once
// How a run of torlund-cli ends: its exit status, read from the attempt's
// outcome (never from the log), and the one JSON object of --json.

#include "RestoreOutcome.h"

#include <string>

// The exit statuses, as torlund-cli(1) documents them. A stop by a signal
// ends the tool by that signal, once the stop is done, so that the shell
// sees 128 plus its number (130 for Ctrl-C) and a loop around it stops too.
enum ExitStatus : int {
    kExitConfirmed = 0,    // the panel confirmed the whole backup
    kExitUsage = 2,        // a wrong command line, or the question cannot be asked
    kExitBackupFile = 3,   // the file is missing, unreadable or not a backup
    kExitLogin = 4,        // the settings cannot be read, or the panel was not reached or refused the login
    kExitPanelRefused = 5, // the panel cannot take the backup: its listing or the store's start failed
    kExitTransfer = 6,     // the store began and was not confirmed
    kExitPanelBusy = 7,    // another Torlund is sending to that panel; nothing was sent
    kExitDeclined = 8,     // the question was not answered yes; nothing was sent
};

int ExitStatusOf(const RestoreOutcome& outcome);

// What the JSON object says of a run besides the outcome.
struct RunReport {
    std::string strCommand;   // "restore"
    std::string strPanel;     // "host:port" as connected to; empty when the settings could not be read
    std::string strFile;      // as the engine was given it
    bool bDeclined = false;   // the question was not answered yes: no attempt was made
    int nSignal = 0;          // the signal that stopped the run, or 0
    int nExitStatus = 0;      // as the shell will see it
};

// One line: a JSON object with the outcome, the bytes sent, the size the
// panel holds, the reason, the panel and the file.
std::string JsonReport(const RunReport& run, const RestoreOutcome& outcome);
