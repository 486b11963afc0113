// tenebrixctl location: where the sun schedules are computed for, the place search, and setting
// the position as the location picker does.
#include "Ctl/CtlApplication.h"
#include "Ctl/CtlCommand.h"

#include "Foundation/QVUserDefaults.h"
#include "Location/TXGazetteer.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <optional>

namespace {

nlohmann::ordered_json placeJSON(const TXPlace &place)
{
    return {{"name", place.name.toStdString()},
            {"province", place.province.toStdString()},
            {"country", place.country.toStdString()},
            {"latitude", place.latitude},
            {"longitude", place.longitude},
            {"timeZone", place.timeZone.toStdString()},
            {"population", place.population}};
}

// Shows the position that the shared calculator works with. `source` follows from
// `unknownPosition`: "timeZone" when no position is known, "settings" otherwise.
int runShow()
{
    const TXSunriseSunsetCalculator &calculator = TXSunriseSunsetCalculator::sharedCalculator();
    nlohmann::ordered_json result;
    result["latitude"] = calculator.latitude();
    result["longitude"] = calculator.longitude();
    result["unknownPosition"] = calculator.unknownPosition();
    result["source"] = calculator.unknownPosition() ? "timeZone" : "settings";
    return ctlWriteOutput(result.dump(2) + "\n", "the location");
}

int runSearch(const std::string &query, size_t limit)
{
    const TXGazetteer &gazetteer = TXGazetteer::shared();
    // An empty gazetteer means that it did not load, which is a failure; a query without a match
    // is not one and gives an empty array.
    if (gazetteer.isEmpty()) {
        ctlError(gazetteer.loadError().toStdString());
        return CtlExitFailure;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TXPlace *place : gazetteer.search(QString::fromStdString(query), limit))
        list.push_back(placeJSON(*place));
    return ctlWriteOutput(list.dump(2) + "\n", "the places");
}

// Settles on one position, from a place or from two numbers, checks it, then hands it to the
// running application or stores it itself. Each usage mistake returns before anything is changed.
int runSet(const CtlArguments::Location &options)
{
    double latitude = 0.0;
    double longitude = 0.0;
    std::optional<TXPlace> chosen;
    if (options.place) {
        // One coordinate beside --place is enough to be refused, since it would otherwise be
        // dropped in silence.
        if (options.latitude || options.longitude) {
            ctlError("give either LATITUDE LONGITUDE or --place, not both");
            return CtlExitUsage;
        }
        const TXGazetteer &gazetteer = TXGazetteer::shared();
        if (gazetteer.isEmpty()) {
            ctlError(gazetteer.loadError().toStdString());
            return CtlExitFailure;
        }
        // With a limit of 1 the search's first match is taken, even if the query fits several
        // places; the answer printed at the end shows which one it was.
        const std::vector<const TXPlace *> found = gazetteer.search(QString::fromStdString(*options.place), 1);
        if (found.empty()) {
            ctlError("no place matches '" + *options.place + "'; try 'tenebrixctl location search'");
            return CtlExitFailure;
        }
        // Copied out of the search result, as the answer needs the place after this block has
        // ended.
        chosen = *found.front();
        latitude = chosen->latitude;
        longitude = chosen->longitude;
    } else if (options.latitude && options.longitude) {
        latitude = *options.latitude;
        longitude = *options.longitude;
    } else {
        // Reached with no coordinate and also with just one of the two.
        ctlError("give LATITUDE LONGITUDE or --place QUERY");
        return CtlExitUsage;
    }
    // Written as a negated "within range" so that NaN is refused too: each comparison with NaN is
    // false, and `> 90.0` would let it through. Exactly 90 and -90 pass. A place's coordinates go
    // through the same checks.
    if (!(std::fabs(latitude) <= 90.0)) {
        ctlError("the latitude must lie between -90 and 90 degrees");
        return CtlExitUsage;
    }
    if (!(std::fabs(longitude) <= 180.0)) {
        ctlError("the longitude must lie between -180 and 180 degrees");
        return CtlExitUsage;
    }

    if (ctlApplicationIsRunning()) {
        // The running application keeps the settings; writing the file beside it would be undone.
        ctlCallApplication(QStringLiteral("SetLocation"), {latitude, longitude});
    } else {
        TXSunriseSunsetCalculator::sharedCalculator().setLatitude(latitude, longitude, true);
        // Written out now, so that a settings file that cannot be written becomes this command's
        // failure.
        if (!QVUserDefaults::standardUserDefaults().synchronize()) {
            ctlError("cannot write the settings file");
            return CtlExitFailure;
        }
    }
    nlohmann::ordered_json result;
    result["latitude"] = latitude;
    result["longitude"] = longitude;
    // The key `place` is present only when the position came from --place.
    if (chosen)
        result["place"] = placeJSON(*chosen);
    return ctlWriteOutput(result.dump(2) + "\n", "the location");
}

const CtlCommandRegistration locationRegistration{{"location", [](const CtlArguments &arguments) {
    const std::string &which = arguments.command.at(1);
    if (which == "show")
        return runShow();
    if (which == "search")
        return runSearch(arguments.location.query, arguments.location.limit);
    return runSet(arguments.location);
}}};

} // namespace
