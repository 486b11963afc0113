#pragma once

#include "Foundation/QVPlistValue.h"

#include <QString>

// The application's own information, fixed at build time: name, versions, copyright line and the
// standard update feed, under the keys that settings and windows use for them.
namespace QVBundleInfo {
inline const QString NameKey = QStringLiteral("CFBundleName");
inline const QString ShortVersionKey = QStringLiteral("CFBundleShortVersionString");
inline const QString VersionKey = QStringLiteral("CFBundleVersion");
inline const QString CopyrightKey = QStringLiteral("NSHumanReadableCopyright");
inline const QString FeedURLKey = QStringLiteral("SUFeedURL");

// Every entry of the main program's information.
const QVPlistDictionary &mainBundle();
// The entry as a string; empty when missing.
QString string(const QString &key);

// The folder of the bundle's public programs (tenebrix-pro, tenebrixctl, tenebrix-launcher), where
// programs of ours are looked up and data beside them: the running program's own folder, unless
// a private program elsewhere (tenebrixctl's engine) has said where they are.
QString programFolder();
void setProgramFolder(const QString &folder);
} // namespace QVBundleInfo
