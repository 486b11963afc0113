/*
 * Computes sunrise and sunset moments for an observer's position and searches day by day for the
 * one next to a given date. The position comes from the settings or is guessed from the time zone
 * on construction, and setLatitude can replace it. A query turns its date into a day number, runs
 * sunArc for the days around it and returns the first event strictly on the wanted side. No event
 * is cached, so a new position counts from the next query.
 */
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include "Foundation/QVAssert.h"
#include "Foundation/QVCalendar.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVNotificationCenter.h"
#include "Foundation/QVUserDefaults.h"

#include <QtGlobal>

#include <cmath>
#include <memory>

const QString TXSunriseSunsetCalculator::LocationChangedNotification =
    QStringLiteral("TXSunriseSunsetCalculatorLocationChanged");
const QString TXSunriseSunsetCalculator::LatitudeKey = QStringLiteral("TXLocationLatitude");
const QString TXSunriseSunsetCalculator::LongitudeKey = QStringLiteral("TXLocationLongitude");

namespace {

constexpr const char *kCalculatorAssertFile = "Sunset & Sunrise/TXSunriseSunsetCalculator";

constexpr double RADEG = 57.29577951308232;
constexpr double DEGRAD = 0.017453292519943295;

double sind(double x) { return std::sin(x * DEGRAD); }
double cosd(double x) { return std::cos(x * DEGRAD); }
double rev(double x) { return x - std::floor(x * 0.002777777777777778) * 360.0; }
// Gives -180 up to but not including 180, where rev gives 0 to 360: 350 becomes -10 here, while
// rev turns -30 into 330.
double rev180(double x) { return x - std::floor(x * 0.002777777777777778 + 0.5) * 360.0; }

// When result is not 0, rise and set do not describe events, so result has to be checked first.
struct SunArc
{
    int result = 0;     // -1 below the altitude all day, +1 above it all day, 0 crosses it
    double rise = 0.0;  // hours UT from 0 h UT of the day; may lie outside 0...24
    double set = 0.0;
};

// Compact solar-position model evaluated at 0 h UT of day `day`, with the sun's upper limb.
SunArc sunArc(int32_t day, double longitude, double latitude, double altitude)
{
    const double D = static_cast<double>(day);

    // These constants are those of M and w below added up, plus 180 (356.047 + 282.9404 + 180 =
    // 818.9874), so a change there must be carried over here.
    const double G = rev(0.985647352 * D + 818.9874);
    const double S = rev(G + 180.0 + longitude);

    const double M = rev(0.9856002585 * D + 356.047);
    const double w = 4.70935e-5 * D + 282.9404;
    const double e = 0.016709 - 1.151e-9 * D;

    // One correction step approximates the eccentric anomaly without iterating, which works
    // because e is only about 0.017.
    const double E = M + (1.0 + e * cosd(M)) * (sind(M) * (e * RADEG));

    double x = cosd(E) - e;
    double y = std::sqrt(1.0 - e * e) * sind(E);
    const double r = std::sqrt(y * y + x * x);
    double L = std::atan2(y, x) * RADEG + w;
    if (L >= 360.0)
        L -= 360.0;

    x = r * cosd(L);
    y = r * sind(L);
    const double obliquity = 23.4393 - 3.563e-7 * D;
    // z must be taken before the next line overwrites y, since both derive from the unrotated y.
    const double z = y * sind(obliquity);
    y = y * cosd(obliquity);
    const double RA = std::atan2(y, x) * RADEG;
    const double declination = std::atan2(z, std::sqrt(x * x + y * y)) * RADEG;

    // Without the wrap, a difference of 355 degrees would put the transit at -11.67 hours; as -5
    // degrees it gives 12.33.
    const double T = rev180(S - RA) / -15.0 + 12.0;

    // The sun's centre is lower than its upper limb by the apparent radius, which shrinks with
    // distance. At r = 1 and altitude -35/60 the target is about -0.85 degrees.
    const double h = altitude + (-0.2666 / r);

    const double c = (sind(h) - sind(declination) * sind(latitude)) / (cosd(declination) * cosd(latitude));

    SunArc arc;
    double t;
    if (c >= 1.0) {
        arc.result = -1;
        t = 0.0;
    } else if (c <= -1.0) {
        arc.result = 1;
        t = 12.0;
    } else {
        t = std::acos(c) * RADEG / 15.0;
        arc.result = 0;
    }
    // Left unwrapped on purpose: T = 2 and t = 6 give a rise at -4, which is 20 h UT on the day
    // before.
    arc.rise = T - t;
    arc.set = T + t;
    return arc;
}

// Whole days since the reference date, truncated toward zero. The day numbers a search needs
// must fit a signed 32-bit integer; far outside that (beyond some five million years, or a
// date that is not a number) there is no answer.
std::optional<int64_t> dayIndex(QVDate date)
{
    constexpr double kLimit = 1.5e14;
    // The negated comparison also catches NaN. The limit is about 1.74e9 days, leaving room for
    // the 371 the searches add at most.
    if (!(std::fabs(date) < kLimit))
        return std::nullopt;
    const int64_t t = static_cast<int64_t>(date);
    return t / 86400;
}

// Latitude -90...90, longitude -180...180, both finite: anything else would make the solar
// computation meaningless (and NaN leaves the searches with an answer they cannot place).
bool usablePosition(double latitude, double longitude)
{
    return std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 180.0;
}

// Writes the outputs only on success and as a pair; one missing or unusable value discards both.
bool guessFromSettings(double &latitude, double &longitude)
{
    const QVUserDefaults &defaults = QVUserDefaults::standardUserDefaults();
    const QVPlistValue lat = defaults.objectForKey(TXSunriseSunsetCalculator::LatitudeKey);
    const QVPlistValue lon = defaults.objectForKey(TXSunriseSunsetCalculator::LongitudeKey);
    if (lat.isNone() || lon.isNone())
        return false;
    // A damaged value must not put the observer at 0/0 as if the user had chosen it.
    if (!lat.isNumber() || !lon.isNumber() || lat.type() == QVPlistValue::Type::Bool
        || lon.type() == QVPlistValue::Type::Bool)
        return false;
    const double a = lat.toReal();
    const double b = lon.toReal();
    if (!usablePosition(a, b)) {
        qWarning("Stored location %g, %g is not a position on Earth; guessing it from the time zone", a, b);
        return false;
    }
    latitude = a;
    longitude = b;
    return true;
}

std::unique_ptr<TXSunriseSunsetCalculator> &calculatorInstance()
{
    static std::unique_ptr<TXSunriseSunsetCalculator> instance;
    return instance;
}

} // namespace

