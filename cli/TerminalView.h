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
#include <string>

class CTerminalView : public CRestoreView {
public:
    // `console` must outlive the view.
    CTerminalView(CConsole& console, const PanelLoginOverride& login);
    CTerminalView(const CTerminalView&) = delete;
    CTerminalView& operator=(const CTerminalView&) = delete;

    // Sends `file` (8-bit, as the engine's paths are) to the panel and
    // returns once the attempt has ended and released all it opened. The
    // factory-defaults question was answered before: a blocking read of the
    // terminal has no place in the event loop, which the stop signals need.
    // SIGINT, SIGTERM and SIGHUP meanwhile stop it as the window's stop does.
    const RestoreOutcome& Restore(const std::string& file);

    // Every command and reply of the attempt's session, the password masked.
    std::string SessionTranscript() const { return m_Engine.SessionTranscript(); }
    // The signal that stopped the attempt (or came after its end); 0 for none.
    int StopSignal() const { return m_nSignal; }

private:
    // Runs the event loop from `start` (an engine command) to the attempt's end.
    void Run(const std::function<void()>& start);
    void OnStopSignal(int signal);
    // The log's lines appended since the last call.
    void ShowNewLogLines();

    // The engine's view of the terminal.
    bool UpdateData(bool bSaveAndValidate = true) override;
    bool AskFactoryDefaults() override { return true; }  // asked before the attempt, see Restore
    void ShowProgress(int nPercent) override;
    void ResetProgress() override { m_nPercent = 0; }
    void ShowTransferInfo(const std::string& text) override;
    void AttemptStarted() override {}
    void TransferStarted() override { m_bTransferring = true; }
    void AttemptEnded(const RestoreOutcome& outcome) override;
    // A restore asks neither.
    int AskBackupModel() override { return 0; }
    std::string AskBackupDestination(const std::string&) override { return std::string(); }

    CRestoreEngine m_Engine;  // first of the members: it may use none of the view's
    CConsole& m_Console;
    std::string m_strFilePath;     // what the path box would hold
    size_t m_nLogShown = 0;        // bytes of the engine's log written out
    int m_nPercent = 0;
    bool m_bProgressTick = false;  // the next text is the progress timer's words for the bar
    bool m_bTransferring = false;
    int m_nSignal = 0;
};
