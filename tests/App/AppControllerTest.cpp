/*
 * Runs the application controller against simulated surroundings: a display server that keeps the
 * tables written to it, a hot key grabber whose keys the tests press, overlays that only record,
 * and a clock that moves when told. A test first writes settings and changes the effects in the
 * shared library, then launches the controller, and from there on drives it by keys,
 * notifications, menu items or time. Results are read back from the shown gamma tables, the
 * recorded overlays, the stored settings and the controller's timers. Much of this state is shared
 * by the whole process, so the fixture installs it before a test and takes it out again
 * afterwards, controller first.
 */
#include "AppTestDisplays.h"
#include "TestEnvironment.h"

#include "App/TXAppController.h"
#include "App/TXConflictingApplications.h"
#include "App/TXControlService.h"
#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "HotKeys/GKHotKeyCenter.h"
#include "HotKeys/GKSimulatedHotKeyGrabber.h"
#include "Menus/TXStatusItem.h"
#include "Platform/Simulated/TXSimulatedDisplayServer.h"
#include "Preferences/GKHotKeyTextField.h"
#include "Preferences/TXPreferencesController.h"
#include "ProfileManager/TXProfileManager.h"
#include "Preferences/QVAboutBoxController.h"
#include "ProfileManagerDoubles.h"
#include "WaitFor.h"
#include "Screens/TXOverlay.h"
#include "Screens/TXScreenManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <algorithm>

namespace {

// The default for both setAdjustmentKey() and tap(), so that a key stored without naming modifiers
// is the one a plain tap() presses.
constexpr std::uint64_t kCmdAlt = GKCommandKeyMask | GKAlternateKeyMask;

// A moment in June 2024 by the clock in Paris: paris(21, 12) is noon on the 21st. Tests subtract
// m_clock.now() from it to get the seconds to advance, so the moment asked for has to lie ahead of
// the virtual clock.
QVDate paris(int day, int hour, int minute = 0)
{
    return QVDateFromQDateTime(QDateTime(QDate(2024, 6, day), QTime(hour, minute), QTimeZone("Europe/Paris")));
}

} // namespace

// Fixture with two displays, A and B, of 256 table entries, and a controller that exists only once
// launch() has been called. What a test wants in force at launch has to be set before that call.
class AppController : public EngineTest
{
protected:
    // One call of show() on one display. An effect seen on two displays therefore leaves two
    // events for a single key press. The value is empty for messages without a level, such as
    // switching the inversion.
    struct OverlayEvent
    {
        TXDisplayID display;
        QString title, message;
        std::optional<double> value;
    };

    // Stands in for the on-screen overlay and appends what it is told to show to the fixture's
    // list. It holds a plain pointer to the fixture, which must outlive it.
    class RecordingOverlay : public TXOverlay
    {
    public:
        RecordingOverlay(AppController *test, TXDisplayID display) : m_test(test), m_display(display) {}
        void show(const QString &title, const QString &message, std::optional<double> value) override
        {
            m_test->m_overlays.push_back({m_display, title, message, value});
        }
        void close() override {}

    private:
        AppController *m_test;
        TXDisplayID m_display;
    };

    // The base class comes first because m_defaults is used at the end. The displays are added
    // before the server becomes the shared one, and the effect and screen managers are reset after
    // that, so that neither carries state over from an earlier test.
    void SetUp() override
    {
        EngineTest::SetUp();
        m_server.addDisplay({A, QStringLiteral("A"), 256});
        m_server.addDisplay({B, QStringLiteral("B"), 256});
        TXDisplayServer::setShared(&m_server);
        TXEffectManager::resetSharedEffectManager();
        TXScreenManager::resetSharedScreenManager();
        // Built from test doubles, with a callback that ignores its number, so that no real colour
        // profile work is started.
        m_profileManager = std::make_unique<TXProfileManager>(std::make_unique<AcceptingApplicator>(),
                                                              std::make_unique<InlineQueue>(), [](double) {});
        TXProfileManager::setShared(m_profileManager.get());
        // The plain pointer is taken before the move, which leaves the unique_ptr empty. The hot
        // key centre owns the grabber from then on, and m_keys is good only until TearDown() puts
        // another one in its place.
        auto grabber = std::make_unique<GKSimulatedHotKeyGrabber>();
        m_keys = grabber.get();
        GKHotKeyCenter::sharedHotKeyCenter()->setGrabber(std::move(grabber));
        TXOverlay::setFactory([this](TXDisplayID d) { return std::make_unique<RecordingOverlay>(this, d); });
        // Colour profiles are not what these tests look at.
        m_defaults->setBool("ApplyToColorProfile", false);
    }

    // Undoes SetUp() with the controller going first, while the managers, the grabber and the
    // server it works with are still there. The overlay factory captured this fixture, and the two
    // shared pointers name its members, so they must be cleared before the fixture is destroyed.
    // After the grabber is replaced m_keys must not be used.
    void TearDown() override
    {
        m_controller.reset();
        GKHotKeyCenter::sharedHotKeyCenter()->setGrabber(std::make_unique<GKSimulatedHotKeyGrabber>());
        TXOverlay::setFactory({});
        TXScreenManager::resetSharedScreenManager();
        TXEffectManager::resetSharedEffectManager();
        TXProfileManager::setShared(nullptr);
        TXDisplayServer::setShared(nullptr);
        EngineTest::TearDown();
    }

    // Starts the application as a fresh run would. The assignment builds the new controller before
    // it destroys the old one, so a test that launches a second time resets m_controller first to
    // keep the two from overlapping.
    void launch()
    {
        m_controller = std::make_unique<TXAppController>();
        m_controller->applicationDidFinishLaunching();
    }

    // The library can be used before launch(): the controller works on the same groups, so a test
    // may take a group first and read the changes that hot keys make to it later.
    TXEffectManager &library() { return TXEffectManager::sharedEffectManager(); }
    TXScreenManager &screens() { return TXScreenManager::sharedScreenManager(); }

    // The table a display should show when this group alone is fully on: the effect applied to a
    // straight line of 256 entries, the size given to the simulated displays, then clamped. Tests
    // compare it for equality, so it only matches once a fade has ended.
    QVGammaTable expected(const TXEffectGroup &group)
    {
        QVGammaTable table = QVGammaTable::identity(256);
        group.applyEffectOnGammaCurve(&table);
        QVGammaTableClamp(&table);
        return table;
    }

    // Stores an adjustment's key the way the settings hold it, as two numbers under the
    // adjustment's base name. The endings "Code" and "Modififers" are part of the stored names and
    // have to be spelt just so.
    void setAdjustmentKey(TXHotKeyAdjustment adjustment, std::uint16_t code, std::uint64_t flags = kCmdAlt)
    {
        const QString base = TXAppController::baseNameForAdjustment(adjustment);
        m_defaults->setInteger(base + "Code", code);
        m_defaults->setInteger(base + "Modififers", static_cast<qint64>(flags));
    }

