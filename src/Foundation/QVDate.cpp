/*
 * Converts moments to UTC text and back, refusing text without an explicit zone.
 */
#include "Foundation/QVDate.h"

#include <cmath>

QString QVISO8601StringFromDate(QVDate date)
{
    return QVQDateTimeFromDate(date).toUTC().toString(Qt::ISODateWithMs);
}

QVOptionalDate QVDateFromISO8601String(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Without a zone the moment would depend on the machine; insist on one.
    const bool hasZone = trimmed.endsWith(u'Z') || trimmed.endsWith(u'z')
        || (trimmed.size() > 6
            && (trimmed.at(trimmed.size() - 6) == u'+' || trimmed.at(trimmed.size() - 6) == u'-')
            && trimmed.at(trimmed.size() - 3) == u':');
    // The colon test keeps the bare date 2024-06-21 from passing as an offset, since its sixth
    // character from the end is also a hyphen. An offset written +0200 is refused as well.
    if (!hasZone)
        return std::nullopt;
    QDateTime dateTime = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!dateTime.isValid())
        dateTime = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!dateTime.isValid())
        return std::nullopt;
    return QVDateFromQDateTime(dateTime);
}
