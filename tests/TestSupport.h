#pragma once
// What the tests share: a panel simulator on loopback, files made for a
// test, and driving the real dialog with its modal boxes.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CRestoreDlg;
class QWidget;

// A panel simulator process on 127.0.0.1, on a free port, recording every
// event; stopped when the object goes.
class PanelSimulator {
public:
    explicit PanelSimulator(const QStringList& arguments = {});
    ~PanelSimulator();
    PanelSimulator(const PanelSimulator&) = delete;
    PanelSimulator& operator=(const PanelSimulator&) = delete;

    int Port() const { return m_nPort; }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_nPort); }
    QString Directory() const { return m_strDirectory; }
    // The recorded events, optionally only those of one kind ("command", "piece", ...).
    std::vector<QJsonObject> Events(const QString& kind = {}) const;
    QStringList Commands() const;
    // Sizes of the data pieces received, in order.
    std::vector<int> Pieces() const;
    std::string StoredFile(const QString& name) const;

private:
    void Stop();

    int m_pid = 0;
    int m_nPort = 0;
    QString m_strDirectory;
    QString m_strRecord;
};

// A folder removed with its contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string Path() const { return m_strPath; }
    // Writes `content` into a new file and returns its path.
    std::string Write(const std::string& name, const std::string& content) const;

private:
    std::string m_strPath;
};

// A valid backup of `size` bytes (at least 60) for model 1 (KR-730) or 2 (KN-730).
std::string BackupContent(size_t size, int kind = 1);

// Points the panel settings at `address` with the given user name, and keeps
// `password` for this run.
void UsePanel(const QString& address, const QString& user = "Corvex", const QString& password = "173073");

// Pumps Qt events until `done` is true or the time is up; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Answers the next message box that opens by clicking the button with this
// standard id; records its caption, text and icon when asked.
struct BoxSeen {
    bool bSeen = false;
    QString strCaption;
    QString strText;
    int nIcon = 0;
    int nDefaultButton = 0;
};
// kPressEnter presses Enter on the box instead of clicking a button.
constexpr int kPressEnter = 0;
std::shared_ptr<BoxSeen> AnswerNextMessageBox(int standardButton);

// Runs the Upload command with "Yes" at the factory-defaults question.
void PressUpload(CRestoreDlg& dlg);
// Runs Upload and waits until the transfer has ended (the timer stopped and
// the finisher reported), at most `timeout`.
bool UploadAndWait(CRestoreDlg& dlg, std::chrono::milliseconds timeout);

// Count of this process's open files and sockets.
int OpenDescriptorCount();

// The lines of the log, without their CR LF.
QStringList LogLines(const CRestoreDlg& dlg);

// A loopback port on which nothing listens.
int ClosedLoopbackPort();

// Everything this process writes to stdout and stderr while it lives.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    std::string Text();

private:
    int m_saved[2];
    std::string m_strPath;
    bool m_bRestored = false;
};

// Types `path` into the path box, as a user would.
void TypePath(CRestoreDlg& dlg, const std::string& path);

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

// Threads of this process.
int ThreadCount();
