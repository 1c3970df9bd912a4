#pragma once
// Carries calls from the link worker back to the thread of the event loop.
// What a call carries crosses under a mutex of the standard library; the
// event that wakes the loop carries nothing, so that every hand-over is one
// that ThreadSanitizer sees (Qt's own locks are invisible to it).

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

class CEventLoopRelay : public QObject {
    Q_OBJECT
public:
    // From any thread: `call` runs on this object's thread, in order.
    void Post(std::function<void()> call);
    // Drops every call that has not run yet.
    void Clear();

private:
    Q_INVOKABLE void Deliver();

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;  // guarded by m_mutex
};
