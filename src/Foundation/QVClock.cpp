/*
 * Returns the installed clock, which the caller keeps alive, or a system clock created on first
 * need.
 */
#include "Foundation/QVClock.h"

#include "Foundation/QVSystemClock.h"

namespace {
QVClock *g_sharedClock = nullptr;
}

QVClock::~QVClock() = default;

QVClock &QVClock::shared()
{
    if (g_sharedClock)
        return *g_sharedClock;
    static QVSystemClock systemClock;
    return systemClock;
}

void QVClock::setShared(QVClock *clock)
{
    g_sharedClock = clock;
}
