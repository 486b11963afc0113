#pragma once

#include "Foundation/QVDate.h"

#include <QString>

#include <cstdint>

// The one source of sunrise and sunset moments for the sun schedules. It holds the observer's
// position (stored in the settings, set for this run only, or guessed from the time zone) and
// answers the next event strictly after, and the previous one strictly before, a moment.
class TXSunriseSunsetCalculator
{
public:
    static const QString LocationChangedNotification;  // "TXSunriseSunsetCalculatorLocationChanged"
    static const QString LatitudeKey;                  // "TXLocationLatitude"
    static const QString LongitudeKey;                 // "TXLocationLongitude"

    // Created on first use from the settings and the time zone in force at that moment.
    static TXSunriseSunsetCalculator &sharedCalculator();
    // Drops the shared calculator so that the next call starts afresh, as after a restart.
    static void resetSharedCalculator();

    TXSunriseSunsetCalculator();
    TXSunriseSunsetCalculator(const TXSunriseSunsetCalculator &) = delete;
    TXSunriseSunsetCalculator &operator=(const TXSunriseSunsetCalculator &) = delete;

    // Stores the position too when `permanently`; announces the change in every case. A position
    // that is not on Earth (latitude beyond -90...90, longitude beyond -180...180, NaN) is refused
    // with a logged line: false, and nothing changes.
    bool setLatitude(double latitude, double longitude, bool permanently);

    bool unknownPosition() const { return m_unknownPosition; }
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    double altitude() const { return m_altitude; }

    QVOptionalDate nextSunriseAfterDate(QVDate date) const;
    QVOptionalDate nextSunsetAfterDate(QVDate date) const;
    QVOptionalDate previousSunriseBeforeDate(QVDate date) const;
    QVOptionalDate previousSunsetBeforeDate(QVDate date) const;

    // Day numbers count from 2000 January 0.0 UT: day 367 is 2001-01-01.
    QVOptionalDate _sunriseDateForDay(int32_t day) const;
    QVOptionalDate _sunsetDateForDay(int32_t day) const;

private:
    enum class Event { Rise, Set };
    QVOptionalDate _eventDateForDay(int32_t day, Event event) const;
    QVOptionalDate _nextEventAfterDate(QVDate date, Event event) const;
    QVOptionalDate _previousEventBeforeDate(QVDate date, Event event) const;

    bool m_unknownPosition = true;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    double m_altitude = -35.0 / 60.0;
};
