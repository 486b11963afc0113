/*
 * Prints the sunrises and sunsets before and after one moment, for the stored position or for one
 * given on the command line. The options are all checked first, then the shared calculator is set
 * up and asked four times about the same moment. JSON gives the times in ISO 8601 and the text
 * form in the calendar's time zone. A missing time is a valid result in both.
 */
#include "Ctl/CtlCommand.h"

#include "Foundation/QVCalendar.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVDate.h"
#include "Foundation/QVUserDefaults.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

namespace {

std::string localText(QVDate date)
{
    const QDateTime local = QVQDateTimeFromDate(date).toTimeZone(QVCalendar::timeZone());
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t")).toStdString();
}

// The sign becomes a letter: -33.8688 with 'N' and 'S' gives "33.8688° S". Zero takes the positive
// letter.
std::string coordinateText(double value, char positive, char negative)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f° %c", std::fabs(value), value < 0 ? negative : positive);
    return buffer;
}

// No date becomes null, so the key stays in the object.
nlohmann::ordered_json dateJSON(const QVOptionalDate &date)
{
    if (!date)
        return nullptr;
    return QVISO8601StringFromDate(*date).toStdString();
}

int runSun(const CtlArguments::Sun &options)
{
    // Both or neither: from here on, a latitude implies a longitude, and the code below tests just
    // the latitude before it reads both.
    if (options.latitude.has_value() != options.longitude.has_value()) {
        ctlError("--latitude and --longitude must be given together");
        return CtlExitUsage;
    }
    // The negated comparison refuses NaN as well, which `> 90.0` would let pass.
    if (options.latitude && !(std::fabs(*options.latitude) <= 90.0)) {
        ctlError("--latitude must lie between -90 and 90 degrees");
        return CtlExitUsage;
    }
    if (options.longitude && !(std::fabs(*options.longitude) <= 180.0)) {
        ctlError("--longitude must lie between -180 and 180 degrees");
        return CtlExitUsage;
    }
    QVDate at = 0;
    if (options.at) {
        const QVOptionalDate parsed = QVDateFromISO8601String(QString::fromStdString(*options.at));
        if (!parsed) {
            ctlError("cannot read --at '" + *options.at
                     + "': give an ISO 8601 date and time with Z or an offset, e.g. 2024-06-21T22:00:00+02:00");
            return CtlExitUsage;
        }
        at = *parsed;
    } else {
        // Read once, so that the four answers and the printed "At" line refer to the same moment.
        at = QVClock::shared().now();
    }

    TXSunriseSunsetCalculator &calculator = TXSunriseSunsetCalculator::sharedCalculator();
    // Worked out before the position is replaced below, as it describes the one that the
    // calculator started with.
    const char *source = calculator.unknownPosition() ? "guessed from the time zone" : "stored in the settings";
    if (options.latitude) {
        // For this run only: a script asking about another place must not move the user's schedule.
        calculator.setLatitude(*options.latitude, *options.longitude, false);
        source = "given on the command line";
    }

    const QVOptionalDate nextSunrise = calculator.nextSunriseAfterDate(at);
    const QVOptionalDate nextSunset = calculator.nextSunsetAfterDate(at);
    const QVOptionalDate previousSunrise = calculator.previousSunriseBeforeDate(at);
    const QVOptionalDate previousSunset = calculator.previousSunsetBeforeDate(at);

    if (options.format == "json") {
        nlohmann::ordered_json result;
        // Read back from the calculator and not from the options, so the output names the position
        // used, whether given or stored.
        result["latitude"] = calculator.latitude();
        result["longitude"] = calculator.longitude();
        result["unknownPosition"] = calculator.unknownPosition();
        result["at"] = QVISO8601StringFromDate(at).toStdString();
        result["nextSunrise"] = dateJSON(nextSunrise);
        result["nextSunset"] = dateJSON(nextSunset);
        result["previousSunrise"] = dateJSON(previousSunrise);
        result["previousSunset"] = dateJSON(previousSunset);
        std::cout << result.dump(2) << std::endl;
        return CtlExitOK;
    }

    // A date can be missing where the sun stays above or below the horizon, as near the poles in
    // summer and winter; the line then says so and is not left out.
    const auto line = [](const char *label, const QVOptionalDate &date) {
        std::cout << label << (date ? localText(*date) : std::string("none (no crossing of the horizon near this date)"))
                  << "\n";
    };
    std::cout << "Position:         " << coordinateText(calculator.latitude(), 'N', 'S') << ", "
              << coordinateText(calculator.longitude(), 'E', 'W') << " (" << source << ")\n";
    std::cout << "At:               " << localText(at) << "\n";
    line("Previous sunrise: ", previousSunrise);
    line("Previous sunset:  ", previousSunset);
    line("Next sunrise:     ", nextSunrise);
    line("Next sunset:      ", nextSunset);
    std::cout.flush();
    return CtlExitOK;
}

const CtlCommandRegistration sunRegistration{
    {"sun", [](const CtlArguments &arguments) { return runSun(arguments.sun); }}};

} // namespace
