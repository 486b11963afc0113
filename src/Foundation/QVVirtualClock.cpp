/*
 * Simulates a wall clock and a monotonic clock that move only on request. Scheduling just records
 * a timer; advance, runUntilIdle and setWallClock then call fireNextDueBy repeatedly, which picks
 * one timer, moves both clocks forward to its due time if that lies ahead, and runs its callback.
 * Callbacks may schedule or cancel timers, since each round searches the map afresh.
 */
#include "Foundation/QVVirtualClock.h"

#include <limits>

QVVirtualClock::QVVirtualClock(QVDate start)
    : m_wall(start)
{
}

QVClock::TimerId QVVirtualClock::scheduleRepeating(double interval, double, Callback callback)
{
    const TimerId id = m_nextId++;
    // An interval of zero marks a one-shot, so a non-positive one is replaced by a tiny step to
    // keep the timer repeating.
    m_timers[id] = Timer{false, m_monotonic + interval, interval > 0 ? interval : 1e-9, std::move(callback)};
    return id;
}

QVClock::TimerId QVVirtualClock::scheduleAfter(double delay, Callback callback)
{
    const TimerId id = m_nextId++;
    m_timers[id] = Timer{false, m_monotonic + (delay > 0 ? delay : 0), 0, std::move(callback)};
    return id;
}

QVClock::TimerId QVVirtualClock::scheduleAtDate(QVDate date, Callback callback)
{
    const TimerId id = m_nextId++;
    m_timers[id] = Timer{true, date, 0, std::move(callback)};
    return id;
}

void QVVirtualClock::cancel(TimerId timer)
{
    m_timers.erase(timer);
}

double QVVirtualClock::dueOnMonotonic(const Timer &timer) const
{
    // With the monotonic clock at 100 and the wall clock at 1000, a wall timer due at 1010 gives
    // 110; set the wall clock to 1020 and it gives 90, which is overdue.
    return timer.wall ? m_monotonic + (timer.due - m_wall) : timer.due;
}

bool QVVirtualClock::fireNextDueBy(double monotonicLimit)
{
    TimerId bestId = 0;
    double best = std::numeric_limits<double>::infinity();
    for (const auto &[id, timer] : m_timers) {
        const double due = dueOnMonotonic(timer);
        if (due < best) {  // ties fire in the order they were scheduled
            best = due;
            bestId = id;
        }
    }
    if (m_overdueOrder == OverdueOrder::LatestFirst && best < m_monotonic) {
        double latest = -std::numeric_limits<double>::infinity();
        for (const auto &[id, timer] : m_timers) {
            const double due = dueOnMonotonic(timer);
            if (due < m_monotonic && due >= latest) {
                latest = due;
                bestId = id;
            }
        }
        best = latest;
    }
    if (bestId == 0 || best > monotonicLimit)
        return false;
    if (best > m_monotonic) {
        m_wall += best - m_monotonic;
        m_monotonic = best;
    }
    auto it = m_timers.find(bestId);
    // Copied before the timer is moved on or erased, so that the callback may cancel its own timer
    // while running.
    Callback callback = it->second.callback;
    if (it->second.interval > 0)
        it->second.due += it->second.interval;
    else
        m_timers.erase(it);
    callback();
    return true;
}

void QVVirtualClock::advance(double seconds)
{
    const double limit = m_monotonic + (seconds > 0 ? seconds : 0);
    while (fireNextDueBy(limit)) {
    }
    // From 0, advance(5) fires a 2-second repeating timer at 2 and 4; this step covers the last
    // second.
    if (limit > m_monotonic) {
        m_wall += limit - m_monotonic;
        m_monotonic = limit;
    }
}

double QVVirtualClock::runUntilIdle(double limit)
{
    const double start = m_monotonic;
    while (!m_timers.empty() && fireNextDueBy(start + limit)) {
    }
    return m_monotonic - start;
}

void QVVirtualClock::setWallClock(QVDate date)
{
    m_wall = date;
    wallClockWasSet();
    while (fireNextDueBy(m_monotonic)) {
    }
}

double QVVirtualClock::nextDueIn() const
{
    double best = -1;
    for (const auto &[id, timer] : m_timers) {
        const double due = dueOnMonotonic(timer) - m_monotonic;
        if (best < 0 || due < best)
            best = due < 0 ? 0 : due;
    }
    return best;
}
