// The desktop side of a restore, through QtDBus: the sleep inhibitor
// (login1 on the system bus, else the desktop portal), the notification at
// the end, and the launcher entry's progress. Nothing here waits on a reply.

#include "DesktopServices.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <QWidget>

namespace {

const char* const kWho = "Torlund";
const char* const kLauncherPath = "/com/halvik/Torlund/LauncherEntry";
constexpr unsigned kPortalSuspend = 4;
constexpr unsigned kPortalIdle = 8;

// The desktop file's id, as the task bar and the notification daemon know
// the program; read at run time, so a renamed entry stays right.
QString DesktopId()
{
    QString id = QGuiApplication::desktopFileName();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    return id;
}

// The portal's request object for a call is known before its reply: the
// sender's unique name without ':' and with '.' as '_', then the token.
QString PortalRequestPath(const QDBusConnection& bus, const QString& token)
{
    QString sender = bus.baseService();
    sender.remove(0, sender.startsWith(':') ? 1 : 0).replace('.', '_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void ClosePortalRequest(const QString& path)
{
    QDBusMessage close = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), path, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Close"));
    QDBusConnection::sessionBus().send(close);  // no reply awaited
}

}  // namespace

// What the desktop shows as the reason it cannot sleep.
QString CDesktopServices::Why()
{
    return tr("Restoring a panel backup");
}

CDesktopServices::CDesktopServices(QWidget& window) : m_Window(window) {}

CDesktopServices::~CDesktopServices()
{
    ReleaseInhibitor();
    if (m_nShownPercent >= 0)
        SendProgress(false);
    // Replies still on their way die with their watchers, our children; a
    // descriptor in one is closed with it.
}

void CDesktopServices::AttemptStarted()
{
    ++m_nAttempt;  // what an earlier attempt asked for is dropped or released when it comes
}

void CDesktopServices::TransferStarted()
{
    m_bRunning = true;
    InhibitThroughLogin1();
    SendProgress(true);
}

void CDesktopServices::ShowProgress(int nPercent)
{
    m_nPercent = qBound(0, nPercent, 100);
    if (m_bRunning && m_nPercent != m_nShownPercent)
        SendProgress(true);
}

void CDesktopServices::AttemptEnded(const RestoreOutcome& outcome)
{
    const bool bWasRunning = m_bRunning;
    m_bRunning = false;
    ReleaseInhibitor();
    if (outcome.bCompare) {
        if (outcome.bConfirmed)
            Announce(tr("Compared: the panel holds exactly this backup"),
                     QString::fromStdString(outcome.strConfirmation), false);
        else if (outcome.eReadBack == RestoreOutcome::Different)
            Announce(tr("Compared: the panel holds another backup"), QString::fromStdString(outcome.strReason), true);
        else
            Announce(tr("Compare failed: ") + QString::fromStdString(outcome.strReason),
                     QString::fromStdString(outcome.strDetail), true);
    } else if (outcome.bBackup) {
        if (outcome.bConfirmed)
            Announce(tr("Backup saved: the panel's backup is in a file"), QString::fromStdString(outcome.strConfirmation),
                     false);
        else
            Announce(tr("Backup failed: ") + QString::fromStdString(outcome.strReason),
                     QString::fromStdString(outcome.strDetail), true);
    } else if (outcome.bConfirmed)
        Announce(tr("Restore complete: the panel holds the backup"), QString(), false);
    else
        Announce(tr("Restore failed: ") + QString::fromStdString(outcome.strReason),
                 outcome.bStoreBegun ? QString::fromStdString(outcome.strDetail) : tr("Nothing was sent to the panel."),
                 true);
    if (bWasRunning)
        SendProgress(false);
}

void CDesktopServices::InhibitThroughLogin1()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        InhibitThroughPortal();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QString::fromLatin1(kWho) << Why()
         << QStringLiteral("block");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    const unsigned attempt = m_nAttempt;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher* w) {
        w->deleteLater();  // with it goes the reply's copy of the descriptor
        const bool bCurrent = m_bRunning && attempt == m_nAttempt;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (!bCurrent)
            return;  // the attempt has ended: the lock goes with the reply
        if (reply.isError() || !reply.value().isValid())
            InhibitThroughPortal();  // no login1 here, or it refused: a sandbox has the portal
        else
            m_SleepLock = reply.value();
    });
}

void CDesktopServices::InhibitThroughPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    static unsigned s_nRequests = 0;  // tokens are unique within the connection
    const QString token = QStringLiteral("torlund%1").arg(++s_nRequests);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    const QVariantMap options {{QStringLiteral("handle_token"), token},
                               {QStringLiteral("reason"), Why()}};
    call << QString() << (kPortalSuspend | kPortalIdle) << options;
    // Known now, so that an end before the reply can still close it.
    m_strPortalRequest = PortalRequestPath(bus, token);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    const unsigned attempt = m_nAttempt;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        const bool bCurrent = m_bRunning && attempt == m_nAttempt;
        if (reply.isError()) {
            if (bCurrent)
                m_strPortalRequest.clear();  // nothing is held
            return;
        }
        const QString path = reply.value().path();
        if (!bCurrent)
            ClosePortalRequest(path);  // too late: release it at once
        else
            m_strPortalRequest = path;
    });
}

void CDesktopServices::ReleaseInhibitor()
{
    m_SleepLock = QDBusUnixFileDescriptor();  // closes login1's descriptor
    if (!m_strPortalRequest.isEmpty())
        ClosePortalRequest(m_strPortalRequest);
    m_strPortalRequest.clear();
}

void CDesktopServices::SendProgress(bool bVisible)
{
    m_nShownPercent = bVisible ? m_nPercent : -1;
    const QString id = DesktopId();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (id.isEmpty() || !bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(QString::fromLatin1(kLauncherPath),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    update << QStringLiteral("application://%1.desktop").arg(id)
           << QVariantMap {{QStringLiteral("progress"), m_nPercent / 100.0},
                           {QStringLiteral("progress-visible"), bVisible}};
    bus.send(update);
}

void CDesktopServices::Announce(const QString& summary, const QString& body, bool bFailed)
{
    if (m_Window.isActiveWindow())
        return;  // the technician is watching
    QApplication::alert(&m_Window);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QString id = DesktopId();
    // A failed restore must be sent again: critical stays until it is seen.
    const QVariantMap hints {
        {QStringLiteral("urgency"), QVariant::fromValue<uchar>(bFailed ? 2 : 1)},
        {QStringLiteral("category"), bFailed ? QStringLiteral("transfer.error") : QStringLiteral("transfer.complete")},
        {QStringLiteral("desktop-entry"), id}};
    call << QGuiApplication::applicationDisplayName() << m_nNotification << id << summary << body << QStringList()
         << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (!reply.isError())
            m_nNotification = reply.value();  // the next attempt's result replaces this one
    });
}
