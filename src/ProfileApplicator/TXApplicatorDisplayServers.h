#pragma once

#include "ProfileApplicator/TXApplicatorPolicy.h"
#include "Displays/TXDisplayServer.h"

#include <QString>

#include <map>
#include <memory>

// The display servers of the service's callers: one service may serve programs on different X
// displays (or simulated display sets), so each caller's is opened when first asked for and kept
// while it answers; a server that went away is opened again on the next request.
class TXApplicatorDisplayServers
{
public:
    // fixedKind: the display server the service was told to use ("x11", "simulated"); empty: each
    // caller's TENEBRIX_DISPLAY_SERVER, else x11.
    explicit TXApplicatorDisplayServers(QString fixedKind);
    ~TXApplicatorDisplayServers();

    // Xlib finds its authorization file through XAUTHORITY; it is set for each caller while its
    // display is opened. Call before any thread starts: the variable is then only ever replaced,
    // never added, which other threads reading the environment survive.
    static void prepareEnvironment();

    TXDisplayServer *serverFor(const TXCallerEnvironment &caller, QString *error);

private:
    std::unique_ptr<TXDisplayServer> open(const QString &kind, const TXCallerEnvironment &caller, QString *error);

    QString m_fixedKind;
    std::map<QString, std::unique_ptr<TXDisplayServer>> m_servers;
};
