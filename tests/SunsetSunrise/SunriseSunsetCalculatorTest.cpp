/*
 * Checks the search for the next and previous sunrise and sunset against known times, then the
 * guess of a position from the time zone and the storing and refusing of positions. The calculator
 * is one shared object, so a test puts the time zone, the wall clock or the stored defaults in
 * place first, resets the calculator, and only then fetches it. References and pointers to it are
 * taken anew after a reset. The searches return an optional date, which is empty where the sun
 * neither rises nor sets or the start date is unusable.
 */
#include "TestEnvironment.h"

#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <QDateTime>

namespace {

// Builds an instant from UTC calendar fields, midnight by default, so expected values do not shift
// with the time zones that some tests set.
QVDate utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QVDateFromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()));
}

// Text for failure messages; an empty date becomes "none" instead of being dereferenced.
std::string show(const QVOptionalDate &date)
{
    return date ? QVISO8601StringFromDate(*date).toStdString() : std::string("none");
}

// Allows one second either way, as the expected times are whole seconds. The actual expression is
// evaluated once, into a_, while the expected one is evaluated again when the message is built. A
// missing date returns from the calling function, so the macro fits only functions that return
// void.
#define EXPECT_NEAR_DATE(actual, expected)                                             \
    do {                                                                               \
        const QVOptionalDate a_ = (actual);                                            \
        ASSERT_TRUE(a_.has_value()) << #actual << " has no date";                      \
        EXPECT_NEAR(*a_, (expected), 1.0) << #actual << " = " << show(a_) << ", want " \
                                          << show(QVOptionalDate(expected));           \
    } while (0)

class SunCalculator : public EngineTest
{
protected:
    // The calculator goes before the base fixture is taken down, so the next test does not inherit
    // this one's position.
    void TearDown() override
    {
        TXSunriseSunsetCalculator::resetSharedCalculator();
        EngineTest::TearDown();
    }

    // Gives a fresh calculator at the given place, set for this run only, so nothing is written to
    // the defaults. Each call resets the shared object: finish with the reference from one call
    // before making the next. The result of setLatitude is not checked here, so a place off the
    // map would leave the guessed position in force.
    TXSunriseSunsetCalculator &at(double latitude, double longitude)
    {
        TXSunriseSunsetCalculator::resetSharedCalculator();
        auto &calculator = TXSunriseSunsetCalculator::sharedCalculator();
        calculator.setLatitude(latitude, longitude, false);
        return calculator;
    }
};

} // namespace

