#pragma once
// The restore engine's view in a terminal: the log's lines as they are
// appended, the status and the bar through the console, and the end of the
// attempt as its outcome. It owns the engine, as the window does, and runs
// the event loop for one attempt.

#include "Console.h"
#include "PanelSettings.h"
#include "RestoreEngine.h"
#include "RestoreView.h"

#include <functional>
#include <optional>
#include <string>

class QEventLoop;

// What a backup's run was told on its command line.
struct BackupChoice {
    int nModel = 0;          // 1 the KR-730's, 2 the KN-730's; 0: ask on the terminal if the panel holds both
    std::string strOutput;   // a file, a folder for the suggested name, "-" for standard output; empty: the suggested name here
    bool bForce = false;     // a file already there may be replaced
};

class CTerminalView : public CRestoreView {
public:
    // `console` must outlive the view.
    CTerminalView(CConsole& console, const PanelLoginOverride& login);
    CTerminalView(const CTerminalView&) = delete;
    CTerminalView& operator=(const CTerminalView&) = delete;

    // Sends `file` (8-bit, as the engine's paths are) to the panel and
    // returns once the attempt has ended and released all it opened.
    // SIGINT, SIGTERM and SIGHUP meanwhile stop it as the window's stop does.
    // With a `question` (the factory-defaults one), it is asked on the
    // terminal first, " [y/N] " after it, while the event loop runs and the
    // stop signals are held: a signal then stops the run before anything is
    // sent, as a stop does at any other point. Only y or yes goes on; any
    // other answer begins nothing and leaves Declined() true.
    const RestoreOutcome& Restore(const std::string& file, const std::string& question = {});
    // The restore's question was not answered yes.
    bool Declined() const { return m_bDeclined; }
    // Takes the panel's backup as `choice` says, and returns once the attempt
    // has ended, as Restore does.
    const RestoreOutcome& Backup(const BackupChoice& choice);
    // Compares `file` (8-bit) with the panel's backup of its model, writing
    // nothing, and returns once the attempt has ended, as Restore does.
    const RestoreOutcome& Compare(const std::string& file);

    // Every command and reply of the attempt's session, the password masked.
    std::string SessionTranscript() const { return m_Engine.SessionTranscript(); }
    // The signal that stopped the attempt (or came after its end); 0 for none.
    int StopSignal() const { return m_nSignal; }
    // Why a backup's question was not answered from the terminal or the
    // command line (no terminal to ask which model, a file there without
    // --force); empty when nothing was refused.
    const std::string& Refusal() const { return m_strRefusal; }

private:
    // Runs the event loop from `start` (an engine command) to the attempt's end.
    void Run(const std::function<void()>& start);
    void OnStopSignal(int signal);
    // The log's lines appended since the last call.
    void ShowNewLogLines();

    // The engine's view of the terminal.
    bool UpdateData(bool bSaveAndValidate = true) override;
    bool AskFactoryDefaults() override { return true; }  // asked before the engine begins, see Restore
    void ShowProgress(int nPercent) override;
    void ResetProgress() override { m_nPercent = 0; }
    void ShowTransferInfo(const std::string& text) override;
    void AttemptStarted() override {}
    void TransferStarted() override { m_bTransferring = true; }
    void AttemptEnded(const RestoreOutcome& outcome) override;
    int AskBackupModel() override;
    std::string AskBackupDestination(const std::string& suggestedName) override;
    std::string UnansweredReason() const override { return m_strRefusal; }
    // Puts `question` on the terminal and reads a line of answer while the
    // event loop runs on, so that a stop signal still stops the attempt;
    // nothing when the input ended or a stop came first.
    std::optional<std::string> AskOnTerminal(const std::string& question);
    // The restore's question before the engine begins: true for y or yes;
    // false for any other answer (Declined) or for a stop signal, which
    // ends the run there with a stop's outcome and log line.
    bool AskBeforeRestore(const std::string& question);

    CRestoreEngine m_Engine;  // first of the members: it may use none of the view's
    CConsole& m_Console;
    std::string m_strFilePath;     // what the path box would hold
    size_t m_nLogShown = 0;        // bytes of the engine's log written out
    int m_nPercent = 0;
    bool m_bProgressTick = false;  // the next text is the progress timer's words for the bar
    bool m_bTransferring = false;
    int m_nSignal = 0;
    BackupChoice m_BackupChoice;
    std::string m_strRefusal;
    QEventLoop* m_pAsking = nullptr;  // while a question waits for its answer
    bool m_bDeclined = false;
    // A restore stopped at its question, before the engine began; its
    // outcome stands in for the engine's.
    std::optional<RestoreOutcome> m_StoppedAtQuestion;
};
