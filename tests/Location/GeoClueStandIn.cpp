/*
 * Plays the GeoClue 2 service for tests over a real D-Bus connection. PrivateSystemBus starts one
 * dbus-daemon and publishes its address in the environment; GeoClueStandIn connects to that bus,
 * registers itself for the whole GeoClue path tree and answers calls in handleMessage(). Tests
 * steer the answers through public fields and read back from others what the client set or called.
 * deliverLocation() stores a fix and signals only its path, so the client has to fetch the values
 * with a further call.
 */
#include "GeoClueStandIn.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QVariantMap>

#include <cmath>

namespace {

const QString kService = QStringLiteral("org.freedesktop.GeoClue2");
// The other paths all lie beneath this one, including the location objects under the client, so a
// single registration covers them.
const QString kRoot = QStringLiteral("/org/freedesktop/GeoClue2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString kClientPath = QStringLiteral("/org/freedesktop/GeoClue2/Client/1");
const QString kManager = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString kClient = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString kLocation = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Travels as a D-Bus structure of two unsigned 64-bit numbers.
struct Timestamp
{
    quint64 seconds = 0;
    quint64 microseconds = 0;
};

// Qt derives the D-Bus signature of the type from what this operator writes, so the field order
// and types must agree with the reading operator.
QDBusArgument &operator<<(QDBusArgument &argument, const Timestamp &t)
{
    argument.beginStructure();
    argument << t.seconds << t.microseconds;
    argument.endStructure();
    return argument;
}

// Only sending is needed here, but qDBusRegisterMetaType() requires both operators.
const QDBusArgument &operator>>(const QDBusArgument &argument, Timestamp &t)
{
    argument.beginStructure();
    argument >> t.seconds >> t.microseconds;
    argument.endStructure();
    return argument;
}

} // namespace

// Has to stand at global scope, because the macro specialises a Qt template. QVariant::fromValue()
// needs it for Timestamp.
Q_DECLARE_METATYPE(Timestamp)

PrivateSystemBus &PrivateSystemBus::shared()
{
    // Built at the first call and destroyed at program exit, which is when the daemon is stopped.
    static PrivateSystemBus bus;
    return bus;
}

// Failure is reported only through m_address: each early return leaves it empty, and isRunning()
// is then false.
PrivateSystemBus::PrivateSystemBus()
{
    const QString config = m_dir.path() + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
)").arg(m_dir.path()).toUtf8());
    // Writes the buffered text out before the daemon reads the file.
    file.close();
    // With --nofork the daemon stays our direct child, so m_daemon can stop it later. The 1 in
    // --print-address is standard output, which is read below.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000))
        return;
    // Output may arrive in pieces, so this waits for a whole line. It gives up when five seconds
    // pass without new output or the daemon exits.
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(5000))
            return;
    }
    // The line ends in a newline that must not become part of the address.
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
}

PrivateSystemBus::~PrivateSystemBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // Lets the daemon end before the process object and the directory with its socket are
        // destroyed.
        m_daemon.waitForFinished(5000);
    }
}

GeoClueStandIn::GeoClueStandIn()
    : m_bus(QDBusConnection::connectToBus(PrivateSystemBus::shared().address(), QStringLiteral("geoclue-stand-in")))
{
    // Must come before the first Timestamp is sent, or Qt cannot marshal it.
    qDBusRegisterMetaType<Timestamp>();
    // SubPath routes calls for any path below the root to handleMessage(), so a new location
    // object needs no registration.
    m_bus.registerVirtualObject(kRoot, this, QDBusConnection::SubPath);
}

GeoClueStandIn::~GeoClueStandIn()
{
    disappear();
    m_bus.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(QStringLiteral("geoclue-stand-in"));
}

bool GeoClueStandIn::appear()
{
    // Fails when the bus is not connected or the name is already taken. The result is kept so that
    // disappear() gives up only a name that is held.
    m_registered = m_bus.registerService(kService);
    return m_registered;
}

// May be called repeatedly: a test can call it and the destructor calls it again, which then does
// nothing on the bus.
void GeoClueStandIn::disappear()
{
    if (m_registered)
        m_bus.unregisterService(kService);
    m_registered = false;
}

void GeoClueStandIn::deliverLocation(double latitude, double longitude, QVDate timestamp)
{
    // Each fix gets a new path ending in 1, 2, 3 and so on, and earlier ones stay readable.
    const QString path = kClientPath + QStringLiteral("/Location/") + QString::number(m_nextLocation++);
    const double unix = timestamp + QVReferenceDateUnixOffset;
    // Splits Unix time into the two fields: 1000.25 becomes 1000 seconds and 250000 microseconds.
    // Both are unsigned, so the timestamp must not lie before 1970.
    const double seconds = std::floor(unix);
    // Stored before the signal goes out, so the path can be read as soon as the client learns of
    // it.
    m_locations[path] = {latitude, longitude, 5000.0, static_cast<quint64>(seconds),
                         static_cast<quint64>(std::llround((unix - seconds) * 1e6))};
    QDBusMessage signal = QDBusMessage::createSignal(kClientPath, kClient, QStringLiteral("LocationUpdated"));
    // Carries the old path and then the new one, so m_currentLocation may change only after this
    // line. For the first fix the old path is "/".
    signal << QVariant::fromValue(QDBusObjectPath(m_currentLocation)) << QVariant::fromValue(QDBusObjectPath(path));
    m_currentLocation = path;
    m_bus.send(signal);
}

