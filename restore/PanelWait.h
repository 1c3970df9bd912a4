#pragma once
// Waiting for a panel that is still starting after its reset (chosen in the
// settings or with --wait): only a try that found nothing answering is
// tried again, until the bound; the next try, and the words beside the bar
// each second. On the event loop's thread only.

#include "PanelSettings.h"
#include "Reasons.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

class CPanelWait {
public:
    // `retry`: the next try is due; `tick`: a second has passed while
    // waiting. Both run on the thread of `context`.
    CPanelWait(QObject& context, std::function<void()> retry, std::function<void()> tick);

    // A login's start: from now, up to `nSeconds` (0: a panel that does not
    // answer ends the attempt); no try yet.
    void Begin(int nSeconds);
    int Seconds() const { return m_nWaitSeconds; }

    // A try of the login goes to the link worker, and has reported.
    void TryStarted();
    void TryEnded() { m_bTryRunning = false; }
    bool IsTryRunning() const { return m_bTryRunning; }
    int Tries() const { return m_nTries; }

    // A try found nothing answering: later ones are tries of the wait.
    bool IsWaiting() const { return m_bWaiting; }
    // The first such try: the wait begins, and its words each second.
    void StartWaiting();
    // What is left until the bound (less than nothing after it).
    std::chrono::milliseconds Left() const;
    // The next try in `left` at the latest (the last comes at the bound
    // itself); the transcript's note of it, `waited` after the start.
    std::string RetryIn(std::chrono::milliseconds left, std::chrono::seconds waited);
    // No further try, no further words (the count of tries stays).
    void Stop();

    std::chrono::seconds WaitedSoFar() const;
    // The log's line as the wait begins, for the panel `login`.
    std::string StartLine(const PanelLogin& login) const;
    // Beside the bar while waiting.
    std::string Words(const PanelLogin& login) const;
    // "The panel answered after 0:42.": the wait is over.
    std::string AnsweredLine() const;
    // The wait ran out `waited` after its start: what the reason adds.
    Reason InVain(std::chrono::seconds waited) const;

private:
    QTimer m_WaitRetryTimer;
    QTimer m_WaitTickTimer;
    int m_nWaitSeconds = 0;          // of this attempt; 0: a panel that does not answer ends it
    bool m_bWaiting = false;         // a try found nothing answering; later ones are tries of the wait
    bool m_bTryRunning = false;      // a try of the login is on the link worker
    int m_nTries = 0;
    std::chrono::steady_clock::time_point m_WaitStart;
};
