/*
 * Follows a chain of blocking D-Bus calls from an output name to the bytes of its default colour
 * profile: output to device, device to its profile list, first profile to its file name, then the
 * file itself. The first step that yields nothing ends the lookup with nullopt. isRunning() gates
 * the chain, so no call is sent to a service that is not there.
 */
#include "Platform/X11/TXColordClient.h"

#include "Foundation/QVRegularFile.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ColorManager");
// Applies to each call, not to the whole lookup: defaultProfileData() makes up to three in turn,
// so slow answers can add up to about three seconds.
constexpr int kTimeoutMs = 1000;
// A profile file is a few kilobytes to a few megabytes; anything larger is not read.
constexpr qint64 kMaxProfileSize = 64 * 1024 * 1024;

// Get wraps its value in a D-Bus variant, which is unwrapped here. A failed call gives an invalid
// QVariant, which callers see as an empty list or string.
QVariant property(const QString &path, const QString &interface, const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << interface << name;
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
}

} // namespace

bool TXColordClient::isRunning()
{
    if (!m_checked) {
        // Set whatever the outcome, so this object looks at the bus connection once. Whether the
        // service is registered is asked anew each time, since colord can start or stop later.
        m_checked = true;
        m_busConnected = QDBusConnection::systemBus().isConnected();
    }
    if (!m_busConnected)
        return false;
    QDBusConnectionInterface *bus = QDBusConnection::systemBus().interface();
    return bus && bus->isServiceRegistered(kService).value();
}

std::optional<QByteArray> TXColordClient::defaultProfileData(const QString &outputName)
{
    if (outputName.isEmpty() || !isRunning())
        return std::nullopt;
    QDBusMessage find = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/ColorManager"),
                                                       QStringLiteral("org.freedesktop.ColorManager"),
                                                       QStringLiteral("FindDeviceByProperty"));
    find << QStringLiteral("XRANDR_name") << outputName;
    const QDBusMessage found = QDBusConnection::systemBus().call(find, QDBus::Block, kTimeoutMs);
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().isEmpty())
        return std::nullopt;
    const QString device = qvariant_cast<QDBusObjectPath>(found.arguments().constFirst()).path();
    if (device.isEmpty())
        return std::nullopt;

    // The device's profiles, default first.
    const QVariant profiles = property(device, QStringLiteral("org.freedesktop.ColorManager.Device"),
                                       QStringLiteral("Profiles"));
    QList<QDBusObjectPath> paths;
    // The list may arrive still marshalled or already converted. The second branch also turns the
    // invalid variant of a failed call into an empty list.
    if (profiles.canConvert<QDBusArgument>())
        qvariant_cast<QDBusArgument>(profiles) >> paths;
    else
        paths = qvariant_cast<QList<QDBusObjectPath>>(profiles);
    if (paths.isEmpty())
        return std::nullopt;
    const QString filename = property(paths.constFirst().path(), QStringLiteral("org.freedesktop.ColorManager.Profile"),
                                      QStringLiteral("Filename"))
                                 .toString();
    if (filename.isEmpty())
        return std::nullopt;
    // Read on the main thread: whatever the name leads to, this must neither block nor read
    // without end.
    QVRegularFileOptions options;
    options.followLinks = false;
    QString error;
    std::optional<QByteArray> data = QVReadRegularFile(filename, kMaxProfileSize, &error, options);
    // Only this failure is logged; the earlier returns are ordinary where colord, the device or a
    // profile is absent.
    if (!data)
        qWarning("colord profile %s cannot be read: %s", qPrintable(filename), qPrintable(error));
    return data;
}
