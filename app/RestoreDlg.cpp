// The main dialog's window side: the controls of the template, data
// exchange, the engine's view, the menu with About and the panel settings,
// and closing.

#include "RestoreDlg.h"

#include "ReasonText.h"

#include "AboutDlg.h"
#include "DesktopServices.h"
#include "DialogUnits.h"
#include "HelpDlg.h"
#include "LocalPath.h"
#include "PanelSettings.h"
#include "PanelSettingsDlg.h"
#include "SessionDetailsDlg.h"
#include "StopSignals.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QTextLayout>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace {

const char* const kCaption = "Halvik - You MUST do a Reset to Factory Defaults BEFORE Data Restore";
const char* const kDefaultFilePath = "c:\\KR-730Backup.XML";
const char* const kAboutEntry = "&About Torlund...";

QString FromLocal8Bit(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }
std::string ToLocal8Bit(const QString& text) { return QFile::encodeName(text).toStdString(); }

// The log keeps CR LF line ends; the box shows plain lines.
QString LogForDisplay(const std::string& log)
{
    return FromLocal8Bit(log).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
std::string LogFromDisplay(const QString& text)
{
    return ToLocal8Bit(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
}

// The Open dialog for backups. A pattern typed as the file name filters the
// list, matching without regard to case, as the panel's own "*.XML" does.
class CBackupFileDialog : public QFileDialog {
public:
    explicit CBackupFileDialog(QWidget* parent) : QFileDialog(parent, CRestoreDlg::tr("Open"))
    {
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFile);
        setFilter(QDir::AllDirs | QDir::Files | QDir::Drives | QDir::NoDotAndDotDot);  // not case-sensitive
        ApplyPattern(QStringLiteral("*.XML"));
    }

    void accept() override
    {
        const QString chosen = selectedFiles().value(0);
        const QString name = QFileInfo(chosen).fileName();
        if (name.contains('*') || name.contains('?'))
            ApplyPattern(name);
        else if (!QFileInfo::exists(chosen) && PathExists(PathBytes(chosen)))
            QDialog::accept();  // a name not valid in the locale's encoding: Qt's own check cannot find it
        else
            QFileDialog::accept();
    }

private:
    void ApplyPattern(const QString& pattern)
    {
        setNameFilter(pattern);
        selectFile(pattern);
    }
};

// As much of `text` as the label shows, in whole lines: when it does not
// all fit, the last line ends in an ellipsis (the tooltip has it all).
QString FitToLabel(const QString& text, const QLabel& label)
{
    const QFontMetrics metrics(label.font());
    const int width = label.width();
    if (metrics.horizontalAdvance(text) <= width)
        return text;  // one line: the transfer's own texts, twice a second
    const int lines = std::max(1, label.height() / metrics.lineSpacing());
    QTextLayout layout(text, label.font());
    layout.beginLayout();
    QStringList shown;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (static_cast<int>(shown.size()) == lines - 1) {
            shown << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        shown << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return shown.join(QLatin1Char('\n'));
}

template <typename Widget>
Widget* Control(QWidget* parent, int id, const char* name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setProperty("controlId", id);
    return widget;
}

}  // namespace

CRestoreDlg::CRestoreDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint),
      m_Engine(static_cast<CRestoreView&>(*this)),
      m_hIcon(QStringLiteral(":/icons/torlund-48.png")),
      m_strFilePath(m_Engine.m_strFilePath),
      m_strLog(m_Engine.m_strLog),
      m_Session(m_Engine.m_Session)
{
    m_hIcon.addFile(QStringLiteral(":/icons/torlund-32.png"));
    m_hIcon.addFile(QStringLiteral(":/icons/torlund-16.png"));
    BuildWindow();
    m_pDesktop = std::make_unique<CDesktopServices>(*this);
    OnInitDialog();
}

CRestoreDlg::~CRestoreDlg()
{
    m_pDesktop.reset();  // releases what it holds; an attempt broken off now is not announced
    m_Engine.StopAtOnce();
    m_Engine.OnDestroy();
}

QRect CRestoreDlg::DialogRect(int x, int y, int cx, int cy) const
{
    return DialogUnits(font()).Rect(x, y, cx, cy);
}

