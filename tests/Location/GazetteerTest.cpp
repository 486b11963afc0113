/*
 * Checks place search, list loading, time-zone comparison and the world map. The search tests fill
 * a TXGazetteer by hand through place() and compare the ranked results as short strings of name
 * and country code, so the expected order can be read straight from the test. Other tests use the
 * shared gazetteer and map, which must have found their data for the checks to mean anything. The
 * refusal tests hand altered data to newly made objects and look both at the return value and at
 * what the object holds afterwards.
 */
#include "TestEnvironment.h"

#include "Location/TXGazetteer.h"
#include "Location/TXGeoData.h"
#include "Location/TXWorldMap.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

struct FoldCase
{
    const char *text;
    const char *folded;
};

// Gives strings such as "Paris US", so places that share a name can still be told apart in a
// comparison. Takes at most count entries from the front; a shorter list just gives fewer. Each
// pointer taken is dereferenced, so it must point to a live place.
std::vector<QString> names(const std::vector<const TXPlace *> &places, size_t count = 100)
{
    std::vector<QString> out;
    for (size_t i = 0; i < places.size() && i < count; ++i)
        out.push_back(places[i]->name + QStringLiteral(" ") + places[i]->iso2);
    return out;
}

// Builds a place from UTF-8 literals. The state, iso3 and timeZone fields keep their defaults, so
// a test that searches by them has to set them afterwards.
TXPlace place(const char *name, const char *iso2, std::int64_t population, const char *country = "Testland",
              const char *province = "")
{
    TXPlace p;
    p.name = QString::fromUtf8(name);
    p.iso2 = QString::fromUtf8(iso2);
    p.country = QString::fromUtf8(country);
    p.province = QString::fromUtf8(province);
    p.population = population;
    return p;
}

} // namespace

