// Displays that are connected, come back or go away while the program runs.
#include "ScreensFixture.h"

using DisplayHotPlug = ScreensTest;

namespace {

constexpr TXDisplayID C = 33;
constexpr std::uint32_t kConnected = TXDisplayServer::Added | TXDisplayServer::Enabled;
constexpr std::uint32_t kDisconnected = TXDisplayServer::Removed | TXDisplayServer::Disabled;

std::shared_ptr<TXScreenController> controllerFor(TXScreenManager &manager, TXDisplayID screen)
{
    if (!manager.screenControllers())
        return nullptr;
    for (const auto &controller : *manager.screenControllers()) {
        if (controller->screenID() == screen)
            return controller;
    }
    return nullptr;
}

} // namespace

TEST_F(DisplayHotPlug, ConnectedDisplayShowsTheAllScreensEffectAtOnce)
{
    auto all = dimEffect(-0.5f);
    all->setManualTransitionDuration(1.0);
    manager().activateEffectGroup(all, TXTransitionNone, kStart);

    // While the effects are switched off a new display is left alone; switching on catches it up.
    m_server.clearWrites();
    m_server.addDisplay({C, QStringLiteral("C"), 256});
    m_server.postReconfiguration(C, kConnected);
    EXPECT_TRUE(m_server.writes().empty());
    EXPECT_FALSE(manager().screenControllers().has_value());
    manager().setScreenManagementEnabled(true);
    m_clock.runUntilIdle();
    EXPECT_EQ(shown(C), expectedTable(all.get()));

    // Switched on: a display connected now shows the effect in the same refresh, without a fade.
    constexpr TXDisplayID D = 44;
    NotificationCounter changes(TXScreenManagerEffectStateDidChange);
    m_server.addDisplay({D, QStringLiteral("D"), 256});
    m_server.postReconfiguration(D, kConnected);
    EXPECT_EQ(shown(D), expectedTable(all.get()));
    EXPECT_FALSE(manager().hasTransitionTimer());
    EXPECT_EQ(changes.count(), 1) << "menus re-read the combined state";
    const QVPlistDictionary record = screenState().value(QString::number(D)).toDictionary();
    EXPECT_EQ(record.value("GroupIdentifier").toString(), all->identifier());
    EXPECT_TRUE(record.value("Active").toBool());
    EXPECT_EQ(manager().combinedStateForEffectGroup(*all), 1);
}

TEST_F(DisplayHotPlug, ReturningDisplayShowsWhatItsRecordsSayNow)
{
    auto first = dimEffect(-0.5f);
    auto second = dimEffect(-0.8f, {}, QStringLiteral("Second"));
    manager().setScreenManagementEnabled(true);
    manager().activateEffectGroup(first, TXTransitionNone, kStart);

    NotificationCounter changes(TXScreenManagerEffectStateDidChange);
    m_server.removeDisplay(B);
    m_server.postReconfiguration(B, kDisconnected);
    EXPECT_EQ(changes.count(), 1) << "the combined state counts online displays only";

    // Another all-screens effect while B is away: only A gets the order, the records name it.
    m_clock.advance(1);
    manager().activateEffectGroup(second, TXTransitionNone, kStart + 1);
    ASSERT_EQ(shown(A), expectedTable(second.get()));

    // B comes back with its own ramp.
    m_server.addDisplay({B, QStringLiteral("B"), 256});
    m_server.postReconfiguration(B, kConnected);
    EXPECT_EQ(shown(B), expectedTable(second.get()));

    // Back again with nothing changed meanwhile: the same effect, drawn at once.
    m_server.removeDisplay(B);
    m_server.postReconfiguration(B, kDisconnected);
    m_clock.advance(10);
    m_server.addDisplay({B, QStringLiteral("B"), 256});
    m_server.postReconfiguration(B, kConnected);
    EXPECT_EQ(shown(B), expectedTable(second.get()));
    EXPECT_EQ(manager().screenControllers()->size(), 2u) << "one controller per display, kept while away";
}

