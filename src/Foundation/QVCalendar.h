#pragma once

#include "Foundation/QVDate.h"

#include <QTimeZone>

// The ISO 8601 (Gregorian) calendar in the system time zone. Tests may substitute the zone.
namespace QVCalendar {

QTimeZone timeZone();
void setTimeZone(const QTimeZone &zone);  // an invalid zone restores the system zone

// The moment at hour:minute:00.000 local time on the calendar day of `day`, moved by dayOffset
// calendar days. Hours and minutes outside a day roll over into neighbouring days.
QVDate dateAtTimeOfDay(QVDate day, int hour, int minute, int dayOffset = 0);

// The first moment at hour:minute strictly after `after`, and the last strictly before `before`.
// Daylight-saving gaps and overlaps resolve as Qt does; strictness holds whatever they do.
QVDate nextDateWithComponents(int hour, int minute, QVDate after);
QVDate previousDateWithComponents(int hour, int minute, QVDate before);

struct TimeZoneFacts
{
    int secondsFromGMT = 0;         // total offset in force, daylight saving included
    int daylightSavingOffset = 0;   // extra offset of daylight saving in force (0 outside it)
    bool isDaylightSavingTime = false;
};
TimeZoneFacts timeZoneFacts(QVDate at);

} // namespace QVCalendar
