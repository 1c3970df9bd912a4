#pragma once
// The restore engine: the state that the stages of an upload share, and the
// stages themselves, apart from any window. It lives on the thread of the Qt
// event loop and shows its work through a CRestoreView. That thread never
// waits on the panel: every request to the panel runs on the engine's link
// worker, and the transfer itself on the sender's threads (TransferRecord.h);
// their results come back through the event loop. The engine keeps the
// stages; the parts it composes keep their own state, each a class in a file
// named for it: the panel's lock, the wait for a panel that is starting, the
// backup attempt, the transfer's progress and verdict, and the read-back.

#include "BackupAttempt.h"
#include "EventLoopRelay.h"
#include "FtpLink.h"
#include "LinkWorker.h"
#include "PanelLock.h"
#include "PanelSettings.h"
#include "PanelWait.h"
#include "ReadBack.h"
#include "RestoreOutcome.h"
#include "RestoreView.h"
#include "TransferProgress.h"
#include "TransferVerdict.h"

#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

constexpr int ID_TIMER_PROGRESS = 1;
constexpr int kProgressTimerMs = 500;

class CRestoreEngine {
public:
    // `view` must outlive the engine.
    explicit CRestoreEngine(CRestoreView& view);
    // Ends a running attempt at once (see StopAtOnce) without a word to the
    // view, which may be going already.
    ~CRestoreEngine();
    CRestoreEngine(const CRestoreEngine&) = delete;
    CRestoreEngine& operator=(const CRestoreEngine&) = delete;

    // The Upload command: confirm the factory reset, check the file, then
    // connect; the attempt goes on as the panel answers, and ends with the
    // view's AttemptEnded.
    void OnBnClickedUpload();
    // Back Up Panel: log in as for a restore (the same settings, stages,
    // bounds, stop and one-at-a-time rules), list, pick the backup of the
    // panel's model (the view is asked when it holds both), ask the view
    // where to save it, fetch it at full speed, check it as a backup file is
    // checked and against the size the panel gives, and only then save it
    // whole; the path box then holds it. Ends with the view's AttemptEnded.
    void OnBackUpPanel();
    // Compare with Panel: the backup in the path box checked as Upload checks
    // it, then the panel's backup of its model taken as Back Up Panel takes
    // it (the same stages, bounds, stop and one-at-a-time rules) and
    // compared byte for byte with it, as the read-back compares; nothing is
    // written, to the panel or here. Ends with the view's AttemptEnded.
    void OnCompareWithPanel();

    // Stages of an upload. The check reports in the log and returns false to
    // stop; the connection stage reads the settings, takes the panel's lock
    // (its address resolved off this thread), starts the login, listing and
    // remote open off this thread, and hands on to the transfer (or ends the
    // attempt) when they are done.
    bool OpenBackupFile();
    void ConnectToPanel();
    void StartProgress();

    // The progress timer's tick: follows the sent count and notices the end.
    void OnTimer(int nIDEvent);
    // The window is going: the timer stops.
    void OnDestroy();

    // From the Upload's Yes (or Back Up Panel) until the attempt's end.
    bool IsAttemptRunning() const { return m_eStage != Stage::Idle; }
    // The running attempt is a backup.
    bool IsBackupRunning() const { return IsAttemptRunning() && m_Backup.IsBackup(); }
    // The running attempt is a comparison (a backup taken, compared, not saved).
    bool IsCompareRunning() const { return IsBackupRunning() && m_Backup.IsCompare(); }
    // A store is open on the panel: stopping now breaks it off.
    bool IsStoreBegun() const { return m_eStage == Stage::Transferring || m_eStage == Stage::Finishing; }
    // The panel has confirmed the whole store and its size, and it is being
    // read back: a stop now only leaves the content uncompared.
    bool IsReadingBack() const { return m_eStage == Stage::Finishing && m_bReadingBack; }
    // Every byte went out whole and the panel's verdict is awaited: a stop
    // now leaves a panel that may hold all of it, unconfirmed.
    bool IsAwaitingConfirmation() const;
    // The panel has confirmed the whole store (its 226 or 250 came), and the
    // size it holds is asked before the read-back: a stop now leaves what it
    // holds unchecked.
    bool IsCheckingConfirmedStore() const;
    bool IsProgressTimerRunning() const { return m_Progress.IsRunning(); }
    // The user (or the system) chose to stop: nothing more goes to the panel,
    // a store already begun is broken off, and the attempt ends as failed for
    // `reason`, within about a second. The view hears of it through AttemptEnded.
    void RequestStop(const std::string& reason);
    // Ends a running attempt here and now, waiting (about a second at most)
    // until everything it opened is released; the view hears nothing.
    void StopAtOnce();