TEST_F(SunCalculator, KnownSunrisesAndSunsets)
{
    struct Case
    {
        const char *place;
        double latitude, longitude;
        QVDate d;
        // The two previous events may be 0, meaning that they are not checked for that place.
        QVDate nextRise, nextSet, previousRise, previousSet;
    };
    // The searches start at midnight UT. For Paris the next sunrise is 03:46:55 the same day and
    // the previous one 03:46:43 the day before. In Sydney midnight UT is already mid-morning, so
    // the sunset at 06:53:57 comes before the sunrise at 21:00:13.
    const Case cases[] = {
        {"Paris", 48.8566, 2.3522, utc(2024, 6, 21), utc(2024, 6, 21, 3, 46, 55), utc(2024, 6, 21, 19, 57, 54),
         utc(2024, 6, 20, 3, 46, 43), utc(2024, 6, 20, 19, 57, 40)},
        {"40N 0E", 40.0, 0.0, utc(2024, 3, 20), utc(2024, 3, 20, 6, 3, 11), utc(2024, 3, 20, 18, 11, 45), 0, 0},
        // Sydney's winter sunrise has negative UT hours of the following day.
        {"Sydney", -33.87, 151.21, utc(2024, 6, 21), utc(2024, 6, 21, 21, 0, 13), utc(2024, 6, 21, 6, 53, 57), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        auto &calculator = at(c.latitude, c.longitude);
        EXPECT_NEAR_DATE(calculator.nextSunriseAfterDate(c.d), c.nextRise);
        EXPECT_NEAR_DATE(calculator.nextSunsetAfterDate(c.d), c.nextSet);
        if (c.previousRise != 0) {
            EXPECT_NEAR_DATE(calculator.previousSunriseBeforeDate(c.d), c.previousRise);
            EXPECT_NEAR_DATE(calculator.previousSunsetBeforeDate(c.d), c.previousSet);
        }
    }
}

TEST_F(SunCalculator, DayNumbersPlaceEventsOnTheirUTDay)
{
    // Day 1 is therefore 2000-01-01: 2000 had 366 days, which makes 2001-01-01 day 367, and
    // 2024-06-21 lies 8572 days after that.
    auto &paris = at(48.8566, 2.3522);
    // 2024-06-21 is day 8939; day 367 is 2001-01-01.
    EXPECT_NEAR_DATE(paris._sunriseDateForDay(8939), utc(2024, 6, 21, 3, 46, 55));
    EXPECT_NEAR_DATE(paris._sunsetDateForDay(8939), utc(2024, 6, 21, 19, 57, 54));
    // A midwinter sunrise in Paris, checked only to the hour; the point is that it falls on the
    // right day.
    const QVOptionalDate rise367 = paris._sunriseDateForDay(367);
    ASSERT_TRUE(rise367);
    EXPECT_GT(*rise367, utc(2001, 1, 1, 7));
    EXPECT_LT(*rise367, utc(2001, 1, 1, 8));

    auto &sydney = at(-33.87, 151.21);
    // The day number follows the local day, not the UT one. Sydney's sunrise of day 8939 falls at
    // about 21:00 UT on 20 June, so a search from midnight UT on the 21st has to go on to day
    // 8940.
    const QVOptionalDate rise = sydney._sunriseDateForDay(8939);
    ASSERT_TRUE(rise);
    EXPECT_LT(*rise, utc(2024, 6, 21));  // negative hours: on the previous UT day
}

TEST_F(SunCalculator, PolarDayAndNightHaveNoEvents)
{
    auto &calculator = at(78.0, 15.0);
    // At 78 degrees north December is all night and June all day. The sun does rise and set again
    // months later, but a search gives up with an empty answer instead of returning that distant
    // event.
    for (QVDate d : {utc(2024, 12, 15), utc(2024, 6, 15)}) {
        SCOPED_TRACE(show(d));
        EXPECT_FALSE(calculator.nextSunriseAfterDate(d));
        EXPECT_FALSE(calculator.nextSunsetAfterDate(d));
        EXPECT_FALSE(calculator.previousSunriseBeforeDate(d));
        EXPECT_FALSE(calculator.previousSunsetBeforeDate(d));
    }
    // At the equinox the same place has ordinary days.
    EXPECT_TRUE(calculator.nextSunriseAfterDate(utc(2024, 3, 20)));
}

TEST_F(SunCalculator, SearchesAreStrictAroundAnEvent)
{
    auto &calculator = at(48.8566, 2.3522);
    // The neighbouring events come from the same day functions the searches rest on, so they can
    // be compared exactly, without a tolerance.
    const QVDate rise = *calculator._sunriseDateForDay(8939);
    const QVDate nextDayRise = *calculator._sunriseDateForDay(8940);
    const QVDate previousDayRise = *calculator._sunriseDateForDay(8938);
    // An event is neither after nor before itself. That lets a caller pass a result back in as the
    // next start without getting the same event again.
    EXPECT_EQ(calculator.nextSunriseAfterDate(rise), nextDayRise);
    EXPECT_EQ(calculator.previousSunriseBeforeDate(rise), previousDayRise);
    // A millisecond to the other side is enough for the event itself to be found.
    EXPECT_EQ(calculator.nextSunriseAfterDate(rise - 0.001), rise);
    EXPECT_EQ(calculator.previousSunriseBeforeDate(rise + 0.001), rise);

    // Sunsets keep the same rule.
    const QVDate set = *calculator._sunsetDateForDay(8939);
    EXPECT_EQ(calculator.nextSunsetAfterDate(set), *calculator._sunsetDateForDay(8940));
    EXPECT_EQ(calculator.previousSunsetBeforeDate(set), *calculator._sunsetDateForDay(8938));
}

TEST_F(SunCalculator, ConsecutiveSearchesWalkDayByDay)
{
    // Over a year and at places east and west, each next event is the previous one's successor
    // about a day later, and the previous search finds the same events backwards.
    const std::pair<double, double> places[] = {{48.8566, 2.3522}, {-33.87, 151.21}, {37.77, -122.42}, {64.0, -21.9}};
    for (auto [latitude, longitude] : places) {
        SCOPED_TRACE(testing::Message() << latitude << "/" << longitude);
        auto &calculator = at(latitude, longitude);
        // 400 steps from here run into January 2001, so the walk crosses a new year twice and the
        // leap day of 2000.
        QVDate d = utc(1999, 12, 25);  // before the reference date too
        for (int i = 0; i < 400; ++i) {
            const QVOptionalDate next = calculator.nextSunsetAfterDate(d);
            ASSERT_TRUE(next);
            // Stops the test at once if the walk no longer moves forward.
            ASSERT_GT(*next, d);
            // Searching back from one second after the sunset has to land on exactly the same
            // value.
            EXPECT_EQ(calculator.previousSunsetBeforeDate(*next + 1.0), next);
            // The first search starts at midnight and not at a sunset, so its gap is not a whole
            // day. Later gaps may differ from a day by ten minutes, as the sunset shifts with the
            // season, most of all at 64 degrees north.
            if (i > 0) {
                EXPECT_NEAR(*next - d, 86400.0, 600.0);
            }
            const QVOptionalDate rise = calculator.nextSunriseAfterDate(d);
            ASSERT_TRUE(rise);
            EXPECT_LT(*rise - d, 86400.0 + 600.0);
            // The sunset just found becomes the next start; this advances only because the search
            // is strict.
            d = *next;
        }
    }
}

TEST_F(SunCalculator, UnusableDatesHaveNoEvents)
{
    auto &calculator = at(48.8566, 2.3522);
    // 1e300 is finite but far beyond any usable day number, so a check for NaN and infinity alone
    // would not catch it.
    for (QVDate d : {std::nan(""), double(INFINITY), -double(INFINITY), 1e300}) {
        EXPECT_FALSE(calculator.nextSunriseAfterDate(d));
        EXPECT_FALSE(calculator.previousSunsetBeforeDate(d));
    }
    // Beyond the signed 32-bit seconds range the search still works.
    const QVDate far = utc(2100, 6, 21);
    // A signed 32-bit count of seconds reaches about 68 years from its start, well short of 2100.
    const QVOptionalDate next = calculator.nextSunriseAfterDate(far);
    ASSERT_TRUE(next);
    EXPECT_GT(*next, far);
    EXPECT_LT(*next, far + 86400.0);
}

TEST_F(SunCalculator, GuessesThePositionFromTheTimeZone)
{
    struct Case
    {
        const char *zone;
        QVDate now;
        double latitude, longitude;
    };
    // Longitude is 15 degrees for each hour of the standard offset, without daylight saving. New
    // York in July is at -4 h, of which 1 h is daylight saving, so -5 h gives -75; Kolkata's 5.5 h
    // gives 82.5. UTC+14 would be 210, which becomes 210 - 360 = -150, while -180 stays as it is.
    // Latitude is 0 unless daylight saving is in force.
    const Case cases[] = {
        {"UTC+01:00", utc(2024, 7, 1), 0.0, 15.0},
        {"Europe/Paris", utc(2024, 1, 10), 0.0, 15.0},
        {"Europe/Paris", utc(2024, 7, 10), 40.0, 15.0},  // +2 h of which 1 h is daylight saving
        {"America/New_York", utc(2024, 7, 10), 40.0, -75.0},
        {"UTC", utc(2024, 7, 10), 0.0, 0.0},
        {"UTC+14:00", utc(2024, 7, 10), 0.0, -150.0},   // more than half a day east wraps round
        {"UTC-12:00", utc(2024, 7, 10), 0.0, -180.0},
        {"Asia/Kolkata", utc(2024, 7, 10), 0.0, 82.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " at " << show(c.now));
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid());
        QVCalendar::setTimeZone(zone);
        m_clock.setWallClock(c.now);
        // The zone and the clock have to be in place before the new calculator is made, since its
        // guess depends on both.
        TXSunriseSunsetCalculator::resetSharedCalculator();
        const auto &calculator = TXSunriseSunsetCalculator::sharedCalculator();
        // A guess still counts as an unknown position.
        EXPECT_TRUE(calculator.unknownPosition());
        EXPECT_DOUBLE_EQ(calculator.latitude(), c.latitude);
        EXPECT_DOUBLE_EQ(calculator.longitude(), c.longitude);
        // The altitude is the same in every row; it does not depend on the zone.
        EXPECT_DOUBLE_EQ(calculator.altitude(), -35.0 / 60.0);
    }
}

