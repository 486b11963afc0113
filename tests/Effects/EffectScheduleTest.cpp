/*
 * Checks which moments a TXEffectGroup names for switching its effects on and off, looking both
 * forward and back from a given date. The tests set a timer kind with a time of day, or a location
 * on the shared sun calculator, and compare the group's answers with fixed Paris dates or with the
 * calculator's own. An empty result means there is nothing to schedule. The sun calculator
 * outlives a single test, so the one that uses it resets it before and after.
 */
#include "Effects/TXEffectGroup.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"
#include "TestDates.h"
#include "TestEnvironment.h"

using EffectSchedule = EngineTest;

TEST_F(EffectSchedule, TimeOfDayQueriesAreStrict)
{
    TXEffectGroup group;
    // The activation time is not set here, so the expected 22:00 comes from the group's default.
    group.setActivationTimerKind(TXTimerKindTime);
    group.setDeactivationTimerKind(TXTimerKindTime);
    group.setDeactivationTime({7, 0});
    struct Case { QVDate d; QVDate nextOn; QVDate pastOn; QVDate nextOff; QVDate pastOff; };
    // Strict means that the asked moment is never its own answer. At exactly 22:00 the next
    // activation is tomorrow's and the past one yesterday's; half a second later today's 22:00
    // already counts as past.
    const Case cases[] = {
        {paris(2024, 6, 21, 21, 59, 59), paris(2024, 6, 21, 22, 0), paris(2024, 6, 20, 22, 0),
         paris(2024, 6, 22, 7, 0), paris(2024, 6, 21, 7, 0)},
        {paris(2024, 6, 21, 22, 0), paris(2024, 6, 22, 22, 0), paris(2024, 6, 20, 22, 0),
         paris(2024, 6, 22, 7, 0), paris(2024, 6, 21, 7, 0)},
        {paris(2024, 6, 21, 22, 0, 0.5), paris(2024, 6, 22, 22, 0), paris(2024, 6, 21, 22, 0),
         paris(2024, 6, 22, 7, 0), paris(2024, 6, 21, 7, 0)},
        {paris(2024, 6, 21, 7, 0), paris(2024, 6, 21, 22, 0), paris(2024, 6, 20, 22, 0),
         paris(2024, 6, 22, 7, 0), paris(2024, 6, 20, 7, 0)},
        {paris(2024, 6, 21, 7, 0, 1), paris(2024, 6, 21, 22, 0), paris(2024, 6, 20, 22, 0),
         paris(2024, 6, 22, 7, 0), paris(2024, 6, 21, 7, 0)},
        // Across the spring change: still 22:00 local, 23 hours after the day before.
        {paris(2024, 3, 30, 22, 30), paris(2024, 3, 31, 22, 0), paris(2024, 3, 30, 22, 0),
         paris(2024, 3, 31, 7, 0), paris(2024, 3, 30, 7, 0)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(group.upcommingActivationDateAfterDate(c.d), c.nextOn) << c.d;
        EXPECT_EQ(group.pastActivationDateBeforeDate(c.d), c.pastOn) << c.d;
        EXPECT_EQ(group.upcommingDeactivationDateAfterDate(c.d), c.nextOff) << c.d;
        EXPECT_EQ(group.pastDeactivationDateBeforeDate(c.d), c.pastOff) << c.d;
    }

    group.setActivationTime({0, 15});
    EXPECT_EQ(group.upcommingActivationDateAfterDate(paris(2024, 12, 31, 23, 30)), paris(2025, 1, 1, 0, 15));
    EXPECT_EQ(group.pastActivationDateBeforeDate(paris(2025, 1, 1, 0, 10)), paris(2024, 12, 31, 0, 15));
}

TEST_F(EffectSchedule, KindsOutsideTheRangeSwitchTheScheduleOff)
{
    // The low 32 bits of 0x100000001 are 1, which reads as a valid kind, while -1, 4 and 5 stay
    // out of range after the same cut.
    for (qint64 kind : {qint64(5), qint64(-1), qint64(4), qint64(0x100000001)}) {
        TXEffectGroup group({{"TXTimerActivationKind", QVPlistValue(kind)},
                             {"TXTimerDeactivationKind", QVPlistValue(kind)}},
                            false);
        EXPECT_EQ(group.activationTimerKind(), kind == 0x100000001 ? TXTimerKindTime : TXTimerKindNone) << kind;
        if (kind == 0x100000001)
            continue;  // only the low 32 bits count
        EXPECT_EQ(group.upcommingActivationDateAfterDate(kStart), std::nullopt);
        EXPECT_EQ(group.pastActivationDateBeforeDate(kStart), std::nullopt);
        EXPECT_EQ(group.deactivationTimerKind(), TXTimerKindNone);
        EXPECT_EQ(group.upcommingDeactivationDateAfterDate(kStart), std::nullopt);
    }
    // A group without settings has no timer kinds, so it must answer like one with invalid kinds.
    TXEffectGroup off;
    EXPECT_EQ(off.upcommingActivationDateAfterDate(kStart), std::nullopt);
    EXPECT_EQ(off.pastDeactivationDateBeforeDate(kStart), std::nullopt);
}

TEST_F(EffectSchedule, TimesOfDayAreStoredUncheckedAndQueriedSafely)
{
    TXEffectGroup group;
    // The counter has to exist before the setters run. Two calls give three notifications, so one
    // setter posts more than once.
    NotificationCounter changes(TXEffectGroupDidChangeNotification);
    group.setActivationTimerKind(TXTimerKindTime);
    group.setActivationTime({-100, 7});
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(group.activationTime(), (TXTimeOfDay{-100, 7}));
    // Hand-edited values far outside a day still give strictly ordered answers.
    const TXTimeOfDay odd[] = {{-100, 7}, {25, 0}, {0, 100000}, {INT64_MAX, INT64_MIN}, {23, -1}};
    // The pairs cover negative parts, an hour past 23, minutes far past 59 and the 64-bit
    // extremes, where plain hour and minute arithmetic would overflow.
    for (const auto &time : odd) {
        group.setActivationTime(time);
        // The step is half a second short of an hour, so the probes drift off the full hour while
        // they cover two days.
        for (QVDate d = kStart; d < kStart + 2 * 86400; d += 3599.5) {
            EXPECT_GT(*group.upcommingActivationDateAfterDate(d), d);
            EXPECT_LT(*group.pastActivationDateBeforeDate(d), d);
            // A time of day recurs daily, so the next one is at most 86400 seconds away, reached
            // when d is itself an occurrence.
            EXPECT_LE(*group.upcommingActivationDateAfterDate(d), d + 86400);
        }
    }
}

TEST_F(EffectSchedule, SunKindsFollowTheCalculator)
{
    TXSunriseSunsetCalculator::resetSharedCalculator();
    auto &sun = TXSunriseSunsetCalculator::sharedCalculator();
    sun.setLatitude(48.8566, 2.3522, false);
    TXEffectGroup group;
    group.setActivationTime({3, 0});  // ignored for sun kinds
    group.setActivationTimerKind(TXTimerKindSunset);
    group.setDeactivationTimerKind(TXTimerKindSunrise);
    const QVDate d = paris(2024, 6, 21, 12, 0);
    const QVOptionalDate sunset = group.upcommingActivationDateAfterDate(d);
    ASSERT_TRUE(sunset.has_value());
    EXPECT_EQ(sunset, sun.nextSunsetAfterDate(d));
    // The comparison with the calculator would also hold if both were wrong, so a fixed window
    // around the Paris midsummer sunset checks the value independently.
    EXPECT_GT(*sunset, paris(2024, 6, 21, 21, 0));
    EXPECT_LT(*sunset, paris(2024, 6, 21, 22, 30));
    EXPECT_EQ(group.pastActivationDateBeforeDate(d), sun.previousSunsetBeforeDate(d));
    EXPECT_EQ(group.upcommingDeactivationDateAfterDate(d), sun.nextSunriseAfterDate(d));
    EXPECT_EQ(group.pastDeactivationDateBeforeDate(d), sun.previousSunriseBeforeDate(d));
    EXPECT_LT(*group.pastDeactivationDateBeforeDate(d), d);

    // Midwinter north of the polar circle: no sunrise to schedule.
    sun.setLatitude(78.2, 15.6, false);
    // The group was not touched after the location changed, so it has to follow the calculator's
    // current state. The answer is empty although the sun does return weeks later.
    EXPECT_EQ(group.upcommingDeactivationDateAfterDate(paris(2024, 12, 21, 12, 0)), std::nullopt);
    TXSunriseSunsetCalculator::resetSharedCalculator();
}