    // For the attempts to come: what stands in for the panel settings
    // (the terminal tool's options).
    void SetLoginOverride(const PanelLoginOverride& override) { m_LoginOverride = override; }

    // Every command and reply of the last attempt's session with the panel.
    std::string SessionTranscript() const { return m_Session.LastTranscript(); }
    // How the last attempt ended.
    const RestoreOutcome& LastOutcome() const { return m_Outcome; }

    std::string m_strFilePath;  // 8-bit, the locale's encoding (UTF-8)
    std::string m_strLog;       // lines end in CR LF
    CInternetSession m_Session;
    std::unique_ptr<CFtpConnection> m_pConnection;  // from the login until the attempt's end
    int32_t m_nBackupKind = 0;

private:
    enum class Stage {
        Idle,
        Checking,         // the backup file is checked (on this thread: it is a local file)
        Locking,          // the link worker resolves the panel's address; then its lock is taken
        ReadingPassword,  // the keyring is asked
        WaitingForPanel,  // chosen: nothing answered at the panel's address yet; tried again until it does
        LoggingIn,
        Listing,
        OpeningFile,
        Transferring,     // the sender runs
        Finishing,        // the link worker ends the store, hears the panel's verdict and reads it back
        ChoosingBackup,   // a backup: the view is asked which and where; the session waits
        Receiving,        // a backup: the link worker fetches it
    };

    // One transfer at a time to each panel on this computer (PanelLock.h):
    // ConnectToPanel reads the settings and resolves the address on the link
    // worker; here the lock is taken, before anything goes to the panel, and
    // the login starts once it is held. Settings that cannot be read and an
    // address that does not resolve take no lock: the login says why, in its place.
    void OnPanelResolved(const std::string& address, const Reason& failure);
    // The login, as the settings were read for the lock.
    void StartLogin();
    // The process-wide transfer record (TransferRecord.h) belongs to one
    // attempt at a time; false when another engine's attempt holds it.
    // Releasing it closes the source file.
    bool TakeTransferRecord();
    void ReleaseTransferRecord();
    bool HoldsTransferRecord() const;

    void RefuseBackupFile(const std::string& line);
    // The start of an attempt that Upload or Back Up Panel shares: the state
    // afresh, then the process's transfer record; false (and the attempt
    // ended) when another attempt holds it.
    bool BeginAttempt(bool bBackup, bool bCompare);
    // The last attempt's log, bar and words go, the path box read first.
    void ClearLastAttempt();

    // The connection stage, step by step as the link worker reports.
    void LogIn(const std::string& password, bool bKeyringLocked);
    // One try of the login on the link worker (the first, or one while
    // waiting for the panel).
    void TryLogIn();
    // The link worker's login and open jobs set m_pConnection and
    // g_Job.pRemoteFile; these read them once the job has reported. `nConnectError`:
    // no connection was made (CInternetException::m_nConnectError); `advice`:
    // what this computer's network says then.
    void OnLoggedIn(const Reason& failure, long nReply, int nConnectError, const Reason& advice);
    // While waiting for the panel: what is waited for, and for how long.
    void ShowWaiting();
    // `found`: the plain files that match "*.XML".
    void OnListed(const std::vector<FtpListingEntry>& found, const Reason& failure);
    // `bStoreTaken`: the panel took STOR (the store is open, or failed after it).
    void OnRemoteFileOpened(const Reason& failure, bool bStoreTaken);
    // The connection stage failed after the login: the fixed lines, and the
    // connection goes.
    void FailAfterLogin(const Reason& reason);
    // Runs `job` on the link worker. Whatever it raises (a lack of memory,
    // a fault of the program) ends it: `failed` then runs on the event
    // loop's thread with the reason, as `doing` failed, and ends the attempt
    // as the job's own report of a failure would. When no worker thread can
    // be had, the attempt ends as failed instead.
    void OnLinkWorker(const char* doing, std::function<void()> job,
                      std::function<void(const std::string& reason)> failed);
    // The same, without the ending when no thread can be had: false then.
    bool PostToLinkWorker(const char* doing, std::function<void()> job,
                          std::function<void(const std::string& reason)> failed);
    // From the link worker: `call` runs on the event loop's thread, unless
    // the attempt was ended at once meanwhile (StopAtOnce).
    void OnEventLoop(std::function<void()> call);
    // The connection and remote file of the attempt are closed and freed on
    // the link worker; then the attempt ends with `outcome`.
    void ReleaseThenEnd(RestoreOutcome outcome);
    // What an attempt holds open on the panel, taken out of the engine (and
    // the transfer record, when this attempt holds it) as a whole, to be
    // closed on the link worker. The file is declared last so that it goes
    // first: a store not confirmed by then is broken off with the reset
    // while its connection still stands.
    struct OpenSession {
        std::unique_ptr<CFtpConnection> pConnection;
        std::unique_ptr<CInternetFile> pFile;
        bool IsEmpty() const { return pConnection == nullptr && pFile == nullptr; }
    };
    std::shared_ptr<OpenSession> TakeOpenSession();

