#pragma once

#include "Location/TXCoordinateRegion.h"
#include "Location/TXGazetteer.h"

#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

// One search result: a place of the gazetteer. Telephone number and web address are there for
// the picker's choice between results; the gazetteer knows neither, so both are always empty.
struct TXMapItem
{
    TXPlace placemark;
    QTimeZone timeZone;
    QString phoneNumber;
    QUrl url;
};

struct TXLocalSearchRequest
{
    QString naturalLanguageQuery;
    TXCoordinateRegion region;
};

// A place search over the shipped gazetteer, answered from the event loop like a search that
// goes out and comes back. No match is an error, as no result is an answer nobody can use.
class TXLocalSearch : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(const std::optional<std::vector<TXMapItem>> &response, const QString &error)>;

    explicit TXLocalSearch(TXLocalSearchRequest request, const TXGazetteer *gazetteer = nullptr,
                           QObject *parent = nullptr);
    void start(Completion completion);

    static constexpr size_t kMaximumResults = 10;

private:
    TXLocalSearchRequest m_request;
    const TXGazetteer *m_gazetteer;
};
