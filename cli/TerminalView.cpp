#include "TerminalView.h"

#include "LocalPath.h"
#include "ReasonText.h"
#include "ShownText.h"
#include "StopSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <cctype>
#include <cerrno>
#include <strings.h>
#include <unistd.h>

namespace {

std::string Words(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

}  // namespace

CTerminalView::CTerminalView(CConsole& console, const PanelLoginOverride& login)
    : m_Engine(*this), m_Console(console)
{
    m_Engine.SetLoginOverride(login);
}

const RestoreOutcome& CTerminalView::Restore(const std::string& file, const std::string& question)
{
    m_strFilePath = file;
    m_bDeclined = false;
    m_StoppedAtQuestion.reset();
    Run([this, question] {
        if (question.empty() || AskBeforeRestore(question))
            m_Engine.OnBnClickedUpload();
    });
    return m_StoppedAtQuestion ? *m_StoppedAtQuestion : m_Engine.LastOutcome();
}

bool CTerminalView::AskBeforeRestore(const std::string& question)
{
    const std::optional<std::string> answer = AskOnTerminal(question + " [y/N] ");
    if (m_nSignal == 0) {
        std::string word;
        for (const char c : answer.value_or(std::string()))
            if (!std::isspace(static_cast<unsigned char>(c)))
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        m_bDeclined = word != "y" && word != "yes";
        return !m_bDeclined;
    }
    // Stopped as the engine stops before its store: nothing was sent, and
    // the log says so in its own last line.
    RestoreOutcome stopped;
    stopped.bStopped = true;
    stopped.eStage = RestoreStage::Check;
    stopped.strReason = SignalStopReason(m_nSignal);
    stopped.reason = PlainReason("stopped", stopped.strReason);
    m_Console.LogLine(ReasonWord(QT_TRANSLATE_NOOP("Reason", "Upload failed:")) + " " + stopped.strReason + " "
                      + ReasonWord(QT_TRANSLATE_NOOP("Reason", "Nothing was stored on the panel, which is as it was.")));
    m_StoppedAtQuestion = std::move(stopped);
    return false;
}

const RestoreOutcome& CTerminalView::Backup(const BackupChoice& choice)
{
    m_BackupChoice = choice;
    m_strRefusal.clear();
    Run([this] { m_Engine.OnBackUpPanel(); });
    return m_Engine.LastOutcome();
}

const RestoreOutcome& CTerminalView::Compare(const std::string& file)
{
    m_strFilePath = file;
    Run([this] { m_Engine.OnCompareWithPanel(); });
    return m_Engine.LastOutcome();
}

void CTerminalView::Run(const std::function<void()>& start)
{
    m_bTransferring = false;
    const CStopSignals stopSignals([this](int signal) { OnStopSignal(signal); });
    QTimer::singleShot(0, QCoreApplication::instance(), [this, start] {
        if (m_nSignal == 0)
            start();
        if (!m_Engine.IsAttemptRunning())
            QCoreApplication::exit();  // it ended at once (a refused file), or never began
    });
    QCoreApplication::exec();
    m_Console.EndStatus();
}

void CTerminalView::OnStopSignal(int signal)
{
    if (m_nSignal == 0)
        m_nSignal = signal;
    if (m_pAsking != nullptr) {
        // The question goes unanswered; the stop ends the attempt. Its line
        // ends first, so that "Stopping..." is drawn on a line of its own and
        // is erased with it, not left behind by the prompt's end.
        WriteAll(STDERR_FILENO, "\n");
        m_pAsking->quit();
        m_pAsking = nullptr;
    }
    if (m_Engine.IsAttemptRunning())
        m_Engine.RequestStop(SignalStopReason(signal, m_Engine.IsBackupRunning(), m_Engine.IsCompareRunning()));  // the attempt's end ends the loop
    else
        QCoreApplication::exit();
}

void CTerminalView::ShowNewLogLines()
{
    const std::string& log = m_Engine.m_strLog;
    if (log.size() < m_nLogShown)
        m_nLogShown = 0;  // a new attempt began with an empty log
    // Whole lines only, as the window shows them: CR LF becomes a line end.
    for (size_t end = log.find("\r\n", m_nLogShown); end != std::string::npos; end = log.find("\r\n", m_nLogShown)) {
        m_Console.LogLine(log.substr(m_nLogShown, end - m_nLogShown));
        m_nLogShown = end + 2;
    }
}

bool CTerminalView::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate)
        m_Engine.m_strFilePath = m_strFilePath;  // the log has no box to be read back from
    else
        ShowNewLogLines();
    return true;
}

