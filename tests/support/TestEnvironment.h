#pragma once

#include "Foundation/QVCalendar.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVNotificationCenter.h"
#include "Foundation/QVUserDefaults.h"
#include "Foundation/QVVirtualClock.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

// A fixture for engine tests: virtual time, a private settings file in a fresh folder, and a
// chosen time zone. Everything is put back when the test ends.
class EngineTest : public ::testing::Test
{
protected:
    // 2024-06-21 00:00:00 UT
    static constexpr QVDate kStart = 740620800.0;

    void SetUp() override;
    void TearDown() override;

    // Replaces the settings store with a fresh one over the same file, as after a restart.
    void restartDefaults();
    QString settingsPath() const { return m_dir.path() + QStringLiteral("/settings.plist"); }

    QTemporaryDir m_dir;
    QVVirtualClock m_clock{kStart};
    std::unique_ptr<QVUserDefaults> m_defaults;
};

// Counts notifications of one name while alive.
class NotificationCounter
{
public:
    explicit NotificationCounter(const QString &name, const void *object = nullptr);
    ~NotificationCounter();
    int count() const { return m_count; }
    const void *lastObject() const { return m_lastObject; }

private:
    int m_count = 0;
    const void *m_lastObject = nullptr;
};

#include <ostream>
inline void PrintTo(const QVPlistValue &value, std::ostream *os)
{
    *os << value.debugDescription().toStdString();
}