// The band between the path box and the log box holds the bar and, beside
// it, what the transfer is doing.
QRect CRestoreDlg::ProgressRect() const { return DialogRect(7, 51, 100, 9); }
QRect CRestoreDlg::TransferInfoRect() const
{
    const int x = m_bProgressCreated ? 112 : 7;
    const int right = m_pDetails != nullptr && m_pDetails->isVisibleTo(this) ? 206 : 259;
    return DialogRect(x, 46, right - x, 20);
}
QRect CRestoreDlg::DetailsRect() const { return DialogRect(209, 49, 50, 14); }

void CRestoreDlg::BuildWindow()
{
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowIcon(m_hIcon);

    // The controls keep the template's places on a surface of the template's
    // size. Where the screen is smaller than that (a small screen, a large
    // scale), the dialog takes what the screen has and the surface scrolls.
    m_pScroll = new QScrollArea(this);
    m_pScroll->setObjectName(QStringLiteral("surface"));
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pScroll->setFocusPolicy(Qt::NoFocus);
    m_pContent = new QWidget;
    m_pContent->setFixedSize(DialogRect(0, 0, 320, 271).size());
    m_pScroll->setWidget(m_pContent);
    QWidget* const surface = m_pContent;
    // A control that gets the focus, by key or by click, is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && m_pContent->isAncestorOf(now))
            ScrollIntoView(*now);
    });

    // Template order, which is also the tab order.
    m_pUpload = Control<QPushButton>(surface, IDOK, "IDOK");
    // The fixed texts keep their words; the underlined letters do not clash.
    m_pUpload->setText(QStringLiteral("&Upload"));
    m_pUpload->setDefault(true);
    m_pClose = Control<QPushButton>(surface, IDCANCEL, "IDCANCEL");
    m_pClose->setText(QStringLiteral("&Close"));
    m_pBrowse = Control<QPushButton>(surface, IDC_BROWSE, "IDC_BROWSE");
    m_pBrowse->setText(QStringLiteral("&Browse"));
    auto* label = Control<QLabel>(surface, -1, "IDC_STATIC");
    label->setText(QStringLiteral("&File to Upload"));
    m_pLog = Control<QPlainTextEdit>(surface, IDC_LOG, "IDC_LOG");
    m_pLog->setReadOnly(true);
    m_pLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pLog->setTabChangesFocus(true);
    m_pLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_pFilePath = Control<QLineEdit>(surface, IDC_FILE_PATH, "IDC_FILE_PATH");
    label->setBuddy(m_pFilePath);  // its name for a screen reader, and Alt+F
    m_pTransferInfo = Control<QLabel>(surface, IDC_TRANSFER_INFO, "IDC_TRANSFER_INFO");
    m_pTransferInfo->setWordWrap(true);
    m_pTransferInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // After a failure: the session with the panel, for the technician or support.
    m_pDetails = Control<QPushButton>(surface, IDC_DETAILS, "IDC_DETAILS");
    m_pDetails->setText(tr("&Details..."));
    m_pDetails->setToolTip(tr("Every command and reply of the last attempt"));
    m_pDetails->hide();
    connect(m_pDetails, &QPushButton::clicked, this, &CRestoreDlg::OnDetails);
    m_pMenuButton = Control<QToolButton>(surface, IDC_MENU, "IDC_MENU");
    m_pMenuButton->setText(tr("&Menu"));
    m_pMenuButton->setToolTip(tr("About Torlund and the panel settings (F1: About)"));
    m_pMenuButton->setPopupMode(QToolButton::InstantPopup);
    m_pMenuButton->setMenu(BuildMenu());
    DescribeForScreenReaders();
    // The log's own menu (copy the log for a support call) carries ours too.
    m_pLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pLog, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        std::unique_ptr<QMenu> menu(m_pLog->createStandardContextMenu(at));
        menu->addSeparator();
        menu->addActions(m_pMenuButton->menu()->actions());
        menu->exec(m_pLog->viewport()->mapToGlobal(at));
    });

    m_pUpload->setGeometry(DialogRect(263, 7, 50, 16));
    m_pClose->setGeometry(DialogRect(263, 27, 50, 16));
    m_pBrowse->setGeometry(DialogRect(263, 47, 50, 17));
    label->setGeometry(DialogRect(7, 19, 72, 10));
    m_pLog->setGeometry(DialogRect(7, 67, 306, 197));
    m_pFilePath->setGeometry(DialogRect(7, 30, 252, 15));
    m_pTransferInfo->setGeometry(TransferInfoRect());
    m_pDetails->setGeometry(DetailsRect());
    m_pMenuButton->setGeometry(DialogRect(209, 7, 50, 16));
    FitToScreen();

    connect(m_pUpload, &QPushButton::clicked, this, &CRestoreDlg::OnBnClickedUpload);
    connect(m_pClose, &QPushButton::clicked, this, &CRestoreDlg::reject);
    connect(m_pBrowse, &QPushButton::clicked, this, &CRestoreDlg::OnBnClickedBrowse);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &CRestoreDlg::OnAbout);
}

