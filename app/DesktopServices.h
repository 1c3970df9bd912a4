#pragma once
// What a long restore asks of the desktop, over D-Bus: no sleep while the
// backup is sent, its progress on the task bar or dock, and at the end a
// notification and the window's urgency hint when the technician is looking
// elsewhere. Every service is optional and every call asynchronous: where a
// service is missing nothing shows, and a service that hangs never holds the
// window or the transfer.

#include "RestoreOutcome.h"

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

class QWidget;

class CDesktopServices : public QObject {
    Q_OBJECT

public:
    explicit CDesktopServices(QWidget& window);
    // Releases the inhibitor and clears the progress; announces nothing.
    ~CDesktopServices() override;
    CDesktopServices(const CDesktopServices&) = delete;
    CDesktopServices& operator=(const CDesktopServices&) = delete;

    // Fed from the window's view of the engine (RestoreView.h).
    void AttemptStarted();
    void TransferStarted();
    void ShowProgress(int nPercent);
    void AttemptEnded(const RestoreOutcome& outcome);

private:
    static QString Why();
    void InhibitThroughLogin1();
    void InhibitThroughPortal();
    void ReleaseInhibitor();
    void SendProgress(bool bVisible);
    void Announce(const QString& summary, const QString& body, bool bFailed);

    QWidget& m_Window;
    bool m_bRunning = false;
    unsigned m_nAttempt = 0;            // what belongs to an ended attempt is dropped or released
    QDBusUnixFileDescriptor m_SleepLock;  // login1's lock: held while open
    QString m_strPortalRequest;         // the portal's lock: held until closed
    int m_nPercent = 0;
    int m_nShownPercent = -1;           // -1: no progress shown
    unsigned m_nNotification = 0;       // the last one, replaced by the next
};
