// Hot keys through the desktop portal's GlobalShortcuts, against a stand-in portal on the test
// session bus (a connection of its own, as the real portal is another process).
#include "HotKeys/GKHotKey.h"
#include "HotKeys/GKHotKeyCenter.h"
#include "Platform/Wayland/GKPortalHotKeyGrabber.h"
#include "PortalStandIn.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

namespace {

class PortalHotKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "needs a session bus (scripts/with-test-session)";
        GKPortalRegisterTypes();
        portalBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal-stand-in")));
        ASSERT_TRUE(portalBus->isConnected());
        portal = new PortalStandIn(*portalBus);
        portal->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, portal, &QObject::deleteLater);
        thread.start();
        ASSERT_TRUE(portalBus->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal,
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        // The name is claimed last, so whoever sees it on the bus finds the object already
        // registered. The claim fails if another portal holds the name on this bus.
        ASSERT_TRUE(portalBus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    void TearDown() override
    {
        // Null when SetUp skipped for want of a bus; gtest runs TearDown even then.
        if (!portalBus)
            return;
        portalBus->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        portalBus->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"), QDBusConnection::UnregisterTree);
        thread.quit();
        thread.wait();
        portalBus.reset();
        // Qt keeps connections by name. Unless this name is dropped, the next test's connectToBus
        // gets the old connection back instead of a new one.
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-stand-in"));
    }

    std::unique_ptr<QDBusConnection> portalBus;
    PortalStandIn *portal = nullptr;
    QThread thread;
};

// Key codes as registerHotKey takes them; in the triggers expected below, 2 comes out as d and 122
// as F1.
constexpr std::uint16_t kKeyD = 2;
constexpr std::uint16_t kKeyF1 = 122;

TEST_F(PortalHotKeys, TheHotKeysAreBoundAsOneSessionAndTheirPressesAndReleasesArrive)
{
    ASSERT_TRUE(GKPortalHotKeyGrabber::isOffered(QDBusConnection::sessionBus()));
    GKPortalHotKeyGrabber grabber(QDBusConnection::sessionBus());
    std::vector<std::pair<std::uint32_t, bool>> events;
    grabber.setEventHandler([&events](std::uint32_t id, const GKHotKeyEvent &event) {
        events.emplace_back(id, event.pressed);
    });
    EXPECT_TRUE(grabber.registerHotKey(kKeyD, GKControlKeyMask | GKAlternateKeyMask, 7));
    // Both keys are registered before the test waits, and one session is expected afterwards, so
    // registering must not open a session for each key.
    EXPECT_TRUE(grabber.registerHotKey(kKeyF1, GKCommandKeyMask | GKShiftKeyMask, 8));
    ASSERT_TRUE(waitFor([&] { return !grabber.sessionHandle().isEmpty() && portal->record().bound.size() == 2; }));
    // A copy, so that the checks below all look at the same moment.
    const PortalStandIn::Record record = portal->record();
    EXPECT_EQ(record.sessionsCreated, 1);
    EXPECT_EQ(record.session, grabber.sessionHandle());
    const QString dID = GKPortalHotKeyGrabber::shortcutID(kKeyD, GKControlKeyMask | GKAlternateKeyMask);
    // Entries are told apart by ID, not by place, so the portal may list them in either order.
    for (const GKPortalShortcut &shortcut : record.bound) {
        // The desktop's settings list it under the keys as the desktop writes them.
        EXPECT_EQ(shortcut.properties.value(QStringLiteral("description")).toString(),
                  shortcut.id == dID ? QStringLiteral("Tenebrix Pro: Ctrl+Alt+D") : QStringLiteral("Tenebrix Pro: Shift+Super+F1"));
        // The trigger is spelled differently from the description: Super is LOGO here, so Shift
        // and Command with key code 122 give SHIFT+LOGO+F1.
        const QString trigger = shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
        EXPECT_EQ(trigger, shortcut.id == dID ? QStringLiteral("CTRL+ALT+d") : QStringLiteral("SHIFT+LOGO+F1"));
    }

    portal->activate(record.session, dID, true);
    portal->activate(record.session, dID, false);
    // Another program's session, or a shortcut of nobody's, is not ours.
    portal->activate(QStringLiteral("/org/freedesktop/portal/desktop/session/other/x"), dID, true);
    portal->activate(record.session, QStringLiteral("hotkey-99-0"), true);
    waitFor([&] { return events.size() >= 2; });
    // The wait ends at the second event. One more round gives a wrongly accepted third one the
    // chance to arrive and fail the size check.
    QCoreApplication::processEvents();
    ASSERT_EQ(events.size(), 2u) << (events.empty() ? -1 : int(events[0].first));
    EXPECT_EQ(events, (std::vector<std::pair<std::uint32_t, bool>>{{7, true}, {7, false}}));
}

TEST_F(PortalHotKeys, AChangedSetIsBoundAsAFreshSessionAndTheOldOneCloses)
{
    GKPortalHotKeyGrabber grabber(QDBusConnection::sessionBus());
    std::vector<std::uint32_t> pressed;
    grabber.setEventHandler([&pressed](std::uint32_t id, const GKHotKeyEvent &event) {
        if (event.pressed)
            pressed.push_back(id);
    });
    grabber.registerHotKey(kKeyD, GKControlKeyMask, 1);
    // No modifiers at all; the wait for two bound shortcuts shows that such a key is sent to the
    // portal as well.
    grabber.registerHotKey(kKeyF1, 0, 2);
    ASSERT_TRUE(waitFor([&] { return portal->record().bound.size() == 2; }));
    const QString first = grabber.sessionHandle();

    grabber.unregisterHotKey(2);
    ASSERT_TRUE(waitFor([&] { return portal->record().sessionsCreated == 2 && portal->record().bound.size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return portal->record().closedSessions.contains(first); }));
    ASSERT_TRUE(waitFor([&] { return grabber.sessionHandle() == portal->record().session; }));
    EXPECT_NE(grabber.sessionHandle(), first);

    // The old session's shortcuts no longer count.
    portal->activate(first, GKPortalHotKeyGrabber::shortcutID(kKeyD, GKControlKeyMask), true);
    // Same shortcut ID as the activation before, only the session differs. A single 1 in pressed
    // therefore means that the stale session was ignored.
    portal->activate(grabber.sessionHandle(), GKPortalHotKeyGrabber::shortcutID(kKeyD, GKControlKeyMask), true);
    ASSERT_TRUE(waitFor([&] { return !pressed.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed, std::vector<std::uint32_t>{1});
}

TEST(PortalHotKeysOffer, WithoutAPortalNoneIsOffered)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "needs a session bus (scripts/with-test-session)";
    EXPECT_FALSE(GKPortalHotKeyGrabber::isOffered(QDBusConnection::sessionBus()));
}

} // namespace

