/*
 * Loads a tab-separated list of places and searches it by name, ignoring case, accents and
 * punctuation. Loading stores a folded copy of the searchable fields beside each place, and search
 * folds the query the same way, so that plain string comparison is enough. Matches are ranked by
 * how well the name fits, then by population, and returned as pointers into the place list. A
 * separate function compares two time zones by their present offsets and their next change.
 */
#include "Location/TXGazetteer.h"

#include "Location/TXGeoData.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

#include <algorithm>

namespace {

// Letters that Unicode does not decompose into a base letter and an accent.
QString foldLetter(QChar c)
{
    // Lower-case forms suffice here, since fold has already folded the case.
    switch (c.unicode()) {
    case 0x00DF: return QStringLiteral("ss");  // ß
    case 0x00E6: return QStringLiteral("ae");  // æ
    case 0x0153: return QStringLiteral("oe");  // œ
    case 0x00F8: return QStringLiteral("o");   // ø
    case 0x0111: case 0x00F0: return QStringLiteral("d");  // đ ð
    case 0x0142: return QStringLiteral("l");   // ł
    case 0x0127: return QStringLiteral("h");   // ħ
    case 0x0131: return QStringLiteral("i");   // ı
    case 0x00FE: return QStringLiteral("th");  // þ
    default: return QString(c);
    }
}

} // namespace

QString TXGazetteer::fold(const QString &text)
{
    // Decomposing splits an accented letter into its base and a mark, and the loop drops the mark.
    // Runs of other characters become one space: "  Kraków, PL" folds to "krakow pl".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString folded;
    folded.reserve(decomposed.size());
    bool space = true;  // no leading space
    for (QChar c : decomposed) {
        if (c.isMark())
            continue;
        if (c.isLetterOrNumber()) {
            folded += foldLetter(c);
            space = false;
        } else if (!space) {
            folded += QLatin1Char(' ');
            space = true;
        }
    }
    // Runs were collapsed above, so at most one space can be left at the end.
    if (folded.endsWith(QLatin1Char(' ')))
        folded.chop(1);
    return folded;
}

const TXGazetteer &TXGazetteer::shared()
{
    // Loaded once, at the first call. A failed load is not retried: the gazetteer then stays
    // empty, and its load error tells why.
    static const TXGazetteer gazetteer = [] {
        TXGazetteer g;
        QString error;
        const QString path = TXGeoDataPath(QStringLiteral("places.tsv"));
        if (!g.load(path.isEmpty() ? QStringLiteral("places.tsv") : path, &error))
            qWarning("%s", qPrintable(error));
        return g;
    }();
    return gazetteer;
}

// All or nothing: the lines are gathered in a local list, and one bad line rejects the whole file.
// The places held before then stay in use, with just the load error changed.
bool TXGazetteer::load(const QString &path, QString *error)
{
    auto failed = [&](const QString &why) {
        m_loadError = QStringLiteral("Cannot read the place list %1: %2").arg(path, why);
        if (error)
            *error = m_loadError;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return failed(file.errorString());
    std::vector<TXPlace> places;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    int lineNumber = 0;
    QString line;
    while (stream.readLineInto(&line)) {
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char('\t'));
        bool latOk = false, lonOk = false, popOk = false;
        TXPlace place;
        if (f.size() == 10) {
            place = {f[0], f[1], f[2], f[3], f[4], f[5], f[6].toDouble(&latOk), f[7].toDouble(&lonOk),
                     f[8].toLongLong(&popOk), f[9]};
        }
        // The flags start as false, so a line without exactly ten fields fails here too. The
        // negated comparisons also reject NaN, which a plain "greater than 90" would let through.
        if (!latOk || !lonOk || !popOk || place.name.isEmpty() || !(std::abs(place.latitude) <= 90.0)
            || !(std::abs(place.longitude) <= 180.0))
            return failed(QStringLiteral("line %1 is not a place").arg(lineNumber));
        places.push_back(std::move(place));
    }
    if (places.empty())
        return failed(QStringLiteral("it holds no place"));
    setPlaces(std::move(places));
    return true;
}

// m_folded runs parallel to m_places, with the same index for the same place, so both must be
// rebuilt together. Pointers returned by earlier searches are invalid after this.
void TXGazetteer::setPlaces(std::vector<TXPlace> places)
{
    m_places = std::move(places);
    m_folded.clear();
    m_folded.reserve(m_places.size());
    for (const TXPlace &p : m_places)
        m_folded.push_back({fold(p.name), fold(p.province), fold(p.state), fold(p.country), fold(p.iso2), fold(p.iso3)});
    m_loadError.clear();
}

