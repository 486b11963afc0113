#pragma once

#include "Foundation/QVClock.h"

#include <map>

// Virtual time for tests: nothing fires until the test advances the clock, and then every due
// timer fires in time order with the clock standing at its due moment.
class QVVirtualClock : public QVClock
{
public:
    explicit QVVirtualClock(QVDate start = 0.0);

    QVDate now() const override { return m_wall; }
    double monotonicNow() const override { return m_monotonic; }
    TimerId scheduleRepeating(double interval, double tolerance, Callback callback) override;
    TimerId scheduleAfter(double delay, Callback callback) override;
    TimerId scheduleAtDate(QVDate date, Callback callback) override;
    void cancel(TimerId timer) override;

    // Moves both clocks forward, firing what falls due on the way.
    void advance(double seconds);
    // Runs until no timer is left or the limit is reached; returns the time advanced.
    double runUntilIdle(double limit = 24 * 3600.0);
    // Sets the wall clock alone (a user setting the time, or waking from sleep with the
    // monotonic clock stopped); wall-clock timers now due fire at once. Counts as a set clock.
    void setWallClock(QVDate date);

    // The order in which timers fire that are already overdue when the clock gets to them (after
    // setWallClock): by due time, or latest first, as nothing in a real system promises.
    enum class OverdueOrder { DueTime, LatestFirst };
    void setOverdueOrder(OverdueOrder order) { m_overdueOrder = order; }

    size_t pendingTimerCount() const { return m_timers.size(); }
    // Seconds until the next timer is due, or a negative number when none is pending.
    double nextDueIn() const;

private:
    struct Timer
    {
        bool wall = false;      // due on the wall clock, else on the monotonic clock
        double due = 0;         // on its own clock
        double interval = 0;    // > 0 for repeating timers
        Callback callback;
    };
    double dueOnMonotonic(const Timer &timer) const;
    bool fireNextDueBy(double monotonicLimit);

    QVDate m_wall;
    double m_monotonic = 0;
    TimerId m_nextId = 1;
    OverdueOrder m_overdueOrder = OverdueOrder::DueTime;
    std::map<TimerId, Timer> m_timers;
};
