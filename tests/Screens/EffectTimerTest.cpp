/*
 * Pins down the two kinds of effect timer, driven by a simulated clock. Interval timers count
 * monotonic time, while transition timers wait for a wall-clock date, so sleep and clock changes
 * affect them differently. A running timer keeps itself alive until it is invalidated or has fired
 * for the last time, and it holds a target object only weakly. The tests advance the clock by
 * hand, then compare firings, validity and the number of timers still pending.
 */
#include "TestEnvironment.h"

#include "Screens/TXEffectTimer.h"

#include <memory>
#include <vector>

namespace {

class EffectTimer : public EngineTest
{
protected:
    // Measured from the end of the base set-up, so expected firing times can be written as plain
    // offsets from zero.
    double elapsed() const { return m_clock.monotonicNow() - m_startMonotonic; }
    double m_startMonotonic = 0;
    void SetUp() override
    {
        EngineTest::SetUp();
        m_startMonotonic = m_clock.monotonicNow();
    }
};

// Receives firings through a member function instead of a lambda. It has no access to the fixture,
// so it reads the shared clock and stores raw monotonic times rather than elapsed ones.
struct Recorder
{
    std::vector<double> firings;
    std::vector<QVariant> userInfos;
    void timerFired(TXEffectTimer &timer)
    {
        firings.push_back(QVClock::shared().monotonicNow());
        userInfos.push_back(timer.userInfo());
    }
};

} // namespace

TEST_F(EffectTimer, IntervalTimerRepeatsUntilInvalidated)
{
    std::vector<double> firings;
    std::weak_ptr<TXEffectTimer> weak;
    {
        // The caller keeps no reference: the running timer keeps itself.
        auto timer = TXEffectTimer::scheduledEffectTimerWithTimeInterval(
            0.25, [&](TXEffectTimer &) { firings.push_back(elapsed()); }, QVariant(7), true, 0.125);
        EXPECT_FALSE(timer->fireDate());
        EXPECT_EQ(timer->userInfo(), QVariant(7));
        weak = timer;
    }
    m_clock.advance(0.2);
    EXPECT_TRUE(firings.empty());
    // The total is now 1.05 seconds, which covers the firing at 1.0 but not the one at 1.25. Each
    // firing sees the clock at its own due time, not at the end of the advance, and multiples of
    // 0.25 are exact in binary, so comparing doubles for equality works.
    m_clock.advance(0.85);
    EXPECT_EQ(firings, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));

    auto timer = weak.lock();
    ASSERT_TRUE(timer);
    timer->invalidate();
    timer->invalidate();  // harmless
    EXPECT_FALSE(timer->isValid());
    // The local reference has to go first, otherwise it alone would keep the timer alive and the
    // next check would fail.
    timer.reset();
    EXPECT_TRUE(weak.expired());
    m_clock.advance(5);
    EXPECT_EQ(firings.size(), 4u);
    EXPECT_EQ(m_clock.pendingTimerCount(), 0u);
}

TEST_F(EffectTimer, NonRepeatingIntervalTimerFiresOnceAndEnds)
{
    int fired = 0;
    // Only a weak reference is taken from the returned pointer, so expiry after the firing shows
    // that the timer has let go of itself.
    std::weak_ptr<TXEffectTimer> weak = TXEffectTimer::scheduledEffectTimerWithTimeInterval(
        1.0,
        [&](TXEffectTimer &timer) {
            ++fired;
            EXPECT_EQ(elapsed(), 1.0);
            EXPECT_TRUE(timer.isValid());  // invalidated only once the action has returned
        },
        {}, false, 0.5);
    m_clock.advance(10);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(m_clock.pendingTimerCount(), 0u);
}

TEST_F(EffectTimer, IntervalTimersPauseWhileAsleepButDateTimersCatchUp)
{
    std::vector<std::string> fired;
    auto ticker = TXEffectTimer::scheduledEffectTimerWithTimeInterval(
        60, [&](TXEffectTimer &) { fired.push_back("tick"); }, {}, true, 30);
    const QVDate due = kStart + 3600;
    auto transition = TXEffectTimer::scheduledEffectTransitionTimerWithFireDate(
        due, [&](TXEffectTimer &timer) {
            fired.push_back("transition");
            EXPECT_EQ(timer.fireDate(), due);
            EXPECT_EQ(m_clock.now(), kStart + 7200);
        }, {});
    EXPECT_EQ(transition->fireDate(), due);

    // Two hours of sleep: the wall clock jumps, the monotonic clock stands still.
    m_clock.setWallClock(kStart + 7200);
    EXPECT_EQ(fired, (std::vector<std::string>{"transition"}));
    EXPECT_FALSE(transition->isValid());
    // One full interval of monotonic time gives exactly one tick, with no ticks made up for the
    // sleep.
    m_clock.advance(60);
    EXPECT_EQ(fired, (std::vector<std::string>{"transition", "tick"}));
    ticker->invalidate();
}