void CRestoreDlg::DescribeForScreenReaders()
{
    // The buttons and the label are named by their texts, the path box by
    // its label; the rest say what they are.
    m_pFilePath->setAccessibleDescription(tr("The backup file to send to the panel: type its path or pick it "
                                             "with Browse."));
    m_pLog->setAccessibleName(tr("Log"));
    m_pLog->setAccessibleDescription(tr("What the last attempt did, line by line."));
    m_pTransferInfo->setAccessibleDescription(BesideBarDescription());
    NameBesideBar(QString());
    m_pMenuButton->setAccessibleDescription(tr("About Torlund, help on the reason beside the bar, the panel "
                                               "settings and the last attempt's details."));
}

void CRestoreDlg::NameBesideBar(const QString& text)
{
    // A label's name is what it reads: the text, after what it is.
    m_pTransferInfo->setAccessibleName(text.isEmpty() ? tr("Transfer status")
                                                      : tr("Transfer status: %1").arg(text));
}

QMenu* CRestoreDlg::BuildMenu()
{
    auto* menu = new QMenu(this);
    menu->addAction(QString::fromLatin1(kAboutEntry), this, &CRestoreDlg::OnAbout)->setObjectName("IDM_ABOUTBOX");
    menu->addAction(tr("&Help..."), this, &CRestoreDlg::OnHelp)->setObjectName("IDM_HELP");
    // Before the factory reset the panel's own backup is taken; its restore follows.
    m_pBackUp = menu->addAction(tr("&Back Up Panel..."), this, &CRestoreDlg::OnBackUpPanel);
    m_pBackUp->setObjectName("IDM_BACKUP");
    m_pBackUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    m_pBackUp->setShortcutContext(Qt::WindowShortcut);
    addAction(m_pBackUp);  // a shortcut of a menu that is not open works only on a widget that shows
    // Does the panel still hold the backup in the path box? Nothing is written.
    m_pCompare = menu->addAction(tr("&Compare with Panel..."), this, &CRestoreDlg::OnCompareWithPanel);
    m_pCompare->setObjectName("IDM_COMPARE");
    m_pCompare->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_pCompare->setShortcutContext(Qt::WindowShortcut);
    addAction(m_pCompare);
    menu->addAction(tr("Panel &Settings..."), this, &CRestoreDlg::OnPanelSettings)
        ->setObjectName("IDM_SETTINGS");
    // Beside Upload, for the technician who has just reset the panel: off
    // unless chosen, so that an attempt is as ever without it.
    m_pWaitForPanel = menu->addAction(tr("&Wait for a Panel That Is Starting"));
    m_pWaitForPanel->setObjectName("IDM_WAIT_FOR_PANEL");
    m_pWaitForPanel->setCheckable(true);
    m_pWaitForPanel->setChecked(WaitForPanelSetting());
    m_pWaitForPanel->setToolTip(tr("Where nothing answers at the panel's address yet (it restarts after its reset), "
                                   "Upload, Back Up Panel and Compare with Panel try again every few seconds for up "
                                   "to %1 minutes; a refused login is not waited on.")
                                    .arg(kPanelWaitDefaultSeconds / 60));
    menu->setToolTipsVisible(true);
    connect(menu, &QMenu::aboutToShow, this, [this] { m_pWaitForPanel->setChecked(WaitForPanelSetting()); });
    connect(m_pWaitForPanel, &QAction::triggered, this, &CRestoreDlg::OnWaitForPanel);
    menu->addAction(tr("&Details..."), this, &CRestoreDlg::OnDetails)->setObjectName("IDM_DETAILS");
    return menu;
}

