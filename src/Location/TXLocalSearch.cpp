/*
 * Answers one place query from the event loop, through a completion that gets either a non-empty
 * list or an error text, never both.
 */
#include "Location/TXLocalSearch.h"

#include "Foundation/QVLocalization.h"

#include <QPointer>
#include <QTimer>

TXLocalSearch::TXLocalSearch(TXLocalSearchRequest request, const TXGazetteer *gazetteer, QObject *parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_gazetteer(gazetteer)
{
}

void TXLocalSearch::start(Completion completion)
{
    QPointer<TXLocalSearch> self(this);
    QTimer::singleShot(0, this, [self, completion = std::move(completion)] {
        if (!self)
            return;
        // A gazetteer passed in is not owned and must live until the search has run; without one
        // the shared list is used, which may be read from disk here.
        const TXGazetteer &gazetteer = self->m_gazetteer ? *self->m_gazetteer : TXGazetteer::shared();
        if (gazetteer.isEmpty()) {
            completion(std::nullopt, gazetteer.loadError().isEmpty() ? QVLocalizedString("The list of places is empty.")
                                                                     : gazetteer.loadError());
            return;
        }
        const std::vector<const TXPlace *> places = gazetteer.search(self->m_request.naturalLanguageQuery, kMaximumResults);
        if (places.empty()) {
            completion(std::nullopt, QVLocalizedString("No place called “%@” was found.").replace(QStringLiteral("%@"), self->m_request.naturalLanguageQuery.trimmed()));
            return;
        }
        std::vector<TXMapItem> items;
        // Places are copied out of the gazetteer in its order of rank, so the results do not
        // depend on its lifetime.
        for (const TXPlace *place : places)
            items.push_back({*place, QTimeZone(place->timeZone.toUtf8()), {}, {}});
        completion(items, {});
    });
}