    void StartTransfer();
    void SetTimer(int nIDEvent, int milliseconds);
    void KillTimer(int nIDEvent);
    void ShowTransferInfo(uint64_t nSent);

    // Ends a transfer on the link worker: waits for the sender, ends the
    // store (waiting for the panel's verdict) and the session, then hands
    // the verdict back to OnTransferFinished.
    void StartFinisher();
    void FinishTransfer();
    void OnTransferFinished();
    // Every attempt ends here: the source file and the panel's lock go, the view hears.
    void EndAttempt(RestoreOutcome outcome);
    // A failure before any store began (and any failure of a backup), at `stage`, or else at the stage
    // the attempt is in.
    void FailBeforeStore(const std::string& reason, std::optional<RestoreStage> stage = std::nullopt);
    void FailBeforeStore(const Reason& reason, std::optional<RestoreStage> stage = std::nullopt);
    RestoreStage CurrentStage() const;

    // Back Up Panel, or Compare with Panel when `bCompare`.
    void StartBackupAttempt(bool bCompare);
    // A backup, after the listing.
    void ChooseBackup(const std::vector<FtpListingEntry>& found);
    // The view's question has been answered: the attempt is still this one
    // and was not stopped meanwhile.
    bool StillChoosing(unsigned attempt) const;
    void ReceiveBackup();
    void ShowReceived(uint64_t nReceived, int64_t nExpected);
    void OnBackupReceived(const std::string& data, const std::string& failure, int64_t nSizeTold);
    // A question was cancelled: nothing was fetched. `viewReason`: why the
    // view could not put it, else empty and `cancelled` (a text of the
    // catalogue) says what went unanswered.
    void CancelBackup(const std::string& viewReason, const char* cancelled);

    // A comparison, after the listing: the panel's backup of the file's model
    // is fetched.
    void ChooseBackupToCompare(const std::vector<FtpListingEntry>& found);
    // The comparison's verdict, once the whole file is in.
    void EndComparison(uint64_t nReceived);

    CRestoreView& m_View;
    CEventLoopRelay m_EventLoop;  // brings the link worker's results to this thread
    CTransferProgress m_Progress;    // the timer of ID_TIMER_PROGRESS
    CPanelLock m_PanelLock;          // held from before the login until the attempt ends
    std::string m_strPanelIp;        // the address the link connects to, as resolved for the lock
    Reason m_AddressFailure;         // why it could not be resolved, said at the login
    CPanelWait m_Wait;               // for a panel that is still starting, when chosen
    Stage m_eStage = Stage::Idle;
    unsigned m_nAttempt = 0;         // a report of an earlier attempt finds another number here
    bool m_bStopRequested = false;   // this attempt is being stopped
    std::string m_strStopReason;
    PanelLogin m_Login;              // of this attempt
    PanelLoginOverride m_LoginOverride;
    RestoreOutcome m_Outcome;
    // Written on the link worker by the finisher, read after its result came back.
    CTransferVerdict m_Verdict;
    bool m_bReadingBack = false;     // on the event loop's thread only: the read-back has been announced
    bool m_bReadBack = true;         // the setting, as it was when the Upload began
    // The restore's read-back, or a comparison's verdict: written on the link
    // worker by the finisher (or the fetch), read after its result came back.
    CReadBack m_ReadBack;
    CBackupAttempt m_Backup;         // whether the attempt is a backup, and which
    CLinkWorker m_LinkWorker;        // declared last: joined first, while all above still stands
};