void CRestoreDlg::OnInitDialog()
{
    m_strFilePath = kDefaultFilePath;
    UpdateData(false);
    m_pUpload->setFocus();
    const Reason settingsProblem = SettingsReadReason();
    if (!settingsProblem.empty())
        ShowReason(ReasonText(settingsProblem), ReasonBrief(settingsProblem));  // before anyone relies on them
}

void CRestoreDlg::PresetFilePath(const std::string& path)
{
    m_strFilePath = path;
    UpdateData(false);
}

void CRestoreDlg::FitToScreen()
{
    QSize room = m_pContent->size();
    if (const QScreen* screen = this->screen()) {
        QMargins frame;
        if (const QWindow* window = windowHandle())
            frame = window->frameMargins();
        room = screen->availableGeometry().size().shrunkBy(frame);
    }
    setFixedSize(m_pContent->size().boundedTo(room));
    m_pScroll->setGeometry(rect());
}

void CRestoreDlg::ScrollIntoView(const QWidget& control)
{
    // All of it where the view has room, else as much as fits from its top
    // left: its bottom right first, so that its top left has the last word.
    const QRect at(control.mapTo(m_pContent, QPoint(0, 0)), control.size());
    const QSize shown = at.size().boundedTo(m_pScroll->viewport()->size());
    m_pScroll->ensureVisible(at.x() + shown.width(), at.y() + shown.height(), 0, 0);
    m_pScroll->ensureVisible(at.x(), at.y(), 0, 0);
}

void CRestoreDlg::setVisible(bool visible)
{
    if (visible)
        FitToScreen();  // before the dialog places itself on the screen
    QDialog::setVisible(visible);
}

void CRestoreDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QWindow* window = windowHandle()) {
        // Now its frame and its screen are known, and it may move to another screen.
        connect(window, &QWindow::screenChanged, this, &CRestoreDlg::FitToScreen, Qt::UniqueConnection);
        FitToScreen();
    }
}

QWidget* CRestoreDlg::GetDlgItem(int nID) const
{
    for (QWidget* child : m_pContent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->property("controlId").toInt() == nID && child->property("controlId").isValid())
            return child;
    return nullptr;
}

bool CRestoreDlg::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        const QString typed = m_pFilePath->text();
        m_strFilePath = typed == m_strShownFilePath ? m_strShownFileBytes : PathBytes(typed);
        m_strLog = LogFromDisplay(m_pLog->toPlainText());
    } else {
        m_strShownFilePath = FromLocal8Bit(m_strFilePath);
        m_strShownFileBytes = m_strFilePath;
        m_pFilePath->setText(m_strShownFilePath);
        m_pLog->setPlainText(LogForDisplay(m_strLog));
        m_pLog->verticalScrollBar()->setValue(m_pLog->verticalScrollBar()->maximum());
    }
    return true;
}

bool CRestoreDlg::AskFactoryDefaults()
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(),
                    QStringLiteral("Did you remember to set Factory Defaults?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.activateWindow();
    const QPointer<QWidget> focus = focusWidget();
    const bool bYes = box.exec() == QMessageBox::Yes;
    TakeTheKeyboardBack(focus);
    return bYes;
}

void CRestoreDlg::ShowProgress(int nPercent)
{
    if (!m_bProgressCreated) {
        m_Progress = new QProgressBar(m_pContent);
        m_Progress->setObjectName(QStringLiteral("IDC_PROGRESS"));
        m_Progress->setProperty("controlId", IDC_PROGRESS);
        m_Progress->setTextVisible(false);
        m_Progress->setRange(0, 100);
        m_Progress->setGeometry(ProgressRect());
        m_Progress->setAccessibleName(tr("Transfer progress"));
        m_Progress->setAccessibleDescription(tr("The share of the backup sent to the panel."));
        m_Progress->show();
        m_bProgressCreated = true;
        m_pTransferInfo->setGeometry(TransferInfoRect());
    }
    m_Progress->setValue(nPercent);
    m_pDesktop->ShowProgress(nPercent);
}

void CRestoreDlg::ResetProgress()
{
    if (m_bProgressCreated)
        m_Progress->setValue(0);
}

