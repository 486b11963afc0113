/*
 * Drives a GeoClue client over D-Bus and turns its signals into position fixes or one error. A
 * start runs a chain of asynchronous calls, each sent from the answer to the one before: accuracy
 * check, GetClient, three properties, Start. After that GeoClue's LocationUpdated signal leads to
 * a GetAll on the new location object, and its answer becomes a fix for didUpdateLocations. The
 * request number and the updating flag are shared by every step, so that answers to an ended
 * request are dropped. Errors in the chain end in fail(), which closes the request before it tells
 * the owner.
 */
#include "Location/TXGeoClueLocationManager.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDebug>
#include <QVariantMap>

#include <cmath>

namespace {

const QString kManagerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString kManagerInterface = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString kClientInterface = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString kLocationInterface = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Gives NaN for a missing or non-numeric property instead of 0, since 0 is a real latitude and
// longitude. The range check in locationUpdated then rejects it.
double number(const QVariantMap &properties, const QString &name)
{
    bool ok = false;
    const double value = properties.value(name).toDouble(&ok);
    return ok ? value : std::nan("");
}

// Timestamp is (tt): seconds and microseconds since the Unix epoch.
std::optional<QVDate> timestamp(const QVariant &value)
{
    // The signature is compared before reading, because a QDBusArgument has to be taken apart in
    // exactly the shape it was sent.
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("(tt)"))
        return std::nullopt;
    quint64 seconds = 0;
    quint64 microseconds = 0;
    argument.beginStructure();
    argument >> seconds >> microseconds;
    argument.endStructure();
    // Moves from the Unix epoch to the reference date of QVDate and keeps the fraction: 20 seconds
    // and 500000 microseconds are 20.5 before the offset is taken off.
    return static_cast<double>(seconds) + static_cast<double>(microseconds) / 1e6 - QVReferenceDateUnixOffset;
}

} // namespace

const QString TXGeoClueLocationManager::ServiceName = QStringLiteral("org.freedesktop.GeoClue2");
const QString TXGeoClueLocationManager::DesktopId = QStringLiteral("org.tenebrix.Tenebrix.Pro");

TXGeoClueLocationManager::TXGeoClueLocationManager(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

// Answers still pending cannot reach a destroyed manager: their watchers are its children and go
// with it.
TXGeoClueLocationManager::~TXGeoClueLocationManager()
{
    // GeoClue keeps a started client running for as long as our connection lives.
    if (m_updating && !m_clientPath.isEmpty())
        m_bus.asyncCall(QDBusMessage::createMethodCall(ServiceName, m_clientPath, kClientInterface,
                                                       QStringLiteral("Stop")));
    disconnectClientSignal();
}

// Sorts D-Bus error names into the three kinds that the owner tells apart. The Spawn errors are
// matched by prefix, as they are a family of names; a name not listed here counts as Failed.
TXLocationError TXGeoClueLocationManager::errorKind(const QString &name)
{
    // No GeoClue on the bus, or no bus at all: to the user that is location services being off.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
        || name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."))
        || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")
        || name == QLatin1String("org.freedesktop.DBus.Error.NoServer"))
        return TXLocationError::ServicesDisabled;
    if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")
        || name == QLatin1String("org.freedesktop.DBus.Error.AuthFailed"))
        return TXLocationError::Denied;
    return TXLocationError::Failed;
}

