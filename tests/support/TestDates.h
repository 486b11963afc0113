#pragma once

#include "Foundation/QVDate.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

// A moment on Paris's wall clock, s seconds after the minute.
inline QVDate paris(int y, int mo, int d, int h, int mi, double s = 0)
{
    const QDateTime local(QDate(y, mo, d), QTime(h, mi), QTimeZone("Europe/Paris"));
    return QVDateFromQDateTime(local) + s;
}
