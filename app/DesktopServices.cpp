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
#include <QRegularExpression>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

namespace {

const char* const kWho = "Torlund";
const char* const kLauncherPath = "/com/halvik/Torlund/LauncherEntry";
constexpr unsigned kPortalSuspend = 4;
constexpr unsigned kPortalIdle = 8;
constexpr int kCatchUpMs = 250;

// The desktop file's id, as the task bar and the notification daemon know
// the program; read at run time, so a renamed entry stays right.
QString DesktopId()
{
    QString id = QGuiApplication::desktopFileName();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    return id;
}

// A failed attempt's last log line reads "Upload failed: <reason> <what it
// means for the panel>", the reason being one sentence: it makes the
// summary, the rest the body. A line without a sentence end is all reason.
struct Failure {
    QString strReason;
    QString strDetail;
};
Failure FailureFromLog(const QString& log)
{
    const QStringList lines = log.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    QString line = lines.isEmpty() ? QString() : lines.last().trimmed();
    const QString prefix = QStringLiteral("Upload failed: ");
    if (line.startsWith(prefix))
        line = line.mid(prefix.size());
    static const QRegularExpression firstSentence(QStringLiteral(R"(^(.*?[.!?])\s+(\S.*)$)"));
    const QRegularExpressionMatch match = firstSentence.match(line);
    if (match.hasMatch())
        return {match.captured(1), match.captured(2)};
    return {line, QString()};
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

void CDesktopServices::TransferStarted()
{
    ++m_nAttempt;
    m_bRunning = true;
    m_bAnnounced = false;
    InhibitThroughLogin1();
    SendProgress(true);
}

void CDesktopServices::ShowProgress(int nPercent)
{
    m_nPercent = qBound(0, nPercent, 100);
    if (m_bRunning && m_nPercent != m_nShownPercent)
        SendProgress(true);
}

void CDesktopServices::ShowReason(const QString& reason)
{
    // The engine clears the reason as an attempt begins and shows one when a
    // stage before the transfer fails, which ends the attempt there.
    if (reason.isEmpty()) {
        ++m_nCleared;
        m_bAnnounced = false;
        return;
    }
    if (m_bRunning || m_bAnnounced)
        return;
    m_bAnnounced = true;
    // Those stages held the event loop since the question closed: whether the
    // window is the active one is known once the loop has caught up.
    const unsigned cleared = m_nCleared;
    QTimer::singleShot(kCatchUpMs, this, [this, cleared, reason] {
        if (cleared == m_nCleared && !m_bRunning)  // no other attempt since
            Announce(tr("Restore failed: ") + reason, tr("Nothing was sent to the panel."), true);
    });
}

void CDesktopServices::TransferEnded(bool bConfirmed, const QString& log)
{
    if (!m_bRunning)
        return;
    m_bRunning = false;
    m_bAnnounced = true;
    ReleaseInhibitor();
    if (bConfirmed) {
        Announce(tr("Restore complete: the panel holds the backup"), QString(), false);
    } else {
        const Failure failure = FailureFromLog(log);
        Announce(tr("Restore failed: ") + failure.strReason, failure.strDetail, true);
    }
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