void CRestoreDlg::ShowTransferInfo(const std::string& text)
{
    ShowBesideBar(FromLocal8Bit(text), false);
}

void CRestoreDlg::ShowReason(const std::string& reason, const std::string& brief)
{
    ShowBesideBar(FromLocal8Bit(reason), !reason.empty(), FromLocal8Bit(brief));
}

void CRestoreDlg::ShowBesideBar(const QString& text, bool bFailure, const QString& brief)
{
    m_pDetails->setVisible(bFailure);
    m_pTransferInfo->setGeometry(TransferInfoRect());
    m_pTransferInfo->setToolTip(text);  // the whole text, whatever fits
    // A reason's short form says what failed and what to do in the two
    // lines; the whole one is in the tooltip, Details and the description.
    const QString shown = brief.isEmpty() ? text : brief;
    m_pTransferInfo->setText(FitToLabel(shown, *m_pTransferInfo));
    NameBesideBar(shown);
    m_pTransferInfo->setAccessibleDescription(bFailure || !brief.isEmpty() ? text : BesideBarDescription());
}

QString CRestoreDlg::BesideBarDescription() const
{
    return tr("How far the transfer is and how long is left, or why the last attempt failed.");
}

void CRestoreDlg::AttemptStarted()
{
    ShowReason(std::string());
    // Disabling the button that holds the focus would pass it on to the next
    // one, Close, where Enter asks to stop. The window's own focus widget
    // counts even while another window is active.
    m_pLog->setFocus(Qt::OtherFocusReason);
    m_pUpload->setEnabled(false);
    m_pBrowse->setEnabled(false);
    m_pBackUp->setEnabled(false);
    m_pCompare->setEnabled(false);
    m_pDesktop->AttemptStarted();
}

void CRestoreDlg::TransferStarted()
{
    m_pDesktop->TransferStarted();
}

void CRestoreDlg::AttemptEnded(const RestoreOutcome& outcome)
{
    if (outcome.bConfirmed)  // the whole confirmation in the tooltip, its short form where there is one
        ShowBesideBar(FromLocal8Bit(outcome.strConfirmation), false,
                      FromLocal8Bit(outcome.confirmation.empty() ? std::string() : ReasonBrief(outcome.confirmation)));
    else if (outcome.eStage == RestoreStage::OpeningFile && !outcome.bStopped && !outcome.strDetail.empty())
        ShowReason(outcome.strReason + " " + outcome.strDetail);  // the log keeps its fixed lines: it is said here
    else
        ShowReason(outcome.strReason, ReasonBrief(outcome.reason));  // stays until the next attempt
    m_pDesktop->AttemptEnded(outcome);
    // A stop question still open speaks of a transfer that is over: it goes
    // unanswered, and the window stays to show how the attempt ended.
    if (m_pStopQuestion != nullptr)
        m_pStopQuestion->done(QMessageBox::No);
    m_pUpload->setEnabled(true);
    m_pBrowse->setEnabled(true);
    m_pBackUp->setEnabled(true);
    m_pCompare->setEnabled(true);
    if (m_bCloseAfterTransfer) {
        m_bCloseAfterTransfer = false;
        QDialog::reject();
    }
}

int CRestoreDlg::AskBackupModel()
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(),
                    tr("The panel holds a KR-730 backup and a KN-730 backup. Which is to be saved?"),
                    QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("backupModel"));
    QPushButton* const kr = box.addButton(QStringLiteral("KR-730"), QMessageBox::AcceptRole);
    QPushButton* const kn = box.addButton(QStringLiteral("KN-730"), QMessageBox::AcceptRole);
    kr->setObjectName(QStringLiteral("KR-730"));
    kn->setObjectName(QStringLiteral("KN-730"));
    box.setDefaultButton(QMessageBox::Cancel);
    const QPointer<QWidget> focus = focusWidget();
    box.exec();
    TakeTheKeyboardBack(focus);
    return box.clickedButton() == kr ? 1 : box.clickedButton() == kn ? 2 : 0;
}

void CRestoreDlg::TakeTheKeyboardBack(QWidget* focus)
{
    // Without a window manager nothing gives this window the keyboard back
    // when a box closes, and Qt may have moved the focus on meanwhile.
    activateWindow();
    if (focus != nullptr)
        focus->setFocus(Qt::OtherFocusReason);
}

