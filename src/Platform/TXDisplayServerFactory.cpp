/*
 * Turns a program's arguments and environment into an opened display server in two steps:
 * chosenName settles on a name, then create opens the back end behind it. Build switches decide
 * which back ends are compiled in, while names() lists the same four in any build; create answers
 * a name left out of the build with a message instead of a server. Compositors are probed while
 * choosing and again to explain a Wayland open that failed. createShared runs both steps and
 * registers the result.
 */
#include "Platform/TXDisplayServerFactory.h"

#include "Platform/Simulated/TXSimulatedDisplayServer.h"
#ifdef TENEBRIX_HAVE_X11
#include "Platform/X11/TXX11DisplayServer.h"
#endif
#ifdef TENEBRIX_HAVE_GNOME
#include "Platform/Gnome/TXMutterDisplayServer.h"

#include <QDBusConnection>
#endif
#ifdef TENEBRIX_HAVE_WAYLAND
#include "Platform/Wayland/TXWaylandDisplayServer.h"
#endif

QStringList TXDisplayServerFactory::names()
{
    return {QStringLiteral("x11"), QStringLiteral("wayland"), QStringLiteral("gnome"), QStringLiteral("simulated")};
}

// A compositor without gamma control still counts as a session here, since only NoCompositor is
// ruled out. The variable is tested first, so nothing is probed when it is unset or empty.
bool TXDisplayServerFactory::inWaylandSession()
{
#ifdef TENEBRIX_HAVE_WAYLAND
    // A WAYLAND_DISPLAY left over from another session names no compositor that answers.
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && TXWaylandDisplayServer::probe(QString()) != TXWaylandDisplayServer::Offer::NoCompositor;
#else
    return false;
#endif
}

QString TXDisplayServerFactory::chosenName(const QStringList &arguments)
{
    const QString option = QLatin1String(Option);
    // Starts at 1 to pass over the program name. The first match wins, and "--" ends the search,
    // so the same words after it are not taken as the option.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        // As the last argument the option has no value to take, and the search ends with the
        // environment being asked instead.
        if (argument == option && i + 1 < arguments.size())
            return arguments.at(i + 1);
        // The added 1 steps over the equals sign: "--display-server=x11" gives "x11". With nothing
        // after the sign the name is empty, which create answers as unknown.
        if (argument.startsWith(option + QLatin1Char('=')))
            return argument.mid(option.size() + 1);
    }
    const QString fromEnvironment = qEnvironmentVariable(EnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
#ifdef TENEBRIX_HAVE_WAYLAND
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("x11");
    switch (TXWaylandDisplayServer::probe(QString())) {
    case TXWaylandDisplayServer::Offer::NoCompositor:
        // Left over from another session.
        return QStringLiteral("x11");
    case TXWaylandDisplayServer::Offer::GammaControl:
        return QStringLiteral("wayland");
    case TXWaylandDisplayServer::Offer::NoGammaControl:
        break;
    }
#ifdef TENEBRIX_HAVE_GNOME
    // Reached only when a compositor answered without offering gamma control, so GNOME's service
    // never takes precedence over a compositor that has it.
    if (TXMutterDisplayServer::probe(QDBusConnection::sessionBus()) == TXMutterDisplayServer::Offer::GammaCalls)
        return QStringLiteral("gnome");
#endif
    // Wayland is still the choice: it says plainly that nothing can be done, where X11 would change
    // Xwayland's tables and nothing visible.
    return QStringLiteral("wayland");
#else
    // The look for GNOME above belongs to the Wayland branch, so in a build without Wayland the
    // GNOME server has to be named by option or environment.
    return QStringLiteral("x11");
#endif
}

QString TXDisplayServerFactory::noGammaControlMessage()
{
    // The general reason, kept when GNOME's service is absent or its back end is not built in; the
    // probe below may put a narrower one in its place.
    QString why = QStringLiteral("its Wayland compositor offers no wlroots gamma control (as KDE Plasma's does not)");
#ifdef TENEBRIX_HAVE_GNOME
    switch (TXMutterDisplayServer::probe(QDBusConnection::sessionBus())) {
    case TXMutterDisplayServer::Offer::GammaCalls:
        // Only when Wayland was asked for by name: left to choose, GNOME's service is taken.
        return QStringLiteral("this Wayland compositor offers no wlroots gamma control; on GNOME, Tenebrix Pro "
                              "changes displays through GNOME's display service (--display-server gnome, the "
                              "default here)");
    case TXMutterDisplayServer::Offer::NoGammaCalls:
        why = QStringLiteral("its Wayland compositor offers no wlroots gamma control, and GNOME's display service "
                             "has no SetCrtcGamma in this release");
        break;
    case TXMutterDisplayServer::Offer::NoService:
        break;
    }
#endif
    return QStringLiteral("this desktop does not let programs change display gamma tables: %1. Tenebrix Pro "
                          "changes displays on compositors with wlroots gamma control (sway, Hyprland, river, "
                          "labwc, Wayfire and others), on GNOME through its display service, and in X11 sessions")
        .arg(why);
}

std::unique_ptr<TXDisplayServer> TXDisplayServerFactory::create(const QString &name, QString *error)
{
    QString message;
    std::unique_ptr<TXDisplayServer> server;
    if (name == QLatin1String("simulated")) {
        server = TXSimulatedDisplayServer::createFromEnvironment(&message);
        if (!server)
            message = QStringLiteral("cannot start the simulated display server: %1").arg(message);
    } else if (name == QLatin1String("x11")) {
#ifdef TENEBRIX_HAVE_X11
        server = TXX11DisplayServer::open(QString(), &message);
#else
        message = QStringLiteral("this build has no X11 display server");
#endif
    } else if (name == QLatin1String("gnome")) {
#ifdef TENEBRIX_HAVE_GNOME
        server = TXMutterDisplayServer::open(QDBusConnection::sessionBus(), &message);
#else
        message = QStringLiteral("this build has no GNOME display server");
#endif
    } else if (name == QLatin1String("wayland")) {
#ifdef TENEBRIX_HAVE_WAYLAND
        server = TXWaylandDisplayServer::open(QString(), &message);
        // A second probe, made only after open failed, tells a compositor without gamma control
        // from other failures. In that one case the explanation for people replaces the message
        // open gave.
        if (!server && TXWaylandDisplayServer::probe(QString()) == TXWaylandDisplayServer::Offer::NoGammaControl)
            message = noGammaControlMessage();
#else
        message = QStringLiteral("this build has no Wayland display server");
#endif
    } else {
        message = QStringLiteral("unknown display server \"%1\" (choose one of: %2)").arg(name, names().join(QStringLiteral(", ")));
    }
    // Written on failure only: on success the caller's string keeps what it held. A null error is
    // accepted.
    if (!server && error)
        *error = message;
    return server;
}

std::unique_ptr<TXDisplayServer> TXDisplayServerFactory::createShared(const QStringList &arguments, QString *error)
{
    std::unique_ptr<TXDisplayServer> server = create(chosenName(arguments), error);
    // When create fails, a server that was shared before stays shared.
    if (server)
        TXDisplayServer::setShared(server.get());
    return server;
}
