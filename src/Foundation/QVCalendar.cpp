/*
 * Turns local times of day into absolute moments and back-searches or forward-searches for the
 * nearest one. The searches build candidates through dateAtTimeOfDay(), which works in whichever
 * zone timeZone() returns, so a substituted zone affects them all.
 */
#include "Foundation/QVCalendar.h"

#include <optional>

namespace {
std::optional<QTimeZone> g_zone;

QDateTime localDateTime(QVDate date)
{
    return QVQDateTimeFromDate(date).toTimeZone(QVCalendar::timeZone());
}

// Rounds towards negative infinity, where plain division would give 0 for -30 / 1440 instead of
// -1.
long long floorDiv(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
} // namespace

namespace QVCalendar {

QTimeZone timeZone()
{
    if (g_zone)
        return *g_zone;
    return QTimeZone::systemTimeZone();
}

void setTimeZone(const QTimeZone &zone)
{
    if (zone.isValid())
        g_zone = zone;
    else
        g_zone.reset();
}

QVDate dateAtTimeOfDay(QVDate day, int hour, int minute, int dayOffset)
{
    // 25:10 is 1510 minutes, giving one extra day and 01:10; 0:-30 gives the previous day at
    // 23:30.
    const long long totalMinutes = static_cast<long long>(hour) * 60 + minute;
    const long long extraDays = floorDiv(totalMinutes, 1440);
    const int minuteOfDay = static_cast<int>(totalMinutes - extraDays * 1440);
    const QDate calendarDay = localDateTime(day).date().addDays(dayOffset + extraDays);
    const QDateTime moment(calendarDay, QTime(minuteOfDay / 60, minuteOfDay % 60), timeZone());
    return QVDateFromQDateTime(moment);
}

QVDate nextDateWithComponents(int hour, int minute, QVDate after)
{
    QVDate candidate = dateAtTimeOfDay(after, hour, minute, 0);
    // A candidate equal to the given moment is rejected too, so asking for 07:00 at exactly 07:00
    // yields the next day. The bound keeps the search finite.
    for (int offset = 1; candidate <= after && offset < 4; ++offset)
        candidate = dateAtTimeOfDay(after, hour, minute, offset);
    return candidate;
}

QVDate previousDateWithComponents(int hour, int minute, QVDate before)
{
    QVDate candidate = dateAtTimeOfDay(before, hour, minute, 0);
    for (int offset = 1; candidate >= before && offset < 4; ++offset)
        candidate = dateAtTimeOfDay(before, hour, minute, -offset);
    return candidate;
}

TimeZoneFacts timeZoneFacts(QVDate at)
{
    const QTimeZone zone = timeZone();
    const QDateTime moment = QVQDateTimeFromDate(at);
    TimeZoneFacts facts;
    facts.secondsFromGMT = zone.offsetFromUtc(moment);
    facts.isDaylightSavingTime = zone.isDaylightTime(moment);
    facts.daylightSavingOffset = facts.isDaylightSavingTime ? zone.daylightTimeOffset(moment) : 0;
    return facts;
}

} // namespace QVCalendar