TEST_F(SunCalculator, LatitudeGuessFollowsTheSignOfDaylightSaving)
{
    // Sydney in January: daylight saving in force with a positive offset guesses 40 north.
    QVCalendar::setTimeZone(QTimeZone("Australia/Sydney"));
    // The guess looks at the sign of the daylight-saving offset, not at the hemisphere, so Sydney
    // lands in the north. Its standard offset of 10 h gives longitude 150.
    m_clock.setWallClock(utc(2024, 1, 10));
    TXSunriseSunsetCalculator::resetSharedCalculator();
    EXPECT_DOUBLE_EQ(TXSunriseSunsetCalculator::sharedCalculator().latitude(), 40.0);
    EXPECT_DOUBLE_EQ(TXSunriseSunsetCalculator::sharedCalculator().longitude(), 150.0);

    // Irish winter time is a negative daylight-saving offset in the time-zone database (+1 h
    // standard, 1 h off in winter): the southern guess, and the standard offset's longitude.
    QVCalendar::setTimeZone(QTimeZone("Europe/Dublin"));
    // The wall clock still stands at 10 January from the Sydney part, so these facts are for the
    // date the guess will use.
    const auto facts = QVCalendar::timeZoneFacts(utc(2024, 1, 10));
    // Skipping returns from the test here; the Sydney checks have already run.
    if (facts.daylightSavingOffset >= 0)
        GTEST_SKIP() << "this time-zone database has no negative daylight saving";
    TXSunriseSunsetCalculator::resetSharedCalculator();
    EXPECT_DOUBLE_EQ(TXSunriseSunsetCalculator::sharedCalculator().latitude(), -25.0);
    EXPECT_DOUBLE_EQ(TXSunriseSunsetCalculator::sharedCalculator().longitude(), 15.0);
}

