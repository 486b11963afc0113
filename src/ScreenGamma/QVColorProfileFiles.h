#pragma once

// The profiles folder: where each display's profile file lives, the background writes into it,
// deleting, and making a file a display's custom profile.

#include "Displays/TXDisplayServer.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QVColorProfile;

// Serializes and writes atomically to a local file URL.
bool QVColorProfileWriteToURL(const QVColorProfile &profile, const QUrl &url, QString *error = nullptr);
// Writes the display's profile file on a background thread; the completion runs on the main
// thread with the file's URL, or none on failure. The profile must stay alive and unchanged until
// then.
void QVColorProfileWrite(const QVColorProfile *profile, TXDisplayID display,
                         std::function<void(const std::optional<QUrl> &url)> completion);
// Blocks until every background write has finished (its completion may still be queued).
void QVColorProfileWaitForPendingWrites();
void QVColorProfileDelete(TXDisplayID display);
void QVColorProfileDeleteAll();
// Makes the file the display's custom profile; none removes the custom profile.
bool QVColorProfileApply(const std::optional<QUrl> &url, TXDisplayID display);

// $XDG_CACHE_HOME/org.tenebrix.Tenebrix.Pro/Color Profiles (~/.cache when unset or relative).
QString QVColorProfilesFolderPath();
// The same for another process's environment (values of XDG_CACHE_HOME and HOME, empty when unset).
QString QVColorProfilesFolderPathForEnvironment(const QString &xdgCacheHome, const QString &home);
// Where the applicator remembers what each display had before our profile, beside a profiles folder:
// "<cache>/org.tenebrix.Tenebrix.Pro/Original Profiles". The application deletes its profiles
// folder at quit before the displays get their own back.
QString QVOriginalProfilesFolderPath(const QString &profilesFolder);
// "<folder>/Tenebrix Pro Profile <id in lower-case hex>.icc"
QString QVColorProfilePathForDisplay(TXDisplayID display);
