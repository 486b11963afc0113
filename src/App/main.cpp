#include "App/TXAppController.h"
#include "App/TXControlService.h"
#include "App/TXDesktopNotifier.h"
#include "App/TXNotificationOverlay.h"
#include "App/TXSessionMonitor.h"
#include "App/TXUnavailableControl.h"
#include "Displays/TXDisplayServer.h"
#include "Effects/TXEffectDocument.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVUserDefaults.h"
#include "HotKeys/GKHotKeyCenter.h"
#include "Platform/Gnome/TXMutterDisplayServer.h"
#include "Platform/TXDisplayServerFactory.h"
#include "Platform/Wayland/GKPortalHotKeyGrabber.h"
#include "Platform/X11/GKX11HotKeyGrabber.h"
#include "Platform/X11/GKX11KeyboardLayout.h"
#include "Platform/X11/TXX11DisplayServer.h"
#include "Preferences/TXOverlayController.h"
#include "ProfileManager/TXProfileManager.h"
#include "ScreenGamma/QVColorProfileFiles.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QVariantMap>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the program through the normal quit, so the displays get
// their own tables back.
void installSignalHandlers(QApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        std::perror("socketpair");
        return;
    }
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

constexpr const char *kUsage = "Usage: tenebrix-pro [--display-server x11|wayland|gnome|simulated] [FILE.tenebrixeffect...]\n"
                               "       tenebrix-pro --help | --version\n"
                               "Changes how your displays look through their gamma tables; see the tray menu.\n"
                               "Effect documents given are added as new effects and switched on, also in the\n"
                               "instance that already runs.\n";

// Answered before Qt starts, so that they work without a display.
bool asksFor(int argc, char **argv, std::initializer_list<const char *> options)
{
    for (int i = 1; i < argc; ++i)
        for (const char *option : options)
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

using XConnection = std::unique_ptr<_XDisplay, decltype(&TXX11DisplayServer::closeConnection)>;

// Qt ends the program with an abort when the X server cannot be reached; say so plainly instead.
// Another platform chosen for Qt (tests use "offscreen"), or Wayland where no X server is named, is
// left to Qt. The connection that finds
// $DISPLAY answering is kept for the X11 back end, which uses that display: one connection fewer
// to make before the displays show the effect.
bool reachesDisplay(int argc, char **argv, QString *displayName, XConnection *connection)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 && std::strncmp(argv[i + 1], "xcb", 3) != 0)
            return true;
        if (std::strcmp(argv[i], "-display") == 0)
            *displayName = QString::fromLocal8Bit(argv[i + 1]);
    }
    const QString environment = qEnvironmentVariable("DISPLAY");
    if (displayName->isEmpty())
        *displayName = environment;
    if (displayName->isEmpty()) {
        // A Wayland session without Xwayland: Qt's Wayland platform draws the windows.
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return false;
        qputenv("QT_QPA_PLATFORM", "wayland");
        return true;
    }
    if (*displayName != environment)
        return TXX11DisplayServer::canConnect(*displayName);
    connection->reset(TXX11DisplayServer::openConnection(*displayName));
    return *connection != nullptr;
}

// Qt has already taken its own options (-platform, -display, ...) out of the arguments. Everything
// else must be ours: a mistyped option is reported rather than ignored.
bool checkCommandLine(const QStringList &arguments, QString *error)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--display-server")) {
            if (++i >= arguments.size()) {
                *error = QStringLiteral("--display-server needs a name (x11, wayland, gnome or simulated)");
                return false;
            }
        } else if (argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QLatin1String("--display-server="))) {
            *error = QStringLiteral("unknown option %1").arg(argument);
            return false;
        }
        // Other arguments are effect documents that the desktop hands over (%F).
    }
    return true;
}

QStringList effectDocuments(const QStringList &arguments)
{
    QStringList documents;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--display-server")) {
            ++i;
            continue;
        }
        if (!argument.startsWith(QLatin1Char('-')))
            documents.append(QFileInfo(argument).absoluteFilePath());
    }
    return documents;
}

