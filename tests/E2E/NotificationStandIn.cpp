/*
 * Serves the desktop notification interface from the test's own process, so a test can read what a
 * program asked to show. Calls arriving over the bus end in Notify, which appends to the list
 * behind shown().
 */
#include "NotificationStandIn.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace e2e {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}

bool NotificationStandIn::registerOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object comes before the name, so whoever sees the name finds the object.
    if (!bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots))
        return false;
    m_registered = bus.registerService(kService);
    if (!m_registered)
        bus.unregisterObject(kPath);
    return m_registered;
}

NotificationStandIn::~NotificationStandIn()
{
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(kService);
    bus.unregisterObject(kPath);
}

QStringList NotificationStandIn::GetCapabilities()
{
    return {QStringLiteral("body")};
}

// Ids count from 1: after one call, replacing 1 answers 1 again, while an unknown 7 gets 2. A
// replacement is still appended as an entry of its own.
uint NotificationStandIn::Notify(const QString &application, uint replacesId, const QString &icon,
                                 const QString &summary, const QString &body, const QStringList &,
                                 const QVariantMap &hints, int timeout)
{
    // As notification servers do: a replacement keeps the id of the one it replaces.
    const uint id = replacesId != 0 && replacesId <= m_lastId ? replacesId : ++m_lastId;
    m_shown.push_back({application, icon, summary, body, replacesId, hints, timeout, id});
    return id;
}

void NotificationStandIn::CloseNotification(uint) {}

// On the bus the returned name comes first, then the three references in order.
QString NotificationStandIn::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("Tenebrix tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("stand-in");
}

} // namespace e2e