    // Presses and releases without moving the clock, so a held key's repetition, which needs 0.3
    // s, gets no chance to begin and one tap is one step.
    void tap(std::uint16_t code, std::uint64_t flags = kCmdAlt)
    {
        m_keys->press(code, flags);
        m_keys->release(code, flags);
    }

    TXSimulatedDisplayServer m_server;
    std::unique_ptr<TXProfileManager> m_profileManager;
    // Not owned: it points into the grabber held by the hot key centre.
    GKSimulatedHotKeyGrabber *m_keys = nullptr;
    std::unique_ptr<TXAppController> m_controller;
    // In the order shown. Tests clear it just before the step they look at, because launching can
    // add events of its own.
    std::vector<OverlayEvent> m_overlays;
};

// With nothing stored, the library offers one default effect and launching turns it on. The switch
// is then toggled both ways to see that the stored setting, the display and the timer follow it.
TEST_F(AppController, FirstLaunchActivatesTheDefaultEffectAndStoresTheSwitch)
{
    launch();
    ASSERT_EQ(library().groups().size(), 1u);
    const auto &effect = *library().groups().front();
    EXPECT_EQ(effect.name(), QStringLiteral("Default Effect"));
    EXPECT_TRUE(m_defaults->boolForKey("EffectActive"));
    EXPECT_TRUE(m_controller->effectActive());
    // The combined state is 1 when the effect is on for its displays, 0 when it is off, and -1
    // when it is on for only some of them.
    EXPECT_EQ(screens().combinedStateForEffectGroup(effect), 1);
    EXPECT_EQ(m_controller->statusActivateItem()->text(), QStringLiteral("Deactivate Tenebrix"));
    EXPECT_TRUE(m_controller->hasContinuousApplyTimer());

    m_controller->toggleGlobalEffect();
    EXPECT_FALSE(m_defaults->boolForKey("EffectActive"));
    // Checked without moving the clock: switching off by hand clears the display at once.
    EXPECT_EQ(m_server.shownTable(A), QVGammaTable::identity(256));
    EXPECT_FALSE(m_controller->hasContinuousApplyTimer());
    m_controller->toggleGlobalEffect();
    EXPECT_TRUE(m_defaults->boolForKey("EffectActive"));
}

TEST_F(AppController, LaunchWithoutActivateAtLaunchFollowsTheStoredSwitch)
{
    // Both settings are needed here. The first keeps the launch from turning effects on by itself,
    // so the second, the switch as last stored, is what decides.
    m_defaults->setBool("ActivateAtLaunch", false);
    m_defaults->setBool("EffectActive", true);
    auto group = library().groups().front();
    group->dimEffect()->setLevel(-0.5f);
    // Writes the record of the group being on, as an earlier run would have left it. The launch
    // has to find this record to bring the effect back.
    screens()._rememberEffectGroup(*group, true, kStart, {});
    ASSERT_TRUE(m_defaults->synchronize());
    launch();
    // Lets the virtual clock run until what the launch started has come to an end, since the table
    // is compared for equality.
    m_clock.runUntilIdle(2.0);
    EXPECT_TRUE(m_controller->effectActive());
    EXPECT_EQ(m_server.shownTable(A), expected(*group)) << "the remembered effect comes back";
}

// A pause turns the effect off while the stored switch stays on. That difference tells a pause
// from a user's choice, and it is how the end of the screen saver knows whether to bring the
// effect back.
TEST_F(AppController, ScreenSaverPausesTheEffectWithoutSaving)
{
    launch();
    m_controller->screenSaverDidStart();  // setting off: nothing happens
    EXPECT_TRUE(m_controller->effectActive());
    m_defaults->setBool("TXDeactivateForScreenSaver", true);
    m_controller->screenSaverDidStart();
    EXPECT_FALSE(m_controller->effectActive());
    EXPECT_TRUE(m_defaults->boolForKey("EffectActive"));
    m_controller->screenSaverDidStop();
    EXPECT_TRUE(m_controller->effectActive());

    // Any settings write during the pause (a scheduled activation's record, for one) leaves it
    // paused; the stored switch turned off meanwhile keeps the effect off at the end.
    m_controller->screenSaverDidStart();
    m_defaults->setBool("TXShowHotKeyOverlay", false);
    EXPECT_FALSE(m_controller->effectActive());
    m_controller->screenSaverDidStop();
    EXPECT_TRUE(m_controller->effectActive());
    m_controller->screenSaverDidStart();
    m_defaults->setBool("EffectActive", false);
    m_controller->screenSaverDidStop();
    EXPECT_FALSE(m_controller->effectActive());

    // With the switch already off before the screen saver starts, there is no pause to end, so
    // stopping it must not turn anything on.
    m_controller->setEffectActive(false, true);
    m_controller->screenSaverDidStart();
    m_controller->screenSaverDidStop();
    EXPECT_FALSE(m_controller->effectActive()) << "with the effect off, the screen saver changes nothing";
}

// Dimming runs from 0 (none) down to -0.8, in steps of 0.05. The overlay's value runs the other
// way round for the eye: 0.0 at the darkest level and 1.0 with no dimming.
TEST_F(AppController, DimHotKeyStepsToTheLimitAndShowsTheLevel)
{
    auto group = library().groups().front();
    // One step from here would reach -0.83, so the level has to stop at -0.8. The second tap then
    // starts at the limit and must leave it there.
    group->dimEffect()->setLevel(-0.78f);
    setAdjustmentKey(TXHotKeyAdjustment::DimDarker, 2 /* D */);
    // The same key code as for darker, told apart by Shift alone, so the modifiers must be matched
    // exactly.
    setAdjustmentKey(TXHotKeyAdjustment::DimBrighter, 2, kCmdAlt | GKShiftKeyMask);
    launch();
    m_overlays.clear();
    tap(2);
    EXPECT_FLOAT_EQ(group->dimEffect()->level(), -0.8f);
    ASSERT_EQ(m_overlays.size(), 2u);  // both displays show the effect
    EXPECT_EQ(m_overlays[0].message, QStringLiteral("Dimming"));
    EXPECT_NEAR(*m_overlays[0].value, 0.0, 1e-6);
    EXPECT_EQ(m_overlays[0].title, group->name());
    EXPECT_EQ(m_server.shownTable(A), expected(*group));
    tap(2);
    EXPECT_FLOAT_EQ(group->dimEffect()->level(), -0.8f);

    // One brighter step would give 0.02. The level stops at 0 instead, and a level of exactly 0
    // also deselects the dimming.
    group->dimEffect()->setLevel(-0.03f);
    m_overlays.clear();
    tap(2, kCmdAlt | GKShiftKeyMask);
    EXPECT_EQ(group->dimEffect()->level(), 0.0f);
    EXPECT_FALSE(group->dimEffect()->isSelected());
    EXPECT_EQ(m_overlays.at(0).value, 1.0);
}

