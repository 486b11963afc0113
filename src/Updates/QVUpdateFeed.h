#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One release of an appcast feed (RSS 2.0 with the sparkle namespace).
struct QVUpdateItem
{
    QString title;
    QString version;       // sparkle:version (or the enclosure's), the build's version
    QString shortVersion;  // sparkle:shortVersionString, the version people read
    QString notes;         // the item's description (HTML or plain text)
    QUrl notesURL;         // sparkle:releaseNotesLink
    QUrl downloadURL;      // the item's link: a web page to download from, never fetched by us
    QDateTime publicationDate;

    // What is shown and compared: the short version when the feed gives one.
    QString displayVersion() const { return shortVersion.isEmpty() ? version : shortVersion; }
};

namespace QVUpdateFeed {
// The items of a feed, in feed order. On failure: nothing, and *error says what is wrong in words
// for people (not XML, not an appcast, no release in it, an address that is not a web page).
std::optional<QList<QVUpdateItem>> parse(const QByteArray &data, QString *error);
// The newest item by version; nullopt for an empty list.
std::optional<QVUpdateItem> newest(const QList<QVUpdateItem> &items);
// The item is newer than the running program's short version and build version.
bool isNewer(const QVUpdateItem &item, const QString &shortVersion, const QString &bundleVersion);
} // namespace QVUpdateFeed
