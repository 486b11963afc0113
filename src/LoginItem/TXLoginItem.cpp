/*
 * Turns launch at login on or off by writing, hiding or removing an autostart desktop entry, and
 * tells whether it is on by reading the entry back from disk, so no flag is kept in memory.
 * Reading walks the config folders in order and judges the first entry found, while writing
 * touches the user's folder alone, whose entry overrides the others. Failures travel up as false
 * with a reason text, which the public setter logs and hands on. The remaining functions test
 * whether the program runs from an installed prefix and quote a path for an Exec line.
 */
#include "LoginItem/TXLoginItem.h"

#include "Foundation/QVBundleInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <utility>

namespace {

const QString kEntryName = QString::fromLatin1(TXLauncherIdentifier) + QStringLiteral(".desktop");
const QString kApplicationEntryName = QStringLiteral("org.tenebrix.Tenebrix.Pro.desktop");

QStringList configFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
}

// The first of our entries that the session reads: the user's folder comes first.
QString effectiveEntryPath()
{
    // The search stops at the first entry found even if that one is switched off, which is how a
    // hidden user entry masks a system-wide one.
    for (const QString &folder : configFolders()) {
        const QString path = folder + QStringLiteral("/autostart/") + kEntryName;
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

QString systemEntryPath()
{
    const QStringList folders = configFolders();
    // Index 0 is the user's own folder, so the search starts at 1; with a single folder the loop
    // does not run and the result is empty.
    for (qsizetype i = 1; i < folders.size(); ++i) {
        const QString path = folders.at(i) + QStringLiteral("/autostart/") + kEntryName;
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// Only the keys that switch an autostart entry off are read.
bool entryStartsProgram(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Another group's header ends the main group, so a Hidden key further down in, say, a
            // desktop action is not taken for the entry's own.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // Both sides were trimmed, so "Hidden = true" matches too, but the comparison is
        // case-sensitive and "True" does not switch the entry off.
        if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return false;
        if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            return false;
    }
    // A file without the main group, an empty one included, counts as off.
    return sawMainGroup;
}

bool writeEntry(const QString &path, const QByteArray &contents, QString *error)
{
    if (!QDir().mkpath(QFileInfo(path).path())) {
        *error = QStringLiteral("cannot create the folder %1").arg(QFileInfo(path).path());
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // leaves the previous entry intact. The chain stops at the first failure, hence a short write
    // is not committed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Desktop entries escape backslashes of string values once more after the Exec quoting.
QString escapeStringValue(const QString &value)
{
    // A path /a\b leaves TXDesktopEntryExecValue as "/a\\b" in quotes and leaves here with four
    // backslashes; reading the entry undoes the two layers in turn.
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return escaped;
}

// The error pointer must not be null here, because failures write through it unchecked;
// TXLoginItemSetEnabled passes a local string.
bool setEnabled(bool enabled, const QString &launcherPath, QString *error)
{
    const QString userEntry = TXLoginItemUserEntryPath();
    if (enabled) {
        // Checked before anything is written, so a failed enable leaves the existing entry as it
        // was.
        if (!QFileInfo(launcherPath).isExecutable()) {
            *error = QStringLiteral("there is no launcher at %1").arg(launcherPath);
            return false;
        }
        // The path is made absolute because the session does not start the launcher from this
        // process's working folder.
        const QString exec = TXDesktopEntryExecValue(QFileInfo(launcherPath).absoluteFilePath());
        if (exec.isEmpty()) {
            *error = QStringLiteral("the launcher's path cannot be written in a desktop entry");
            return false;
        }
        const QString contents = QStringLiteral("[Desktop Entry]\n"
                                                "Type=Application\n"
                                                "Name=Tenebrix Launcher\n"
                                                "Comment=Starts Tenebrix Pro at login unless it is running\n"
                                                "Exec=%1\n"
                                                "Icon=org.tenebrix.Tenebrix.Pro\n"
                                                "Terminal=false\n"
                                                "NoDisplay=true\n"
                                                "X-GNOME-Autostart-enabled=true\n")
                                     .arg(escapeStringValue(exec));
        return writeEntry(userEntry, contents.toUtf8(), error);
    }
    // A system-wide entry of ours is switched off for this user by a hidden entry of the same name.
    if (!systemEntryPath().isEmpty()) {
        // Deleting the user's file would not be enough here, since effectiveEntryPath would then
        // find the system-wide entry and launch at login would stay on.
        return writeEntry(userEntry,
                          QByteArrayLiteral("[Desktop Entry]\nType=Application\nName=Tenebrix Launcher\nHidden=true\n"),
                          error);
    }
    // A missing file counts as success, so switching off twice is harmless.
    QFile file(userEntry);
    if (file.exists() && !file.remove()) {
        *error = QStringLiteral("cannot remove %1: %2").arg(userEntry, file.errorString());
        return false;
    }
    return true;
}

} // namespace

namespace {
QString g_launcherPathForTesting;
}

QString TXLoginItemLauncherPath()
{
    if (!g_launcherPathForTesting.isEmpty())
        return g_launcherPathForTesting;
    return QVBundleInfo::programFolder() + QStringLiteral("/tenebrix-launcher");
}

void TXLoginItemSetLauncherPathForTesting(const QString &path)
{
    g_launcherPathForTesting = path;
}

QString TXLoginItemUserEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/") +
           kEntryName;
}

bool TXLoginItemIsEnabled()
{
    const QString path = effectiveEntryPath();
    return !path.isEmpty() && entryStartsProgram(path);
}

bool TXLoginItemSetEnabled(bool enabled, const QString &launcherPath, QString *error)
{
    // The reason is collected even when the caller passes no error string, because the log line
    // needs it. On success the caller's string is left untouched.
    QString reason;
    const bool ok = setEnabled(enabled, launcherPath, &reason);
    if (!ok) {
        std::fprintf(stderr, "Failed to set login item enabled to %d (%s)\n", enabled ? 1 : 0, qPrintable(reason));
        if (error)
            *error = reason;
    }
    return ok;
}

bool TXAppIsInApplicationsFolder()
{
    return TXAppIsInstalledFromFolder(QCoreApplication::applicationDirPath());
}

bool TXAppIsInstalledFromFolder(const QString &programFolder)
{
    // The canonical path resolves ".." and symbolic links, so /usr/bin gives /usr/share; it is
    // empty when the folder does not exist.
    const QString share = QFileInfo(programFolder + QStringLiteral("/../share")).canonicalFilePath();
    if (share.isEmpty() || !QFileInfo::exists(share + QStringLiteral("/applications/") + kApplicationEntryName))
        return false;
    // Both sides are compared in canonical form, so a data folder reached through a link still
    // matches. A missing data folder yields an empty path, which cannot equal share.
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        if (QFileInfo(folder).canonicalFilePath() == share)
            return true;
    }
    return false;
}

QString TXDesktopEntryExecValue(const QString &programPath)
{
    // A line break would end the Exec line early, so such a path is refused; setEnabled treats the
    // empty result as a failure.
    if (programPath.isEmpty() || programPath.contains(QLatin1Char('\n')) || programPath.contains(QLatin1Char('\r')))
        return {};
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (const QChar c : programPath)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString value = programPath;
    // A percent sign starts a field code in an Exec line, so it is doubled whether or not quotes
    // follow: /a%b becomes /a%%b, unquoted.
    value.replace(QLatin1Char('%'), QLatin1String("%%"));
    if (!needsQuotes)
        return value;
    QString quoted;
    for (const QChar c : std::as_const(value)) {
        // Inside double quotes these four characters need a backslash, while the other reserved
        // ones are covered by the quotes: /my $x becomes "/my \$x".
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
