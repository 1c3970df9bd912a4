#pragma once
// The restore engine: the state that the stages of an upload share, and the
// stages themselves, apart from any window. It shows its work through a
// CRestoreView and runs on the thread of the Qt event loop that owns it; the
// transfer itself runs on the sender's threads (TransferRecord.h).

#include "FtpLink.h"
#include "RestoreView.h"

#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class CFinisherRelay;
class QLockFile;

constexpr int ID_TIMER_PROGRESS = 1;
constexpr int kProgressTimerMs = 500;

class CRestoreEngine {
public:
    // `view` must outlive the engine. A window that is its own view stops a
    // running transfer in its destructor (StopTransferAtOnce), while it can
    // still be shown to.
    explicit CRestoreEngine(CRestoreView& view);
    ~CRestoreEngine();
    CRestoreEngine(const CRestoreEngine&) = delete;
    CRestoreEngine& operator=(const CRestoreEngine&) = delete;

    // The Upload command: confirm the factory reset, check the file, connect,
    // then hand the transfer to the sender and the progress timer.
    void OnBnClickedUpload();

    // Stages of an upload; each reports in the log and returns false to stop.
    bool OpenBackupFile();
    bool ConnectToPanel();
    void StartProgress();

    // The progress timer's tick: follows the sent count and notices the end.
    void OnTimer(int nIDEvent);
    // The window is going: the timer stops.
    void OnDestroy();

    bool IsTransferRunning() const { return m_bTransferRunning; }
    bool IsProgressTimerRunning() const { return m_ProgressTimer.isActive(); }
    // The user (or the system) chose to stop: the sender stops after the
    // piece in flight and the attempt ends as failed for `reason`; the view
    // hears of it through TransferEnded.
    void RequestStop(const std::string& reason);
    // Breaks a running transfer off at once and waits until everything it
    // opened is released.
    void StopTransferAtOnce();

    // Every command and reply of the last attempt's session with the panel.
    std::string SessionTranscript() const { return m_Session.LastTranscript(); }

    std::string m_strFilePath;  // 8-bit, the locale's encoding (UTF-8)
    std::string m_strLog;       // lines end in CR LF
    CInternetSession m_Session;
    CFtpConnection* m_pConnection = nullptr;
    int32_t m_nBackupKind = 0;

private:
    friend class CFinisherRelay;

    // One transfer at a time among all of the user's instances, since two
    // stores to the panel leave whichever ended last. True when taken.
    bool LockTransfer();
    void UnlockTransfer();

    void RefuseBackupFile(const std::string& line);

    void SetTimer(int nIDEvent, int milliseconds);
    void KillTimer(int nIDEvent);
    void ShowTransferInfo(uint64_t nSent);
    void SetTransferRunning(bool bRunning);

    // Ends a transfer off the event loop's thread: waits for the sender, ends
    // the store (waiting for the panel's verdict) and the session, then hands
    // the verdict back through the event loop to OnTransferFinished.
    void StartFinisher();
    void FinishTransfer();
    void OnTransferFinished();
    // Closes the source file and the connection and frees the link objects.
    void ReleaseTransfer();

    CRestoreView& m_View;
    QTimer m_ProgressTimer;
    std::unique_ptr<CFinisherRelay> m_pFinisherRelay;
    std::unique_ptr<QLockFile> m_pTransferLock;  // held from Upload until the attempt ends
    bool m_bTransferRunning = false;
    bool m_bFinishing = false;       // the finisher is at work
    bool m_bStoreConfirmed = false;  // written by the finisher, read after it is joined
    bool m_bSourceChangedAfterSend = false;  // likewise
    int64_t m_nStoredSize = -1;      // likewise: what the panel said it holds, -1 unknown
    std::string m_strFinishFault;    // likewise
    std::thread m_finisher;          // joined before the engine goes
};
