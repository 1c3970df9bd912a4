#include "DesktopStandIns.h"

#include "TestSupport.h"

#include <QFile>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#ifndef DESKTOP_STAND_IN
#error "DESKTOP_STAND_IN must name the stand-in script"
#endif
#ifndef PYTHON3
#error "PYTHON3 must name an interpreter with python3-dbus"
#endif

namespace {

int Run(const QStringList& args)
{
    int output = -1;
    int pid = StartChildProcess(args, &output);
    // The caller wants the exit status alone, so the read end is closed unread.
    close(output);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, and one that could not be executed gives 127 from
    // StartChildProcess, so both count as failure for a caller that compares with 0.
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
    m_pid = StartChildProcess({"/usr/bin/dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + config}, &output);
    m_strAddress = QString::fromStdString(FirstLineOf(output)).trimmed();
    if (!m_strAddress.startsWith("unix:")) {
        // A constructor that throws gets no destructor call, so the child has to be stopped here.
        // An address line that never came is an empty string and ends up here too.
        StopChildProcess(m_pid);
        throw std::runtime_error("dbus-daemon did not report its address");
    }
}

PrivateBus::~PrivateBus()
{
    StopChildProcess(m_pid);
}

DesktopStandIn::DesktopStandIn(const QStringList& arguments)
{
    if (!m_folder.isValid())
        throw std::runtime_error("no folder for the stand-in services");
    m_strRecord = m_folder.filePath("record.jsonl");
    int output = -1;
    m_pid = StartChildProcess(QStringList {PYTHON3, DESKTOP_STAND_IN, "--record", m_strRecord} + arguments, &output);
    const std::string line = FirstLineOf(output);
    if (line != "READY") {
        StopChildProcess(m_pid);
        throw std::runtime_error("the stand-in services did not start: " + line);
    }
}

DesktopStandIn::~DesktopStandIn()
{
    StopChildProcess(m_pid);
}

std::vector<QJsonObject> DesktopStandIn::Events(const QString& kind) const
{
    return RecordedEvents(m_strRecord, kind);
}
