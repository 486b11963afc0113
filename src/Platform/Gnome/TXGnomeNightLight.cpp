/*
 * Learns whether GNOME Night Light is on by asking in check() and by listening for property
 * changes from construction on. Both ways end in foundOn, which keeps the warning and emits it
 * once. The Get call and the gsettings run each block the caller for up to kNightLightCallTimeout
 * milliseconds.
 */
#include "Platform/Gnome/TXGnomeNightLight.h"

#include "Foundation/QVLocalization.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The settings daemon answers at once; one that hangs must not hang a start for long.
constexpr int kNightLightCallTimeout = 2000;

const QString kColorService = QStringLiteral("org.gnome.SettingsDaemon.Color");
const QString kColorPath = QStringLiteral("/org/gnome/SettingsDaemon/Color");
const QString kColorInterface = QStringLiteral("org.gnome.SettingsDaemon.Color");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

TXGnomeNightLight::TXGnomeNightLight(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    m_bus.connect(kColorService, kColorPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(colorPropertiesChanged(QString, QVariantMap, QStringList)));
}

void TXGnomeNightLight::check()
{
    // Calling a name without an owner could make the bus try to start the service, so the owner is
    // checked first.
    if (m_bus.interface() && m_bus.interface()->isServiceRegistered(kColorService).value()) {
        QDBusMessage get = QDBusMessage::createMethodCall(kColorService, kColorPath, kPropertiesInterface,
                                                          QStringLiteral("Get"));
        get << kColorInterface << QStringLiteral("NightLightActive");
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, kNightLightCallTimeout);
        // Get wraps its answer in a D-Bus variant, which must be unwrapped before toBool. An
        // error, a timeout or false falls through to the gsettings question.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().constFirst().value<QDBusVariant>().variant().toBool()) {
            foundOn();
            return;
        }
    }
    // Switched on but waiting for the evening, it will fight us later.
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return;
    QProcess process;
    process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.settings-daemon.plugins.color"),
                              QStringLiteral("night-light-enabled")});
    // This is also false when gsettings could not be started. The second wait lets a killed
    // process end before the local QProcess is destroyed.
    if (!process.waitForFinished(kNightLightCallTimeout)) {
        process.kill();
        process.waitForFinished();
        return;
    }
    // The output ends in a newline, hence the trimming.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
        && process.readAllStandardOutput().trimmed() == "true")
        foundOn();
}

void TXGnomeNightLight::colorPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                               const QStringList &)
{
    // The signal serves every interface at this path, so the name is compared. A missing key gives
    // an invalid variant, which reads as false.
    if (interface == kColorInterface && changed.value(QStringLiteral("NightLightActive")).toBool())
        foundOn();
}

void TXGnomeNightLight::foundOn()
{
    // The text doubles as the mark that the warning was given. It is set before the signal, so a
    // slot can already read warning().
    if (!m_warning.isEmpty())
        return;
    m_warning = QVLocalizedString(
        "GNOME Night Light is on. It sets the same display gamma tables as Tenebrix Pro, so the two will fight "
        "over them and the screen may flicker. Switch Night Light off (Settings, Displays, Night Light) while you "
        "use Tenebrix Pro.");
    emit found(m_warning);
}
