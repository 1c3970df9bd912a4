#include "DesktopStandIns.h"

#include <QFile>
#include <QJsonDocument>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef DESKTOP_STAND_IN
#error "DESKTOP_STAND_IN must name the stand-in script"
#endif
#ifndef PYTHON3
#error "PYTHON3 must name an interpreter with python3-dbus"
#endif

namespace {

// Starts `args` with its output on a pipe and its errors discarded; dies
// with the test process. fork and exec, as the panel simulator's start does.
int Spawn(const QStringList& args, int* pOutput)
{
    std::vector<std::string> storage;
    for (const QString& a : args)
        storage.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe for " + storage[0]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        throw std::runtime_error(storage[0] + " did not start");
    }
    *pOutput = out[0];
    return pid;
}

// The first line the child writes, within ten seconds; closes the pipe.
std::string FirstLine(int fd)
{
    std::string line;
    pollfd pfd {fd, POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&pfd, 1, 10000) > 0) {
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return line.substr(0, line.find('\n'));
}

void Stop(int& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = 0;
            return;
        }
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

int Run(const QStringList& args)
{
    int output = -1;
    int pid = Spawn(args, &output);
    close(output);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string WhyNoStandIns()
{
    if (access("/usr/bin/dbus-daemon", X_OK) != 0)
        return "no /usr/bin/dbus-daemon (Debian package dbus-daemon)";
    if (Run({PYTHON3, "-c", "import dbus, dbus.mainloop.glib; from gi.repository import GLib"}) != 0)
        return PYTHON3 " cannot import dbus and GLib (Debian packages python3-dbus, python3-gi)";
    return {};
}

PrivateBus::PrivateBus()
{
    if (!m_folder.isValid())
        throw std::runtime_error("no folder for a private bus");
    const QString config = m_folder.filePath("bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the bus configuration");
    // No <servicedir>: nothing is activated, so no real service can start here.
    file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                   .arg(m_folder.filePath("bus"))
                   .toUtf8());
    file.close();
    int output = -1;
    m_pid = Spawn({"/usr/bin/dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + config}, &output);
    m_strAddress = QString::fromStdString(FirstLine(output)).trimmed();
    if (!m_strAddress.startsWith("unix:")) {
        Stop(m_pid);
        throw std::runtime_error("dbus-daemon did not report its address");
    }
}

PrivateBus::~PrivateBus()
{
    Stop(m_pid);
}

DesktopStandIn::DesktopStandIn(const QStringList& arguments)
{
    if (!m_folder.isValid())
        throw std::runtime_error("no folder for the stand-in services");
    m_strRecord = m_folder.filePath("record.jsonl");
    int output = -1;
    m_pid = Spawn(QStringList {PYTHON3, DESKTOP_STAND_IN, "--record", m_strRecord} + arguments, &output);
    const std::string line = FirstLine(output);
    if (line != "READY") {
        Stop(m_pid);
        throw std::runtime_error("the stand-in services did not start: " + line);
    }
}

DesktopStandIn::~DesktopStandIn()
{
    Stop(m_pid);
}

std::vector<QJsonObject> DesktopStandIn::Events(const QString& kind) const
{
    std::vector<QJsonObject> events;
    QFile file(m_strRecord);
    if (!file.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (!event.isEmpty() && (kind.isEmpty() || event.value("event").toString() == kind))
            events.push_back(event);
    }
    return events;
}