// Both texts must be folded already. For the query "york", the name "york" is Whole, "yorkshire"
// is Start and "new york" is WordStart; "ork" in "new york" is Anywhere.
TXGazetteer::Quality TXGazetteer::nameQuality(const QString &name, const QString &query)
{
    if (name.size() < query.size())
        return None;
    if (name.startsWith(query))
        return name.size() == query.size() ? Whole : Start;
    const qsizetype at = name.indexOf(query);
    if (at < 0)
        return None;
    // A match at position 0 has returned above, so there is a character before this one.
    if (name.at(at - 1) == QLatin1Char(' '))
        return WordStart;
    // A later match may still start a word ("new york" in "west new york").
    const qsizetype word = name.indexOf(QLatin1Char(' ') + query);
    return word >= 0 ? WordStart : Anywhere;
}

// Codes and the state must match in full, while a country or province matches from the start of
// any of its words: "kingdom" finds "united kingdom", "king" does too, but "dom" does not.
bool TXGazetteer::qualifierMatches(const Folded &place, const QString &qualifier)
{
    if (qualifier.isEmpty())
        return true;
    if (place.iso2 == qualifier || place.iso3 == qualifier || place.state == qualifier)
        return true;
    for (const QString *field : {&place.country, &place.province}) {
        if (field->startsWith(qualifier) || field->contains(QLatin1Char(' ') + qualifier))
            return true;
    }
    return false;
}

// Appends to matches without sorting or clearing, at most one entry per place.
void TXGazetteer::searchSplit(const QString &name, const QString &qualifier,
                              std::vector<std::pair<int, const TXPlace *>> &matches) const
{
    for (size_t i = 0; i < m_places.size(); ++i) {
        const Quality quality = nameQuality(m_folded[i].name, name);
        if (quality != None && qualifierMatches(m_folded[i], qualifier))
            matches.emplace_back(quality, &m_places[i]);
    }
}

std::vector<const TXPlace *> TXGazetteer::search(const QString &query, size_t limit) const
{
    std::vector<std::pair<int, const TXPlace *>> matches;
    const qsizetype comma = query.indexOf(QLatin1Char(','));
    // The split comes before folding, which would turn the comma into a space. Only the first
    // comma counts: "Paris, TX, USA" looks for "paris" with the single qualifier "tx usa". With
    // nothing to fold before the comma, the result is empty.
    if (comma >= 0) {
        const QString name = fold(query.left(comma));
        if (!name.isEmpty())
            searchSplit(name, fold(query.mid(comma + 1)), matches);
    } else {
        const QString folded = fold(query);
        if (folded.isEmpty())
            return {};
        searchSplit(folded, {}, matches);
        // "Paris France": the words after a space may name the country when the whole does not match.
        for (qsizetype space = folded.lastIndexOf(QLatin1Char(' ')); matches.empty() && space > 0;
             space = folded.lastIndexOf(QLatin1Char(' '), space - 1))
            searchSplit(folded.left(space), folded.mid(space + 1), matches);
    }
    // The lower quality value comes first. Being stable, the sort leaves places of equal quality
    // and population in list order.
    std::stable_sort(matches.begin(), matches.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second->population > b.second->population;
    });
    std::vector<const TXPlace *> results;
    for (size_t i = 0; i < matches.size() && i < limit; ++i)
        results.push_back(matches[i].second);
    return results;
}

// Equal offsets today are not enough: in winter Lagos and Berlin share offset and daylight time,
// but only Berlin has a change ahead, so they do not match. Two zones without a further change
// match on their present offsets alone. Of the next change just the moment is compared, not the
// offset that follows it.
bool TXTimeZonesMatch(const QTimeZone &a, const QTimeZone &b, const QDateTime &now)
{
    if (!a.isValid() || !b.isValid())
        return false;
    if (a.offsetFromUtc(now) != b.offsetFromUtc(now) || a.daylightTimeOffset(now) != b.daylightTimeOffset(now))
        return false;
    const QTimeZone::OffsetData nextA = a.nextTransition(now);
    const QTimeZone::OffsetData nextB = b.nextTransition(now);
    const bool hasA = nextA.atUtc.isValid();
    const bool hasB = nextB.atUtc.isValid();
    if (hasA != hasB)
        return false;
    return !hasA || nextA.atUtc == nextB.atUtc;
}
