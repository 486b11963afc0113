/*
 * Turns profiles into per-display files in the cache folder and hands such files to the display
 * server as custom profiles. A write goes through a single-thread pool: the worker creates the
 * folder, serializes the profile, saves the file and posts the result back to the application's
 * thread. The paths are worked out again from the environment on each call, so writing, deleting
 * and lookup agree only while XDG_CACHE_HOME and HOME stay the same. Both delete functions drain
 * the pool first. Applying does not drain it, so a caller should wait for the write's completion
 * before applying its file.
 */
#include "ScreenGamma/QVColorProfileFiles.h"

#include "ScreenGamma/QVColorProfile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMetaObject>
#include <QSaveFile>
#include <QThreadPool>

#include <filesystem>
#include <system_error>

namespace {

// This name and the identifier below are part of paths on disk; after changing either one, files
// written earlier are no longer found or deleted.
constexpr auto kBundleName = "Tenebrix Pro";
constexpr auto kBundleIdentifier = "org.tenebrix.Tenebrix.Pro";

// Writes run one at a time, in the order they were asked for, so that the file of a display
// always ends up holding the latest profile even when writes overlap.
QThreadPool &writePool()
{
    static QThreadPool pool;
    // The initializer of a function-local static runs exactly once, even with several threads
    // calling, so the pool is set up before the first caller receives it.
    static const bool configured = [] {
        // With a single thread the queue is worked off in order; a second one could let an older
        // profile overwrite a newer one.
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
        return true;
    }();
    (void)configured;
    return pool;
}

} // namespace

// --- Files ------------------------------------------------------------------------------------

QString QVColorProfilesFolderPath()
{
    return QVColorProfilesFolderPathForEnvironment(qEnvironmentVariable("XDG_CACHE_HOME"), qEnvironmentVariable("HOME"));
}

// For "/home/user/.cache/x/Color Profiles" this gives "/home/user/.cache/x/Original Profiles",
// which QVColorProfileDeleteAll leaves alone. The argument must not end in a slash, or QFileInfo
// would treat the folder itself as the parent.
QString QVOriginalProfilesFolderPath(const QString &profilesFolder)
{
    return QFileInfo(profilesFolder).absolutePath() + QStringLiteral("/Original Profiles");
}

QString QVColorProfilesFolderPathForEnvironment(const QString &xdgCacheHome, const QString &home)
{
    QString cacheHome = xdgCacheHome;
    // A relative XDG_CACHE_HOME is ignored rather than resolved, since its meaning would change
    // with the working directory.
    if (cacheHome.isEmpty() || QDir::isRelativePath(cacheHome)) {
        // As QDir::homePath() has it: the root folder when HOME is unset.
        cacheHome = QDir::cleanPath(home.isEmpty() ? QDir::rootPath() : home) + QStringLiteral("/.cache");
    }
    return cacheHome + QLatin1Char('/') + QLatin1String(kBundleIdentifier) + QStringLiteral("/Color Profiles");
}

// Display 26 gives a name ending in "Profile 1a.icc".
QString QVColorProfilePathForDisplay(TXDisplayID display)
{
    return QVColorProfilesFolderPath() + QLatin1Char('/') + QLatin1String(kBundleName) + QStringLiteral(" Profile ")
        + QString::number(display, 16) + QStringLiteral(".icc");
}

bool QVColorProfileWriteToURL(const QVColorProfile &profile, const QUrl &url, QString *error)
{
    QString copyError;
    const std::optional<QByteArray> data = profile.copyData(&copyError);
    if (!data) {
        if (error)
            *error = copyError;
        qWarning().noquote() << QStringLiteral("Profile serialization error: %1").arg(copyError);
        return false;
    }
    if (!url.isLocalFile()) {
        if (error)
            *error = QStringLiteral("%1 is not a local file").arg(url.toDisplayString());
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // at any step leaves an earlier profile file whole.
    QSaveFile file(url.toLocalFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void QVColorProfileWrite(const QVColorProfile *profile, TXDisplayID display,
                         std::function<void(const std::optional<QUrl> &url)> completion)
{
    writePool().start([profile, display, completion = std::move(completion)]() mutable {
        std::optional<QUrl> url;
        const QString folder = QVColorProfilesFolderPath();
        std::error_code ec;
        // Done for each write, because QVColorProfileDeleteAll may have removed the folder. A
        // folder that already exists is no error, and passing ec keeps a failure from throwing on
        // the pool thread.
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), ec);
        if (ec) {
            qWarning().noquote() << QStringLiteral("TXProfileWrite error creating directory; url=%1; error=%2")
                                        .arg(QUrl::fromLocalFile(folder).toString(),
                                             QString::fromStdString(ec.message()));
        } else {
            url = QUrl::fromLocalFile(QVColorProfilePathForDisplay(display));
            if (!QVColorProfileWriteToURL(*profile, *url)) {
                qWarning().noquote() << QStringLiteral("TXProfileWrite error; url=%1").arg(url->toString());
                url.reset();
            }
        }
        // Without an application object there is no thread to deliver to, and the completion is
        // dropped.
        QCoreApplication *app = QCoreApplication::instance();
        if (app && completion) {
            QMetaObject::invokeMethod(
                app, [completion = std::move(completion), url]() { completion(url); }, Qt::QueuedConnection);
        }
    });
}

// Must not be called from a job in the pool, which would then wait for itself.
void QVColorProfileWaitForPendingWrites()
{
    writePool().waitForDone();
}

void QVColorProfileDelete(TXDisplayID display)
{
    // A write still running would bring the file back.
    QVColorProfileWaitForPendingWrites();
    QFile::remove(QVColorProfilePathForDisplay(display));
}

void QVColorProfileDeleteAll()
{
    // A write still running could create the folder again during or after the removal.
    QVColorProfileWaitForPendingWrites();
    QDir(QVColorProfilesFolderPath()).removeRecursively();
}

// --- Applying ---------------------------------------------------------------------------------

bool QVColorProfileApply(const std::optional<QUrl> &url, TXDisplayID display)
{
    TXDisplayServer *server = TXDisplayServer::shared();
    if (!server) {
        qWarning().noquote() << QStringLiteral("Failed to apply profile: no display server");
        return false;
    }
    server->hideCursor();
    server->showCursor();
    if (server->displayUUID(display).isNull()) {
        qWarning().noquote()
            << QStringLiteral("Failed to apply profile: CGDisplayCreateUUIDFromDisplayID returned nil for screen %1")
                   .arg(display);
        return false;
    }
    // Stays unset for no URL or an empty one, which asks the server to remove the custom profile.
    std::optional<QByteArray> data;
    if (url && !url->isEmpty()) {
        if (!url->isLocalFile()) {
            qWarning().noquote()
                << QStringLiteral("Failed to apply profile: %1 is not a local file").arg(url->toDisplayString());
            return false;
        }
        QFile file(url->toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << QStringLiteral("Failed to apply profile: %1: %2")
                                        .arg(url->toLocalFile(), file.errorString());
            return false;
        }
        data = file.readAll();
        QString error;
        // Parsed only as a check: the result is thrown away and the server receives the file's
        // bytes unchanged.
        if (!QVColorProfile::createWithData(*data, {}, &error)) {
            qWarning().noquote() << QStringLiteral("Failed to apply profile: %1: %2").arg(url->toLocalFile(), error);
            return false;
        }
    }
    const bool ok = server->setCustomProfile(display, data);
    if (!ok)
        qWarning().noquote() << QStringLiteral("Failed to apply profile: the display server did not take it as the display's profile");
    return ok;
}
