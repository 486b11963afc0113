/*
 * Looks for another program that would change the display colours, in three steps: running
 * processes under /proc, then installed desktop entries, then the desktops' own night lights asked
 * over D-Bus. find returns at the first hit, so the order of the steps and of kTools decides which
 * name is reported. A file that can't be read or a call that fails counts as "not found".
 */
#include "App/TXConflictingApplications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

struct Tool
{
    const char *name;       // as people know it, and its command name
    // With null here, a tool is found only while it runs, since the search for installed programs
    // skips it.
    const char *desktopId;  // its desktop entry; null: it has none
};

// Tray programs first: they are what people start from the menu.
const Tool kTools[] = {
    {"redshift-gtk", "redshift-gtk.desktop"},
    {"redshift", "redshift.desktop"},
    {"gammastep-indicator", "gammastep-indicator.desktop"},
    {"gammastep", "gammastep.desktop"},
    {"wlsunset", nullptr},
};

// The kernel keeps the first 15 bytes of a command name.
constexpr int kCommandNameLength = 15;

// Returns at most limit bytes, and an empty array when the file can't be opened, for instance
// because the process has ended since /proc was listed.
QByteArray readSmallFile(const QString &path, qint64 limit)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(limit) : QByteArray();
}

// Waits up to 2000 ms for the answer. An error reply, a timeout or an empty reply all give false.
// Get wraps its result in a variant, hence the unwrapping before toBool.
bool propertyTrue(const QDBusConnection &bus, const QString &service, const QString &path, const QString &interface,
                  const QString &property)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << property;
    const QDBusMessage reply = QDBusConnection(bus).call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

// Asked before propertyTrue, so that no call goes to a name nobody owns.
bool serviceRuns(const QDBusConnection &bus, const QString &service)
{
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value();
}

} // namespace

bool TXConflictingApplications::runsInSession(const QString &processFolder, const QString &program,
                                              const QByteArray &busAddress)
{
    // An empty address would otherwise match a process whose own variable is set but empty.
    if (busAddress.isEmpty())
        return false;
    const QByteArray command = readSmallFile(processFolder + QStringLiteral("/comm"), 64).trimmed();
    // The wanted name is cut the same way as the kernel cuts it: "gammastep-indicator" is compared
    // as "gammastep-indic".
    if (command.isEmpty() || command != program.toUtf8().left(kCommandNameLength))
        return false;
    // Readable only for our own processes, which is what is wanted.
    const QByteArray environment = readSmallFile(processFolder + QStringLiteral("/environ"), 1 << 20);
    for (const QByteArray &entry : environment.split('\0')) {
        // The first entry with this name decides. sizeof counts the closing NUL, so one is taken
        // off to skip just the 25 characters up to and including the equals sign.
        if (entry.startsWith("DBUS_SESSION_BUS_ADDRESS="))
            return entry.mid(sizeof("DBUS_SESSION_BUS_ADDRESS=") - 1) == busAddress;
    }
    return false;
}

QString TXConflictingApplications::find(const QDBusConnection &bus)
{
    const QByteArray busAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The tools form the outer loop, so their order in kTools wins over the order of the process
    // folders.
    for (const Tool &tool : kTools) {
        const QString name = QString::fromLatin1(tool.name);
        for (const QString &process : processes) {
            // Process folders are named by number; this passes over others such as /proc/sys.
            if (process.front().isDigit() && runsInSession(QStringLiteral("/proc/") + process, name, busAddress))
                return name;
        }
    }
    // Reached only when none of the tools runs in this session; being installed is then enough.
    for (const Tool &tool : kTools) {
        if (tool.desktopId
            && !QStandardPaths::locate(QStandardPaths::ApplicationsLocation, QString::fromLatin1(tool.desktopId)).isEmpty())
            return QString::fromLatin1(tool.name);
    }
    // Night Light may be offered at either of two object paths; the second is asked only if the
    // first doesn't answer true.
    if (serviceRuns(bus, QStringLiteral("org.kde.KWin"))
        && (propertyTrue(bus, QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/NightLight"),
                         QStringLiteral("org.kde.KWin.NightLight"), QStringLiteral("running"))
            || propertyTrue(bus, QStringLiteral("org.kde.KWin"), QStringLiteral("/ColorCorrect"),
                            QStringLiteral("org.kde.kwin.ColorCorrect"), QStringLiteral("running"))))
        return QStringLiteral("KDE Night Color");
    if (serviceRuns(bus, QStringLiteral("org.gnome.SettingsDaemon.Color"))
        && propertyTrue(bus, QStringLiteral("org.gnome.SettingsDaemon.Color"),
                        QStringLiteral("/org/gnome/SettingsDaemon/Color"), QStringLiteral("org.gnome.SettingsDaemon.Color"),
                        QStringLiteral("NightLightActive")))
        return QStringLiteral("GNOME Night Light");
    return {};
}