// Started from a file manager there is no terminal to read: a refused document is said in a window too.
// A second start with documents hands their contents to the running instance, which adds them, or
// shows why it could not; this start says so on its terminal and ends at once, with status 1 when
// a document was refused, so that a script never waits on a dialog.
int importIntoRunningInstance(QDBusConnection &bus, const QStringList &documents)
{
    const auto call = [&bus](const QString &method, const QVariantList &arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QString::fromLatin1(TXControlService::ServiceName), QString::fromLatin1(TXControlService::ObjectPath),
            QString::fromLatin1(TXControlService::InterfaceName), method);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, 10000);
    };
    int status = 0;
    for (const QString &path : documents) {
        QString error;
        QFile file(path);
        if (TXEffectDocument::readFromFile(path, &error) && file.open(QIODevice::ReadOnly)) {
            const QDBusMessage reply = call(QStringLiteral("ImportEffect"), {file.read(TXEffectDocument::MaxSize + 1)});
            if (reply.type() != QDBusMessage::ErrorMessage)
                continue;
            error = reply.errorMessage();
        }
        if (error.isEmpty())
            error = file.errorString();
        std::fprintf(stderr, "tenebrix-pro: %s\n", qPrintable(error));
        call(QStringLiteral("ShowRefusedDocument"), {QFileInfo(path).fileName(), error});
        status = 1;
    }
    return status;
}

// Qt and Xlib call exit() from inside the event loop when the X connection breaks, so the quit
// sequence never runs. The displays went with the server; the profile files and the last
// second's settings are still ours to look after.
std::atomic<bool> g_quitSequenceRan{false};

void afterUnplannedExit()
{
    if (g_quitSequenceRan.exchange(true))
        return;
    QVColorProfileDeleteAll();
    QVUserDefaults::standardUserDefaults().synchronize();
}

void installUnplannedExitHandler()
{
    // Built now so that they outlive the handler: statics made after it are destroyed before it runs.
    QVClock::shared();
    QVColorProfileWaitForPendingWrites();
    QVUserDefaults::standardUserDefaults();
    std::atexit(afterUnplannedExit);
}

// A notification, waited for, since the program ends next; a window without a notification service.
void tellBeforeQuitting(QDBusConnection &bus, const QString &summary, const QString &body)
{
    if (bus.isConnected()) {
        QDBusMessage notify = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("org.tenebrix.Tenebrix.Pro")}};
        notify << QStringLiteral("Tenebrix Pro") << 0u << QStringLiteral("org.tenebrix.Tenebrix.Pro") << summary
               << body.toHtmlEscaped() << QStringList() << hints << -1;
        if (bus.call(notify, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage)
            return;
    }
    QMessageBox box(QMessageBox::Information, summary, summary + QStringLiteral("\n\n") + body, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// In a Wayland session the X server is Xwayland: gamma tables set through it never reach the
// displays.
bool isWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void installHotKeyGrabber(const QString &serverName, QDBusConnection &bus)
{
    if (serverName == QStringLiteral("x11")) {
        GKHotKeyCenter::sharedHotKeyCenter()->setGrabber(std::make_unique<GKX11HotKeyGrabber>());
        GKX11KeyboardLayout::install();
    } else if (serverName == QStringLiteral("wayland") || serverName == QStringLiteral("gnome")) {
        // Wayland grants no key grabs: the desktop portal's shortcuts where offered, else the
        // compositor's own key bindings running tenebrixctl.
        if (GKPortalHotKeyGrabber::isOffered(bus))
            GKHotKeyCenter::sharedHotKeyCenter()->setGrabber(std::make_unique<GKPortalHotKeyGrabber>(bus));
        else
            GKHotKeyCenter::sharedHotKeyCenter()->setBindingHint(QVLocalizedString(
                "This desktop gives programs no global hot keys: bind keys in your compositor to tenebrixctl "
                "commands instead (see the README)."));
    }
}

std::unique_ptr<TXSessionMonitor> watchSession(TXAppController *controller)
{
    auto monitor = std::make_unique<TXSessionMonitor>();
    QObject::connect(monitor.get(), &TXSessionMonitor::screenSaverDidStart, controller,
                     &TXAppController::screenSaverDidStart);
    QObject::connect(monitor.get(), &TXSessionMonitor::screenSaverDidStop, controller,
                     &TXAppController::screenSaverDidStop);
    QObject::connect(monitor.get(), &TXSessionMonitor::didWake, controller,
                     &TXAppController::refreshTimerActivationDeactivation);
    QObject::connect(monitor.get(), &TXSessionMonitor::sessionDidBecomeActive, controller,
                     &TXAppController::refreshTimerActivationDeactivation);
    QObject::connect(monitor.get(), &TXSessionMonitor::applicationDidTerminate, controller,
                     &TXAppController::applicationDidTerminate);
    return monitor;
}

} // namespace