TXSunriseSunsetCalculator &TXSunriseSunsetCalculator::sharedCalculator()
{
    auto &instance = calculatorInstance();
    if (!instance)
        instance = std::make_unique<TXSunriseSunsetCalculator>();
    return *instance;
}

void TXSunriseSunsetCalculator::resetSharedCalculator()
{
    calculatorInstance().reset();
}

TXSunriseSunsetCalculator::TXSunriseSunsetCalculator()
{
    if (guessFromSettings(m_latitude, m_longitude)) {
        m_unknownPosition = false;
    } else {
        m_unknownPosition = true;
        const QVCalendar::TimeZoneFacts facts = QVCalendar::timeZoneFacts(QVClock::shared().now());
        if (facts.daylightSavingOffset > 0)
            m_latitude = 40.0;
        else if (facts.daylightSavingOffset < 0)
            m_latitude = -25.0;
        else
            m_latitude = 0.0;
        double s = facts.secondsFromGMT;
        // Longitude follows standard time: 7200 seconds with a 3600 daylight saving offset in
        // force leaves 3600, which is 15 degrees east.
        if (facts.isDaylightSavingTime)
            s -= facts.daylightSavingOffset;
        double f = s / 86400.0;
        // An offset of 13 hours gives 0.5417, wrapped to -0.4583, hence longitude -165 and not
        // 195.
        while (f > 0.5)
            f -= 1.0;
        while (f < -0.5)
            f += 1.0;
        m_longitude = f * 360.0;
    }
    m_altitude = -35.0 / 60.0;
}

