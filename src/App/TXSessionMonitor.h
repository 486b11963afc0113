#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

// What the desktop session tells about the machine: the screen saver starting and stopping
// (org.freedesktop.ScreenSaver), waking from sleep (logind PrepareForSleep(false)), the user's
// session becoming the active one again (logind session Active), and a program ending (a client
// leaving the session bus: what is left of it may have reset the displays). A missing service is
// simply not heard from.
class TXSessionMonitor : public QObject
{
    Q_OBJECT

public:
    explicit TXSessionMonitor(QObject *parent = nullptr);

signals:
    void screenSaverDidStart();
    void screenSaverDidStop();
    void didWake();
    void sessionDidBecomeActive();
    void applicationDidTerminate();

private slots:
    void screenSaverActiveChanged(bool active);
    void prepareForSleep(bool start);
    void sessionPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);
    void nameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    bool m_sessionActive = true;
};