void CTerminalView::ShowProgress(int nPercent)
{
    m_nPercent = nPercent;
    m_bProgressTick = true;
}

void CTerminalView::ShowTransferInfo(const std::string& text)
{
    // During the transfer each tick of the engine's progress timer (every
    // 500 ms) sets the bar, then says how far it is: that text goes with
    // the bar; any other is what the attempt is doing.
    if (m_bTransferring && m_bProgressTick)
        m_Console.Progress(m_nPercent, text);
    else
        m_Console.Status(text);
    m_bProgressTick = false;
}

void CTerminalView::AttemptEnded(const RestoreOutcome& /*outcome*/)
{
    QCoreApplication::exit();
}

int CTerminalView::AskBackupModel()
{
    if (m_BackupChoice.nModel != 0)
        return m_BackupChoice.nModel;
    if (!InputIsTerminal()) {
        m_strRefusal = Words(QCoreApplication::translate(
            "torlund-cli", "the panel holds a backup of each model, and standard input is not a terminal to ask "
                           "which is to be taken: give --model KR-730 or --model KN-730"));
        return 0;
    }
    const std::optional<std::string> answer =
        AskOnTerminal(Words(QCoreApplication::translate("torlund-cli",
                                                        "Which backup is to be taken, 1 (KR-730) or 2 (KN-730)? [1/2] ")));
    if (!answer)
        return 0;
    std::string word;
    for (const char c : *answer)
        if (c != ' ' && c != '\t')
            word += c;
    if (word == "1" || strcasecmp(word.c_str(), "KR-730") == 0)
        return 1;
    if (word == "2" || strcasecmp(word.c_str(), "KN-730") == 0)
        return 2;
    return 0;
}

std::string CTerminalView::AskBackupDestination(const std::string& suggestedName)
{
    // The engine asks which only when the panel holds both; with one, the
    // suggested name says whose it is.
    if (m_BackupChoice.nModel != 0) {
        const std::string wanted = m_BackupChoice.nModel == 2 ? "KN-730" : "KR-730";
        if (suggestedName.rfind(wanted, 0) != 0) {
            m_strRefusal = Words(QCoreApplication::translate("torlund-cli", "the panel holds no %1 backup, only the "
                                                                            "other model's, and --model asks for the %1's")
                                     .arg(QLatin1String(wanted.c_str())));
            return std::string();
        }
    }
    if (m_BackupChoice.strOutput == "-")
        return m_BackupChoice.strOutput;
    // Bytes all through: a name that is not UTF-8 is saved under its own bytes.
    std::string path = m_BackupChoice.strOutput.empty() ? suggestedName : m_BackupChoice.strOutput;
    if (PathIsDirectory(path))
        path = JoinPath(path, suggestedName);
    const std::string destination = AbsoluteCleanPath(path);
    if (PathExists(destination) && !m_BackupChoice.bForce) {
        // The window asks before it replaces a file; here the command line
        // has said it beforehand or not at all.
        m_strRefusal = Words(QCoreApplication::translate("torlund-cli", "%1 is already there: give --force to replace "
                                                                        "it, or --output with another name")
                                 .arg(QString::fromLocal8Bit(ShownText(destination).c_str())));
        return std::string();
    }
    return destination;
}

std::optional<std::string> CTerminalView::AskOnTerminal(const std::string& question)
{
    m_Console.EndStatus();
    WriteAll(STDERR_FILENO, question);
    // The terminal hands over a whole line at a time: each read takes what
    // has come, and never waits.
    std::string line;
    QEventLoop asking;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &asking, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            return;
        if (n > 0)
            line.append(buffer, static_cast<size_t>(n));
        if (n <= 0 || line.find('\n') != std::string::npos)
            asking.quit();  // the answer's line, or the end of the input
    });
    m_pAsking = &asking;
    if (m_nSignal == 0)
        asking.exec();
    const bool bLineEnded = m_pAsking == nullptr;  // by a stop
    m_pAsking = nullptr;
    if (line.empty() || line.find('\n') == std::string::npos) {
        if (!bLineEnded)
            WriteAll(STDERR_FILENO, "\n");  // the prompt's line ends here
        return std::nullopt;
    }
    line.erase(line.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}
