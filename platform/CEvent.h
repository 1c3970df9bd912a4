#pragma once
// An auto-reset event: SetEvent releases exactly one wait, and a wait that
// succeeds resets it.

#include <condition_variable>
#include <mutex>

constexpr unsigned INFINITE = 0xFFFFFFFFu;

class CEvent {
public:
    CEvent() = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void SetEvent();
    // Waits up to `timeoutMs` for the signal; 0 tests it without waiting.
    // Returns true when the signal was taken.
    bool Lock(unsigned timeoutMs = INFINITE);
    // Drops a pending signal, so that a new run starts clean.
    void ResetEvent();

private:
    std::mutex m_mutex;
    std::condition_variable m_signalled;
    bool m_bSet = false;
};
