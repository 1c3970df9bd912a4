#include "TerminalView.h"

#include "StopSignals.h"

#include <QCoreApplication>
#include <QTimer>

CTerminalView::CTerminalView(CConsole& console, const PanelLoginOverride& login)
    : m_Engine(*this), m_Console(console)
{
    m_Engine.SetLoginOverride(login);
}

const RestoreOutcome& CTerminalView::Restore(const std::string& file)
{
    m_strFilePath = file;
    Run([this] { m_Engine.OnBnClickedUpload(); });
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
    if (m_Engine.IsAttemptRunning())
        m_Engine.RequestStop(SignalStopReason(signal));  // the attempt's end ends the loop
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