TEST_F(AppController, TintAndToggleHotKeys)
{
    auto group = library().groups().front();
    setAdjustmentKey(TXHotKeyAdjustment::TintMoreVivid, 9 /* V */);
    setAdjustmentKey(TXHotKeyAdjustment::TintShiftRight, 124 /* right arrow */);
    setAdjustmentKey(TXHotKeyAdjustment::ToggleInvert, 34 /* I */);
    launch();
    // The tint starts at 0, so one step gives 0.05, and leaving 0 selects the filter without a
    // separate switch.
    tap(9);
    EXPECT_FLOAT_EQ(group->colorFilterEffect()->vividness(), 0.05f);
    EXPECT_TRUE(group->colorFilterEffect()->isSelected());
    // The hue is an angle that wraps: a step of 2 from 179 gives 181, which is stored as 181 - 360
    // = -179. The overlay maps -180 to 180 onto 0 to 1, so the expected value is -179 / 360 + 0.5,
    // about 0.003.
    group->colorFilterEffect()->setHue(179.0f);
    m_overlays.clear();
    tap(124);
    EXPECT_EQ(group->colorFilterEffect()->hue(), -179.0f);
    EXPECT_DOUBLE_EQ(*m_overlays.at(0).value, -179.0 / 360.0 + 0.5);
    m_overlays.clear();
    tap(34);
    EXPECT_TRUE(group->invertEffect()->isSelected());
    EXPECT_EQ(m_overlays.at(0).message, QStringLiteral("Invert Screen On"));
    // An on/off change has no level to draw, so the overlay gets its text and no value.
    EXPECT_FALSE(m_overlays.at(0).value.has_value());
}

// Inversion is used because one step flips it, so its state tells whether another step has
// happened: on with the press, off at 0.3 s, on again at 0.4 s.
TEST_F(AppController, HeldAdjustmentRepeatsAfterADelay)
{
    auto group = library().groups().front();
    setAdjustmentKey(TXHotKeyAdjustment::ToggleInvert, 34);
    launch();
    m_keys->press(34, kCmdAlt);
    EXPECT_TRUE(group->invertEffect()->isSelected());  // at once
    // Just short of the delay. Together with the next 0.02 s this comes to 0.31 s, past the first
    // repeat and well before the second.
    m_clock.advance(0.29);
    EXPECT_TRUE(group->invertEffect()->isSelected());
    m_clock.advance(0.02);  // 0.3 s: again
    EXPECT_FALSE(group->invertEffect()->isSelected());
    m_clock.advance(0.1);  // then every 0.1 s
    EXPECT_TRUE(group->invertEffect()->isSelected());
    m_keys->press(34, kCmdAlt);  // the keyboard's own repeat does not add steps
    EXPECT_TRUE(group->invertEffect()->isSelected());
    // The release ends the repetition itself, so the second that follows must bring no more steps.
    m_keys->release(34, kCmdAlt);
    EXPECT_FALSE(m_controller->isRepeatingHotKey());
    m_clock.advance(1.0);
    EXPECT_TRUE(group->invertEffect()->isSelected());
}

// tenebrixctl adjust: a key pressed and released at once, so it never starts the repetition.
TEST_F(AppController, AdjustmentOverTheControlInterfaceIsOneStep)
{
    auto group = library().groups().front();
    // Read before the launch instead of being assumed, so the checks below measure one step of
    // 0.05 from wherever the effect stands.
    const float level = group->dimEffect()->level();
    launch();
    TXControlService control(m_controller.get());
    m_overlays.clear();
    // The answer is the identifier of the effect that was adjusted, which tells the caller whose
    // settings changed. It is empty when no effect was there to adjust, as at the end of this
    // test.
    EXPECT_EQ(control.Adjust(QStringLiteral("dim-darker")), group->identifier());
    EXPECT_FLOAT_EQ(group->dimEffect()->level(), level - 0.05f);
    ASSERT_EQ(m_overlays.size(), 2u);
    EXPECT_EQ(m_overlays[0].message, QStringLiteral("Dimming"));
    // More than three times the delay before a held key repeats. The level must still be one step
    // away from where it began.
    m_clock.advance(1.0);
    EXPECT_FLOAT_EQ(group->dimEffect()->level(), level - 0.05f);
    EXPECT_FALSE(m_controller->isRepeatingHotKey());
    // With a single active effect, cycling comes back to that same effect.
    EXPECT_EQ(control.Adjust(QStringLiteral("cycle")), group->identifier());

    // With the effects switched off, an adjustment is declined: the answer is empty and the
    // inversion stays as it was.
    m_controller->setEffectActive(false, true);
    EXPECT_EQ(control.Adjust(QStringLiteral("invert")), QString());
    EXPECT_FALSE(group->invertEffect()->isSelected());
}

// Steps of 0.05 added in double to the stored float leave a remainder on the way back (7e-10 after
// one step each way), which must not leave the transform on.
TEST_F(AppController, StepsUpAndBackDownEndOff)
{
    auto group = library().groups().front();
    launch();
    TXControlService control(m_controller.get());
    // A number of steps one way and the same number back. The dimming counts stay clear of the
    // limit (7 steps reach -0.35 of -0.8), because a step cut short there would not be matched on
    // the way back.
    struct Case
    {
        const char *there;
        const char *back;
        int steps;
    };
    const Case cases[] = {
        {"dim-darker", "dim-brighter", 1}, {"dim-darker", "dim-brighter", 3}, {"dim-darker", "dim-brighter", 7},
        {"tint-more", "tint-less", 1},     {"tint-more", "tint-less", 3},     {"tint-more", "tint-less", 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.there) + " x" + std::to_string(c.steps));
        // Both levels are cleared for each case, so the check for a selected transform below can
        // only be met by the one being stepped.
        group->dimEffect()->setLevel(0.0f);
        group->colorFilterEffect()->setVividness(0.0f);
        for (int i = 0; i < c.steps; ++i)
            ASSERT_EQ(control.Adjust(QString::fromLatin1(c.there)), group->identifier());
        EXPECT_TRUE(group->dimEffect()->isSelected() || group->colorFilterEffect()->isSelected());
        m_overlays.clear();
        for (int i = 0; i < c.steps; ++i)
            ASSERT_EQ(control.Adjust(QString::fromLatin1(c.back)), group->identifier());
        // Compared for exact equality on purpose: a remainder such as 7e-10 would pass a tolerant
        // check and still leave the transform selected.
        EXPECT_EQ(group->dimEffect()->level(), 0.0f);
        EXPECT_EQ(group->colorFilterEffect()->vividness(), 0.0f);
        EXPECT_FALSE(group->dimEffect()->isSelected());
        EXPECT_FALSE(group->colorFilterEffect()->isSelected());
        ASSERT_FALSE(m_overlays.empty());
        // Off lies at opposite ends of the two scales: no dimming shows as 1.0, no tint as 0.0.
        EXPECT_EQ(*m_overlays.back().value, std::string(c.there) == "dim-darker" ? 1.0 : 0.0);
    }
}

