#pragma once

#include <QString>

// Launch at login: the XDG autostart entry org.tenebrix.Tenebrix.Launcher.desktop that starts
// tenebrix-launcher. The entry itself is the only record of whether it is on.

inline constexpr const char *TXLauncherIdentifier = "org.tenebrix.Tenebrix.Launcher";

// The installed launcher next to the running program.
QString TXLoginItemLauncherPath();
// Tests point at a launcher of their own; empty goes back to the one next to the program.
void TXLoginItemSetLauncherPathForTesting(const QString &path);
// The user's own entry: $XDG_CONFIG_HOME/autostart/org.tenebrix.Tenebrix.Launcher.desktop.
QString TXLoginItemUserEntryPath();

// The entry that the session will read (the user's, else a system-wide one of ours) exists and
// is neither hidden nor switched off with the desktop's own key.
bool TXLoginItemIsEnabled();
// Writes or removes the user's entry; a system-wide entry is hidden for this user when disabling.
// A failure is logged as one line and answered false; *error, when given, says why.
bool TXLoginItemSetEnabled(bool enabled, const QString &launcherPath = TXLoginItemLauncherPath(),
                           QString *error = nullptr);

// The program runs from an installed prefix (its desktop entry lies in one of the XDG data
// folders next to it), not from a build tree.
bool TXAppIsInApplicationsFolder();
// The same test for a given program folder.
bool TXAppIsInstalledFromFolder(const QString &programFolder);

// The command of an Exec line for one program path, quoted as desktop entries require.
QString TXDesktopEntryExecValue(const QString &programPath);
