#pragma once
// Private D-Bus buses for a test process and stand-ins for the desktop's
// services on them (tests/desktop-stand-in), so that no test reaches the
// machine's own buses.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <vector>

// Why the stand-ins cannot run here (no dbus-daemon, no python3-dbus), or
// empty when they can.
std::string WhyNoStandIns();

// A dbus-daemon of the test's own, with a configuration that activates no
// service: a name nobody owns stays unknown. Stopped when the object goes.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QString Address() const { return m_strAddress; }

private:
    QTemporaryDir m_folder;
    int m_pid = 0;
    QString m_strAddress;
};

// The stand-in services as `arguments` choose them (see desktop-stand-in
// --help), on the buses that DBUS_SESSION_BUS_ADDRESS and
// DBUS_SYSTEM_BUS_ADDRESS name; ready when the constructor returns, stopped
// when the object goes.
class DesktopStandIn {
public:
    explicit DesktopStandIn(const QStringList& arguments);
    ~DesktopStandIn();
    DesktopStandIn(const DesktopStandIn&) = delete;
    DesktopStandIn& operator=(const DesktopStandIn&) = delete;

    // The recorded events, optionally only those of one kind ("notify", ...).
    std::vector<QJsonObject> Events(const QString& kind = {}) const;
    size_t Count(const QString& kind) const { return Events(kind).size(); }

private:
    QTemporaryDir m_folder;
    int m_pid = 0;
    QString m_strRecord;
};