// Every settings write (each slider step, each remembered state) bound every hot key afresh:
// on Wayland a new portal session each time, which lost a release arriving meanwhile.
TEST_F(AppController, SettingsWritesRebindHotKeysOnlyWhenTheKeysChange)
{
    auto group = library().groups().front();
    setAdjustmentKey(TXHotKeyAdjustment::DimDarker, 2);
    launch();
    GKHotKeyCenter *center = GKHotKeyCenter::sharedHotKeyCenter();
    // The ids of the bound keys, in order. An unchanged list shows that the registrations were
    // kept, which a mere count would not.
    auto ids = [center] {
        std::vector<std::uint32_t> ids;
        for (const auto &hotKey : center->registeredHotKeys())
            ids.push_back(hotKey->hotKeyID);
        return ids;
    };
    const auto bound = ids();
    ASSERT_EQ(bound.size(), 1u);
    // Three different causes of a settings write follow: an effect's level, a remembered screen
    // state and a plain option. None of them touches a key, so the ids must be the same as before.
    group->dimEffect()->setLevel(-0.3f);
    screens().deactivateEffectGroup(group, TXTransitionNone, m_clock.now());
    m_defaults->setBool("TXShowHotKeyOverlay", false);
    EXPECT_EQ(ids(), bound);

    setAdjustmentKey(TXHotKeyAdjustment::DimBrighter, 3);
    group->setHotKey(GKHotKey::hotKeyWithKeyCode(4, kCmdAlt));
    // Codes 2 and 3 for the two dimming keys and 4 for the effect's own key.
    EXPECT_EQ(ids().size(), 3u);
    // Grabs dropped elsewhere come back with the next write.
    center->unregisterAllHotKeys();
    // This write changes no key either, yet it must bind again, because the comparison has to
    // notice that the registrations are gone and not only that the settings are the same.
    m_defaults->setBool("TXShowHotKeyOverlay", true);
    EXPECT_EQ(ids().size(), 3u);
    EXPECT_TRUE(m_keys->isGrabbed(4, kCmdAlt));
}

// A hot key that the system refused (another program holds it, or it lacks Ctrl, Alt and Super)
// looked set in the window, and did nothing.
TEST_F(AppController, AHotKeyTheSystemRefusesShowsAsNotSetWithTheReason)
{
    auto group = library().groups().front();
    group->setHotKey(GKHotKey::hotKeyWithKeyCode(2, kCmdAlt));
    // Set before the launch, since that is when the key is asked for and refused.
    m_keys->setTakenElsewhere(2, kCmdAlt);
    launch();
    m_controller->openPreferences();
    TXPreferencesController *preferences = m_controller->preferencesController();
    preferences->updateForEffectGroup(group);
    // The widgets are found by object name, so renaming them in the window makes these lookups
    // return null, which the assertion below catches.
    auto *field = preferences->window()->findChild<GKHotKeyTextField *>(QStringLiteral("hotKeyField"));
    auto *remove = preferences->window()->findChild<QAbstractButton *>(QStringLiteral("removeHotKeyButton"));
    ASSERT_TRUE(field && remove);
    EXPECT_TRUE(field->text().isEmpty());
    // An empty field shows its placeholder, and that is where the reason goes. Only the ending is
    // compared, as the text begins with the key's own name.
    EXPECT_TRUE(field->placeholderText().endsWith(QStringLiteral("is not set: another program uses it")))
        << field->placeholderText().toStdString();
    EXPECT_FALSE(remove->isHidden()) << "the stored key can still be cleared";

    // Another cause of refusal: Shift alone is not enough. The field has to follow the change by
    // itself, because updateForEffectGroup() is not called again here.
    group->setHotKey(GKHotKey::hotKeyWithKeyCode(2, GKShiftKeyMask));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(field->placeholderText().endsWith(QStringLiteral("is not set: a hot key needs Ctrl, Alt or Super")));
    // A key that can be bound appears as the field's text again, so an earlier refusal does not
    // stick.
    group->setHotKey(GKHotKey::hotKeyWithKeyCode(3, kCmdAlt));
    EXPECT_FALSE(field->text().isEmpty());
}

TEST_F(AppController, EffectHotKeyTogglesAndWinsOverAnAdjustmentKey)
{
    auto group = library().groups().front();
    // Both displays are named outright so that being on for just one of them counts as mixed.
    group->setAffectedScreenIDs({A, B});
    group->setHotKey(GKHotKey::hotKeyWithKeyCode(2, kCmdAlt));
    // The same code and modifiers as the effect's own key on the line above. Only one of the two
    // may act on the press.
    setAdjustmentKey(TXHotKeyAdjustment::DimDarker, 2);
    m_defaults->setBool("ActivateAtLaunch", false);
    launch();
    ASSERT_FALSE(m_controller->effectActive());
    // On for one of its two displays: mixed.
    screens()._rememberEffectGroup(*group, false, kStart, QVPlistArray{qint64(B)});
    ASSERT_EQ(screens().combinedStateForEffectGroup(*group), -1);
    m_overlays.clear();
    tap(2);
    // From the mixed state a press turns the effect on everywhere, not off. Only the next press,
    // starting from fully on, turns it off.
    EXPECT_EQ(screens().combinedStateForEffectGroup(*group), 1);
    EXPECT_TRUE(m_defaults->boolForKey("EffectActive"));
    EXPECT_TRUE(m_controller->effectActive()) << "the global switch follows the stored setting";
    EXPECT_EQ(group->dimEffect()->level(), 0.0f) << "the adjustment key with the same combination stays silent";
    ASSERT_FALSE(m_overlays.empty());
    EXPECT_EQ(m_overlays.back().message, QStringLiteral("Effect On"));
    tap(2);
    EXPECT_EQ(screens().combinedStateForEffectGroup(*group), 0);
}

// The adjustment keys work on one selected effect, and the cycle key moves that selection through
// the active ones, returning to the first after the last.
TEST_F(AppController, CycleMovesThroughTheActiveEffects)
{
    auto e1 = library().groups().front();
    auto e2 = library().addNewGroup();
    e2->setAffectedScreenIDs({B});
    setAdjustmentKey(TXHotKeyAdjustment::CycleActiveEffects, 8 /* C */);
    setAdjustmentKey(TXHotKeyAdjustment::DimDarker, 2);
    launch();
    // Made active after the launch, so that the list holds two effects to cycle through whatever
    // the launch itself turned on.
    screens().activateEffectGroup(e2, TXTransitionNone, m_clock.now());
    ASSERT_EQ(screens().activeEffectGroups(), (std::vector<std::shared_ptr<TXEffectGroup>>{e1, e2}));
    EXPECT_EQ(m_controller->hotKeySelectedEffect(), e1);
    tap(8);
    EXPECT_EQ(m_controller->hotKeySelectedEffect(), e2);
    tap(2);
    // Only the selected effect is dimmed, although the first one is active too.
    EXPECT_LT(e2->dimEffect()->level(), 0.0f);
    EXPECT_EQ(e1->dimEffect()->level(), 0.0f);
    tap(8);
    EXPECT_EQ(m_controller->hotKeySelectedEffect(), e1);
}

