/*
 * Ties callbacks of the shared clock to objects that own themselves while scheduled. Both
 * factories build a timer, give the clock a closure holding it and then mark it valid. When the
 * clock calls back, _fire runs the action and ends a one-shot timer through invalidate, which
 * cancels the clock entry. m_valid guards both, so a late or repeated call does nothing.
 */
#include "Screens/TXEffectTimer.h"

#include "Foundation/QVAssert.h"

#include <QCoreApplication>
#include <QThread>

namespace {
constexpr const char *kEffectTimerAssertFile = "Screens/TXEffectTimer";

bool onMainThread()
{
    // Without an application object there is no thread to compare with, so the check passes.
    const QCoreApplication *application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}
} // namespace

TXEffectTimer::TXEffectTimer(Action action, QVariant userInfo, bool repeats, QVOptionalDate fireDate)
    : m_action(std::move(action))
    , m_userInfo(std::move(userInfo))
    , m_repeats(repeats)
    , m_fireDate(fireDate)
{
}

TXEffectTimer::~TXEffectTimer() = default;

std::shared_ptr<TXEffectTimer> TXEffectTimer::scheduledEffectTimerWithTimeInterval(
    double interval, Action action, QVariant userInfo, bool repeats, double tolerance)
{
    QV_ASSERT_TEXT(onMainThread(), "main thread", kEffectTimerAssertFile);
    std::shared_ptr<TXEffectTimer> timer(
        new TXEffectTimer(std::move(action), std::move(userInfo), repeats, std::nullopt));
    timer->m_clock = &QVClock::shared();
    // The clock's callback holds the timer: it lives while scheduled, until invalidated.
    timer->m_timerId = timer->m_clock->scheduleRepeating(interval, tolerance, [timer] { timer->_fire(); });
    timer->m_valid = true;
    return timer;
}

std::shared_ptr<TXEffectTimer> TXEffectTimer::scheduledEffectTransitionTimerWithFireDate(
    QVDate fireDate, Action action, QVariant userInfo)
{
    QV_ASSERT_TEXT(onMainThread(), "main thread", kEffectTimerAssertFile);
    std::shared_ptr<TXEffectTimer> timer(new TXEffectTimer(std::move(action), std::move(userInfo), false, fireDate));
    timer->m_clock = &QVClock::shared();
    // Read before scheduling, so that a clock set from then on makes the counts differ.
    timer->m_wallClockSetCount = timer->m_clock->wallClockSetCount();
    timer->m_timerId = timer->m_clock->scheduleAtDate(fireDate, [timer] { timer->_fire(); });
    timer->m_valid = true;
    return timer;
}

bool TXEffectTimer::wallClockWasSetSinceScheduling() const
{
    return m_clock && m_clock->wallClockSetCount() != m_wallClockSetCount;
}

void TXEffectTimer::invalidate()
{
    if (!m_valid)
        return;
    // Cleared before the cancel, so that a nested call returns early.
    m_valid = false;
    // Cancelling drops the clock's hold on this timer; keep it alive until we are done here.
    const std::shared_ptr<TXEffectTimer> keepAlive = shared_from_this();
    m_clock->cancel(m_timerId);
    m_timerId = 0;
}

void TXEffectTimer::_fire()
{
    if (!m_valid)
        return;
    // The action may invalidate its own timer, which drops the closure now running; this reference
    // keeps the members valid until the end.
    const std::shared_ptr<TXEffectTimer> keepAlive = shared_from_this();
    if (m_action)
        m_action(*this);
    // Comes after the action, which therefore still sees a one-shot timer as valid.
    if (!m_repeats)
        invalidate();
}
