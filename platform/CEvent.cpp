#include "CEvent.h"

#include <chrono>

void CEvent::SetEvent()
{
    // Notify under the lock: the waiter may destroy the event as soon as it wakes.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSet = true;
    m_signalled.notify_one();
}

bool CEvent::Lock(unsigned timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto isSet = [this] { return m_bSet; };
    if (timeoutMs == INFINITE)
        m_signalled.wait(lock, isSet);
    else if (!m_signalled.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet))
        return false;
    m_bSet = false;
    return true;
}

void CEvent::ResetEvent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSet = false;
}
