#pragma once

#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <memory>
#include <vector>

struct TXPlace
{
    QString name;
    QString province;
    QString state;    // US state code, else empty
    QString country;
    QString iso2;
    QString iso3;
    double latitude = 0.0;
    double longitude = 0.0;
    std::int64_t population = 0;
    QString timeZone;  // IANA name; empty when unknown
};

// The shipped list of the world's towns and cities (places.tsv), searched offline. Matching
// ignores case, accents and punctuation; "Name, Country" (or province, state, ISO code) narrows
// by the text after the comma. Results come by match quality (whole name, start of the name,
// start of a word, anywhere), then by population.
class TXGazetteer
{
public:
    // The shipped list, read on first use; empty (with the error logged) when it cannot be read.
    static const TXGazetteer &shared();

    // Reads a list; false with `error` set when the file cannot be read or holds no place.
    bool load(const QString &path, QString *error = nullptr);
    // For tests: places given directly.
    void setPlaces(std::vector<TXPlace> places);

    const std::vector<TXPlace> &places() const { return m_places; }
    bool isEmpty() const { return m_places.empty(); }
    const QString &loadError() const { return m_loadError; }

    std::vector<const TXPlace *> search(const QString &query, size_t limit = 20) const;

    // Lower case, without accents and with punctuation as single spaces: "Saint-Étienne" and
    // "saint etienne" fold alike.
    static QString fold(const QString &text);

private:
    struct Folded
    {
        QString name, province, state, country, iso2, iso3;
    };
    enum Quality { Whole, Start, WordStart, Anywhere, None };
    static Quality nameQuality(const QString &name, const QString &query);
    static bool qualifierMatches(const Folded &place, const QString &qualifier);
    void searchSplit(const QString &name, const QString &qualifier,
                     std::vector<std::pair<int, const TXPlace *>> &matches) const;

    std::vector<TXPlace> m_places;
    std::vector<Folded> m_folded;
    QString m_loadError;
};

// Whether two zones agree now: the same offset from UTC, the same daylight-saving offset and
// the same next transition (or neither has one).
bool TXTimeZonesMatch(const QTimeZone &a, const QTimeZone &b, const QDateTime &now);
