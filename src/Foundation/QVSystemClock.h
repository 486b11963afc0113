#pragma once

#include "Foundation/QVClock.h"

#include <map>
#include <memory>

class QTimer;
class QSocketNotifier;

// Real time on the Qt event loop of the thread that schedules: interval timers on CLOCK_MONOTONIC
// timerfds (nanosecond periods, never early, stopped while the machine sleeps), delays on precise
// Qt timers, wall-clock one-shots on absolute CLOCK_REALTIME timerfds that fire on waking when
// their moment passed during sleep and are re-armed when the clock is set.
class QVSystemClock : public QVClock
{
public:
    QVSystemClock();
    ~QVSystemClock() override;

    QVDate now() const override;
    double monotonicNow() const override;
    TimerId scheduleRepeating(double interval, double tolerance, Callback callback) override;
    TimerId scheduleAfter(double delay, Callback callback) override;
    TimerId scheduleAtDate(QVDate date, Callback callback) override;
    void cancel(TimerId timer) override;

private:
    struct Entry;
    void armWallTimer(Entry &entry);
    void wallTimerReadable(TimerId id);
    void monotonicTimerReadable(TimerId id);
    TimerId scheduleRepeatingWithQTimer(double interval, double tolerance, Callback callback);
    TimerId m_nextId = 1;
    std::map<TimerId, std::unique_ptr<Entry>> m_entries;
};