TEST_F(AppController, ScheduleTimersFireAndReArm)
{
    // Noon lies between the two scheduled times: 21:00 is still to come today, while 07:00 has
    // passed and so falls on the next day.
    m_clock.advance(paris(21, 12) - m_clock.now());
    auto group = library().groups().front();
    group->dimEffect()->setLevel(-0.5f);
    group->setActivationTimerKind(TXTimerKindTime);
    group->setActivationTime({21, 0});
    group->setDeactivationTimerKind(TXTimerKindTime);
    group->setDeactivationTime({7, 0});
    launch();
    // Launching turned the effect on. It is turned off here so that the timer at 21:00 has
    // something to change.
    screens().deactivateEffectGroup(group, TXTransitionNone, m_clock.now());
    EXPECT_EQ(m_controller->activationTimerDate(group.get()), paris(21, 21));
    // The deactivation timer is set 0.00001 s after its time and the activation timer exactly on
    // its own, so at a shared moment the activation comes first.
    EXPECT_EQ(m_controller->deactivationTimerDate(group.get()), paris(22, 7) + 0.00001);

    m_clock.advance(paris(21, 21) - m_clock.now());
    EXPECT_EQ(screens().combinedStateForEffectGroup(*group), 1);
    // A scheduled change fades over this duration. The effect counts as on from the start of the
    // fade, but the table matches only after it.
    m_clock.advance(group->timerTransitionDuration() + 0.1);
    EXPECT_EQ(m_server.shownTable(A), expected(*group));
    EXPECT_EQ(m_controller->activationTimerDate(group.get()), paris(22, 21));

    // One minute past the deactivation. Having fired, the timer is set again for 07:00 on the
    // following day.
    m_clock.advance(paris(22, 7, 1) - m_clock.now());
    EXPECT_EQ(screens().combinedStateForEffectGroup(*group), 0);
    EXPECT_EQ(m_controller->deactivationTimerDate(group.get()), paris(23, 7) + 0.00001);
}

TEST_F(AppController, ARemovedEffectKeepsNoScheduleTimer)
{
    m_clock.advance(paris(21, 12) - m_clock.now());
    m_defaults->setBool("ContinuouslyApply", false);
    // Added behind the default effect and so at index 1, the one removed below. The shared pointer
    // held here keeps the group alive after that, so its timer can still be looked up by address.
    auto removed = library().addNewGroup();
    removed->dimEffect()->setLevel(-0.5f);
    removed->setActivationTimerKind(TXTimerKindTime);
    removed->setActivationTime({21, 0});
    launch();
    ASSERT_EQ(m_controller->activationTimerDate(removed.get()), paris(21, 21));

    library().removeGroupAtIndex(1);
    EXPECT_FALSE(m_controller->activationTimerDate(removed.get()));
    // Five minutes past the time at which the removed effect would have turned on.
    m_clock.advance(paris(21, 21, 5) - m_clock.now());
    const auto active = screens().activeEffectGroups();
    EXPECT_EQ(std::find(active.begin(), active.end(), removed), active.end());
    // The remaining default effect has no transform, so a display without the removed effect shows
    // a straight line.
    EXPECT_EQ(m_server.shownTable(A), QVGammaTable::identity(256));
}

// After sleep, an evening activation and a morning deactivation both fall due on waking, and
// nothing fixes the order in which they fire. Each acting alone, the last one won, and its
// record (dated on waking) hid the morning deactivation from every later catch-up.
TEST_F(AppController, TimersFallingDueTogetherOnWakingAreCaughtUpAsAWhole)
{
    m_clock.advance(paris(21, 12) - m_clock.now());
    auto group = library().groups().front();
    group->dimEffect()->setLevel(-0.5f);
    group->setActivationTimerKind(TXTimerKindTime);
    group->setActivationTime({21, 0});
    group->setDeactivationTimerKind(TXTimerKindTime);
    group->setDeactivationTime({7, 0});
    m_defaults->setBool("ContinuouslyApply", false);  // days of virtual time pass
    launch();
    screens().deactivateEffectGroup(group, TXTransitionNone, m_clock.now());

    int day = 21;
    // Both rounds play the same night in different firing orders, and the results must not differ.
    // The first goes from the 21st to the 22nd, the second from the 22nd to the 23rd, which leaves
    // day at 23 for the steps after the loop.
    for (auto order : {QVVirtualClock::OverdueOrder::LatestFirst, QVVirtualClock::OverdueOrder::DueTime}) {
        SCOPED_TRACE(order == QVVirtualClock::OverdueOrder::LatestFirst ? "latest first" : "in time order");
        m_clock.setOverdueOrder(order);
        m_clock.advance(paris(day, 20) - m_clock.now());
        ASSERT_EQ(screens().combinedStateForEffectGroup(*group), 0);
        // The clock jumps over 21:00 and 07:00 in one go, unlike advance(), which passes through
        // the time between. Both timers are then overdue together.
        m_clock.setWallClock(paris(day + 1, 8));  // asleep from 20:00 until 08:00
        m_clock.advance(5);
        EXPECT_EQ(screens().combinedStateForEffectGroup(*group), 0);
        EXPECT_EQ(m_server.shownTable(A), QVGammaTable::identity(256));
        const QVPlistDictionary record =
            m_defaults->dictionaryForKey("ScreenState").value(QString::number(A)).toDictionary();
        EXPECT_FALSE(record.value("Active").toBool());
        // The record carries the scheduled 07:00 and not the 08:00 of waking. Dated later than the
        // event it stands for, it would make that event look already outdone at the next catch-up.
        EXPECT_EQ(record.value("Date").toDate(), paris(day + 1, 7));
        EXPECT_EQ(m_controller->activationTimerDate(group.get()), paris(day + 1, 21));
        EXPECT_EQ(m_controller->deactivationTimerDate(group.get()), paris(day + 2, 7) + 0.00001);
        ++day;
    }

    // Waking two minutes after the activation: the fade starts on waking, with the scheduled fade.
    m_clock.advance(paris(day, 20, 59) - m_clock.now());
    // Only the activation at 21:00 is overdue this time, so the effect comes on. The table still
    // differs from the finished one because the fade begins now and not at 21:00.
    m_clock.setWallClock(paris(day, 21, 2));
    EXPECT_EQ(screens().combinedStateForEffectGroup(*group), 1);
    EXPECT_NE(m_server.shownTable(A), expected(*group));
    m_clock.advance(group->timerTransitionDuration() + 0.1);
    EXPECT_EQ(m_server.shownTable(A), expected(*group));
    EXPECT_EQ(m_controller->activationTimerDate(group.get()), paris(day + 1, 21));

    // The clock set back: the timers still come at their moments, and their changes count
    // although the clock was set since they were scheduled.
    m_clock.setWallClock(paris(day, 20));
    // Having been set back to 20:00 on the 23rd, the clock runs to 07:01 on the 24th. The
    // deactivation must take effect even though the last change was made at 21:02, later than the
    // time the clock was set to.
    m_clock.advance(paris(day + 1, 7, 1) - m_clock.now());
    EXPECT_EQ(screens().combinedStateForEffectGroup(*group), 0);
    EXPECT_EQ(m_controller->deactivationTimerDate(group.get()), paris(day + 2, 7) + 0.00001);
    // Set back once more, now to before the deactivation that has just been carried out. The clock
    // then passes 07:00 a second time on its way to 21:01, where the effect must be on.
    m_clock.setWallClock(paris(day + 1, 6));
    m_clock.advance(paris(day + 1, 21, 1) - m_clock.now());
    EXPECT_EQ(screens().combinedStateForEffectGroup(*group), 1);
    EXPECT_EQ(m_controller->activationTimerDate(group.get()), paris(day + 2, 21));
}

