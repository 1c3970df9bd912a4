#pragma once
// Runs the requests to the panel one after another on a thread of its own,
// so that the thread of the event loop never waits on the panel. A job's
// result goes back to the event loop's thread by a queued call. The thread
// lives while there is work: an idle engine holds none.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CLinkWorker {
public:
    CLinkWorker() = default;
    // Runs what is still queued, then ends: every job is bounded.
    ~CLinkWorker();
    CLinkWorker(const CLinkWorker&) = delete;
    CLinkWorker& operator=(const CLinkWorker&) = delete;

    // Queues `job`; false when no thread could be started for it (nothing
    // is queued then). What a job raises ends that job only: a job whose
    // end must be heard catches it itself.
    bool Post(std::function<void()> job);
    // Waits until every job posted so far has run.
    void Drain();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_bBusy = false;     // a job is running
    bool m_bRunning = false;  // the thread takes jobs; once it finds none it ends
    std::thread m_thread;
};
