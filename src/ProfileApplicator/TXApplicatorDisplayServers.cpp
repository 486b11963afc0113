/*
 * Finds or opens the display server a caller's environment asks for. serverFor() settles the kind,
 * builds a map key from it and the caller's display name or state path, and returns the live entry
 * under that key or has open() make a new one. Callers that name the same display share one
 * server, which stays owned by the map. For X11, open() swaps the process-wide XAUTHORITY while it
 * connects, so prepareEnvironment() has to come first.
 */
#include "ProfileApplicator/TXApplicatorDisplayServers.h"

#include "Platform/Simulated/TXSimulatedDisplayServer.h"
#include "Platform/X11/TXX11DisplayServer.h"

#include <QByteArray>

TXApplicatorDisplayServers::TXApplicatorDisplayServers(QString fixedKind) : m_fixedKind(std::move(fixedKind)) {}

TXApplicatorDisplayServers::~TXApplicatorDisplayServers() = default;

void TXApplicatorDisplayServers::prepareEnvironment()
{
    if (qEnvironmentVariableIsSet("XAUTHORITY"))
        return;
    // What Xlib reads without the variable; empty: no file at all.
    const QByteArray home = qgetenv("HOME");
    qputenv("XAUTHORITY", home.isEmpty() ? QByteArray() : home + "/.Xauthority");
}

TXDisplayServer *TXApplicatorDisplayServers::serverFor(const TXCallerEnvironment &caller, QString *error)
{
    const QString kind = !m_fixedKind.isEmpty() ? m_fixedKind
        : caller.displayServer.isEmpty()        ? QStringLiteral("x11")
                                                : caller.displayServer;
    QString key;
    if (kind == QLatin1String("x11")) {
        if (caller.x11Display.isEmpty()) {
            *error = QStringLiteral("the caller has no X display (DISPLAY is not set)");
            return nullptr;
        }
        key = QStringLiteral("x11 ") + caller.x11Display;
    } else if (kind == QLatin1String("simulated")) {
        key = QStringLiteral("simulated ") + caller.simulatedState;
    } else {
        *error = QStringLiteral("unknown display server \"%1\"").arg(kind);
        return nullptr;
    }

    auto found = m_servers.find(key);
    if (found != m_servers.end()) {
        // The cast gives null for a simulated server, which therefore stays in the map. A
        // disconnected X11 server is destroyed by the erase, and pointers to it from earlier calls
        // end there.
        auto *x11 = dynamic_cast<TXX11DisplayServer *>(found->second.get());
        if (!x11 || !x11->isDisconnected())
            return found->second.get();
        m_servers.erase(found);
    }
    std::unique_ptr<TXDisplayServer> server = open(kind, caller, error);
    // A failed open leaves no entry behind, so the next request for the same key tries again.
    if (!server)
        return nullptr;
    return m_servers.emplace(key, std::move(server)).first->second.get();
}

std::unique_ptr<TXDisplayServer> TXApplicatorDisplayServers::open(const QString &kind, const TXCallerEnvironment &caller,
                                                                   QString *error)
{
    if (kind == QLatin1String("simulated")) {
        if (caller.simulatedState.isEmpty()) {
            auto server = std::make_unique<TXSimulatedDisplayServer>();
            for (const auto &description : TXSimulatedDisplayServer::defaultDisplays())
                server->addDisplay(description);
            return server;
        }
        return TXSimulatedDisplayServer::createWithStateFile(caller.simulatedState, error);
    }
    // Put back after the attempt, whether it succeeded or not, so one caller's file does not
    // remain set for the process.
    const QByteArray previous = qgetenv("XAUTHORITY");
    qputenv("XAUTHORITY", caller.xAuthority.toLocal8Bit());
    std::unique_ptr<TXDisplayServer> server = TXX11DisplayServer::open(caller.x11Display, error);
    qputenv("XAUTHORITY", previous);
    return server;
}
