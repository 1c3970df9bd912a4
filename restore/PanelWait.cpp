#include "PanelWait.h"

#include "ReasonText.h"

#include <algorithm>

namespace {

// "0:42", "3:00".
std::string WaitClock(std::chrono::seconds time)
{
    const long long seconds = time.count() < 0 ? 0 : static_cast<long long>(time.count());
    const std::string rest = std::to_string(seconds % 60);
    return std::to_string(seconds / 60) + ":" + (rest.size() < 2 ? "0" : "") + rest;
}

// The panel as the technician set it: the address, with the port only when
// it is not FTP's own.
std::string WaitedPanel(const PanelLogin& login)
{
    if (login.nPort != 0 && login.nPort != INTERNET_DEFAULT_FTP_PORT)
        return PanelAddressText(login.strHost, login.nPort);
    return login.strHost.find(':') != std::string::npos ? "[" + login.strHost + "]" : login.strHost;
}

}  // namespace

CPanelWait::CPanelWait(QObject& context, std::function<void()> retry, std::function<void()> tick)
{
    m_WaitRetryTimer.setSingleShot(true);
    m_WaitRetryTimer.setTimerType(Qt::PreciseTimer);  // a coarse timer may come early, and the last try is at the bound
    QObject::connect(&m_WaitRetryTimer, &QTimer::timeout, &context, std::move(retry));
    QObject::connect(&m_WaitTickTimer, &QTimer::timeout, &context, std::move(tick));
}

void CPanelWait::Begin(int nSeconds)
{
    m_nWaitSeconds = nSeconds;
    m_bWaiting = false;
    m_nTries = 0;
    m_WaitStart = std::chrono::steady_clock::now();
}

void CPanelWait::TryStarted()
{
    ++m_nTries;
    m_bTryRunning = true;
}

void CPanelWait::StartWaiting()
{
    m_bWaiting = true;
    m_WaitTickTimer.start(1000);
}

std::chrono::milliseconds CPanelWait::Left() const
{
    // Rounded up: a try set for the bound comes at it, not a moment before
    // it, when the time waited would still read a second short.
    return std::chrono::ceil<std::chrono::milliseconds>(m_WaitStart + std::chrono::seconds(m_nWaitSeconds)
                                                        - std::chrono::steady_clock::now());
}

std::string CPanelWait::RetryIn(std::chrono::milliseconds left, std::chrono::seconds waited)
{
    // The last try comes at the bound itself.
    const std::chrono::milliseconds retry =
        std::min<std::chrono::milliseconds>(std::chrono::seconds(kPanelWaitRetrySeconds), left);
    const std::string note = "Nothing answered (try " + std::to_string(m_nTries) + ", " + WaitClock(waited) + " of "
                             + WaitClock(std::chrono::seconds(m_nWaitSeconds)) + "): trying again in "
                             + std::to_string((retry.count() + 999) / 1000) + " s.";
    m_WaitRetryTimer.start(static_cast<int>(retry.count()));
    return note;
}

void CPanelWait::Stop()
{
    m_WaitRetryTimer.stop();
    m_WaitTickTimer.stop();
}

std::chrono::seconds CPanelWait::WaitedSoFar() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_WaitStart);
}

std::string CPanelWait::StartLine(const PanelLogin& login) const
{
    return "Waiting up to " + WaitClock(std::chrono::seconds(m_nWaitSeconds)) + " for the panel at "
           + WaitedPanel(login) + " to answer: it may still be starting after its reset.";
}

std::string CPanelWait::Words(const PanelLogin& login) const
{
    const std::chrono::seconds bound(m_nWaitSeconds);
    return ProgressText(progress::kWaiting, {WaitedPanel(login), WaitClock(std::min(WaitedSoFar(), bound)), WaitClock(bound)});
}

std::string CPanelWait::AnsweredLine() const
{
    return "The panel answered after " + WaitClock(WaitedSoFar()) + ".";
}

Reason CPanelWait::InVain(std::chrono::seconds waited) const
{
    return MakeReason(reasons::kWaitedInVain, {WaitClock(waited), std::to_string(m_nTries)});
}