int main(int argc, char **argv)
{
    // Our log lines go to whatever standard error we were given; a reader that went away (the
    // launcher's caller, a closed terminal) must not end the program and leave the displays changed.
    std::signal(SIGPIPE, SIG_IGN);
    if (asksFor(argc, argv, {"--help", "-h"})) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (asksFor(argc, argv, {"--version"})) {
        std::printf("tenebrix-pro %s\n", TENEBRIX_VERSION);
        return 0;
    }
    QString displayName;
    XConnection x11Connection(nullptr, &TXX11DisplayServer::closeConnection);
    if (!reachesDisplay(argc, argv, &displayName, &x11Connection)) {
        std::fprintf(stderr,
                     displayName.isEmpty() ? "tenebrix-pro: no X display is set (DISPLAY is empty)\n"
                                           : "tenebrix-pro: cannot reach the X display %s\n",
                     qPrintable(displayName));
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tenebrix Pro"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tenebrix Pro"));
    QApplication::setApplicationVersion(QStringLiteral(TENEBRIX_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("tenebrix.org"));
    QApplication::setDesktopFileName(QStringLiteral("org.tenebrix.Tenebrix.Pro"));
    QApplication::setQuitOnLastWindowClosed(false);
    QVInstallStringTables();

    const QStringList arguments = QApplication::arguments();
    QString commandLineError;
    if (!checkCommandLine(arguments, &commandLineError)) {
        std::fprintf(stderr, "tenebrix-pro: %s\n%s", qPrintable(commandLineError), kUsage);
        return 2;
    }

    // One instance per session: a second start asks the running one to show itself.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        const auto reply = bus.interface()->registerService(QString::fromLatin1(TXControlService::ServiceName),
                                                            QDBusConnectionInterface::DontQueueService,
                                                            QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
            const QStringList documents = effectDocuments(arguments);
            if (!documents.isEmpty())
                return importIntoRunningInstance(bus, documents);
            QDBusMessage reopen = QDBusMessage::createMethodCall(
                QString::fromLatin1(TXControlService::ServiceName), QString::fromLatin1(TXControlService::ObjectPath),
                QString::fromLatin1(TXControlService::InterfaceName), QStringLiteral("Reopen"));
            bus.call(reopen, QDBus::Block, 5000);
            std::fprintf(stderr, "tenebrix-pro: already running; asked it to show itself.\n");
            return 0;
        }
    } else {
        std::fprintf(stderr, "tenebrix-pro: no session bus; running without the control interface.\n");
    }

    QString error;
    const QString serverName = TXDisplayServerFactory::chosenName(arguments);
    std::unique_ptr<TXDisplayServer> displayServer;
    if (serverName == QLatin1String("x11") && x11Connection)
        displayServer = TXX11DisplayServer::open(QString(), &error, x11Connection.release());
    else
        displayServer = TXDisplayServerFactory::create(serverName, &error);
    x11Connection.reset();
    if (displayServer)
        TXDisplayServer::setShared(displayServer.get());
    if (!displayServer) {
        std::fprintf(stderr, "tenebrix-pro: %s\n", qPrintable(error));
        // Started from the desktop there is no terminal: a Wayland desktop that lets no program
        // change its displays is said where people look. The bus name is ours until the end, so
        // the control interface gives the same reason meanwhile.
        const QString summary = QVLocalizedString("Tenebrix Pro cannot change your displays in this session");
        TXUnavailableControl unavailable(summary + QStringLiteral(": ") + error);
        if (bus.isConnected())
            bus.registerVirtualObject(QString::fromLatin1(TXControlService::ObjectPath), &unavailable);
        if (serverName == QLatin1String("wayland") || serverName == QLatin1String("gnome"))
            tellBeforeQuitting(bus, summary, error.left(1).toUpper() + error.mid(1) + QLatin1Char('.'));
        if (bus.isConnected())
            bus.unregisterObject(QString::fromLatin1(TXControlService::ObjectPath));
        return 1;
    }
    TXDesktopNotifier notifier(bus);
    if (TXNotificationOverlay::panelCanBePlaced(displayServer.get(), QGuiApplication::platformName()))
        TXOverlayController::installFactory();
    else
        TXNotificationOverlay::installFactory(&notifier);
    installSignalHandlers(app);
    installUnplannedExitHandler();

    TXAppController controller;
    QObject::connect(&controller, &TXAppController::userNotice, &notifier,
                     [&notifier](const QString &summary, const QString &body) { notifier.post(summary, body); });
    if (serverName == QStringLiteral("x11") && isWaylandSession()) {
        const QString body = QVLocalizedString(
            "This is a Wayland session, but Tenebrix Pro is using X11 gamma tables, which reach Xwayland here and "
            "not your displays: effects will have no visible result. On GNOME and on compositors with wlroots gamma "
            "control (sway, Hyprland and others) Tenebrix Pro changes your displays when started without "
            "--display-server x11; elsewhere, log in to an X11 session.");
        std::fprintf(stderr, "tenebrix-pro: %s\n", qPrintable(body));
        notifier.post(QVLocalizedString("Tenebrix Pro cannot change your displays in this session"), body);
    }
    // GNOME's Night Light writes the same tables: said where people look, once.
    if (auto *mutter = dynamic_cast<TXMutterDisplayServer *>(displayServer.get())) {
        const auto tell = [&notifier](const QString &warning) {
            std::fprintf(stderr, "tenebrix-pro: %s\n", qPrintable(warning));
            notifier.post(QVLocalizedString("Night Light and Tenebrix Pro will fight over your displays"), warning);
        };
        if (!mutter->nightLightWarning().isEmpty())
            tell(mutter->nightLightWarning());
        QObject::connect(mutter, &TXMutterDisplayServer::nightLightFound, &notifier, tell);
    }
    QObject::connect(&controller, &TXAppController::quitRequested, &app, &QApplication::quit, Qt::QueuedConnection);
    QObject::connect(&app, &QApplication::aboutToQuit, &controller, &TXAppController::applicationWillTerminate);

    TXControlService control(&controller);
    if (bus.isConnected() && !control.registerObject(bus, &error))
        std::fprintf(stderr, "tenebrix-pro: control interface unavailable: %s\n", qPrintable(error));

    // The displays first: what they do not need is set up once they show the effect.
    std::unique_ptr<TXSessionMonitor> sessionMonitor;
    QTimer::singleShot(0, &controller, [&] {
        controller.showEffectAtLaunch();
        installHotKeyGrabber(serverName, bus);
        sessionMonitor = watchSession(&controller);
        controller.finishLaunching();
    });
    QTimer::singleShot(0, &controller, [&controller, documents = effectDocuments(arguments)] {
        for (const QString &path : documents) {
            QString error;
            if (!controller.openFile(path, &error)) {
                std::fprintf(stderr, "tenebrix-pro: %s\n", qPrintable(error));
                TXControlService::showRefusedDocument(QFileInfo(path).fileName(), error);
            }
        }
    });
    const int status = app.exec();
    controller.applicationWillTerminate();
    g_quitSequenceRan = true;
    TXProfileManager::sharedProfileManager().shutDown();
    TXDisplayServer::setShared(nullptr);
    return status;
}