TEST_F(AppController, QuitGivesEveryDisplayItsOwnTableBack)
{
    auto group = library().groups().front();
    // Gives the displays a table that differs from their own, without which the check after
    // quitting would prove nothing.
    group->invertEffect()->setSelected(true);
    launch();
    ASSERT_NE(m_server.shownTable(A), QVGammaTable::identity(256));
    m_controller->applicationWillTerminate();
    EXPECT_EQ(m_server.shownTable(A), QVGammaTable::identity(256));
    EXPECT_EQ(m_server.shownTable(B), QVGammaTable::identity(256));
    // At least once: the test asks that the displays are handed back, not how often the controller
    // does so.
    EXPECT_GE(m_server.restoreCount(), 1);
}

TEST_F(AppController, ModeChangeOrNewDisplayRedrawsNowAndJustAfter)
{
    launch();
    // Drops the writes made by the launch, so that the count below belongs to the mode change
    // alone.
    m_server.clearWrites();
    m_server.postReconfiguration(A, TXDisplayServer::SetMode);
    const size_t now = m_server.writes().size();
    EXPECT_GT(now, 0u);
    // The second redraw repeats the first write for write, hence exactly twice the count. Nothing
    // else may write during these 0.06 s.
    m_clock.advance(0.06);
    EXPECT_EQ(m_server.writes().size(), 2 * now);

    // A display connected now shows the effect at once, and again just after.
    constexpr TXDisplayID C = 33;
    m_server.addDisplay({C, QStringLiteral("C"), 256});
    m_server.clearWrites();
    m_server.postReconfiguration(C, TXDisplayServer::Added | TXDisplayServer::Enabled);
    EXPECT_EQ(m_server.shownTable(C), expected(*library().groups().front()));
    // Counts the writes to one display, because the others may be redrawn as well when a display
    // is added.
    const auto writesTo = [&](TXDisplayID display) {
        return std::count_if(m_server.writes().begin(), m_server.writes().end(),
                             [&](const auto &write) { return write.display == display; });
    };
    const auto atOnce = writesTo(C);
    m_clock.advance(0.06);
    EXPECT_GT(writesTo(C), atOnce);
}

TEST_F(AppController, ProfileChangeAndOtherProgramsEndingRedrawAtOnce)
{
    launch();
    m_server.clearWrites();
    // Sent with the server as its sender, the way a display server would announce a changed
    // profile.
    QVNotificationCenter::defaultCenter().post(TXDisplayColorSpaceDidChangeNotification, &m_server);
    EXPECT_GT(m_server.writes().size(), 0u);
    m_server.clearWrites();
    // Tells the controller that another program has ended. Such a program may have left its own
    // tables behind, so the controller's have to be written again.
    m_controller->applicationDidTerminate();
    EXPECT_GT(m_server.writes().size(), 0u);
}

// A display that refuses our tables is told once for each display and reason, and only while an
// effect is meant to show.
TEST_F(AppController, RefusalsAreToldOncePerDisplayAndReason)
{
    std::vector<QString> told;
    launch();
    // Connected after the launch, so notices given while starting are not counted.
    QObject::connect(m_controller.get(), &TXAppController::userNotice,
                     [&](const QString &, const QString &body) { told.push_back(body); });
    ASSERT_TRUE(m_controller->effectActive());

    // The notice comes from the refusal itself, without the clock moving or another redraw being
    // asked for.
    m_server.setRefusal(B, QStringLiteral("another program controls it"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], QStringLiteral("B does not show the effect: another program controls it."));
    m_server.setRefusal(A, QStringLiteral("it has no gamma table"));
    // Turning the effects off and on meets both refusals again. Only the one on A was new, so the
    // total is two.
    m_controller->setEffectActive(false, true);
    m_controller->setEffectActive(true, true);
    ASSERT_EQ(told.size(), 2u) << "the same cause again is not told";
    EXPECT_TRUE(told[1].startsWith(QStringLiteral("A does not show"))) << told[1].toStdString();

    // Another cause on the same display is news.
    m_server.setRefusal(B, QStringLiteral("its output went to sleep"));
    EXPECT_EQ(told.size(), 3u);
    // With the effects off nothing is meant to show, so nothing is refused.
    m_controller->setEffectActive(false, true);
    m_server.setRefusal(A, QStringLiteral("yet another reason"));
    EXPECT_EQ(told.size(), 3u);
}

// Every program that writes the same tables is named: installed, or running in this session.
TEST_F(AppController, ConflictingToolsAreFoundInstalledOrRunningInThisSession)
{
    // Programs are found by their desktop entries, so the folder has to exist before the test can
    // put one there.
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    ASSERT_TRUE(QDir().mkpath(applications));
    EXPECT_TRUE(TXConflictingApplications::find(QDBusConnection::sessionBus()).isEmpty());
    for (const char *id : {"gammastep-indicator", "redshift"}) {
        SCOPED_TRACE(id);
        // The answer is the entry's file name without its ending. The name and command inside are
        // neutral, so a match cannot come from them.
        QFile entry(applications + QStringLiteral("/%1.desktop").arg(QLatin1String(id)));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n");
        entry.close();
        EXPECT_EQ(TXConflictingApplications::find(QDBusConnection::sessionBus()), QLatin1String(id));
        // Removed before the next round, so that each program is found by itself.
        entry.remove();
    }

    // A process of ours by its command name counts only in the session of our bus.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString tool = bin.path() + QStringLiteral("/wlsunset");
    // On Linux a process takes its command name from the file it runs, so a copy of sleep named
    // wlsunset passes for that program while doing nothing.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), tool));
    const QByteArray ours = "unix:path=/tmp/ours";
    for (const QByteArray &address : {ours, QByteArray("unix:path=/tmp/another")}) {
        QProcess process;
        QProcessEnvironment environment;
        // The child gets this variable and nothing from the test's own environment. It is what
        // ties a process to a session.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address));
        process.setProcessEnvironment(environment);
        process.start(tool, {QStringLiteral("30")});
        ASSERT_TRUE(process.waitForStarted());
        const QString folder = QStringLiteral("/proc/%1").arg(process.processId());
        // QProcess may call it started while the child is still in exec, which gives it its name
        // before its environment.
        ASSERT_TRUE(waitFor([&] {
            // Waits until both files in /proc show the finished state: the new command name and an
            // environment that holds the bus address. Reading earlier could find the name without
            // the session.
            QFile command(folder + QStringLiteral("/comm")), environment(folder + QStringLiteral("/environ"));
            return command.open(QIODevice::ReadOnly) && command.readAll().trimmed() == "wlsunset"
                && environment.open(QIODevice::ReadOnly) && environment.readAll().contains("DBUS_SESSION_BUS_ADDRESS=");
        }, std::chrono::seconds(10)));
        // The first child has our bus address and counts; the second has the same name in another
        // session and does not.
        EXPECT_EQ(TXConflictingApplications::runsInSession(folder, QStringLiteral("wlsunset"), ours), address == ours);
        EXPECT_FALSE(TXConflictingApplications::runsInSession(folder, QStringLiteral("redshift"), ours));
        // Killed and waited for, so that no child is left sleeping when the folder with its
        // program is removed.
        process.kill();
        process.waitForFinished();
    }
}