std::string CRestoreDlg::AskBackupDestination(const std::string& suggestedName)
{
    if (m_strBackupFolder.isEmpty() || !QFileInfo(m_strBackupFolder).isDir())
        m_strBackupFolder = QDir::homePath();
    QFileDialog picker(this, tr("Save the Panel's Backup"), m_strBackupFolder);
    picker.setObjectName(QStringLiteral("backupDestination"));
    picker.setAcceptMode(QFileDialog::AcceptSave);
    picker.setFileMode(QFileDialog::AnyFile);
    picker.setNameFilter(tr("Panel backups (*.XML *.xml)"));
    picker.setDefaultSuffix(QStringLiteral("XML"));
    picker.selectFile(FromLocal8Bit(suggestedName));  // an existing file is replaced only after the question
    const QPointer<QWidget> focus = focusWidget();
    const bool bChosen = picker.exec() == QDialog::Accepted && !picker.selectedFiles().isEmpty();
    TakeTheKeyboardBack(focus);
    if (!bChosen)
        return std::string();
    const QString path = picker.selectedFiles().constFirst();
    m_strBackupFolder = QFileInfo(path).absolutePath();
    return PathBytes(path);  // a folder's name that is not valid in the locale's encoding kept
}

QString CRestoreDlg::StopQuestionText(bool bAndClose) const
{
    QString question;
    if (m_Engine.IsCheckingConfirmedStore() || m_Engine.IsReadingBack())
        question = bAndClose ? tr("The panel has confirmed the whole backup; what it holds is being checked. "
                                  "Stop the check and close?\n\n"
                                  "If you stop now, the panel keeps the backup it confirmed, but its size and "
                                  "content go unchecked.")
                             : tr("The panel has confirmed the whole backup; what it holds is being checked. "
                                  "Stop the check?\n\n"
                                  "If you stop now, the panel keeps the backup it confirmed, but its size and "
                                  "content go unchecked.");
    else if (m_Engine.IsAwaitingConfirmation())
        question = bAndClose ? tr("The whole backup was sent; the panel has not confirmed it yet. "
                                  "Stop waiting and close?\n\n"
                                  "If you stop now, the panel may hold the whole backup, but unconfirmed: "
                                  "upload it again.")
                             : tr("The whole backup was sent; the panel has not confirmed it yet. Stop waiting?\n\n"
                                  "If you stop now, the panel may hold the whole backup, but unconfirmed: "
                                  "upload it again.");
    else
        question = bAndClose ? tr("A backup is being sent to the panel. Stop the transfer and close?\n\n"
                                  "If you stop now, the panel will hold an incomplete backup.")
                             : tr("A backup is being sent to the panel. Stop the transfer?\n\n"
                                  "If you stop now, the panel will hold an incomplete backup.");
    return question;
}

bool CRestoreDlg::ConfirmStop(bool bAndClose)
{
    if (!m_Engine.IsStoreBegun())
        return true;  // nothing is stored yet: the panel stays as it is
    if (m_Engine.IsReadingBack())
        return true;  // the panel confirmed the whole backup: a stop leaves only its compare undone
    QMessageBox ask(QMessageBox::Warning, QCoreApplication::applicationName(), StopQuestionText(bAndClose),
                    QMessageBox::Yes | QMessageBox::No, this);
    ask.setDefaultButton(QMessageBox::No);
    // The store goes on while the question is open: once the panel has
    // confirmed it, the question says so instead of an incomplete backup.
    QTimer follow;
    QObject::connect(&follow, &QTimer::timeout, &ask, [this, &ask, bAndClose] {
        const QString now = StopQuestionText(bAndClose);
        if (ask.text() != now)
            ask.setText(now);
    });
    follow.start(kProgressTimerMs);
    m_pStopQuestion = &ask;
    const int answer = ask.exec();
    m_pStopQuestion = nullptr;
    return answer == QMessageBox::Yes;
}

void CRestoreDlg::reject()
{
    if (!IsAttemptRunning()) {
        QDialog::reject();
        return;
    }
    if (m_bCloseAfterTransfer)
        return;  // already stopping; the dialog closes when the attempt has ended
    if (!ConfirmStop(true))
        return;
    if (!IsAttemptRunning()) {
        QDialog::reject();  // it ended while the question was open
        return;
    }
    m_bCloseAfterTransfer = true;
    m_Engine.RequestStop(StoppedByTheUser());
}

