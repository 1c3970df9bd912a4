#pragma once
// Driving the real dialog: its modal boxes, the path box, Upload.

#include "TestSupport.h"

#include <QLocale>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CRestoreDlg;
class QWidget;

// Answers the next message box that opens by clicking the button with this
// standard id; records its caption, text and icon.
struct BoxSeen {
    bool bSeen = false;
    QString strCaption;
    QString strText;
    QString strInformative;
    int nIcon = 0;
    int nDefaultButton = 0;
};
// kPressEnter presses Enter on the box instead of clicking a button.
constexpr int kPressEnter = 0;
std::shared_ptr<BoxSeen> AnswerNextMessageBox(int standardButton);
// What a message box shows.
BoxSeen DescribeBox(const class QMessageBox& box);

// Runs the Upload command with "Yes" at the factory-defaults question.
void PressUpload(CRestoreDlg& dlg);
// Runs Upload and waits until the transfer has ended, at most `timeout`.
bool UploadAndWait(CRestoreDlg& dlg, std::chrono::milliseconds timeout);

// The lines of the window's log, without their CR LF.
QStringList LogLines(const CRestoreDlg& dlg);

// Types `path` into the path box, as a user would.
void TypePath(CRestoreDlg& dlg, const std::string& path);

// The program's translation for `locale` (and Qt's), installed as the
// program installs it at start for a user of that language, while the
// object lives. Windows made meanwhile speak the language.
class InstalledTranslation {
public:
    explicit InstalledTranslation(const QLocale& locale);
    bool IsLoaded() const { return m_bLoaded; }

private:
    std::unique_ptr<QObject> m_pOwner;
    bool m_bLoaded;
};

// The texts of `window` that its controls cut short: each visible label,
// button and check box whose text needs more room than it has, or that lies
// partly outside the window, as "object name: text".
QStringList CutTexts(const QWidget& window);

// Answers modal windows in turn: each step gets the active modal widget and
// returns true when it dealt with it. Steps that are left when the object
// goes are reported as not reached.
class ModalScript {
public:
    using Step = std::function<bool(QWidget*)>;
    explicit ModalScript(std::vector<Step> steps);
    ~ModalScript();
    size_t StepsDone() const { return m_nDone; }

private:
    std::vector<Step> m_steps;
    size_t m_nDone = 0;
    class QTimer* m_pPoll;
};