QString GeoClueStandIn::introspect(const QString &) const
{
    return {};
}

// Sends one reply or error for each call and always returns true; with false, Qt would send an
// unknown-method error of its own.
bool GeoClueStandIn::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QString path = message.path();
    const QString interface = message.interface();
    const QString member = message.member();
    const QVariantList args = message.arguments();
    auto reply = [&](const QVariantList &values) { connection.send(message.createReply(values)); };
    auto error = [&](const QString &name, const QString &text) {
        connection.send(message.createErrorReply(name, text));
    };
    // Get must return its value wrapped in a D-Bus variant. GetAll needs no such wrapping, since a
    // QVariantMap is sent as a map of variants.
    auto variant = [](const QVariant &value) { return QVariant::fromValue(QDBusVariant(value)); };

    if (interface == kProperties && (member == QLatin1String("Get") || member == QLatin1String("GetAll")
                                     || member == QLatin1String("Set"))) {
        // value() gives an invalid QVariant for an absent argument, so a call with too few
        // arguments yields empty strings and ends in an error reply instead of reading out of
        // range.
        const QString target = args.value(0).toString();
        const QString name = args.value(1).toString();
        if (path == kManagerPath && target == kManager && member == QLatin1String("Get")) {
            if (name == QLatin1String("AvailableAccuracyLevel")) {
                reply({variant(availableAccuracyLevel)});
                return true;
            }
        } else if (path == kClientPath && target == kClient) {
            if (member == QLatin1String("Set")) {
                const QVariant value = args.value(2).value<QDBusVariant>().variant();
                if (name == QLatin1String("DesktopId"))
                    desktopId = value.toString();
                else if (name == QLatin1String("RequestedAccuracyLevel"))
                    requestedAccuracyLevel = value.toUInt();
                else if (name == QLatin1String("DistanceThreshold"))
                    distanceThreshold = static_cast<int>(value.toUInt());
                else {
                    error(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"), name);
                    return true;
                }
                reply({});
                return true;
            }
            if (member == QLatin1String("Get") && name == QLatin1String("Location")) {
                reply({variant(QVariant::fromValue(QDBusObjectPath(m_currentLocation)))});
                return true;
            }
        } else if (target == kLocation && member == QLatin1String("GetAll") && m_locations.count(path)) {
            const Location &l = m_locations.at(path);
            // Counted before the reply is sent, so a test that sees the count rise cannot assume
            // the client has the values yet.
            ++locationReads;
            QVariantMap map;
            map[QStringLiteral("Latitude")] = l.latitude;
            map[QStringLiteral("Longitude")] = l.longitude;
            map[QStringLiteral("Accuracy")] = l.accuracy;
            map[QStringLiteral("Altitude")] = -1.7976931348623157e308;
            map[QStringLiteral("Speed")] = -1.0;
            map[QStringLiteral("Heading")] = -1.0;
            map[QStringLiteral("Description")] = QString();
            map[QStringLiteral("Timestamp")] = QVariant::fromValue(Timestamp{l.seconds, l.microseconds});
            reply({QVariant::fromValue(map)});
            return true;
        }
        // Reached by any property call not answered above, including GetAll on a location path
        // that was never delivered.
        error(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), name);
        return true;
    }
    if (path == kManagerPath && interface == kManager && member == QLatin1String("GetClient")) {
        reply({QVariant::fromValue(QDBusObjectPath(kClientPath))});
        return true;
    }
    if (path == kClientPath && interface == kClient && member == QLatin1String("Start")) {
        // Refused attempts count as well, because this comes before the checks.
        ++starts;
        if (desktopId.isEmpty()) {
            error(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("'DesktopId' property must be set"));
            return true;
        }
        if (!startErrorName.isEmpty()) {
            error(startErrorName, startErrorMessage);
            return true;
        }
        // Set only when Start is accepted; a refusal leaves the earlier state unchanged.
        active = true;
        reply({});
        return true;
    }
    if (path == kClientPath && interface == kClient && member == QLatin1String("Stop")) {
        // Stop succeeds even when nothing is running, so a surplus Stop shows up only in this
        // count.
        ++stops;
        active = false;
        reply({});
        return true;
    }
    error(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
    return true;
}
