/*
 * Carries the commands' method calls to the running application over the session bus and blocks
 * until an answer or the timeout. Each call checks the connection, then whether the service name
 * has an owner, and only then sends. Callers get a proper reply message or a std::runtime_error,
 * so they need not look for error replies themselves.
 */
#include "Ctl/CtlApplication.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

#include <stdexcept>

namespace {
const QString kServiceName = QStringLiteral("org.tenebrix.Tenebrix.Pro");
const QString kObjectPath = QStringLiteral("/org/tenebrix/Tenebrix/Pro");
const QString kInterfaceName = QStringLiteral("org.tenebrix.Tenebrix.Control");
// Long enough for a quit, which answers before it restores the displays.
constexpr int kCallTimeout = 10000;
} // namespace

bool ctlApplicationIsRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(kServiceName);
    return owned.isValid() && owned.value();
}

QDBusMessage ctlCallApplication(const QString &method, const QList<QVariant> &arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Tested apart from the check below, which also says false without a bus and would blame the
    // application.
    if (!bus.isConnected())
        throw std::runtime_error("cannot reach the session bus, so Tenebrix Pro cannot be asked: " +
                                 bus.lastError().message().toStdString());
    if (!ctlApplicationIsRunning())
        throw std::runtime_error("Tenebrix Pro is not running");
    QDBusMessage call = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterfaceName, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeout);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // The application can go between the check above and the call; this error then gets the
        // same wording.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
            throw std::runtime_error("Tenebrix Pro is not running");
        throw std::runtime_error(reply.errorMessage().isEmpty() ? reply.errorName().toStdString()
                                                                : reply.errorMessage().toStdString());
    }
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw std::runtime_error("Tenebrix Pro did not answer");
    return reply;
}
