#pragma once

#include "Displays/TXDisplayServer.h"

#include <QString>
#include <QStringList>

#include <memory>

// Picks and opens the display server a program uses: "x11", "wayland" or "simulated", from the
// command line option --display-server NAME (or --display-server=NAME), else the environment
// variable TENEBRIX_DISPLAY_SERVER, else the session: Wayland where WAYLAND_DISPLAY names a
// compositor that answers (opening it fails with a plain message when it offers no gamma control),
// X11 otherwise.
class TXDisplayServerFactory
{
public:
    static constexpr const char *EnvironmentVariable = "TENEBRIX_DISPLAY_SERVER";
    static constexpr const char *Option = "--display-server";

    static QStringList names();
    // Whether WAYLAND_DISPLAY names a compositor that answers.
    static bool inWaylandSession();
    // The name chosen by the arguments (argv, program name first) and the environment.
    static QString chosenName(const QStringList &arguments);
    // Opens the named server; none, with a message for people in *error, when the name is unknown
    // or the server cannot be reached.
    static std::unique_ptr<TXDisplayServer> create(const QString &name, QString *error);
    // chosenName + create; on success the server is also made TXDisplayServer::shared() (the
    // caller keeps ownership and clears it with setShared(nullptr) before destroying it).
    static std::unique_ptr<TXDisplayServer> createShared(const QStringList &arguments, QString *error);
};
