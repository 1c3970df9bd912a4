#include "StopSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler may only write: the event loop reads the pipe.
int s_pipe[2] = {-1, -1};

void OnSignal(int signal)
{
    // The signal may land between a call that failed and the read of its
    // errno (on any thread): a full pipe's EAGAIN must not take its place.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(s_pipe[1], &number, 1);
    errno = savedErrno;
}

}  // namespace

CStopSignals::CStopSignals(std::function<void(int)> stop, QObject* pParent)
    : QObject(pParent), m_stop(std::move(stop))
{
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;  // no pipe: the signals keep their default, ending the program at once
    m_pNotifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
    connect(m_pNotifier.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        while (::read(s_pipe[0], &number, 1) == 1)
            m_stop(number);
    });
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals)
        sigaction(signal, &action, nullptr);
}

CStopSignals::~CStopSignals()
{
    if (m_pNotifier == nullptr)
        return;
    for (const int signal : kStopSignals)
        std::signal(signal, SIG_DFL);
    m_pNotifier.reset();
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

std::string SignalStopReason(int signal, bool bBackup, bool bCompare)
{
    return std::string(bCompare ? "The comparison" : bBackup ? "The backup" : "The upload") + " was stopped: the program was asked to end ("
           + strsignal(signal) + ").";
}
