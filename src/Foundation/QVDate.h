#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <optional>

// Absolute moments are seconds from 2001-01-01 00:00:00 UT, as double.
using QVDate = double;
using QVOptionalDate = std::optional<QVDate>;

// Seconds between the Unix epoch and the reference date.
inline constexpr double QVReferenceDateUnixOffset = 978307200.0;

inline QVDate QVDateFromQDateTime(const QDateTime &dateTime)
{
    return static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0 - QVReferenceDateUnixOffset;
}

// Millisecond precision is what QDateTime carries; callers needing more keep the QVDate.
inline QDateTime QVQDateTimeFromDate(QVDate date)
{
    return QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(std::llround((date + QVReferenceDateUnixOffset) * 1000.0)), Qt::UTC);
}

// ISO 8601 in UTC with milliseconds and 'Z', e.g. "2024-06-21T03:46:55.123Z".
QString QVISO8601StringFromDate(QVDate date);
// Accepts ISO 8601 with 'Z' or a numeric offset; nullopt when unreadable.
QVOptionalDate QVDateFromISO8601String(const QString &text);