void TXGeoClueLocationManager::startUpdatingLocation()
{
    // A new number makes answers to an earlier start stale, so calling this twice leaves one live
    // chain. The flag must be set before the first call(), which drops answers while it is false.
    const quint64 request = ++m_request;
    m_updating = true;
    if (!m_bus.isConnected()) {
        // Reported from the event loop, as every other outcome is.
        QMetaObject::invokeMethod(this, [this, request] {
            // By the time this runs the owner may have stopped or started again; then this failure
            // belongs to nobody.
            if (request == m_request && m_updating)
                fail(TXLocationError::ServicesDisabled);
        }, Qt::QueuedConnection);
        return;
    }
    // Created on the first start and kept for later ones, so that serviceUnregistered is connected
    // once.
    if (!m_watcher) {
        m_watcher = new QDBusServiceWatcher(ServiceName, m_bus, QDBusServiceWatcher::WatchForUnregistration, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
                &TXGeoClueLocationManager::serviceUnregistered);
    }

    QDBusMessage available = QDBusMessage::createMethodCall(ServiceName, kManagerPath, kPropertiesInterface,
                                                            QStringLiteral("Get"));
    available << kManagerInterface << QStringLiteral("AvailableAccuracyLevel");
    call(available, [this](const QDBusMessage &reply) {
        const QVariant level = reply.arguments().value(0).value<QDBusVariant>().variant();
        // Validity is tested first because an unreadable answer would also convert to 0, which is
        // AccuracyNone. Such an answer lets the chain go on.
        if (level.isValid() && level.toUInt() == AccuracyNone) {
            // GeoClue runs but has no source that could place us (all disabled in its configuration).
            fail(TXLocationError::ServicesDisabled);
            return;
        }
        call(QDBusMessage::createMethodCall(ServiceName, kManagerPath, kManagerInterface, QStringLiteral("GetClient")),
             [this](const QDBusMessage &reply) {
                 const QDBusObjectPath path = reply.arguments().value(0).value<QDBusObjectPath>();
                 // A value of the wrong type gives an empty path, and "/" is the D-Bus way to say
                 // no object. Neither can be called as a client.
                 if (path.path().isEmpty() || path.path() == QLatin1String("/")) {
                     qWarning("GeoClue GetClient error: no client path in the answer");
                     fail(TXLocationError::Failed);
                     return;
                 }
                 // Must come before the new path is stored, because disconnecting needs the path
                 // that the signal was connected with.
                 if (path.path() != m_clientPath)
                     disconnectClientSignal();
                 m_clientPath = path.path();
                 // Connected before Start is sent, so that the first location cannot slip by. A
                 // restart that gets the same client path keeps the existing connection, and one
                 // update does not arrive twice.
                 if (!m_signalConnected) {
                     m_signalConnected = m_bus.connect(ServiceName, m_clientPath, kClientInterface,
                                                       QStringLiteral("LocationUpdated"), this,
                                                       SLOT(locationUpdated(QDBusObjectPath, QDBusObjectPath)));
                 }
                 // GeoClue asks its agent by the desktop id, which must be set before Start.
                 setClientProperty(QStringLiteral("DesktopId"), DesktopId, [this] {
                     // Nested rather than sent side by side: Start goes out only after all three
                     // properties were accepted, and an error at any of them ends the request.
                     // Accuracy and distance are read at this moment, so changes made after it
                     // count from the next start. The cast to uint makes the value travel as a
                     // D-Bus unsigned integer.
                     setClientProperty(QStringLiteral("RequestedAccuracyLevel"), uint(m_accuracy), [this] {
                         setClientProperty(QStringLiteral("DistanceThreshold"), m_distanceThreshold, [this] {
                             // Success needs no action, as positions come by signal. A refusal is
                             // still handled, since call() passes errors to fail() before it looks
                             // at this function.
                             call(QDBusMessage::createMethodCall(ServiceName, m_clientPath, kClientInterface,
                                                                 QStringLiteral("Start")),
                                  [](const QDBusMessage &) {});
                         });
                     });
                 });
             });
    });
}

void TXGeoClueLocationManager::stopUpdatingLocation()
{
    // Raised even when nothing is running, so that any answer still under way is out of date.
    ++m_request;
    if (!m_updating)
        return;
    m_updating = false;
    // The path and the signal connection stay for the next start; locationUpdated ignores signals
    // while m_updating is false.
    if (!m_clientPath.isEmpty() && m_bus.isConnected())
        m_bus.asyncCall(QDBusMessage::createMethodCall(ServiceName, m_clientPath, kClientInterface,
                                                       QStringLiteral("Stop")));
}