TEST(Gazetteer, FoldsCaseAccentsAndPunctuation)
{
    // Accents alone do not cover these: ø, ł, æ and ß have no Unicode decomposition into a base
    // letter, so they need a mapping of their own. Punctuation turns into a space, runs of spaces
    // shrink to one and the ends are trimmed.
    const FoldCase cases[] = {
        {"Saint-Étienne", "saint etienne"}, {"ZÜRICH", "zurich"},       {"Kraków", "krakow"},
        {"Ærøskøbing", "aeroskobing"},      {"São Paulo", "sao paulo"}, {"  Ho   Chi  Minh City ", "ho chi minh city"},
        {"Łódź", "lodz"},                   {"Straße", "strasse"},      {"Reykjavík", "reykjavik"},
        {"N'Djamena", "n djamena"},         {"İstanbul", "istanbul"},
    };
    for (const FoldCase &c : cases)
        EXPECT_EQ(TXGazetteer::fold(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
}

TEST(Gazetteer, RanksWholeNameThenStartThenWordThenAnywhereAndByPopulationWithin)
{
    TXGazetteer g;
    // The kind of match outranks population: Springfield Gardens with 50 people comes before West
    // Springfield with 5,000,000, and Nospringfield with 8,000,000 comes last because it matches
    // only inside a word. Population decides between the two Springfields, 200 before 100.
    // Westfield is the largest but does not contain the query, so it must not appear.
    g.setPlaces({place("Westfield", "AA", 9'000'000), place("Springfield", "AA", 100),
                 place("West Springfield", "AA", 5'000'000), place("Springfield Gardens", "AA", 50),
                 place("Springfield", "BB", 200), place("Nospringfield", "AA", 8'000'000)});
    EXPECT_EQ(names(g.search(QStringLiteral("springfield"))),
              (std::vector<QString>{"Springfield BB", "Springfield AA", "Springfield Gardens AA", "West Springfield AA",
                                    "Nospringfield AA"}));
    // The limit has to cut the list after ranking, since the two places kept are among the
    // smallest.
    EXPECT_EQ(names(g.search(QStringLiteral("SPRINGFIELD"), 2)), (std::vector<QString>{"Springfield BB", "Springfield AA"}));
    EXPECT_TRUE(g.search(QStringLiteral("")).empty());
    // An empty string is contained in every name, so a plain substring test would list all six
    // places for a query that folds to nothing.
    EXPECT_TRUE(g.search(QStringLiteral(" ,, ")).empty());
    EXPECT_TRUE(g.search(QStringLiteral("Atlantis")).empty());
}

TEST(Gazetteer, ThePartAfterACommaNamesCountryProvinceStateOrCode)
{
    TXGazetteer g;
    std::vector<TXPlace> places = {place("Paris", "FR", 2'000'000, "France", "Île-de-France"),
                                   place("Paris", "US", 25'000, "United States of America", "Texas"),
                                   place("Paris", "CA", 12'000, "Canada", "Ontario")};
    // Only the American entry gets these two fields; the "tx" and "USA" queries below rely on
    // them.
    places[1].state = QStringLiteral("TX");
    places[1].iso3 = QStringLiteral("USA");
    g.setPlaces(places);
    EXPECT_EQ(names(g.search(QStringLiteral("Paris, Texas"))), std::vector<QString>{"Paris US"});
    EXPECT_EQ(names(g.search(QStringLiteral("paris, tx"))), std::vector<QString>{"Paris US"});
    EXPECT_EQ(names(g.search(QStringLiteral("paris, USA"))), std::vector<QString>{"Paris US"});
    // The stored country is "United States of America", so part of the name has to be enough.
    EXPECT_EQ(names(g.search(QStringLiteral("paris, united states"))), std::vector<QString>{"Paris US"});
    EXPECT_EQ(names(g.search(QStringLiteral("Paris,Ontario"))), std::vector<QString>{"Paris CA"});
    // The qualifier is compared in folded form too, or the accent and hyphens of the stored
    // province would prevent a match.
    EXPECT_EQ(names(g.search(QStringLiteral("paris, ile de france"))), std::vector<QString>{"Paris FR"});
    // Without a comma, the trailing word can still narrow the search by country.
    EXPECT_EQ(names(g.search(QStringLiteral("paris canada"))), std::vector<QString>{"Paris CA"});
    // A qualifier that fits nothing gives no results instead of falling back to the bare name,
    // while an empty one, as in the next check, filters nothing and leaves all three.
    EXPECT_TRUE(g.search(QStringLiteral("Paris, Japan")).empty());
    EXPECT_EQ(g.search(QStringLiteral("paris,")).size(), 3u);
}

TEST(Gazetteer, TheShippedListFindsPlacesByTheirOwnAndPlainSpelling)
{
    const TXGazetteer &g = TXGazetteer::shared();
    // Stops here with the load error if the list is absent or short, before the cases fail one by
    // one.
    ASSERT_GT(g.places().size(), 5000u) << g.loadError().toStdString();
    // The "york" case checks the ranking on real data: York matches as a whole name and must beat
    // the far larger New York, which matches by one word.
    const struct
    {
        const char *query;
        const char *first;  // name and ISO code of the first result
        const char *zone;
    } cases[] = {
        {"zurich", "Zürich CH", "Europe/Zurich"},   {"Zürich", "Zürich CH", "Europe/Zurich"},
        {"krakow", "Kraków PL", "Europe/Warsaw"},   {"paris", "Paris FR", "Europe/Paris"},
        {"new york", "New York US", "America/New_York"}, {"york", "York GB", "Europe/London"},
        {"Portland, Australia", "Portland AU", "Australia/Melbourne"}, {"tokyo", "Tokyo JP", "Asia/Tokyo"},
    };
    for (const auto &c : cases) {
        const std::vector<const TXPlace *> results = g.search(QString::fromUtf8(c.query));
        ASSERT_FALSE(results.empty()) << c.query;
        EXPECT_EQ(names(results, 1).front(), QString::fromUtf8(c.first)) << c.query;
        EXPECT_EQ(results.front()->timeZone, QString::fromUtf8(c.zone)) << c.query;
        // A zone name may equal the expected text and still be unknown to Qt on this machine,
        // which would make it useless for converting times.
        EXPECT_TRUE(QTimeZone(results.front()->timeZone.toUtf8()).isValid()) << c.query;
    }
}

TEST(Gazetteer, ADamagedListIsRefusedWithTheLineThatIsWrong)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("places.tsv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# comment\nParis\t\t\tFrance\tFR\tFRA\t48.86\t2.33\t4957588\tEurope/Paris\n"
               "Nowhere\t\t\tX\tXX\tXXX\t95.0\t0\t1\tUTC\n");
    // Closing writes out the buffered text; load() opens the file by path and would otherwise see
    // it incomplete.
    file.close();
    TXGazetteer g;
    QString error;
    EXPECT_FALSE(g.load(path, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("line 3"))) << error.toStdString();
    EXPECT_FALSE(g.load(dir.filePath(QStringLiteral("missing.tsv")), &error));
    // The valid Paris row must not survive from the refused list.
    EXPECT_TRUE(g.isEmpty());
}

namespace {

struct ZoneCase
{
    const char *a;
    const char *b;
    const char *at;  // ISO 8601
    bool match;
};

} // namespace

TEST(Gazetteer, TimeZonesMatchByOffsetDaylightSavingAndNextTransition)
{
    // Tokyo and Seoul have no coming transition at all, which must count as equal. Denver and
    // Phoenix are both at UTC-7 in January, but in June Denver is at UTC-6, so they differ in
    // either season. An invalid zone must not match a valid one.
    const ZoneCase cases[] = {
        {"Europe/Paris", "Europe/Berlin", "2024-06-21T12:00:00Z", true},
        {"Europe/London", "Europe/Lisbon", "2024-06-21T12:00:00Z", true},
        {"America/Chicago", "America/Winnipeg", "2024-06-21T12:00:00Z", true},
        // The same offset now, but only one of them changes in March.
        {"Europe/Paris", "Africa/Lagos", "2024-01-15T12:00:00Z", false},
        {"America/Denver", "America/Phoenix", "2024-01-15T12:00:00Z", false},
        {"America/Denver", "America/Phoenix", "2024-06-21T12:00:00Z", false},
        // Both on daylight saving time with the same offset, changing back on different days.
        {"America/New_York", "America/Havana", "2024-06-21T12:00:00Z", false},
        {"Asia/Tokyo", "Asia/Seoul", "2024-06-21T12:00:00Z", true},
        {"Asia/Tokyo", "Europe/Paris", "2024-06-21T12:00:00Z", false},
        {"Nowhere/Invalid", "Europe/Paris", "2024-06-21T12:00:00Z", false},
    };
    for (const ZoneCase &c : cases) {
        // The trailing Z makes this a UTC time, so the result does not depend on the zone of the
        // machine.
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(c.at), Qt::ISODate);
        EXPECT_EQ(TXTimeZonesMatch(QTimeZone(c.a), QTimeZone(c.b), at), c.match) << c.a << " " << c.b << " " << c.at;
    }
}

TEST(WorldMap, TheShippedMapHasLandAtTwoScalesAndBorders)
{
    const TXWorldMap &map = TXWorldMap::shared();
    ASSERT_EQ(map.layers().size(), 3u);
    const TXWorldMap::Layer *coarse = map.layer(TXWorldMap::Kind::Land, 110);
    const TXWorldMap::Layer *fine = map.layer(TXWorldMap::Kind::Land, 50);
    ASSERT_TRUE(coarse && fine);
    EXPECT_EQ(coarse->scale, 110);
    EXPECT_EQ(fine->scale, 50);
    EXPECT_NE(map.layer(TXWorldMap::Kind::Borders, 110), nullptr);
    size_t points = 0;
    for (const auto &shape : fine->shapes)
        points += shape.points.size();
    EXPECT_GT(points, 50000u);
    // Some outline holds Paris's surroundings, and none reaches off the Earth.
    bool france = false;
    for (const auto &shape : fine->shapes) {
        // Points are longitude as x and latitude as y. In a QRectF top is the smaller y, so here
        // top is the southern edge and bottom the northern one.
        EXPECT_TRUE(shape.bounds.left() >= -180 && shape.bounds.right() <= 180 && shape.bounds.top() >= -90
                    && shape.bounds.bottom() <= 90);
        france = france || shape.points.containsPoint(QPointF(2.35, 48.85), Qt::OddEvenFill);
    }
    EXPECT_TRUE(france);
}

TEST(WorldMap, DamagedDataIsRefusedNotRead)
{
    QFile file(TXGeoDataPath(QStringLiteral("world-map.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    TXWorldMap map;
    QString error;
    // The unaltered bytes must load first; otherwise the refusals below could come from something
    // other than the damage.
    ASSERT_TRUE(map.loadData(good, &error)) << error.toStdString();
    // Covers data cut short, foreign data and a single surplus byte at the end. The last entry
    // passes its length because it contains zero bytes, at which the plain constructor would stop.
    const QByteArray damaged[] = {good.left(good.size() / 2), good.left(4), QByteArray("PNG\x89 not a map"),
                                  good + QByteArray("x"), QByteArray("TXWM\x02\x00\x01\x00", 8)};
    for (const QByteArray &data : damaged) {
        // A new map for each round, so that empty layers show nothing was kept from the refused
        // data.
        TXWorldMap other;
        EXPECT_FALSE(other.loadData(data, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(other.layers().empty());
    }
}