TEST_F(SunCalculator, PositionSetForThisRunOrForGood)
{
    QVCalendar::setTimeZone(QTimeZone("UTC+01:00"));
    TXSunriseSunsetCalculator::resetSharedCalculator();
    // A pointer, because it has to be aimed at the new object after each reset.
    auto *calculator = &TXSunriseSunsetCalculator::sharedCalculator();
    ASSERT_TRUE(calculator->unknownPosition());

    {
        // Counts the notification from any sender, and the check on lastObject then shows that the
        // calculator sent it. The block ends the counting before the next change.
        NotificationCounter changed(TXSunriseSunsetCalculator::LocationChangedNotification);
        calculator->setLatitude(51.5, -0.12, false);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.lastObject(), calculator);
    }
    EXPECT_FALSE(calculator->unknownPosition());
    EXPECT_EQ(calculator->latitude(), 51.5);
    EXPECT_EQ(calculator->longitude(), -0.12);
    EXPECT_FALSE(m_defaults->hasStoredValue(TXSunriseSunsetCalculator::LatitudeKey));
    EXPECT_FALSE(m_defaults->hasStoredValue(TXSunriseSunsetCalculator::LongitudeKey));

    // Writing the defaults out, reading them back and resetting the calculator stands for a new
    // start of the program.
    m_defaults->synchronize();
    restartDefaults();
    TXSunriseSunsetCalculator::resetSharedCalculator();
    calculator = &TXSunriseSunsetCalculator::sharedCalculator();
    // The position was set for one run only, so the guess for one hour east is back.
    EXPECT_TRUE(calculator->unknownPosition());
    EXPECT_EQ(calculator->latitude(), 0.0);
    EXPECT_EQ(calculator->longitude(), 15.0);

    {
        NotificationCounter changed(TXSunriseSunsetCalculator::LocationChangedNotification, calculator);
        calculator->setLatitude(-33.87, 151.21, true);
        EXPECT_EQ(changed.count(), 1);
    }
    m_defaults->synchronize();
    restartDefaults();
    TXSunriseSunsetCalculator::resetSharedCalculator();
    calculator = &TXSunriseSunsetCalculator::sharedCalculator();
    // A stored position counts as known after a restart.
    EXPECT_FALSE(calculator->unknownPosition());
    EXPECT_EQ(calculator->latitude(), -33.87);
    EXPECT_EQ(calculator->longitude(), 151.21);

    // A position for this run only does not overwrite the stored one.
    calculator->setLatitude(10.0, 20.0, false);
    m_defaults->synchronize();
    restartDefaults();
    TXSunriseSunsetCalculator::resetSharedCalculator();
    EXPECT_EQ(TXSunriseSunsetCalculator::sharedCalculator().latitude(), -33.87);
}