bool TXSunriseSunsetCalculator::setLatitude(double latitude, double longitude, bool permanently)
{
    if (!usablePosition(latitude, longitude)) {
        qWarning("Refusing location %g, %g: latitude must lie within -90...90 and longitude within -180...180",
                 latitude, longitude);
        return false;
    }
    m_unknownPosition = false;
    m_latitude = latitude;
    m_longitude = longitude;
    if (permanently) {
        QVUserDefaults &defaults = QVUserDefaults::standardUserDefaults();
        defaults.setDouble(LatitudeKey, latitude);
        defaults.setDouble(LongitudeKey, longitude);
    }
    // Posted last, so that an observer asking for events at once gets those of the new position.
    QVNotificationCenter::defaultCenter().post(LocationChangedNotification, this);
    return true;
}

QVOptionalDate TXSunriseSunsetCalculator::_eventDateForDay(int32_t day, Event event) const
{
    const SunArc arc = sunArc(day, m_longitude, m_latitude, m_altitude);
    if (arc.result != 0)
        return std::nullopt;
    const double hours = event == Event::Rise ? arc.rise : arc.set;
    // Day 367 starts at second 0 of the date scale, so day 368 with a rise at -4 hours yields
    // 86400 - 14400 = 72000.
    return hours * 3600.0 + (static_cast<double>(day) - 367.0) * 86400.0;
}

QVOptionalDate TXSunriseSunsetCalculator::_sunriseDateForDay(int32_t day) const
{
    return _eventDateForDay(day, Event::Rise);
}

QVOptionalDate TXSunriseSunsetCalculator::_sunsetDateForDay(int32_t day) const
{
    return _eventDateForDay(day, Event::Set);
}

QVOptionalDate TXSunriseSunsetCalculator::_nextEventAfterDate(QVDate date, Event event) const
{
    const std::optional<int64_t> q = dayIndex(date);
    if (!q)
        return std::nullopt;
    QVOptionalDate candidate;
    // Starts two days early because an event may fall outside its own day and dayIndex rounds
    // dates before the reference date up (-3600 gives 0, not -1). Ascending order makes the
    // earliest match win. No result means no event in these seven days, as in polar day or night.
    for (int k = -2; k <= 4; ++k) {
        candidate = _eventDateForDay(static_cast<int32_t>(*q + 367 + k), event);
        if (candidate && *candidate > date)
            return candidate;
    }
    QV_ASSERT_TEXT(!candidate, "date == nil", kCalculatorAssertFile);
    return std::nullopt;
}

QVOptionalDate TXSunriseSunsetCalculator::_previousEventBeforeDate(QVDate date, Event event) const
{
    const std::optional<int64_t> q = dayIndex(date);
    if (!q)
        return std::nullopt;
    QVOptionalDate candidate;
    // The mirror image: from two days after the date's day (367 + 2) down to four before it, so
    // the latest match wins.
    for (int k = 369; k >= 363; --k) {
        candidate = _eventDateForDay(static_cast<int32_t>(*q + k), event);
        if (candidate && *candidate < date)
            return candidate;
    }
    QV_ASSERT_TEXT(!candidate, "date == nil", kCalculatorAssertFile);
    return std::nullopt;
}

QVOptionalDate TXSunriseSunsetCalculator::nextSunriseAfterDate(QVDate date) const
{
    return _nextEventAfterDate(date, Event::Rise);
}

QVOptionalDate TXSunriseSunsetCalculator::nextSunsetAfterDate(QVDate date) const
{
    return _nextEventAfterDate(date, Event::Set);
}

QVOptionalDate TXSunriseSunsetCalculator::previousSunriseBeforeDate(QVDate date) const
{
    return _previousEventBeforeDate(date, Event::Rise);
}

QVOptionalDate TXSunriseSunsetCalculator::previousSunsetBeforeDate(QVDate date) const
{
    return _previousEventBeforeDate(date, Event::Set);
}
