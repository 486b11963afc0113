#include "Foundation/QVSystemClock.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

// One pass through the real timerfds, waiting only as long as the timers need. Nothing here
// asserts how late a timer fired; only that it fired, in order, and not before its moment.
TEST(SystemClock, RealTimersFireThroughTheEventLoop)
{
    QVSystemClock clock;
    QEventLoop loop;
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, &loop, [&] {
        ADD_FAILURE() << "timers did not fire";
        loop.quit();
    });

    std::vector<std::string> fired;
    const QVDate date = clock.now() + 0.05;
    QVDate firedAt = 0;
    int ticks = 0;
    bool cancelledFired = false;

    const auto cancelled = clock.scheduleAtDate(clock.now() + 0.01, [&] { cancelledFired = true; });
    clock.cancel(cancelled);
    // Before 1970, which timerfd cannot take: fires at once all the same.
    clock.scheduleAtDate(-1e10, [&] { fired.push_back("long ago"); });
    QVClock::TimerId repeating = 0;
    repeating = clock.scheduleRepeating(0.005, 0.0025, [&] {
        if (++ticks == 3) {
            fired.push_back("third tick");
            clock.cancel(repeating);
        }
    });
    clock.scheduleAtDate(date, [&] {
        firedAt = clock.now();
        fired.push_back("date");
        loop.quit();
    });
    safety.start(10000);
    loop.exec();

    ASSERT_FALSE(fired.empty());
    EXPECT_EQ(fired.front(), "long ago");
    EXPECT_EQ(fired.back(), "date");
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(cancelledFired);
    EXPECT_GE(firedAt, date - 1e-3);
}