// The warning about another screen-tint program speaks English, not its string-table key.
TEST_F(AppController, ConflictingApplicationWarningIsWordedAndShownOnce)
{
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    ASSERT_TRUE(QDir().mkpath(applications));
    QFile entry(applications + QStringLiteral("/redshift-gtk.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Redshift\nExec=redshift-gtk\n");
    entry.close();
    // Runs on every way out of the test, including a failed assertion that returns early, so the
    // entry cannot make later tests see a conflict.
    const auto removeEntry = qScopeGuard([&] { entry.remove(); });

    int shown = 0;
    QString message, informative;
    QStringList buttons;
    // Reads the alert while it runs, then continues. The timers end with the test.
    QObject scope;
    // The alert is modal and holds launch() in an event loop of its own, so it must be answered
    // from a timer. If no alert is up yet, the function tries again after 10 ms, and destroying
    // scope ends that polling.
    std::function<void()> answer = [&] {
        auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!alert) {
            QTimer::singleShot(10, &scope, answer);
            return;
        }
        ++shown;
        message = alert->text();
        informative = alert->informativeText();
        for (QAbstractButton *button : alert->buttons())
            buttons.append(button->text());
        // Closes the alert, which lets launch() return.
        alert->buttons().front()->click();
    };
    // Has to be queued before launch(), which does not come back while the alert is open.
    QTimer::singleShot(0, &scope, answer);
    launch();
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(message, QStringLiteral("redshift-gtk is present on this computer."));
    // Neither a bracket nor a key's abbreviated wording may show up in the text; either would mean
    // that the lookup fell back to the key.
    EXPECT_FALSE(informative.contains(QLatin1Char('['))) << informative.toStdString();
    EXPECT_FALSE(informative.contains(QStringLiteral("interfer "))) << informative.toStdString();
    EXPECT_TRUE(informative.contains(QStringLiteral("Tenebrix Pro"))) << informative.toStdString();
    EXPECT_TRUE(informative.contains(QStringLiteral("redshift-gtk"))) << informative.toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Continue")) && buttons.contains(QStringLiteral("Quit")));
    EXPECT_TRUE(m_defaults->boolForKey("QVFluxWarned"));

    m_controller.reset();
    // The second launch finds QVFluxWarned stored and must stay quiet. The answering timer is set
    // again all the same, so that an alert appearing by mistake would be counted instead of
    // blocking the test.
    QTimer::singleShot(0, &scope, answer);
    launch();
    EXPECT_EQ(shown, 1);
}

// Without a tray the program would run unseen: once the panel has had time to come up, its
// window opens, once.
TEST_F(AppController, MissingTrayOpensThePreferencesWindowOnce)
{
    // The case needs a session without a tray, which a test cannot arrange for itself, so
    // elsewhere it is skipped.
    if (TXStatusItem::isTrayAvailable())
        GTEST_SKIP() << "this session has a tray";
    launch();
    // One second before the grace period ends, then one second after it: the window may come only
    // in the second step.
    m_clock.advance(TXAppController::TrayGracePeriod - 1.0);
    EXPECT_FALSE(m_controller->hasPreferencesController());
    m_clock.advance(2.0);
    ASSERT_TRUE(m_controller->hasPreferencesController());
    QWidget *window = m_controller->preferencesController()->window();
    EXPECT_TRUE(window->isVisible());

    // Closed by the user, it stays closed: settings changes do not bring it back.
    window->close();
    // Turns the status item's setting over and back, the change most likely to make the controller
    // look for a tray again, then waits three more periods.
    m_defaults->setInteger("ShowStatusItem", 1);
    m_defaults->setInteger("ShowStatusItem", 0);
    m_clock.advance(3 * TXAppController::TrayGracePeriod);
    EXPECT_FALSE(window->isVisible());
}

// A settings file that cannot be read is put aside by the store; the user is told where it is.
TEST_F(AppController, DamagedSettingsFileIsReportedWithWhereItWasKept)
{
    m_defaults->synchronize();
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Breaks off inside an open array, so the file looks like settings at the start and cannot be
    // parsed as a whole.
    file.write("<?xml version=\"1.0\"?><plist><dict><key>TXEffectGroups</key><array><dict>");
    file.close();
    restartDefaults();
    // SetUp() made this choice in the file that has just been lost, so it is made again.
    m_defaults->setBool("ApplyToColorProfile", false);

    std::vector<std::pair<QString, QString>> notices;
    // Does by hand what launch() does, because the notice is given during
    // applicationDidFinishLaunching() and the signal must be connected between the two steps.
    m_controller = std::make_unique<TXAppController>();
    QObject::connect(m_controller.get(), &TXAppController::userNotice,
                     [&](const QString &summary, const QString &body) { notices.emplace_back(summary, body); });
    m_controller->applicationDidFinishLaunching();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices.front().first.contains(QStringLiteral("settings")));
    // The kept file has a varying ending after "damaged-", so it is looked up by pattern, and the
    // notice must give its full path.
    const QStringList kept = QDir(m_dir.path()).entryList({QStringLiteral("settings.plist.damaged-*")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(notices.front().second.contains(m_dir.path() + QLatin1Char('/') + kept.front()))
        << notices.front().second.toStdString();
}

// --- Windows -------------------------------------------------------------------------------------

namespace {
// Finds the warning among the open windows by its object name and returns null when it is not on
// screen. Visibility is checked because a closed box may still exist for a while. The caller does
// not own the result.
QMessageBox *noEffectWarning()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->objectName() == QLatin1String("TXNoEffectWarning") && box->isVisible())
            return box;
    }
    return nullptr;
}
} // namespace

