#include "Foundation/QVSystemClock.h"

#include <QDebug>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

struct QVSystemClock::Entry
{
    Callback callback;
    std::unique_ptr<QTimer> timer;
    int fd = -1;
    QVDate date = 0;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Entry()
    {
        notifier.reset();
        if (fd >= 0)
            ::close(fd);
    }
};

QVSystemClock::QVSystemClock() = default;
QVSystemClock::~QVSystemClock() = default;

QVDate QVSystemClock::now() const
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9 - QVReferenceDateUnixOffset;
}

double QVSystemClock::monotonicNow() const
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

namespace {
int toMilliseconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    return static_cast<int>(std::min(std::ceil(seconds * 1000.0), 2147483647.0));
}

// Far beyond any real wait, yet well inside time_t and what the kernel accepts.
constexpr double kForeverSeconds = 1e15;

timespec splitSeconds(double seconds)
{
    timespec ts{};
    const double whole = std::floor(seconds);
    ts.tv_sec = static_cast<time_t>(whole);
    ts.tv_nsec = std::min(static_cast<long>((seconds - whole) * 1e9), 999999999L);
    return ts;
}

// A relative wait for timerfd: zero would disarm, so nothing is shorter than a nanosecond.
timespec durationTimespec(double seconds)
{
    if (!(seconds >= 1e-9))
        return timespec{0, 1};
    return splitSeconds(std::min(seconds, kForeverSeconds));
}

// An absolute CLOCK_REALTIME moment for timerfd. Moments before 1970 (which timerfd refuses) or
// not a number become the earliest moment it takes, so that a date in the past fires at once.
timespec absoluteWallTimespec(QVDate date)
{
    const double unixSeconds = date + QVReferenceDateUnixOffset;
    if (!(unixSeconds >= 1e-9))
        return timespec{0, 1};
    return splitSeconds(std::min(unixSeconds, kForeverSeconds));
}
} // namespace

QVClock::TimerId QVSystemClock::scheduleRepeating(double interval, double tolerance, Callback callback)
{
    // A monotonic timerfd keeps nanosecond periods and never fires early. The kernel fires within
    // its timer slack (tens of microseconds), inside any tolerance a caller asks for, and does not
    // coalesce further, so `tolerance` needs no setting of its own.
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) {
        qWarning("timerfd_create error: %s", strerror(errno));
        return scheduleRepeatingWithQTimer(interval, tolerance, std::move(callback));
    }
    itimerspec setting{};
    setting.it_value = durationTimespec(interval);
    setting.it_interval = setting.it_value;
    if (timerfd_settime(fd, 0, &setting, nullptr) != 0) {
        qWarning("timerfd_settime error: %s", strerror(errno));
        ::close(fd);
        return scheduleRepeatingWithQTimer(interval, tolerance, std::move(callback));
    }
    const TimerId id = m_nextId++;
    auto entry = std::make_unique<Entry>();
    entry->callback = std::move(callback);
    entry->fd = fd;
    entry->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(entry->notifier.get(), &QSocketNotifier::activated,
                     [this, id] { monotonicTimerReadable(id); });
    m_entries[id] = std::move(entry);
    return id;
}

void QVSystemClock::monotonicTimerReadable(TimerId id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    uint64_t expirations = 0;
    if (::read(it->second->fd, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations))
        return;
    // Periods missed while the loop was busy fold into one firing, as a dispatch source does.
    Callback callback = it->second->callback;
    callback();
}

QVClock::TimerId QVSystemClock::scheduleRepeatingWithQTimer(double interval, double, Callback callback)
{
    const TimerId id = m_nextId++;
    auto entry = std::make_unique<Entry>();
    entry->callback = std::move(callback);
    entry->timer = std::make_unique<QTimer>();
    // Coarse timers may fire early; a precise one keeps to the millisecond.
    entry->timer->setTimerType(Qt::PreciseTimer);
    entry->timer->setInterval(std::max(1, toMilliseconds(interval)));
    QObject::connect(entry->timer.get(), &QTimer::timeout, [this, id] {
        auto it = m_entries.find(id);
        if (it != m_entries.end()) {
            Callback callback = it->second->callback;
            callback();
        }
    });
    entry->timer->start();
    m_entries[id] = std::move(entry);
    return id;
}

QVClock::TimerId QVSystemClock::scheduleAfter(double delay, Callback callback)
{
    const TimerId id = m_nextId++;
    auto entry = std::make_unique<Entry>();
    entry->callback = std::move(callback);
    entry->timer = std::make_unique<QTimer>();
    entry->timer->setSingleShot(true);
    entry->timer->setTimerType(Qt::PreciseTimer);
    entry->timer->setInterval(toMilliseconds(delay));
    QObject::connect(entry->timer.get(), &QTimer::timeout, [this, id] {
        auto it = m_entries.find(id);
        if (it == m_entries.end())
            return;
        Callback callback = std::move(it->second->callback);
        // The entry owns the QTimer that is emitting; free it once control is back in the loop.
        it->second->timer.release()->deleteLater();
        m_entries.erase(it);
        callback();
    });
    entry->timer->start();
    m_entries[id] = std::move(entry);
    return id;
}

void QVSystemClock::armWallTimer(Entry &entry)
{
    itimerspec setting{};
    setting.it_value = absoluteWallTimespec(entry.date);
    if (timerfd_settime(entry.fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &setting, nullptr) != 0)
        qWarning("timerfd_settime error: %s", strerror(errno));
}

QVClock::TimerId QVSystemClock::scheduleAtDate(QVDate date, Callback callback)
{
    const TimerId id = m_nextId++;
    auto entry = std::make_unique<Entry>();
    entry->callback = std::move(callback);
    entry->date = date;
    entry->fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (entry->fd < 0) {
        qWarning("timerfd_create error: %s", strerror(errno));
        // Without a timerfd, fall back to the monotonic clock; right unless the clock jumps.
        return scheduleAfter(date - now(), std::move(entry->callback));
    }
    armWallTimer(*entry);
    entry->notifier = std::make_unique<QSocketNotifier>(entry->fd, QSocketNotifier::Read);
    QObject::connect(entry->notifier.get(), &QSocketNotifier::activated,
                     [this, id] { wallTimerReadable(id); });
    m_entries[id] = std::move(entry);
    return id;
}

void QVSystemClock::wallTimerReadable(TimerId id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    Entry &entry = *it->second;
    uint64_t expirations = 0;
    const ssize_t got = ::read(entry.fd, &expirations, sizeof expirations);
    if (got < 0 && errno == ECANCELED) {
        // The clock was set: the absolute moment stays the same, so arming again is enough.
        wallClockWasSet();
        armWallTimer(entry);
        return;
    }
    if (got != static_cast<ssize_t>(sizeof expirations))
        return;
    Callback callback = std::move(entry.callback);
    entry.notifier->setEnabled(false);
    it->second->notifier.release()->deleteLater();
    m_entries.erase(it);
    callback();
}

void QVSystemClock::cancel(TimerId timer)
{
    auto it = m_entries.find(timer);
    if (it == m_entries.end())
        return;
    if (it->second->timer) {
        // Cancelling from inside the timer's own callback is common; let the loop free it.
        it->second->timer->stop();
        it->second->timer.release()->deleteLater();
    }
    if (it->second->notifier) {
        it->second->notifier->setEnabled(false);
        it->second->notifier.release()->deleteLater();
    }
    m_entries.erase(it);
}
