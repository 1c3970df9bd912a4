#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a kill, Ctrl-C in the terminal) end
// the program the way the user's stop does: a running transfer is broken
// off first, so that the panel never takes half a backup for a whole one.
// Qt Core only: the window and the terminal tool both stop this way.

#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

class CStopSignals : public QObject {
    Q_OBJECT
public:
    // `stop` runs on the event loop's thread, once per signal.
    explicit CStopSignals(std::function<void(int signal)> stop, QObject* pParent = nullptr);
    ~CStopSignals() override;  // the signals get their default handling back
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

private:
    std::function<void(int)> m_stop;
    std::unique_ptr<QSocketNotifier> m_pNotifier;  // gone before the pipe it watches
};

// The reason an attempt stopped by `signal` ends with.
std::string SignalStopReason(int signal, bool bBackup = false, bool bCompare = false);