TEST_F(AppController, NoEffectWarningOpensThePreferencesOncePerRun)
{
    launch();
    // Unlike the alert about other programs, this box does not hold up launch(), so it can be
    // examined after the call has returned.
    QMessageBox *warning = noEffectWarning();
    ASSERT_TRUE(warning) << "the default effect has no transform";
    EXPECT_EQ(warning->text(), QStringLiteral("No effect has been chosen."));
    EXPECT_FALSE(m_controller->hasPreferencesController());
    // The button is picked by its localized text, so the test does not depend on the order of the
    // buttons.
    for (QAbstractButton *button : warning->buttons())
        if (button->text() == QVLocalizedString("Open preferences..."))
            button->click();
    ASSERT_TRUE(m_controller->hasPreferencesController());
    EXPECT_TRUE(m_controller->preferencesController()->window()->isVisible());
    // The effects still have no transform, so the cause of the warning remains. It stays away
    // because it has been given once in this run.
    m_controller->warnIfNoEffects();
    EXPECT_FALSE(noEffectWarning());
}

TEST_F(AppController, NoWarningWhenAnEffectHasATransform)
{
    // Set before the launch, which is when the effects are looked at for the warning.
    library().groups().front()->invertEffect()->setSelected(true);
    launch();
    EXPECT_FALSE(noEffectWarning());
}

TEST_F(AppController, ReopenAndTheTrayShowThePreferencesWindow)
{
    // With a transform chosen, the warning about missing effects does not appear and cannot open
    // the window by its own route.
    library().groups().front()->invertEffect()->setSelected(true);
    launch();
    EXPECT_FALSE(m_controller->hasPreferencesController());
    m_controller->applicationShouldHandleReopen();
    TXPreferencesController *preferences = m_controller->preferencesController();
    EXPECT_TRUE(preferences->window()->isVisible());
    // The menu bar's activate item follows the global switch, as the tray's does.
    EXPECT_EQ(preferences->activateItem()->text(), QStringLiteral("&Deactivate Tenebrix"));
    preferences->activateItem()->trigger();
    EXPECT_FALSE(m_controller->effectActive());
    EXPECT_EQ(preferences->activateItem()->text(), QStringLiteral("&Activate Tenebrix"));
    preferences->window()->hide();
    m_controller->preferenceStatusMenuItem()->trigger();
    EXPECT_TRUE(preferences->window()->isVisible());
    // Showing the window again uses the same controller and does not build a second one.
    EXPECT_EQ(m_controller->preferencesController(), preferences);
}

// Three runs on the same settings: the window never opened, then open at quit, then hidden before
// quitting. Only the second may store that it was visible.
TEST_F(AppController, PreferencesWindowOpenAtQuitComesBackAtTheNextLaunch)
{
    library().groups().front()->invertEffect()->setSelected(true);
    launch();
    m_controller->applicationWillTerminate();
    EXPECT_FALSE(m_defaults->boolForKey("PreferenceWindowVisible"));

    m_controller.reset();
    // Together with the controller's reset this imitates the end of the process; the settings are
    // what passes from one run to the next.
    TXScreenManager::resetSharedScreenManager();
    launch();
    EXPECT_FALSE(m_controller->hasPreferencesController());
    m_controller->openPreferences();
    m_controller->applicationWillTerminate();
    EXPECT_TRUE(m_defaults->boolForKey("PreferenceWindowVisible"));

    m_controller.reset();
    TXScreenManager::resetSharedScreenManager();
    launch();
    ASSERT_TRUE(m_controller->hasPreferencesController());
    EXPECT_TRUE(m_controller->preferencesController()->window()->isVisible());
    m_controller->preferencesController()->window()->hide();
    m_controller->applicationWillTerminate();
    EXPECT_FALSE(m_defaults->boolForKey("PreferenceWindowVisible"));
}

TEST_F(AppController, OpenedDocumentsBecomeNewEffectsThatAreOn)
{
    library().groups().front()->invertEffect()->setSelected(true);
    launch();
    // Serves only to produce the document. It is not in the library, so the group that appears
    // there must have come from the file.
    TXEffectGroup imported;
    imported.setName(QStringLiteral("From a file"));
    imported.dimEffect()->setLevel(-0.4f);
    const QString path = m_dir.path() + QStringLiteral("/From a file.tenebrixeffect");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QVPlistValue(imported.dictionary()).toXMLPlistData());
    file.close();
    ASSERT_TRUE(m_controller->openFile(path));
    ASSERT_EQ(library().groups().size(), 2u);
    const auto &added = library().groups().back();
    EXPECT_EQ(added->name(), QStringLiteral("From a file"));
    EXPECT_EQ(screens().combinedStateForEffectGroup(*added), 1);
    // The window was never opened: the document's values stay as they are, and it stays closed.
    EXPECT_FALSE(m_controller->preferencesController()->isWindowLoaded());
    m_clock.runUntilIdle(2.0);
    // The display shows the new effect by itself, although the inverting default effect was turned
    // on at launch.
    EXPECT_EQ(m_server.shownTable(A), expected(*added));

    QString error;
    // The right file ending with contents that are no effect: the file is judged by what it holds.
    // A refusal must give a reason and leave the library as it was.
    const QString text = m_dir.path() + QStringLiteral("/notes.tenebrixeffect");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("milk, eggs\n");
    notes.close();
    EXPECT_FALSE(m_controller->openFile(text, &error));
    EXPECT_NE(error.indexOf(QStringLiteral("not an effect document")), -1) << error.toStdString();
    EXPECT_EQ(library().groups().size(), 2u);
}

TEST_F(AppController, TheTrayMenuOpensTheAboutBoxAndOffersAnUpdateCheck)
{
    launch();
    ASSERT_NE(m_controller->aboutStatusMenuItem(), nullptr);
    ASSERT_NE(m_controller->checkForUpdatesStatusMenuItem(), nullptr);
    const QList<QAction *> items = m_controller->statusMenu()->actions();
    const qsizetype preferences = items.indexOf(m_controller->preferenceStatusMenuItem());
    // Stops the test if the item is missing: indexOf() then gives -1, and the next check would
    // compare the first item of the menu.
    ASSERT_GE(preferences, 0);
    // The update check has to follow the preferences item directly. Past the end of the list
    // value() gives a null pointer, so a missing item fails the check without reading out of
    // range.
    EXPECT_EQ(items.value(preferences + 1), m_controller->checkForUpdatesStatusMenuItem());
    EXPECT_GE(items.indexOf(m_controller->aboutStatusMenuItem()), 0);
    EXPECT_EQ(m_controller->checkForUpdatesStatusMenuItem()->text(), QStringLiteral("Check for &Updates\u2026"));

    m_controller->aboutStatusMenuItem()->trigger();
    QWidget *window = QVShowAboutBox()->window();
    EXPECT_TRUE(window->isVisible());
    // TearDown() does not close this window, so the test does it and leaves none on screen for the
    // next one.
    window->close();
}
