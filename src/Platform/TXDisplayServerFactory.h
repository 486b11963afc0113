#pragma once

#include "Displays/TXDisplayServer.h"

#include <QString>
#include <QStringList>

#include <memory>

// Picks and opens the display server a program uses: "x11", "wayland", "gnome" or "simulated",
// from the command line option --display-server NAME (or --display-server=NAME), else the
// environment variable TENEBRIX_DISPLAY_SERVER, else the session: where WAYLAND_DISPLAY names a
// compositor that answers, Wayland when it offers wlroots gamma control, else GNOME when Mutter's
// display service on the session bus can set gamma, else Wayland all the same (opening it fails
// with a plain message); X11 otherwise.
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
    // Words for people in a Wayland session whose compositor offers no wlroots gamma control.
    static QString noGammaControlMessage();
    // chosenName + create; on success the server is also made TXDisplayServer::shared() (the
    // caller keeps ownership and clears it with setShared(nullptr) before destroying it).
    static std::unique_ptr<TXDisplayServer> createShared(const QStringList &arguments, QString *error);
};
