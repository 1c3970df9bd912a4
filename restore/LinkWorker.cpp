#include "LinkWorker.h"

#include <system_error>

CLinkWorker::~CLinkWorker()
{
    Drain();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable())
        m_thread.join();  // it has found no job and is returning
}

bool CLinkWorker::Post(std::function<void()> job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bRunning) {
        if (m_thread.joinable())
            m_thread.join();  // the last one found no job and is returning
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return false;
        }
        m_bRunning = true;
    }
    m_jobs.push_back(std::move(job));
    m_changed.notify_all();
    return true;
}

void CLinkWorker::Drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_bBusy; });
}

void CLinkWorker::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_jobs.empty()) {
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_bBusy = true;
        lock.unlock();
        try {
            job();
        } catch (...) {
            // The last guard: the engine's jobs report what they raise
            // themselves. Whatever still comes here ends no program.
        }
        job = nullptr;  // what it holds goes on this thread, before anyone waits for the end
        lock.lock();
        m_bBusy = false;
        m_changed.notify_all();
    }
    m_bRunning = false;
}
