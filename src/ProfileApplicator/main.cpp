/*
 * Runs a session bus service that puts profiles on displays for its callers and ends itself when
 * left idle. The command line is checked first; then the exported applicator, the timer its calls
 * restart and the application's event loop are joined by signals. The applicator gets its source
 * of display servers before it is exported, so the first request can already use it. Bad options
 * end the process with status 2, bus failures at startup with status 1.
 */
#include "ProfileApplicator/TXApplicatorDisplayServers.h"
#include "ProfileApplicator/TXProfileApplicator.h"
#include "ProfileManager/TXProfileApplicatorConnection.h"
#include "Platform/TXDisplayServerFactory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include <cstdio>

namespace {
// The bus starts the service on demand; once nobody has called for this long it ends by itself.
constexpr int DefaultIdleExitSeconds = 60;
} // namespace

int main(int argc, char **argv)
{
    TXApplicatorDisplayServers::prepareEnvironment();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tenebrix-profile-applicator"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TENEBRIX_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Tenebrix Profile Applicator: makes Tenebrix Pro's profile files the displays' custom profiles. "
        "Started by the session bus when Tenebrix Pro needs it."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption idleOption(QStringLiteral("idle-exit"),
                                  QStringLiteral("Exit after SECONDS without calls (default %1).")
                                      .arg(DefaultIdleExitSeconds),
                                  QStringLiteral("SECONDS"), QString::number(DefaultIdleExitSeconds));
    // QCommandLineOption takes names without leading dashes, so the constant's first two
    // characters are cut off. There is no default value: an absent option reads as an empty kind.
    QCommandLineOption serverOption(QString::fromLatin1(TXDisplayServerFactory::Option).mid(2),
                                    QStringLiteral("Display server: x11, wayland, gnome or simulated (default: each caller's "
                                                   "TENEBRIX_DISPLAY_SERVER, else x11)."),
                                    QStringLiteral("NAME"));
    parser.addOption(idleOption);
    parser.addOption(serverOption);
    parser.process(app);
    bool idleOK = false;
    const int idleSeconds = parser.value(idleOption).toInt(&idleOK);
    // toInt clears idleOK for text such as "1m" and for numbers beyond int; 0 and negative numbers
    // parse, but are refused here.
    if (!idleOK || idleSeconds <= 0) {
        std::fprintf(stderr, "tenebrix-profile-applicator: --idle-exit wants a positive number of seconds\n");
        return 2;
    }

    const QString serverKind = parser.value(serverOption);
    if (parser.isSet(serverOption) && !TXDisplayServerFactory::names().contains(serverKind)) {
        std::fprintf(stderr, "tenebrix-profile-applicator: unknown display server \"%s\" (choose one of: %s)\n",
                     qUtf8Printable(serverKind), qUtf8Printable(TXDisplayServerFactory::names().join(QStringLiteral(", "))));
        return 2;
    }

    // Each caller's display server, from its own environment, opened when it first calls.
    TXApplicatorDisplayServers servers(serverKind);
    // The null server serves no bus request: those take theirs from the source set next. A request
    // made inside the process would fail with "no display server". The lambda borrows servers,
    // which is declared earlier and so outlives the applicator.
    TXProfileApplicator applicator(nullptr, TXApplicatorPolicy::forThisProcess());
    applicator.setDisplayServerSource(
        [&servers](const TXCallerEnvironment &caller, QString *error) { return servers.serverFor(caller, error); });
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(idleSeconds * 1000);
    QObject::connect(&idle, &QTimer::timeout, &app, [&app, idleSeconds] {
        qInfo("No calls for %d s, exiting.", idleSeconds);
        app.quit();
    });
    // Starting a running timer begins its full interval again: with 60 seconds, a call at second
    // 50 moves the exit to second 110.
    QObject::connect(&applicator, &TXProfileApplicator::called, &idle, qOverload<>(&QTimer::start));
    // Quit from the event loop, so that the caller gets its (empty) reply first.
    QObject::connect(&applicator, &TXProfileApplicator::terminateRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "tenebrix-profile-applicator: no session bus: %s\n",
                     qUtf8Printable(bus.lastError().message()));
        return 1;
    }
    const QString serviceName = QString::fromLatin1(TXProfileApplicatorProtocol::ServiceName);
    // The object goes up before the name is claimed, so a caller that sees the name finds the
    // object behind it. Only the slots marked Q_SCRIPTABLE are exported, not the applicator's
    // signals.
    if (!bus.registerObject(QString::fromLatin1(TXProfileApplicatorProtocol::ObjectPath), &applicator,
                            QDBusConnection::ExportScriptableSlots)
        || !bus.registerService(serviceName)) {
        std::fprintf(stderr, "tenebrix-profile-applicator: cannot own %s on the session bus: %s\n",
                     qUtf8Printable(serviceName), qUtf8Printable(bus.lastError().message()));
        return 1;
    }
    // Without its bus the service has no more callers.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                QStringLiteral("Disconnected"), &app, SLOT(quit()));
    // Armed before the first call, so a service that is started and never called ends as well.
    idle.start();
    const int status = app.exec();
    bus.unregisterService(serviceName);
    return status;
}
