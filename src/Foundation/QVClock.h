#pragma once

#include "Foundation/QVDate.h"

#include <cstdint>
#include <functional>

// The one way the engine reads time and waits. The system clock drives the real programs; the
// virtual clock lets tests move time without sleeping.
class QVClock
{
public:
    using TimerId = std::uint64_t;
    using Callback = std::function<void()>;

    virtual ~QVClock();

    virtual QVDate now() const = 0;             // wall clock
    virtual double monotonicNow() const = 0;    // seconds on a clock that never jumps

    // Interval timer on the monotonic clock, first firing one interval from now.
    virtual TimerId scheduleRepeating(double interval, double tolerance, Callback callback) = 0;
    // One-shot after a delay on the monotonic clock.
    virtual TimerId scheduleAfter(double delay, Callback callback) = 0;
    // One-shot at a wall-clock moment: on time after a suspend, and following a clock that is set.
    virtual TimerId scheduleAtDate(QVDate date, Callback callback) = 0;
    // Unknown or already fired timers are ignored.
    virtual void cancel(TimerId timer) = 0;

    // How often the wall clock has been set (by the user, by time synchronisation, or jumping on
    // waking) as far as this clock has noticed. A wall-clock timer reached through such a jump
    // did not simply wait for its moment.
    std::uint64_t wallClockSetCount() const { return m_wallClockSetCount; }

    // The clock everything uses; the system clock unless a test installs another.
    static QVClock &shared();
    static void setShared(QVClock *clock);  // nullptr restores the system clock

protected:
    void wallClockWasSet() { ++m_wallClockSetCount; }

private:
    std::uint64_t m_wallClockSetCount = 0;
};
