// The session monitor on the test session's bus.
#include "App/TXSessionMonitor.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

TEST(SessionMonitor, AProgramLeavingTheBusCountsAsOneEnding)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    TXSessionMonitor monitor;
    int ended = 0;
    QObject::connect(&monitor, &TXSessionMonitor::applicationDidTerminate, [&] { ++ended; });
    // Let the match rule reach the bus before the program comes and goes.
    QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));

    {
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
        ASSERT_TRUE(other.isConnected());
        // A name taken and dropped is no ending: the program is still there.
        ASSERT_TRUE(other.registerService(QStringLiteral("org.tenebrix.Test.Leaving")));
        ASSERT_TRUE(other.unregisterService(QStringLiteral("org.tenebrix.Test.Leaving")));
    }
    waitFor([] { return false; }, 300ms);
    EXPECT_EQ(ended, 0);

    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    EXPECT_TRUE(waitFor([&] { return ended > 0; }));
}

} // namespace
