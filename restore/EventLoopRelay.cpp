/*
 * Keeps posted calls in a queue and runs them on this object's thread. A Post queues its own
 * wake-up, but a wake-up runs all it finds, so later ones may find nothing.
 */
#include "EventLoopRelay.h"

void CEventLoopRelay::Post(std::function<void()> call)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
}

void CEventLoopRelay::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

void CEventLoopRelay::Deliver()
{
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_calls.empty())
                return;  // an earlier wake-up took this one's call, or it was cleared
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        // Runs with the mutex released, so a call may itself Post or Clear without deadlock.
        call();
    }
}
