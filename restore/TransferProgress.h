#pragma once
// How far the paced store is: the progress timer whose tick follows the
// sent count, and the words beside the bar. On the event loop's thread only.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

class CTransferProgress {
public:
    // `tick` runs at every tick, on the thread of `context`.
    CTransferProgress(QObject& context, std::function<void()> tick);

    // Restarting restarts the period.
    void Start(int milliseconds) { m_Timer.start(milliseconds); }
    void Stop() { m_Timer.stop(); }
    bool IsRunning() const { return m_Timer.isActive(); }

    // The bar's percent when `nSent` of `nSize` bytes went out.
    static int Percent(uint64_t nSent, uint64_t nSize);
    // "N of M bytes sent, about T left", at one piece of kChunkSize bytes
    // per `nPauseMs`.
    static std::string SentWords(uint64_t nSent, uint64_t nSize, unsigned nPauseMs);
    // "42 s", "3 min 05 s", "1 h 02 min".
    static std::string Duration(uint64_t seconds);

private:
    QTimer m_Timer;
};
