/*
 * Starts detached threads and sleeps through the standard library, turning a failed thread start
 * into a false return.
 */
#include "Thread.h"

#include <chrono>
#include <system_error>
#include <thread>

bool AfxBeginThread(AFX_THREADPROC pfn, void* pParam)
{
    try {
        std::thread(pfn, pParam).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void Sleep(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
