#pragma once

#include <QDBusConnection>
#include <QString>

// The other programs that write the same gamma tables as we do, so that the two fight over the
// displays: redshift and gammastep (with their tray programs) where their desktop entries are
// installed or they run in this session, wlsunset running in this session, and the night lights
// of KDE and GNOME while they are on. Only this session counts (a program sharing our session bus,
// desktops asked over it), so that another user's or another session's programs are not named.
class TXConflictingApplications
{
public:
    // The name of the first one found, for people; empty when there is none.
    static QString find(const QDBusConnection &bus);

    // Whether a process whose /proc folder is given runs the program (by its command name) in the
    // session of this bus address.
    static bool runsInSession(const QString &processFolder, const QString &program, const QByteArray &busAddress);
};
