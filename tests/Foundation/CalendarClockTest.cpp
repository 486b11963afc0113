/*
 * Checks the two sources of time for the schedules: QVCalendar, which finds local times of day
 * around a date, and QVVirtualClock, which fires timers when a test moves the time. Calendar
 * answers are absolute moments, so a day between two equal local times may last 23 hours. The
 * virtual clock keeps wall time and monotonic time apart: advance moves both, setWallClock only
 * the first. Timers set for a date follow the wall clock, timers set for a delay the monotonic
 * one.
 */
#include "TestDates.h"
#include "TestEnvironment.h"

using Calendar = EngineTest;

TEST_F(Calendar, NextAndPreviousTimeOfDayAreStrict)
{
    struct Case { int hour, minute; QVDate d; QVDate next; QVDate previous; };
    // A moment that matches the time exactly counts neither as next nor as previous. Half a second
    // after 22:00 the previous one is already today's.
    const Case cases[] = {
        {22, 0, paris(2024, 3, 5, 21, 59, 59), paris(2024, 3, 5, 22, 0), paris(2024, 3, 4, 22, 0)},
        {22, 0, paris(2024, 3, 5, 22, 0), paris(2024, 3, 6, 22, 0), paris(2024, 3, 4, 22, 0)},
        {22, 0, paris(2024, 3, 5, 22, 0, 0.5), paris(2024, 3, 6, 22, 0), paris(2024, 3, 5, 22, 0)},
        {0, 15, paris(2024, 12, 31, 23, 30), paris(2025, 1, 1, 0, 15), paris(2024, 12, 31, 0, 15)},
        // The night the clocks go forward: 22:00 still means 22:00 local, 23 hours apart.
        {22, 0, paris(2024, 3, 30, 22, 30), paris(2024, 3, 31, 22, 0), paris(2024, 3, 30, 22, 0)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QVCalendar::nextDateWithComponents(c.hour, c.minute, c.d), c.next);
        EXPECT_EQ(QVCalendar::previousDateWithComponents(c.hour, c.minute, c.d), c.previous);
    }
    // Subtracting dates gives elapsed seconds, which confirms that the row above really spans the
    // shortened day.
    EXPECT_EQ(paris(2024, 3, 31, 22, 0) - paris(2024, 3, 30, 22, 0), 23 * 3600.0);
}

TEST_F(Calendar, GapAndOverlapTimesStayStrict)
{
    // 02:30 does not exist on 2024-03-31 in Paris and occurs twice on 2024-10-27.
    for (QVDate d = paris(2024, 3, 30, 0, 0); d < paris(2024, 4, 2, 0, 0); d += 900) {
        EXPECT_GT(QVCalendar::nextDateWithComponents(2, 30, d), d);
        EXPECT_LT(QVCalendar::previousDateWithComponents(2, 30, d), d);
    }
    for (QVDate d = paris(2024, 10, 26, 0, 0); d < paris(2024, 10, 29, 0, 0); d += 900) {
        EXPECT_GT(QVCalendar::nextDateWithComponents(2, 30, d), d);
        EXPECT_LT(QVCalendar::previousDateWithComponents(2, 30, d), d);
    }
}

TEST_F(Calendar, TimeZoneFacts)
{
    const auto winter = QVCalendar::timeZoneFacts(paris(2024, 1, 10, 12, 0));
    EXPECT_EQ(winter.secondsFromGMT, 3600);
    EXPECT_FALSE(winter.isDaylightSavingTime);
    EXPECT_EQ(winter.daylightSavingOffset, 0);
    const auto summer = QVCalendar::timeZoneFacts(paris(2024, 7, 10, 12, 0));
    // The offset from GMT already includes daylight saving: 3600 + 3600 = 7200.
    EXPECT_EQ(summer.secondsFromGMT, 7200);
    EXPECT_TRUE(summer.isDaylightSavingTime);
    EXPECT_EQ(summer.daylightSavingOffset, 3600);
}

TEST(VirtualClock, FiresTimersInOrderAtTheirMoments)
{
    // Wall time starts at 100 and monotonic time at 0, so the recorded values show which clock a
    // callback read.
    QVVirtualClock clock(100.0);
    std::vector<std::pair<std::string, double>> fired;
    clock.scheduleAfter(2.0, [&] { fired.push_back({"after", clock.now()}); });
    const auto repeating = clock.scheduleRepeating(0.75, 0, [&] { fired.push_back({"tick", clock.monotonicNow()}); });
    clock.scheduleAtDate(101.0, [&] { fired.push_back({"date", clock.now()}); });
    // Stopping at 1.6 lets the ticks at 0.75 and 1.5 fire and leaves the one at 2.25 to be
    // cancelled. The date timer for 101 is due 1.0 after the start, between the two ticks.
    clock.advance(1.6);
    clock.cancel(repeating);
    clock.advance(10);
    const std::vector<std::pair<std::string, double>> expected{
        {"tick", 0.75}, {"date", 101.0}, {"tick", 1.5}, {"after", 102.0}};
    EXPECT_EQ(fired, expected);
    // Fired one-shot timers and the cancelled repeating one must not stay in the queue.
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
}

TEST(VirtualClock, WallTimersFollowAClockThatIsSet)
{
    QVVirtualClock clock(0.0);
    int fired = 0;
    clock.scheduleAtDate(3600.0, [&] { ++fired; });
    clock.scheduleAfter(3600.0, [&] { ++fired; });
    clock.setWallClock(3600.0);  // e.g. waking from sleep: the wall clock jumped, monotonic did not
    // Setting the clock fires the date timer at once, without an advance. The delay timer still
    // needs its full 3600 seconds.
    EXPECT_EQ(fired, 1);
    clock.advance(3599);
    EXPECT_EQ(fired, 1);
    clock.advance(1);
    EXPECT_EQ(fired, 2);
}

TEST(VirtualClock, OverdueTimersCanFireLatestFirstAndASetClockIsCounted)
{
    for (auto order : {QVVirtualClock::OverdueOrder::DueTime, QVVirtualClock::OverdueOrder::LatestFirst}) {
        QVVirtualClock clock(0.0);
        clock.setOverdueOrder(order);
        std::vector<std::pair<int, double>> fired;
        for (int i = 1; i <= 3; ++i)
            clock.scheduleAtDate(i * 100.0, [&, i] { fired.push_back({i, clock.now()}); });
        clock.scheduleAtDate(500.0, [&] { fired.push_back({5, clock.now()}); });
        clock.advance(150);  // on time: always in time order, at their moments
        EXPECT_EQ(clock.wallClockSetCount(), 0u);
        // The jump from 150 to 400 passes the timers for 200 and 300 together. They fire at 400,
        // and only here does the chosen order matter.
        clock.setWallClock(400.0);
        EXPECT_EQ(clock.wallClockSetCount(), 1u);
        // Advancing from 400 to 500 brings the last timer in on time, so it reports 500 in both
        // orders.
        clock.advance(100);
        const bool latestFirst = order == QVVirtualClock::OverdueOrder::LatestFirst;
        const std::vector<std::pair<int, double>> expected{
            {1, 100.0}, {latestFirst ? 3 : 2, 400.0}, {latestFirst ? 2 : 3, 400.0}, {5, 500.0}};
        EXPECT_EQ(fired, expected);
    }
}
