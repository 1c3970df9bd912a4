#pragma once
// The main dialog: the restore state and the stages of an upload (defined in
// restore/) and the window that shows them (defined here in app/).

#include "FtpLink.h"

#include <QDialog>
#include <QIcon>
#include <QTimer>
#include <cstdint>
#include <string>
#include <thread>

class QLabel;
class QMenu;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// Control ids of the dialog template.
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDC_PROGRESS = 103,
    IDC_BROWSE = 1001,
    IDC_LOG = 1004,
    IDC_FILE_PATH = 1006,
    IDC_TRANSFER_INFO = 1007,
    IDC_MENU = 1008,
};
constexpr int ID_TIMER_PROGRESS = 1;
constexpr int kProgressTimerMs = 500;

class CRestoreDlg : public QDialog {
    Q_OBJECT

public:
    explicit CRestoreDlg(QWidget* pParent = nullptr);
    ~CRestoreDlg() override;

    // Copies between the boxes and m_strFilePath / m_strLog: false shows the
    // strings, true reads the boxes back.
    bool UpdateData(bool bSaveAndValidate = true);

    // The control with the given template id, or null.
    QWidget* GetDlgItem(int nID) const;
    bool IsTransferRunning() const { return m_bTransferRunning; }
    bool IsProgressTimerRunning() const { return m_ProgressTimer.isActive(); }

    // Stages of an upload; each reports in the log and returns false to stop.
    bool OpenBackupFile();
    bool ConnectToPanel();
    void StartProgress();

public slots:
    void OnBnClickedUpload();
    void OnBnClickedBrowse();
    void OnAbout();
    void OnPanelSettings();
    void reject() override;  // Close, Esc and the window's close button

protected:
    void OnInitDialog();
    void done(int result) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnTimer(int nIDEvent);
    void OnDestroy();
    void SetTimer(int nIDEvent, int milliseconds);
    void KillTimer(int nIDEvent);

    // Ends a transfer off the user-interface thread: waits for the sender,
    // ends the store (waiting for the panel's verdict) and the session, then
    // hands back to OnTransferFinished.
    void StartFinisher();
    void FinishTransfer();
    Q_INVOKABLE void OnTransferFinished();
    // Closes the source file and the connection and frees the link objects.
    void ReleaseTransfer();
    // Breaks a running transfer off without asking (the dialog is going away).
    void StopTransferAtOnce();
    void SetTransferRunning(bool bRunning);
    void ShowTransferInfo(uint64_t nSent);
    // Why the last stage failed, beside the progress bar; the log keeps its
    // fixed lines.
    void ShowReason(const QString& reason);

    void BuildWindow();
    QMenu* BuildMenu();
    // Dialog units to pixels, from the dialog font as Windows does it.
    QRect DialogRect(int x, int y, int cx, int cy) const;
    QRect ProgressRect() const;
    QRect TransferInfoRect() const;

public:
    QIcon m_hIcon;
    QProgressBar* m_Progress = nullptr;
    std::string m_strFilePath;  // 8-bit, the locale's encoding (UTF-8)
    std::string m_strLog;       // lines end in CR LF
    CInternetSession m_Session;
    CFtpConnection* m_pConnection = nullptr;
    bool m_bProgressCreated = false;
    int32_t m_nBackupKind = 0;

private:
    QPushButton* m_pUpload = nullptr;
    QPushButton* m_pClose = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QLineEdit* m_pFilePath = nullptr;
    QPlainTextEdit* m_pLog = nullptr;
    QLabel* m_pTransferInfo = nullptr;
    QToolButton* m_pMenuButton = nullptr;
    QTimer m_ProgressTimer;

    bool m_bTransferRunning = false;
    bool m_bFinishing = false;          // the finisher thread is at work
    bool m_bCloseAfterTransfer = false; // the user chose to stop and close
    bool m_bStoreConfirmed = false;     // written by the finisher, read after it is joined
    std::string m_strFinishFault;       // likewise
    std::thread m_finisher;             // joined before the dialog goes
};
