#pragma once

#include "Foundation/QVClock.h"
#include "Foundation/QVDate.h"

#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

// The one timer of the screen engine and the schedule, over the shared clock, delivering on the
// main thread. Interval timers count on the monotonic clock (so they pause while the machine
// sleeps); transition timers fire at a wall-clock date, on waking when the date passed during
// sleep, and follow a clock that is set.
//
// A scheduled timer keeps itself alive until it is invalidated (a one-shot timer invalidates
// itself after its firing), so callers may drop their reference unless they need to stop it.
// A target given as a weak pointer is not kept alive: once it is gone, firings do nothing.
class TXEffectTimer : public std::enable_shared_from_this<TXEffectTimer>
{
public:
    using Action = std::function<void(TXEffectTimer &timer)>;

    // First firing one interval from now, then every interval until invalidated (once when
    // `repeats` is false).
    static std::shared_ptr<TXEffectTimer> scheduledEffectTimerWithTimeInterval(
        double interval, Action action, QVariant userInfo, bool repeats, double tolerance);
    template<class Target>
    static std::shared_ptr<TXEffectTimer> scheduledEffectTimerWithTimeInterval(
        double interval, const std::shared_ptr<Target> &target, void (Target::*selector)(TXEffectTimer &),
        QVariant userInfo, bool repeats, double tolerance)
    {
        return scheduledEffectTimerWithTimeInterval(interval, weakAction(target, selector), std::move(userInfo),
                                                    repeats, tolerance);
    }

    // Fires once at `fireDate` on the wall clock; at once when that date has passed.
    static std::shared_ptr<TXEffectTimer> scheduledEffectTransitionTimerWithFireDate(
        QVDate fireDate, Action action, QVariant userInfo);
    template<class Target>
    static std::shared_ptr<TXEffectTimer> scheduledEffectTransitionTimerWithFireDate(
        QVDate fireDate, const std::shared_ptr<Target> &target, void (Target::*selector)(TXEffectTimer &),
        QVariant userInfo)
    {
        return scheduledEffectTransitionTimerWithFireDate(fireDate, weakAction(target, selector),
                                                          std::move(userInfo));
    }

    ~TXEffectTimer();
    TXEffectTimer(const TXEffectTimer &) = delete;
    TXEffectTimer &operator=(const TXEffectTimer &) = delete;

    // No firing happens after this returns. Harmless when repeated.
    void invalidate();
    bool isValid() const { return m_valid; }

    const QVariant &userInfo() const { return m_userInfo; }
    // The date of a transition timer, even when it lay in the past; none for interval timers.
    QVOptionalDate fireDate() const { return m_fireDate; }
    // The wall clock was set after this timer was scheduled: a transition timer firing now may
    // have been reached by the jump rather than by waiting, together with others.
    bool wallClockWasSetSinceScheduling() const;

private:
    struct Private;
    TXEffectTimer(Action action, QVariant userInfo, bool repeats, QVOptionalDate fireDate);
    void _fire();

    template<class Target>
    static Action weakAction(const std::shared_ptr<Target> &target, void (Target::*selector)(TXEffectTimer &))
    {
        return [weak = std::weak_ptr<Target>(target), selector](TXEffectTimer &timer) {
            if (const std::shared_ptr<Target> strong = weak.lock())
                ((*strong).*selector)(timer);
        };
    }

    Action m_action;
    QVariant m_userInfo;
    bool m_repeats = false;
    QVOptionalDate m_fireDate;
    bool m_valid = false;
    QVClock *m_clock = nullptr;  // the clock it was scheduled on
    QVClock::TimerId m_timerId = 0;
    std::uint64_t m_wallClockSetCount = 0;  // the clock's count when scheduled
};
