#pragma once
// The main dialog: the window that shows the restore engine's work. It is the
// engine's view and owns the engine; the restore state keeps its names here
// (dlg.m_strLog, dlg.m_strFilePath), as references into the engine.

#include "RestoreEngine.h"
#include "RestoreView.h"

#include <QDialog>
#include <QIcon>
#include <memory>

class CDesktopServices;

class QAction;
class QLabel;
class QMenu;
class QMessageBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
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
    IDC_DETAILS = 1009,
};

class CRestoreDlg : public QDialog, public CRestoreView {
    Q_OBJECT

public:
    explicit CRestoreDlg(QWidget* pParent = nullptr);
    ~CRestoreDlg() override;

    CRestoreEngine& Engine() { return m_Engine; }
    const CRestoreEngine& Engine() const { return m_Engine; }
    void OnBnClickedUpload() { m_Engine.OnBnClickedUpload(); }
    // Menu → Back Up Panel... and Ctrl+B: the panel's backup into a file.
    void OnBackUpPanel() { m_Engine.OnBackUpPanel(); }
    // Menu → Compare with Panel... and Ctrl+R: the file in the path box
    // against the panel's backup, writing nothing.
    void OnCompareWithPanel() { m_Engine.OnCompareWithPanel(); }
    void OnTimer(int nIDEvent) { m_Engine.OnTimer(nIDEvent); }
    bool IsAttemptRunning() const { return m_Engine.IsAttemptRunning(); }
    // The program's status when it ends: not 0 when a signal ended it.
    int ExitStatus() const { return m_nExitStatus; }

    // Data exchange between the boxes and m_strFilePath / m_strLog: false
    // shows the strings, true reads the boxes back.
    bool UpdateData(bool bSaveAndValidate = true) override;

    // The control with the given template id, or null.
    QWidget* GetDlgItem(int nID) const;

    // Puts `path` (a file named on the command line, its bytes) in the path
    // box in place of the preset one, before the dialog shows.
    void PresetFilePath(const std::string& path);

    // The program is asked to end (`signal`: SIGTERM, SIGINT or SIGHUP):
    // whatever box is open goes, a running transfer is broken off as the
    // user's stop does, and the dialog closes once it has ended.
    void StopAndClose(int signal);

    void setVisible(bool visible) override;  // fits the dialog to its screen first

public slots:
    void OnBnClickedBrowse();
    void OnAbout();
    void OnPanelSettings();
    // The menu's choice to wait for a panel that is still starting, kept
    // in the settings file.
    void OnWaitForPanel(bool bChecked);
    void OnDetails();  // the last attempt's session with the panel
    void OnHelp();     // the troubleshooting guide, at the reason beside the bar
    void reject() override;  // Close, Esc and the window's close button

protected:
    void OnInitDialog();
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The engine's view of this window.
    bool AskFactoryDefaults() override;
    void ShowProgress(int nPercent) override;
    void ResetProgress() override;
    void ShowTransferInfo(const std::string& text) override;
    void AttemptStarted() override;
    void TransferStarted() override;
    void AttemptEnded(const RestoreOutcome& outcome) override;
    int AskBackupModel() override;
    std::string AskBackupDestination(const std::string& suggestedName) override;

    // Why the last attempt failed (or the settings cannot be read), beside
    // the bar until the next attempt; the Details button comes with it.
    // `brief`: the reason's short form for the label; empty: the reason itself.
    void ShowReason(const std::string& reason, const std::string& brief = std::string());
    // The text beside the bar; a failure brings the Details button.
    void ShowBesideBar(const QString& text, bool bFailure, const QString& brief = QString());
    QString BesideBarDescription() const;
    // Close, Escape or a signal during an attempt: true when it is to stop
    // (asked first when a store has begun, since it breaks the store off).
    bool ConfirmStop(bool bAndClose);
    // The stop question for the stage the store is in now.
    QString StopQuestionText(bool bAndClose) const;
    // After a box of the engine's questions: the keyboard back to this
    // window, at `focus` where it still stands.
    void TakeTheKeyboardBack(QWidget* focus);
    // What a stop by the user is called: an upload's or a backup's.
    std::string StoppedByTheUser() const;

    void BuildWindow();
    // The template's size, or as much of it as the screen has room for.
    void FitToScreen();
    void ScrollIntoView(const QWidget& control);
    QMenu* BuildMenu();
    // Names and descriptions for what the window's controls are to AT-SPI.
    void DescribeForScreenReaders();
    void NameBesideBar(const QString& text);
    // Dialog units to pixels, from the dialog font as Windows does it.
    QRect DialogRect(int x, int y, int cx, int cy) const;
    QRect ProgressRect() const;
    QRect TransferInfoRect() const;
    QRect DetailsRect() const;

    CRestoreEngine m_Engine;  // first of the members: it may use none of the window's

public:
    QIcon m_hIcon;
    QProgressBar* m_Progress = nullptr;
    std::string& m_strFilePath;
    std::string& m_strLog;
    // What the path box was last given, as text and as the path's bytes: a
    // name that is not valid in the locale's encoding shows with U+FFFD, and
    // its bytes are taken back while the box's text is not edited.
    QString m_strShownFilePath;
    std::string m_strShownFileBytes;
    CInternetSession& m_Session;
    bool m_bProgressCreated = false;

private:
    QScrollArea* m_pScroll = nullptr;
    QWidget* m_pContent = nullptr;  // the template's surface: the controls' parent
    QPushButton* m_pUpload = nullptr;
    QPushButton* m_pClose = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QLineEdit* m_pFilePath = nullptr;
    QPlainTextEdit* m_pLog = nullptr;
    QLabel* m_pTransferInfo = nullptr;
    QPushButton* m_pDetails = nullptr;
    QToolButton* m_pMenuButton = nullptr;
    QAction* m_pBackUp = nullptr;     // Back Up Panel..., in the menu and on Ctrl+B
    QAction* m_pCompare = nullptr;    // Compare with Panel..., in the menu and on Ctrl+R
    QAction* m_pWaitForPanel = nullptr;  // checkable, in the menu
    QString m_strBackupFolder;       // where the last backup was saved; at first the home folder
    bool m_bCloseAfterTransfer = false;  // the user chose to stop and close
    QMessageBox* m_pStopQuestion = nullptr;  // while Close or Escape asks whether to stop
    int m_nExitStatus = 0;
    std::unique_ptr<CDesktopServices> m_pDesktop;  // no sleep, dock progress, the end announced
};