void TXGeoClueLocationManager::call(const QDBusMessage &message, Reply next)
{
    // The number is taken when the call is sent and compared when the answer comes. With start as
    // 1, stop as 2 and start again as 3, a late answer to 1 is dropped although m_updating is true
    // again.
    const quint64 request = m_request;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, request, next = std::move(next), method = message.member()] {
                // Comes before the early returns, so that the watcher is released on every path.
                // Deletion is deferred because we are inside its own signal.
                watcher->deleteLater();
                if (request != m_request || !m_updating)
                    return;
                const QDBusMessage reply = watcher->reply();
                if (reply.type() == QDBusMessage::ErrorMessage) {
                    qWarning().noquote() << QStringLiteral("GeoClue %1 error: %2 (%3)")
                                                .arg(method, reply.errorMessage(), reply.errorName());
                    fail(errorKind(reply.errorName()));
                    return;
                }
                next(reply);
            });
}

void TXGeoClueLocationManager::setClientProperty(const QString &name, const QVariant &value,
                                                 std::function<void()> next)
{
    QDBusMessage set = QDBusMessage::createMethodCall(ServiceName, m_clientPath, kPropertiesInterface,
                                                      QStringLiteral("Set"));
    // Set takes its value as a D-Bus variant, hence the QDBusVariant; a bare QVariant would be
    // sent as the type it holds.
    set << kClientInterface << name << QVariant::fromValue(QDBusVariant(value));
    call(set, [next = std::move(next)](const QDBusMessage &) { next(); });
}

void TXGeoClueLocationManager::locationUpdated(const QDBusObjectPath &, const QDBusObjectPath &newLocation)
{
    if (!m_updating)
        return;
    // The signal carries only object paths, so the position has to be fetched. The fetch belongs
    // to the current request: a stop before its answer discards the fix.
    QDBusMessage getAll = QDBusMessage::createMethodCall(ServiceName, newLocation.path(), kPropertiesInterface,
                                                         QStringLiteral("GetAll"));
    getAll << kLocationInterface;
    call(getAll, [this](const QDBusMessage &reply) {
        const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        TXLocationFix fix;
        fix.latitude = number(properties, QStringLiteral("Latitude"));
        fix.longitude = number(properties, QStringLiteral("Longitude"));
        fix.horizontalAccuracy = number(properties, QStringLiteral("Accuracy"));
        const std::optional<QVDate> stamp = timestamp(properties.value(QStringLiteral("Timestamp")));
        // Written as a negated "<=" because comparisons with NaN are false: a missing latitude
        // fails the test, where "> 90" would let it through. Accuracy is not checked and may be
        // NaN in the fix. A rejected location does not end the request, and the next signal can
        // still bring a good one.
        if (!stamp || !(std::fabs(fix.latitude) <= 90.0) || !(std::fabs(fix.longitude) <= 180.0)) {
            qWarning("GeoClue location error: a location without a readable position or time stamp");
            return;
        }
        fix.timestamp = *stamp;
        if (didUpdateLocations)
            didUpdateLocations({fix});
    });
}

void TXGeoClueLocationManager::serviceUnregistered()
{
    if (!m_updating)
        return;
    qWarning("GeoClue error: the service left the system bus while we waited for a location");
    m_clientPath.clear();
    disconnectClientSignal();
    fail(TXLocationError::Failed);
}

void TXGeoClueLocationManager::fail(TXLocationError error)
{
    // The state is closed before the callback, so that didFail finds isUpdating() false and may
    // call start or stop itself.
    ++m_request;
    m_updating = false;
    if (didFail)
        didFail(error);
}

void TXGeoClueLocationManager::disconnectClientSignal()
{
    if (!m_signalConnected)
        return;
    m_bus.disconnect(ServiceName, m_clientPath, kClientInterface, QStringLiteral("LocationUpdated"), this,
                     SLOT(locationUpdated(QDBusObjectPath, QDBusObjectPath)));
    m_signalConnected = false;
}