TEST_F(DisplayHotPlug, DisplayAwayWhenItsEffectIsActivatedTakesItsBaseTableWhenItAppears)
{
    auto onlyC = dimEffect(-0.5f, {C}, QStringLiteral("Only C"));
    onlyC->setManualTransitionDuration(1.0);
    manager().setScreenManagementEnabled(true);
    manager().activateEffectGroup(onlyC, TXTransitionManual, m_clock.now());
    auto controller = controllerFor(manager(), C);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->gammaCurve().sampleCount, 0u) << "nothing to take it from yet";

    // C appears halfway through the fade: the rest of it runs from what C shows.
    m_clock.advance(0.5);
    m_server.addDisplay({C, QStringLiteral("C"), 256});
    m_server.postReconfiguration(C, kConnected);
    EXPECT_EQ(controller->gammaCurve(), QVGammaTable::identity(256));
    QVGammaTable halfway = expectedTable(onlyC.get());
    const QVGammaTable start = QVGammaTable::identity(256);
    QVGammaTableMixTowardTable(&start, &halfway, 0.5f);
    EXPECT_EQ(shown(C), halfway);
    EXPECT_TRUE(manager().hasTransitionTimer());

    m_clock.advance(0.6);
    EXPECT_EQ(shown(C), expectedTable(onlyC.get()));
    EXPECT_EQ(shown(A), QVGammaTable::identity(256));
    EXPECT_EQ(shown(B), QVGammaTable::identity(256));
}

TEST_F(DisplayHotPlug, DisplayConnectedBeyondTheTenthIsNotTouched)
{
    auto all = dimEffect(-0.5f);
    manager().setScreenManagementEnabled(true);
    manager().activateEffectGroup(all, TXTransitionNone, kStart);
    for (TXDisplayID id = 100; id < 108; ++id)
        m_server.addDisplay({id, QStringLiteral("Extra"), 256});
    m_server.postReconfiguration(107, kConnected);
    ASSERT_EQ(shown(107), expectedTable(all.get()));
    m_server.addDisplay({108, QStringLiteral("Eleventh"), 256});
    m_server.postReconfiguration(108, kConnected);
    EXPECT_EQ(shown(108), QVGammaTable::identity(256));
    EXPECT_FALSE(controllerFor(manager(), 108));
}

// Identical monitors (the same EDID, no serial number) were told apart by their place among the
// displays switched on: switching the first off handed its identity to the second, and with it
// the effect meant for the first.
TEST_F(DisplayHotPlug, TwinMonitorsKeepTheirOwnEffectsWhenOneIsSwitchedOff)
{
    QByteArray edid(128, '\0');
    const char header[8] = {0, '\xff', '\xff', '\xff', '\xff', '\xff', '\xff', 0};
    edid.replace(0, 8, QByteArray(header, 8));
    edid[8] = 0x04;  // "ACR"
    edid[9] = 0x72;
    const std::vector<TXDisplayID> ids = m_server.setConnectors({{"DP-1", edid}, {"DP-2", edid}});
    ASSERT_NE(ids[0], ids[1]);
    auto second = dimEffect(-0.5f, {ids[1]});
    manager().setScreenManagementEnabled(true);
    manager().activateEffectGroup(second, TXTransitionNone, kStart);
    ASSERT_EQ(shown(ids[1]), expectedTable(second.get()));

    EXPECT_EQ(m_server.setConnectors({{"DP-1", edid, false}, {"DP-2", edid}}), ids);
    m_server.postReconfiguration(ids[0], kDisconnected);
    m_server.setConnectors({{"DP-1", edid}, {"DP-2", edid}});
    m_server.postReconfiguration(ids[0], kConnected);
    EXPECT_EQ(shown(ids[0]), QVGammaTable::identity(256));
    EXPECT_EQ(shown(ids[1]), expectedTable(second.get()));

    // Alone, a monitor keeps the identity it has always had, so stored effects still find it.
    EXPECT_EQ(m_server.setConnectors({{"HDMI-1", edid}}), std::vector<TXDisplayID>{ids[0]});
}
