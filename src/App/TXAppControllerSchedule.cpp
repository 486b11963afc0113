#include "App/TXAppController.h"

#include "App/TXAppControllerShared.h"
#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVClock.h"
#include "Screens/TXEffectTimer.h"
#include "Screens/TXScreenManager.h"

#include <algorithm>

// Scheduled activation: one timer per effect group for its next activation and one for its next
// deactivation, each re-armed from the date it fired for.

using namespace TXAppControllerShared;

namespace {

// A deactivation at the same instant as an activation runs after it.
constexpr double kDeactivationOffset = 0.00001;
// A schedule timer this late (after sleep, a busy moment is far shorter) did not fire alone.
constexpr double kLateScheduleTimer = 5.0;

} // namespace

void TXAppController::refreshTimerActivationDeactivation()
{
    _catchUpSchedulesAtDate(QVClock::shared().now(), TXTransitionManual);
}

void TXAppController::_catchUpSchedulesAtDate(QVDate date, int transition)
{
    for (auto *timers : {&_activationTimers, &_deactivationTimers}) {
        for (auto &[group, timer] : *timers)
            timer->invalidate();
        timers->clear();
    }
    // At this date, not at the moment it is read again: a timer on time must see its own change.
    screenManager()._rebuildAndFastForwardScreenControllersToDate(date, transition);
    for (const auto &group : library().groups()) {
        _updateActivationTimerForEffectGroup(group, date);
        _updateDeactivationTimerForEffectGroup(group, date);
    }
}

bool TXAppController::_timerFiredOnItsOwn(const TXEffectTimer &timer)
{
    // After sleep or a clock set forward, other schedule timers fall due at the same moment, in
    // no fixed order; each acting alone, the last one would win and its record hide the rest.
    // The catch-up weighs them all instead. The moment given to it lies just after the timer's
    // date, so that its own change (strictly earlier) counts even when it fires on time.
    if (!timer.fireDate())
        return true;
    const QVDate now = QVClock::shared().now();
    if (!timer.wallClockWasSetSinceScheduling() && now - *timer.fireDate() <= kLateScheduleTimer)
        return true;
    _catchUpSchedulesAtDate(std::max(now, *timer.fireDate() + kDeactivationOffset), TXTransitionTimer);
    return false;
}

void TXAppController::_updateActivationTimerForEffectGroup(const std::shared_ptr<TXEffectGroup> &group, QVDate date)
{
    std::shared_ptr<TXEffectTimer> timer;
    if (const QVOptionalDate fire = group->upcommingActivationDateAfterDate(date)) {
        timer = TXEffectTimer::scheduledEffectTransitionTimerWithFireDate(
            *fire, [this, group](TXEffectTimer &t) { _timerActivation(t, group); }, QVariant());
    }
    auto it = _activationTimers.find(group.get());
    if (it != _activationTimers.end()) {
        it->second->invalidate();
        _activationTimers.erase(it);
    }
    if (timer)
        _activationTimers[group.get()] = timer;
}

void TXAppController::_updateDeactivationTimerForEffectGroup(const std::shared_ptr<TXEffectGroup> &group, QVDate date)
{
    std::shared_ptr<TXEffectTimer> timer;
    if (const QVOptionalDate fire = group->upcommingDeactivationDateAfterDate(date)) {
        timer = TXEffectTimer::scheduledEffectTransitionTimerWithFireDate(
            *fire + kDeactivationOffset, [this, group](TXEffectTimer &t) { _timerDeactivation(t, group); },
            QVariant());
    }
    auto it = _deactivationTimers.find(group.get());
    if (it != _deactivationTimers.end()) {
        it->second->invalidate();
        _deactivationTimers.erase(it);
    }
    if (timer)
        _deactivationTimers[group.get()] = timer;
}

void TXAppController::_timerActivation(TXEffectTimer &timer, const std::shared_ptr<TXEffectGroup> &group)
{
    if (!_timerFiredOnItsOwn(timer))
        return;
    const QVDate date = std::max(timer.fireDate().value_or(0), QVClock::shared().now());
    screenManager().activateEffectGroup(group, TXTransitionTimer, date);
    _updateActivationTimerForEffectGroup(group, date);
}

void TXAppController::_timerDeactivation(TXEffectTimer &timer, const std::shared_ptr<TXEffectGroup> &group)
{
    if (!_timerFiredOnItsOwn(timer))
        return;
    const QVDate date = std::max(timer.fireDate().value_or(0), QVClock::shared().now());
    screenManager().deactivateEffectGroup(group, TXTransitionTimer, date);
    _updateDeactivationTimerForEffectGroup(group, date);
}

QVOptionalDate TXAppController::activationTimerDate(const TXEffectGroup *group) const
{
    auto it = _activationTimers.find(group);
    return it == _activationTimers.end() ? QVOptionalDate() : it->second->fireDate();
}

QVOptionalDate TXAppController::deactivationTimerDate(const TXEffectGroup *group) const
{
    auto it = _deactivationTimers.find(group);
    return it == _deactivationTimers.end() ? QVOptionalDate() : it->second->fireDate();
}