std::string CRestoreDlg::StoppedByTheUser() const
{
    return ToLocal8Bit(m_Engine.IsCompareRunning() ? tr("The comparison was stopped by the user.")
                       : m_Engine.IsBackupRunning() ? tr("The backup was stopped by the user.")
                                                    : tr("The upload was stopped by the user."));
}

void CRestoreDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape during an attempt stops it and leaves the window open, so that
    // the technician reads how it ended; Close is what closes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && IsAttemptRunning()) {
        if (!m_bCloseAfterTransfer && ConfirmStop(false))
            m_Engine.RequestStop(StoppedByTheUser());
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CRestoreDlg::StopAndClose(int signal)
{
    while (QWidget* modal = QApplication::activeModalWidget()) {
        auto* box = qobject_cast<QDialog*>(modal);
        if (box == nullptr || box == this)
            break;
        box->reject();  // its exec() returns as for Cancel
        QCoreApplication::sendPostedEvents();
        if (QApplication::activeModalWidget() == box)
            break;
    }
    m_nExitStatus = 128 + signal;  // as a shell reports a program that a signal ended
    if (!IsAttemptRunning()) {
        QDialog::reject();
        return;
    }
    m_bCloseAfterTransfer = true;
    m_Engine.RequestStop(SignalStopReason(signal, m_Engine.IsBackupRunning(), m_Engine.IsCompareRunning()));
}

void CRestoreDlg::done(int result)
{
    m_Engine.OnDestroy();
    QDialog::done(result);
}

void CRestoreDlg::contextMenuEvent(QContextMenuEvent* event)
{
    m_pMenuButton->menu()->exec(event->globalPos());
}

void CRestoreDlg::OnDetails()
{
    CSessionDetailsDlg details(m_Engine.SessionTranscript(), this);
    details.exec();
}

void CRestoreDlg::OnHelp()
{
    // The reason stays beside the bar, with Details, until the next attempt.
    QString reason = m_pDetails->isVisibleTo(this) ? m_pTransferInfo->toolTip() : QString();
    // The guide's rows are in English: an attempt's reason is found by its English words.
    const RestoreOutcome& last = m_Engine.LastOutcome();
    if (!reason.isEmpty() && !last.reason.empty() && reason == FromLocal8Bit(last.strReason))
        reason = FromLocal8Bit(ReasonEnglish(last.reason));
    CHelpDlg help(reason, this);
    help.exec();
}

void CRestoreDlg::OnAbout()
{
    CAboutDlg about(m_hIcon, this);
    about.exec();
}

void CRestoreDlg::OnPanelSettings()
{
    CPanelSettingsDlg settings(IsAttemptRunning(), this);
    settings.exec();
}

void CRestoreDlg::OnWaitForPanel(bool bChecked)
{
    // Settings that cannot be read are replaced only from Panel Settings,
    // which says so.
    QString error = SettingsReadProblem();
    if (error.isEmpty()
        && SavePanelAddressAndUser(PanelAddressSetting(), PanelUserSetting(), error, nullptr, std::nullopt, bChecked))
        return;
    m_pWaitForPanel->setChecked(WaitForPanelSetting());
    ShowReason(ToLocal8Bit(error + QLatin1Char(' ') + tr("Nothing was saved.")));
}

void CRestoreDlg::OnBnClickedBrowse()
{
    if (IsAttemptRunning())
        return;
    CBackupFileDialog picker(this);
    for (;;) {
        if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
            return;
        const QString path = picker.selectedFiles().constFirst();
        if (QFileInfo(path).suffix() == QLatin1String("xml")) {
            UpdateData(true);
            m_strFilePath = PathBytes(path);  // a name that is not valid in the locale's encoding kept
            UpdateData(false);
            return;
        }
        QMessageBox refusal(QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("Invalid File Type"),
                            QMessageBox::Ok, this);
        refusal.setInformativeText(tr("The name must end in .xml."));
        refusal.exec();
        picker.selectFile(path);  // open again on the refused file
    }
}
