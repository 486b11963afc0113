/*
 * Turns the bytes of an appcast into a list of releases and decides which is newest and whether it
 * beats the running program. Parsing makes one pass over the XML, filling one open item at a time,
 * and then checks the collected items; a failure yields no list at all, even if some items were
 * read completely. Choosing and comparing work on that list alone, and both put the displayed
 * version first and use the build version only to settle a tie.
 */
#include "Updates/QVUpdateFeed.h"

#include "Updates/QVVersionComparator.h"

#include <QXmlStreamReader>

namespace {

// Compared as plain text to recognise elements and attributes; nothing is loaded from it.
const QString kSparkleNamespace = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// Only web pages leave the program, and only to the browser.
bool isWebAddress(const QUrl &url)
{
    // Plain http is accepted here, unlike for the feed's own address.
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
           !url.host().isEmpty();
}

// Build versions count only when the displayed ones are equal and both items have one: 2.0 build
// 12 beats 2.0 build 10, while 2.1 build 1 beats both.
int compareItems(const QVUpdateItem &a, const QVUpdateItem &b)
{
    const int byShort = QVCompareVersions(a.displayVersion(), b.displayVersion());
    if (byShort != 0 || a.version.isEmpty() || b.version.isEmpty())
        return byShort;
    return QVCompareVersions(a.version, b.version);
}

} // namespace

std::optional<QList<QVUpdateItem>> QVUpdateFeed::parse(const QByteArray &data, QString *error)
{
    QXmlStreamReader xml(data);
    QList<QVUpdateItem> items;
    bool sawRSS = false;
    bool sawChannel = false;
    // Set only between an item's start and end, so the channel's own title, link and description
    // are not mistaken for a release's.
    std::optional<QVUpdateItem> item;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            const bool sparkle = xml.namespaceUri() == kSparkleNamespace;
            if (!sawRSS) {
                if (name != QLatin1String("rss")) {
                    *error = QStringLiteral("the update feed is not an RSS feed (it starts with <%1>)").arg(name);
                    return std::nullopt;
                }
                sawRSS = true;
            } else if (name == QLatin1String("channel") && !sparkle) {
                sawChannel = true;
            } else if (name == QLatin1String("item") && !sparkle && sawChannel) {
                item = QVUpdateItem{};
            } else if (item && name == QLatin1String("enclosure")) {
                // Versions may sit on the enclosure; its file is never fetched.
                const auto attributes = xml.attributes();
                // Fills gaps only, and the item's own version elements overwrite what was put
                // here, so a non-empty element wins whichever comes first.
                if (item->version.isEmpty())
                    item->version = attributes.value(kSparkleNamespace, QStringLiteral("version")).toString().trimmed();
                if (item->shortVersion.isEmpty())
                    item->shortVersion =
                        attributes.value(kSparkleNamespace, QStringLiteral("shortVersionString")).toString().trimmed();
                // Moves past the enclosure's end, so nothing nested in it is read as a field of
                // the item.
                xml.skipCurrentElement();
            } else if (item) {
                // Reads up to the matching end tag and flattens nested markup to its text, so a
                // description with unescaped HTML does not upset the parse.
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                // Stops before a half-read text is stored; the error is reported after the loop.
                if (xml.hasError())
                    break;
                if (sparkle && name == QLatin1String("version"))
                    item->version = text;
                else if (sparkle && name == QLatin1String("shortVersionString"))
                    item->shortVersion = text;
                else if (sparkle && name == QLatin1String("releaseNotesLink"))
                    item->notesURL = QUrl(text);
                else if (!sparkle && name == QLatin1String("title"))
                    item->title = text;
                else if (!sparkle && name == QLatin1String("description"))
                    item->notes = text;
                else if (!sparkle && name == QLatin1String("link"))
                    item->downloadURL = QUrl(text);
                else if (!sparkle && name == QLatin1String("pubDate"))
                    item->publicationDate = QDateTime::fromString(text, Qt::RFC2822Date);
            }
        } else if (xml.isEndElement() && item && xml.name() == QLatin1String("item")) {
            items.append(*item);
            item.reset();
        }
    }
    // This also catches a feed that was cut short or is empty.
    if (xml.hasError()) {
        *error = QStringLiteral("the update feed is not valid XML: %1 (line %2)")
                     .arg(xml.errorString())
                     .arg(xml.lineNumber());
        return std::nullopt;
    }
    if (!sawRSS || !sawChannel) {
        *error = QStringLiteral("the update feed is not an RSS feed with a channel");
        return std::nullopt;
    }
    QList<QVUpdateItem> releases;
    for (const QVUpdateItem &candidate : std::as_const(items)) {
        // An item without any version cannot be compared, so it is dropped without failing the
        // feed.
        if (candidate.displayVersion().isEmpty())
            continue;
        releases.append(candidate);
    }
    if (releases.isEmpty()) {
        *error = QStringLiteral("the update feed lists no release with a version");
        return std::nullopt;
    }
    for (QVUpdateItem &release : releases) {
        // A missing link is allowed, but one that is not a web page rejects the whole feed, since
        // this is the page people are sent to.
        if (!release.downloadURL.isEmpty() && !isWebAddress(release.downloadURL)) {
            *error = QStringLiteral("the update feed's download page for %1 is not a web address: %2")
                         .arg(release.displayVersion(), release.downloadURL.toString());
            return std::nullopt;
        }
        // Notes elsewhere than on the web are left out rather than opened.
        if (!release.notesURL.isEmpty() && !isWebAddress(release.notesURL))
            release.notesURL = QUrl();
    }
    return releases;
}

std::optional<QVUpdateItem> QVUpdateFeed::newest(const QList<QVUpdateItem> &items)
{
    std::optional<QVUpdateItem> best;
    for (const QVUpdateItem &item : items) {
        // Strictly greater, so of equal releases the one listed first stays.
        if (!best || compareItems(item, *best) > 0)
            best = item;
    }
    return best;
}

bool QVUpdateFeed::isNewer(const QVUpdateItem &item, const QString &shortVersion, const QString &bundleVersion)
{
    // Running 2.1 build 205, an item 2.1 build 210 reaches the build comparison below and is
    // newer; an item 2.0 is settled here as older, whatever its build. The item needs a short
    // version for that second step, because otherwise its build version has already been compared
    // as the displayed one: an item with only 2.1 would count as newer than a running 2.1 build 2.
    const int byShort = QVCompareVersions(item.displayVersion(), shortVersion);
    if (byShort != 0)
        return byShort > 0;
    // The same version people read: a later build of it still counts.
    return !item.version.isEmpty() && !item.shortVersion.isEmpty() && !bundleVersion.isEmpty() &&
           QVCompareVersions(item.version, bundleVersion) > 0;
}
