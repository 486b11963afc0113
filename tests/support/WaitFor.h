#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <functional>

// Runs the event loop until the condition holds or the time is up, and says whether it held.
// What the tests wait for comes from other processes (the X server, the bus, the programs under
// test), so the loop has to run for it to arrive; the wait is bounded so that a fault fails the
// test instead of hanging it. The pauses between checks grow to a tenth of a second: short ones
// answer quickly, long ones keep a costly condition (one that runs a program) from taking the CPU.
// Once the time is up the condition is looked at once more, after the last events.
inline bool waitFor(const std::function<bool()> &condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const QDeadlineTimer deadline(timeout);
    std::chrono::milliseconds pause(5);
    while (!condition()) {
        if (deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(static_cast<unsigned long>(
            std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()))
                .count()));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
    return true;
}