TEST_F(EffectTimer, DateTimerFollowsAClockThatIsSet)
{
    int fired = 0;
    TXEffectTimer::scheduledEffectTransitionTimerWithFireDate(kStart + 600, [&](TXEffectTimer &) { ++fired; }, {});
    m_clock.setWallClock(kStart - 3600);  // the clock is set back an hour
    // From an hour before the start to 600 seconds after it takes 4200 seconds. This advance stops
    // at 4199, and the next second fires the timer. A delay fixed at creation would have fired
    // after 600.
    m_clock.advance(3600 + 599);
    EXPECT_EQ(fired, 0);
    m_clock.advance(1);
    EXPECT_EQ(fired, 1);
    m_clock.advance(100000);
    EXPECT_EQ(fired, 1);
}

TEST_F(EffectTimer, DateInThePastFiresAtOnceAndKeepsItsDate)
{
    int fired = 0;
    auto timer = TXEffectTimer::scheduledEffectTransitionTimerWithFireDate(
        kStart - 5, [&](TXEffectTimer &) { ++fired; }, QStringLiteral("sunset"));
    // A zero-length advance lets the overdue timer run without moving time, so the date is kept at
    // five seconds before the start rather than being raised to the present.
    m_clock.advance(0);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(m_clock.now(), kStart);
    EXPECT_EQ(timer->fireDate(), kStart - 5);
    EXPECT_EQ(timer->userInfo().toString(), QStringLiteral("sunset"));
    EXPECT_FALSE(timer->isValid());
    m_clock.advance(1000);
    EXPECT_EQ(fired, 1);
}

TEST_F(EffectTimer, InvalidatedBeforeFiringNeverFires)
{
    int fired = 0;
    auto transition = TXEffectTimer::scheduledEffectTransitionTimerWithFireDate(
        kStart + 10, [&](TXEffectTimer &) { ++fired; }, {});
    auto interval = TXEffectTimer::scheduledEffectTimerWithTimeInterval(
        10, [&](TXEffectTimer &) { ++fired; }, {}, false, 0);
    transition->invalidate();
    interval->invalidate();
    m_clock.advance(100);
    EXPECT_EQ(fired, 0);
    // Both kinds must also leave the clock's queue, not merely stay silent when their time comes.
    EXPECT_EQ(m_clock.pendingTimerCount(), 0u);
}

TEST_F(EffectTimer, InvalidatingInsideTheActionStopsIt)
{
    int fired = 0;
    TXEffectTimer::scheduledEffectTimerWithTimeInterval(
        0.01,
        [&](TXEffectTimer &timer) {
            // Calls come at 0.01, 0.02 and 0.03 seconds. Invalidating from within the third must
            // prevent another from being scheduled, although the one-second advance has room for
            // about a hundred.
            if (++fired == 3)
                timer.invalidate();
        },
        {}, true, 0.005);
    m_clock.advance(1);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(m_clock.pendingTimerCount(), 0u);
}

TEST_F(EffectTimer, TargetIsHeldWeakly)
{
    auto target = std::make_shared<Recorder>();
    auto repeating = TXEffectTimer::scheduledEffectTimerWithTimeInterval(1.0, target, &Recorder::timerFired,
                                                                         QVariant(42), true, 0.5);
    std::weak_ptr<Recorder> weakTarget = target;
    auto transition = TXEffectTimer::scheduledEffectTransitionTimerWithFireDate(kStart + 10, target,
                                                                                &Recorder::timerFired, QVariant(43));
    m_clock.advance(2);
    // These are raw clock readings, so the expected values rely on the monotonic clock standing at
    // zero when the test begins. The transition is not due until 10 seconds, so both firings carry
    // 42.
    EXPECT_EQ(target->firings, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(target->userInfos, (std::vector<QVariant>{QVariant(42), QVariant(42)}));

    target.reset();
    EXPECT_TRUE(weakTarget.expired());  // the timers did not keep it
    m_clock.advance(20);                // firings into nothing, without harm
    EXPECT_TRUE(repeating->isValid());
    EXPECT_FALSE(transition->isValid());
    // Losing the target does not end a repeating timer: it goes on firing without effect and stays
    // pending until invalidated. The transition passed its date at 10 seconds and ended as usual,
    // which leaves one.
    EXPECT_EQ(m_clock.pendingTimerCount(), 1u);
    repeating->invalidate();
    EXPECT_EQ(m_clock.pendingTimerCount(), 0u);
}
