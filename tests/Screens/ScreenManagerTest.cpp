/*
 * Gives orders to the shared TXScreenManager and compares three results that can differ: the table
 * on each simulated display, the records kept in the settings, and the combined state worked out
 * for a group, which is 1 for on, 0 for off and -1 for mixed. Displays are drawn only while screen
 * management is on; orders given before that reach the records and are caught up later. Fades
 * advance with the virtual clock, which fires the manager's refresh timer, whereas
 * TXTransitionNone draws at once. The last tests follow the colour profiles, which are held back
 * during fades and put back when management is switched off.
 */
#include "ScreensFixture.h"

using ScreenManager = ScreensTest;

namespace {
QVPlistDictionary record(const QVPlistDictionary &state, const QString &key)
{
    return state.value(key).toDictionary();
}
} // namespace

TEST_F(ScreenManager, AllScreensActivationReplacesEveryDisplayAndRecord)
{
    auto first = dimEffect(-0.5f, {A});
    auto all = dimEffect(-0.8f, {}, QStringLiteral("All"));
    manager().setScreenManagementEnabled(true);
    manager().activateEffectGroup(first, TXTransitionNone, kStart);
    EXPECT_EQ(shown(A), expectedTable(first.get()));
    EXPECT_EQ(shown(B), QVGammaTable::identity(256));

    // Created after the first activation, so it counts the second alone: one notification for the
    // order, not one for each display it changes.
    NotificationCounter changes(TXScreenManagerEffectStateDidChange);
    m_clock.advance(1);
    manager().activateEffectGroup(all, TXTransitionNone, kStart + 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(shown(A), expectedTable(all.get()));
    EXPECT_EQ(shown(B), expectedTable(all.get()));
    const QVPlistDictionary state = screenState();
    // An effect for all displays is stored as a single record, and the record that named A has to
    // go, or it would contradict the new one.
    ASSERT_EQ(state.keys(), QStringList{"AllScreens"});
    EXPECT_EQ(record(state, "AllScreens").value("GroupIdentifier").toString(), all->identifier());
    EXPECT_TRUE(record(state, "AllScreens").value("Active").toBool());
    EXPECT_EQ(record(state, "AllScreens").value("Date").toDate(), kStart + 1);
    EXPECT_EQ(manager().combinedStateForEffectGroup(*all), 1);
    // The first group is no longer recorded for A, its one display, so its state is a plain 0 and
    // not mixed.
    EXPECT_EQ(manager().combinedStateForEffectGroup(*first), 0);
}

TEST_F(ScreenManager, ClearingActivationFadesOtherDisplaysAndForgetsTheirRecords)
{
    auto all = dimEffect(-0.8f);
    auto onlyA = dimEffect(-0.5f, {A}, QStringLiteral("Only A"));
    manager().setScreenManagementEnabled(true);
    manager().activateEffectGroup(all, TXTransitionNone, kStart);
    manager().fastForwardAndUpdateEffectToDate(kStart, TXTransitionNone);  // per-display records
    // The three are the record for all screens and one each for A and B.
    ASSERT_EQ(screenState().size(), 3);

    // Without clearing, B keeps what it shows and its record.
    m_clock.advance(1);
    manager().activateEffectGroup(onlyA, TXTransitionNone, kStart + 1);
    EXPECT_EQ(shown(B), expectedTable(all.get()));
    EXPECT_TRUE(screenState().contains(QString::number(B)));
    // A is now recorded with the other effect and B still with this one, so a group meant for all
    // displays counts as mixed.
    EXPECT_EQ(manager().combinedStateForEffectGroup(*all), -1);

    onlyA->setClearEffectOnOtherScreens(true);
    m_clock.advance(1);
    // The same group is activated a second time because the clearing option takes effect when an
    // order is given.
    manager().activateEffectGroup(onlyA, TXTransitionNone, kStart + 2);
    EXPECT_EQ(shown(B), QVGammaTable::identity(256));
    // The record for all screens must go along with B's; left behind, it would still name the old
    // effect for B.
    EXPECT_EQ(screenState().keys(), QStringList{QString::number(A)});
    EXPECT_EQ(manager().combinedStateForEffectGroup(*onlyA), 1);
}

TEST_F(ScreenManager, DeactivationRecordsEvenWhereAnotherEffectShows)
{
    auto all = dimEffect(-0.8f);
    auto onlyB = dimEffect(-0.5f, {B}, QStringLiteral("Only B"));
    manager().setScreenManagementEnabled(true);
    manager().activateEffectGroup(all, TXTransitionNone, kStart);

    m_clock.advance(1);
    // B's controller holds the other group and ignores an order to switch off one it does not
    // hold, but the record for B is rewritten all the same.
    manager().deactivateEffectGroup(onlyB, TXTransitionNone, kStart + 1);
    EXPECT_EQ(shown(B), expectedTable(all.get())) << "B keeps the other effect";
    EXPECT_EQ(record(screenState(), QString::number(B)).value("GroupIdentifier").toString(), onlyB->identifier());
    // The combined state follows the records and not the picture: B still shows this effect, yet
    // its record names another group, which makes the result mixed.
    EXPECT_EQ(manager().combinedStateForEffectGroup(*all), -1);

    // An all-screens deactivation overwrites every record, the other effects' too.
    m_clock.advance(1);
    manager().deactivateEffectGroup(all, TXTransitionNone, kStart + 2);
    for (const auto &value : screenState()) {
        EXPECT_EQ(value.toDictionary().value("GroupIdentifier").toString(), all->identifier());
        EXPECT_FALSE(value.toDictionary().value("Active").toBool());
    }
    EXPECT_EQ(shown(A), QVGammaTable::identity(256));
    // The last group a display held stays listed until replaced.
    EXPECT_EQ(manager().activeEffectGroups(), std::vector<std::shared_ptr<TXEffectGroup>>{all});
}

TEST_F(ScreenManager, ToggleFollowsTheCombinedStateAndSwitchesTheGlobalSwitchOn)
{
    auto all = dimEffect(-0.5f);
    manager().setScreenManagementEnabled(true);
    // Starts from off, so that finding the switch on afterwards can only be the work of the
    // toggle.
    m_defaults->setBool("EffectActive", false);
    // Mixed: on for A only.
    manager()._rememberEffectGroup(*all, true, kStart, QVPlistArray{qint64(A)});
    // Only the records were written, for A and not for B, which gives the mixed state without
    // drawing anything.
    ASSERT_EQ(manager().combinedStateForEffectGroup(*all), -1);
    // A mixed group is switched on everywhere rather than off; only a state of 1 makes the toggle
    // switch off.
    manager().toggleEffectGroup(all, TXTransitionNone, kStart + 1);
    EXPECT_EQ(manager().combinedStateForEffectGroup(*all), 1);
    EXPECT_TRUE(m_defaults->boolForKey("EffectActive"));

    // Set back to off by hand, because the toggle above switched it on and the next check needs to
    // see that switching off does not touch it.
    m_defaults->setBool("EffectActive", false);
    manager().toggleEffectGroup(all, TXTransitionNone, kStart + 2);
    EXPECT_EQ(manager().combinedStateForEffectGroup(*all), 0);
    EXPECT_FALSE(m_defaults->boolForKey("EffectActive")) << "switching off leaves the global switch alone";
}

TEST_F(ScreenManager, WhileManagementIsOffOnlyRecordsChange)
{
    auto all = dimEffect(-0.5f);
    NotificationCounter changes(TXScreenManagerEffectStateDidChange);
    m_server.clearWrites();
    manager().activateEffectGroup(all, TXTransitionManual, kStart);
    // The notification is sent even though no display changes, since the combined state comes from
    // the records and has changed.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(m_server.writes().empty());
    EXPECT_FALSE(manager().screenControllers().has_value());
    EXPECT_EQ(manager().combinedStateForEffectGroup(*all), 1);

    manager().setScreenManagementEnabled(true);  // the catch-up shows the recorded state
    // The catch-up is left to the event loop, so the clock has to run before the tables are read.
    m_clock.runUntilIdle();
    EXPECT_EQ(shown(A), expectedTable(all.get()));
    EXPECT_EQ(shown(B), expectedTable(all.get()));

    // Switching off draws the base tables before the controllers are dropped, and it takes effect
    // within the call, with no clock step needed.
    manager().setScreenManagementEnabled(false);
    EXPECT_EQ(shown(A), QVGammaTable::identity(256));
    EXPECT_FALSE(manager().screenControllers().has_value());
    EXPECT_FALSE(manager().hasTransitionTimer());
}

TEST_F(ScreenManager, OneRefreshTimerDrivesEveryFadeAndStopsWhenAllAreStill)
{
    auto all = dimEffect(-0.5f);
    all->setManualTransitionDuration(0.5);
    manager().setScreenManagementEnabled(true);
    manager().activateEffectGroup(all, TXTransitionManual, m_clock.now());
    EXPECT_TRUE(manager().hasTransitionTimer());
    // The fade is cut into 256 steps, so 0.5 seconds gives a refresh about every 2 milliseconds.
    EXPECT_EQ(manager().transitionTimerInterval(), 0.5 / 256);
    // Drops the writes made by the activation itself, leaving those made by the timer to be
    // counted.
    m_server.clearWrites();
    m_clock.advance(0.25);
    const size_t halfway = m_server.writes().size();
    // In 0.25 seconds there are about 128 refreshes for two displays, some 256 writes; the low
    // bound leaves room for steps that write nothing.
    EXPECT_GT(halfway, 100u);  // about 128 steps per display
    m_clock.advance(0.5);
    EXPECT_FALSE(manager().hasTransitionTimer());
    EXPECT_EQ(shown(A), expectedTable(all.get()));

    // A quick refresh with no controllers still ticks until its end date.
    manager().setScreenManagementEnabled(false);
    manager().startQuickRefreshForDuration(1.0);
    EXPECT_EQ(manager().transitionTimerInterval(), 0.1);
    // Ten ticks of 0.1 seconds reach the end date, and the extra 0.2 lets the timer notice it and
    // stop.
    m_clock.advance(1.2);
    EXPECT_FALSE(manager().hasTransitionTimer());
}

// Progress was read from the wall clock while the refresh timer is monotonic: set back mid-fade,
// the display stayed on the start table and the timer ran on (holding profiles back) until the
// clock caught up; set forward, the fade jumped to its end.
TEST_F(ScreenManager, AFadeRunsOnItsOwnTimeWhenTheClockIsSet)
{
    auto all = dimEffect(-0.5f);
    all->setManualTransitionDuration(1.0);
    manager().setScreenManagementEnabled(true);
    // An hour back, an hour forward and 400 days back. The effect goes on, off and on again over
    // the three passes, so both directions of a fade are covered.
    for (double jump : {-3600.0, 3600.0, -86400.0 * 400}) {
        SCOPED_TRACE(jump);
        // Read from the display, so each pass begins from the state the pass before it left.
        const bool activating = shown(A) == QVGammaTable::identity(256);
        const QVGammaTable start = shown(A);
        const QVGammaTable end = activating ? expectedTable(all.get()) : QVGammaTable::identity(256);
        if (activating)
            manager().activateEffectGroup(all, TXTransitionManual, m_clock.now());
        else
            manager().deactivateEffectGroup(all, TXTransitionManual, m_clock.now());
        // The clock is set half-way through the one-second fade. The next check comes at 0.75
        // seconds of timer time and the last at 1.05, just past the end.
        m_clock.advance(0.5);
        m_clock.setWallClock(m_clock.now() + jump);
        m_clock.advance(0.25);
        // Equal to the start would mean a fade stuck by a clock set back, equal to the end one
        // that jumped ahead.
        EXPECT_NE(shown(A), start);
        EXPECT_NE(shown(A), end);
        m_clock.advance(0.3);
        EXPECT_EQ(shown(A), end);
        EXPECT_FALSE(manager().hasTransitionTimer());
    }
}

TEST_F(ScreenManager, EditingTheActiveEffectRedrawsAtOnce)
{
    auto all = dimEffect(-0.5f);
    manager().setScreenManagementEnabled(true);
    manager().activateEffectGroup(all, TXTransitionNone, m_clock.now());
    // No refresh is asked for and the clock stands still, so the new table can only come from the
    // manager reacting to the edit. The expected table is computed after it and uses -0.25.
    all->dimEffect()->setLevel(-0.25f);
    EXPECT_EQ(shown(A), expectedTable(all.get()));
}

TEST_F(ScreenManager, OverlayOnlyWhereTheGroupIsHeld)
{
    auto onlyA = dimEffect(-0.5f, {A}, QStringLiteral("Reading"));
    auto onlyB = dimEffect(-0.5f, {B}, QStringLiteral("Film"));
    manager().setScreenManagementEnabled(true);
    manager().activateEffectGroup(onlyA, TXTransitionNone, kStart);
    manager().activateEffectGroup(onlyB, TXTransitionNone, kStart);
    // Forgets whatever the two activations put on screen, so the indexes below start with the
    // first message.
    m_overlayEvents.clear();
    manager().displayOverlayMessage(QStringLiteral("Dimming"), 0.5, onlyA);
    // With neither text nor value given, the panel falls back on the display's own label, and A's
    // panel is closed because A does not hold this group.
    manager().displayOverlayMessage(std::nullopt, std::nullopt, onlyB);
    // B has no panel yet, so its first hiding has nothing to close.
    ASSERT_EQ(m_overlayEvents.size(), 3u);
    EXPECT_EQ(m_overlayEvents[0].display, A);
    EXPECT_TRUE(m_overlayEvents[0].shown);
    EXPECT_EQ(m_overlayEvents[0].title, QStringLiteral("Reading"));
    EXPECT_EQ(m_overlayEvents[0].message, QStringLiteral("Dimming"));
    EXPECT_EQ(m_overlayEvents[0].value, 0.5);
    EXPECT_EQ(m_overlayEvents[1].display, A);
    EXPECT_FALSE(m_overlayEvents[1].shown);
    EXPECT_EQ(m_overlayEvents[2].display, B);
    EXPECT_EQ(m_overlayEvents[2].message, QStringLiteral("Screen 2")) << "no message names the display";
}

TEST_F(ScreenManager, ScreenSetDescription)
{
    m_server.addDisplay({33, QStringLiteral("C"), 256});
    EXPECT_EQ(TXScreenSetDescription({}), QStringLiteral("No Screen"));
    // The numbers are places in the server's display list, counted from 1, and come in list order
    // whatever the order of the argument: 33 is third and A first.
    EXPECT_EQ(TXScreenSetDescription({33, A}), QStringLiteral("Screen 1, 3"));
    EXPECT_EQ(TXScreenSetDescription({B}), QStringLiteral("Screen 2"));
    // An ID the server does not list is left out, and a set with nothing left reads like an empty
    // one.
    EXPECT_EQ(TXScreenSetDescription({77}), QStringLiteral("No Screen"));
    // With no list there are no places to number, so even a connected display is described as
    // none.
    m_server.setListFails(true);
    EXPECT_EQ(TXScreenSetDescription({A}), QStringLiteral("No Screen"));
}

TEST_F(ScreenManager, ProfilesWaitUntilEveryFadeHasEnded)
{
    auto all = dimEffect(-0.5f);
    all->setManualTransitionDuration(1.0);
    manager().setColorProfileManagementEnabled(true);
    manager().setScreenManagementEnabled(true);
    // Switching management on may already have sent profiles; these are finished and forgotten so
    // that the later counts concern the fade alone.
    finishProfileWrites();
    m_applicator->clear();

    manager().activateEffectGroup(all, TXTransitionManual, m_clock.now());
    m_clock.advance(0.5);
    finishProfileWrites();
    EXPECT_TRUE(m_applicator->requests().empty()) << "nothing is sent while fading";
    // The total is now 1.1 seconds, past the end of the one-second fade.
    m_clock.advance(0.6);
    // The fade's last step ran with profiles held back; the next refresh (the application's
    // periodic re-application) writes them.
    manager().updateEffect();
    finishProfileWrites();
    const auto requests = m_applicator->requests();
    // One request for each display, whose order is left open; each must carry the file that
    // belongs to its own display.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto &request : requests)
        EXPECT_EQ(request.url, QUrl::fromLocalFile(QVColorProfilePathForDisplay(request.display)));

    // Switching management off puts every display's own profile back and deletes the files.
    m_applicator->clear();
    manager().setScreenManagementEnabled(false);
    finishProfileWrites();
    // Again one for each display, this time to undo the profile.
    EXPECT_EQ(m_applicator->requests().size(), 2u);
    EXPECT_FALSE(QFile::exists(QVColorProfilePathForDisplay(A)));
    EXPECT_FALSE(QFile::exists(QVColorProfilePathForDisplay(B)));
}

// Wayland and GNOME: the applicator has nothing to do there, not even at the end.
TEST_F(ScreenManager, WithoutSettableProfilesTheApplicatorIsNeverAsked)
{
    m_server.setSupportsColorProfiles(false);
    auto all = dimEffect(-0.5f);
    manager().setColorProfileManagementEnabled(false);
    // Clean-up at start, activation and switching off are the moments that could involve the
    // applicator, so the test goes through each of them.
    manager().restoreProfilesLeftByAnEarlierRun();
    manager().setScreenManagementEnabled(true);
    manager().activateEffectGroup(all, TXTransitionNone, m_clock.now());
    manager().setScreenManagementEnabled(false);
    finishProfileWrites();
    EXPECT_TRUE(m_applicator->requests().empty());
    // The gamma tables do not depend on profile support and are still put back.
    EXPECT_EQ(m_server.shownTable(A), QVGammaTable::identity(256));
}
