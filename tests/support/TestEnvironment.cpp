/*
 * Installs a test's clock, time zone and settings store as the process-wide ones, and counts
 * notifications through the default center.
 */
#include "TestEnvironment.h"

void EngineTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    QVClock::setShared(&m_clock);
    QVCalendar::setTimeZone(QTimeZone("Europe/Paris"));
    m_defaults = std::make_unique<QVUserDefaults>(settingsPath());
    QVUserDefaults::setStandardUserDefaults(m_defaults.get());
}

// Unregisters each shared object before it dies, so no shared pointer dangles.
void EngineTest::TearDown()
{
    QVUserDefaults::setStandardUserDefaults(nullptr);
    m_defaults.reset();
    QVCalendar::setTimeZone(QTimeZone());
    QVClock::setShared(nullptr);
}

void EngineTest::restartDefaults()
{
    QVUserDefaults::setStandardUserDefaults(nullptr);
    // Destroys the old store before the new one opens the same file.
    m_defaults.reset();
    m_defaults = std::make_unique<QVUserDefaults>(settingsPath());
    QVUserDefaults::setStandardUserDefaults(m_defaults.get());
}

NotificationCounter::NotificationCounter(const QString &name, const void *object)
{
    QVNotificationCenter::defaultCenter().addObserver(this, name, object, [this](const QVNotification &n) {
        ++m_count;
        m_lastObject = n.object;
    });
}

// The observer's callback captures this, so it must not outlive the counter.
NotificationCounter::~NotificationCounter()
{
    QVNotificationCenter::defaultCenter().removeObserver(this);
}
