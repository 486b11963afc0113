#include "Foundation/QVBundleInfo.h"

#include <QCoreApplication>

namespace {
QString g_programFolder;
}

// TENEBRIX_BUILD_NUMBER, TENEBRIX_COPYRIGHT and TENEBRIX_FEED_URL come from the build for this
// file alone, so that changing them rebuilds nothing else.
const QVPlistDictionary &QVBundleInfo::mainBundle()
{
    static const QVPlistDictionary info{
        {NameKey, QStringLiteral("Tenebrix Pro")},
        {ShortVersionKey, QStringLiteral(TENEBRIX_VERSION)},
        {VersionKey, QStringLiteral(TENEBRIX_BUILD_NUMBER)},
        {CopyrightKey, QString::fromUtf8(TENEBRIX_COPYRIGHT)},
        {FeedURLKey, QStringLiteral(TENEBRIX_FEED_URL)},
    };
    return info;
}

QString QVBundleInfo::string(const QString &key)
{
    return mainBundle().value(key).toString();
}

QString QVBundleInfo::programFolder()
{
    return g_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_programFolder;
}

void QVBundleInfo::setProgramFolder(const QString &folder)
{
    g_programFolder = folder;
}
