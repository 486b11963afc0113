#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

const QString kOwnIdentifier = QStringLiteral("org.tenebrix.Tenebrix.Launcher");
const QString kProductPrefix = QStringLiteral("org.tenebrix.Tenebrix.");
const QString kEarlierEdition = QStringLiteral("org.tenebrix.Tenebrix");

// Standard error of a program the session starts ends up in the journal; the prefix names us.
void log(const QString &line)
{
    std::fprintf(stderr, "tenebrix-launcher: %s\n", qPrintable(line));
}

QString describe(QDBusConnectionInterface *bus, const QString &name)
{
    const auto pid = bus->servicePid(name);
    return pid.isValid() ? QStringLiteral("%1 (pid %2)").arg(name).arg(pid.value()) : name;
}

bool isOurs(const QString &name)
{
    return (name.startsWith(kProductPrefix) && name != kOwnIdentifier) || name == kEarlierEdition;
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before anything looks at the bus, so that asking never starts the program.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tenebrix-launcher %s\n", TENEBRIX_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs("Usage: tenebrix-launcher [--help|--version]\n"
                       "Started at login: starts tenebrix-pro from its own folder unless it already runs.\n",
                       stdout);
            return 0;
        }
    }
    QCoreApplication app(argc, argv);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusConnectionInterface *interface = bus.interface();
        // Holding our own name for the few moments we run keeps two launchers started together
        // (a system-wide and a user entry, a double login) from starting two programs.
        const auto own = interface->registerService(kOwnIdentifier, QDBusConnectionInterface::DontQueueService,
                                                    QDBusConnectionInterface::DontAllowReplacement);
        if (!own.isValid() || own.value() != QDBusConnectionInterface::ServiceRegistered) {
            log(QStringLiteral("Not launching, found %1.").arg(describe(interface, kOwnIdentifier)));
            return 0;
        }
        const auto names = interface->registeredServiceNames();
        for (const QString &name : names.value()) {
            if (isOurs(name)) {
                log(QStringLiteral("Not launching, found %1.").arg(describe(interface, name)));
                return 0;
            }
        }
    } else {
        // Without a bus nothing tells whether the program runs; starting it is what login wants.
        log(QStringLiteral("no session bus (%1); cannot look for a running program").arg(bus.lastError().message()));
    }

    // Installed next to the application, so the sibling program is the one to start.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tenebrix-pro");
    log(QStringLiteral("Launching %1...").arg(program));
    // Standard error stays ours (the journal at login); nothing is typed to the program.
    QProcess process;
    process.setProgram(program);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached())
        log(QStringLiteral("could not start %1").arg(program));
    return 0;
}
