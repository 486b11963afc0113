/*
 * Turns D-Bus signals from the session and system buses into plain Qt signals without arguments.
 * The constructor makes all the subscriptions, and the private slots filter what arrives. Each
 * source is optional: the constructor skips the session bus if it is not connected, and stops at
 * the first thing missing on the system side, keeping the subscriptions made so far. Only the
 * session's active state is remembered between signals.
 */
#include "App/TXSessionMonitor.h"

#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace {
const QString kLogin1Service = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kLogin1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLogin1Session = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

TXSessionMonitor::TXSessionMonitor(QObject *parent)
    : QObject(parent)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        // Both names are in use: the freedesktop one and GNOME's own.
        for (const auto &[service, path, interface] :
             {std::tuple{QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                         QStringLiteral("org.freedesktop.ScreenSaver")},
              std::tuple{QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver"),
                         QStringLiteral("org.gnome.ScreenSaver")}}) {
            // Slots are given by name, so a renamed slot or changed parameter list fails at run
            // time, not when compiling. Nothing here merges the two sources: if both announce a
            // change, it is passed on twice.
            session.connect(service, path, interface, QStringLiteral("ActiveChanged"), this,
                            SLOT(screenSaverActiveChanged(bool)));
        }
        // Only names that lost their owner: the bus does not wake us for every connection that
        // comes or every name that is taken.
        session.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"),
                        {QString(), QString(), QStringLiteral("")}, QString(), this,
                        SLOT(nameOwnerChanged(QString, QString, QString)));
    }

    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected())
        return;
    // Subscribed before the session lookup, so waking is still noticed when XDG_SESSION_ID is
    // unset or the lookup fails.
    system.connect(kLogin1Service, kLogin1Path, kLogin1Manager, QStringLiteral("PrepareForSleep"), this,
                   SLOT(prepareForSleep(bool)));
    const QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
    if (sessionId.isEmpty())
        return;
    QDBusInterface manager(kLogin1Service, kLogin1Path, kLogin1Manager, system);
    // The GetSession call below blocks the constructor, so its wait is limited to two seconds.
    manager.setTimeout(2000);
    const QDBusReply<QDBusObjectPath> sessionPath = manager.call(QStringLiteral("GetSession"), sessionId);
    if (!sessionPath.isValid())
        return;
    // Tied to this session's object path, so changes in other users' sessions do not arrive.
    system.connect(kLogin1Service, sessionPath.value().path(), kProperties, QStringLiteral("PropertiesChanged"), this,
                   SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
}

void TXSessionMonitor::screenSaverActiveChanged(bool active)
{
    if (active)
        emit screenSaverDidStart();
    else
        emit screenSaverDidStop();
}

void TXSessionMonitor::prepareForSleep(bool start)
{
    // The signal comes with true before sleep and with false after it; only the second matters
    // here.
    if (!start)
        emit didWake();
}

void TXSessionMonitor::sessionPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                                const QStringList &)
{
    // The same signal also reports other interfaces and properties; without "Active" among the
    // changes the stored state must stay as it is.
    if (interface != kLogin1Session || !changed.contains(QStringLiteral("Active")))
        return;
    const bool active = changed.value(QStringLiteral("Active")).toBool();
    // Only a change from inactive to active counts. As the state starts out true, the values true,
    // false, true, true emit once, at the third.
    if (active && !m_sessionActive)
        emit sessionDidBecomeActive();
    m_sessionActive = active;
}

// A program that gives up a well-known name but stays connected is not counted, while one with
// several connections is reported once for each that closes.
void TXSessionMonitor::nameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner)
{
    // Every connection has a unique name (":1.42") that goes when the program does.
    if (name.startsWith(QLatin1Char(':')) && !oldOwner.isEmpty() && newOwner.isEmpty())
        emit applicationDidTerminate();
}
