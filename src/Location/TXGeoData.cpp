/*
 * Finds a shipped data file by trying a fixed order of folders and returning the first that holds
 * it.
 */
#include "Location/TXGeoData.h"

#include "Foundation/QVBundleInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString TXGeoDataPath(const QString &fileName)
{
    QStringList candidates;
    const QString override = qEnvironmentVariable("TENEBRIX_GEODATA_DIR");
    // The override is final: its path is returned without a check that the file exists, and no
    // other folder is tried.
    if (!override.isEmpty())
        return QDir(override).filePath(fileName);
    if (QCoreApplication::instance())
        candidates << QVBundleInfo::programFolder() + QStringLiteral("/../share/tenebrix-pro/geodata/") + fileName;
    const QString system = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                  QStringLiteral("tenebrix-pro/geodata/") + fileName);
    if (!system.isEmpty())
        candidates << system;
    candidates << QStringLiteral(TENEBRIX_BUILD_SHARE_DIR "/tenebrix-pro/geodata/") + fileName;
    for (const QString &candidate : candidates) {
        // Only regular files count. Cleaning turns "bin/../share" into "share".
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return {};
}