TEST_F(SunCalculator, DamagedStoredPositionFallsBackToTheGuess)
{
    QVCalendar::setTimeZone(QTimeZone("UTC+01:00"));
    struct Case
    {
        QVPlistValue latitude, longitude;
        bool stored;
    };
    // Both halves have to be numbers within range, or neither is used: a good latitude of 48.5
    // beside an empty longitude still gives the guess. Integers are accepted, but true is not
    // taken for 1.
    const Case cases[] = {
        {QVPlistValue(48.5), QVPlistValue(2.25), true},
        {QVPlistValue(qint64(48)), QVPlistValue(qint64(2)), true},
        {QVPlistValue(48.5), QVPlistValue(), false},
        {QVPlistValue(QStringLiteral("north")), QVPlistValue(2.25), false},
        {QVPlistValue(true), QVPlistValue(2.25), false},
        {QVPlistValue(95.0), QVPlistValue(2.25), false},
        {QVPlistValue(48.5), QVPlistValue(-200.0), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.latitude.debugDescription().toStdString() + " / " + c.longitude.debugDescription().toStdString());
        m_defaults->setObject(TXSunriseSunsetCalculator::LatitudeKey, c.latitude);
        m_defaults->setObject(TXSunriseSunsetCalculator::LongitudeKey, c.longitude);
        TXSunriseSunsetCalculator::resetSharedCalculator();
        const auto &calculator = TXSunriseSunsetCalculator::sharedCalculator();
        EXPECT_EQ(calculator.unknownPosition(), !c.stored);
        if (c.stored) {
            EXPECT_EQ(calculator.latitude(), c.latitude.toReal());
            EXPECT_EQ(calculator.longitude(), c.longitude.toReal());
        } else {
            // 15 is the guess for UTC+01:00, which shows that the valid longitude 2.25 in some
            // rows was dropped along with its bad latitude.
            EXPECT_EQ(calculator.longitude(), 15.0);
        }
    }
}

// A position that is not on Earth used to be taken as it came, and the first search then ended
// the program on its internal assertion. It is refused; the position in force stays.
TEST_F(SunCalculator, PositionsThatAreNotOnEarthAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto &calculator = at(48.8566, 2.3522);
    // The current position was set without storing it. Storing it here lets the checks below
    // notice a refused call that wrote to the defaults anyway.
    m_defaults->setDouble(TXSunriseSunsetCalculator::LatitudeKey, 48.8566);
    m_defaults->setDouble(TXSunriseSunsetCalculator::LongitudeKey, 2.3522);
    const QVDate day = utc(2024, 6, 21);
    struct Position { double latitude, longitude; };
    // The limits are 90 and 180 degrees, both included. Longitudes are not wrapped: -360 is
    // refused and not read as 0.
    const Position refused[] = {{nan, 0}, {0, nan}, {inf, 0}, {0, -inf}, {90.0001, 0}, {-91, 0},
                                {0, 180.5}, {0, -360}, {1e308, 1e308}};
    for (const Position p : refused) {
        SCOPED_TRACE(std::to_string(p.latitude) + ", " + std::to_string(p.longitude));
        NotificationCounter changed(TXSunriseSunsetCalculator::LocationChangedNotification);
        for (bool permanently : {false, true})
            EXPECT_FALSE(calculator.setLatitude(p.latitude, p.longitude, permanently));
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(calculator.latitude(), 48.8566);
        EXPECT_EQ(calculator.longitude(), 2.3522);
        EXPECT_EQ(m_defaults->doubleForKey(TXSunriseSunsetCalculator::LatitudeKey), 48.8566);
        EXPECT_NEAR_DATE(calculator.nextSunriseAfterDate(day), utc(2024, 6, 21, 3, 46, 55));
    }
    // The edges of the map are positions like any other; every search answers without ending
    // the program.
    const Position edges[] = {{90, 180}, {-90, -180}, {0, 180}, {89.9999, -179.9999}};
    for (const Position p : edges) {
        SCOPED_TRACE(std::to_string(p.latitude) + ", " + std::to_string(p.longitude));
        EXPECT_TRUE(calculator.setLatitude(p.latitude, p.longitude, false));
        EXPECT_EQ(calculator.latitude(), p.latitude);
        for (QVDate d : {utc(2024, 3, 20), utc(2024, 6, 21), utc(2024, 12, 21)}) {
            const QVOptionalDate rise = calculator.nextSunriseAfterDate(d);
            // Near a pole there may be no event at all, so an empty answer is fine; a date that is
            // given must still lie strictly on the right side.
            EXPECT_TRUE(!rise || *rise > d);
            const QVOptionalDate set = calculator.previousSunsetBeforeDate(d);
            EXPECT_TRUE(!set || *set < d);
        }
    }
}
