/*
 * Exercises how the manager works out the state of each display from its remembered record and the
 * scheduled moments that have passed since. The usual order is to create effects, store a record,
 * move the clock forward, then enable screen management and let the clock run idle. Records must
 * be in place and the clock moved before enabling, because that call starts the catch-up. Results
 * are read from two places, the gamma table shown on a display and the record stored under its
 * number.
 */
#include "ScreensFixture.h"

namespace {
// The zone is named explicitly, so the dates do not depend on the zone of the machine. The month
// is fixed at June 2024, when Paris is two hours ahead of UTC: paris(21, 7) is 05:00 UTC on the
// 21st.
QVDate paris(int day, int hour, int minute = 0)
{
    return QVDateFromQDateTime(QDateTime(QDate(2024, 6, day), QTime(hour, minute), QTimeZone("Europe/Paris")));
}

// An off time smaller than the on time spans midnight: with {20, 0} and {7, 0} the effect starts
// in the evening and ends the next morning.
void scheduleTimes(TXEffectGroup &group, TXTimeOfDay on, TXTimeOfDay off)
{
    group.setActivationTimerKind(TXTimerKindTime);
    group.setActivationTime(on);
    group.setDeactivationTimerKind(TXTimerKindTime);
    group.setDeactivationTime(off);
}
} // namespace

class CatchUp : public ScreensTest
{
protected:
    // The clock advances by a distance, so the absolute target is turned into the difference from
    // its current time.
    void moveClockTo(QVDate date) { m_clock.advance(date - m_clock.now()); }
    QVPlistDictionary recordOf(TXDisplayID display)
    {
        return screenState().value(QString::number(display)).toDictionary();
    }
};

TEST_F(CatchUp, WorkedExampleRememberedAllScreensEffectComesBack)
{
    auto all = dimEffect(-0.8f, {}, QStringLiteral("A"));
    auto evening = dimEffect(-0.5f, {A}, QStringLiteral("B"));
    scheduleTimes(*evening, {20, 0}, {7, 0});
    // The record is made at 21:00, an hour after the other effect's 20:00 activation, so that
    // activation is too old to replace it. The 07:00 deactivation is newer, but it belongs to the
    // other effect and leaves this one alone.
    manager()._rememberEffectGroup(*all, true, paris(20, 21), QVPlistArray{qint64(A)});
    moveClockTo(paris(21, 9));

    manager().setScreenManagementEnabled(true);
    m_clock.runUntilIdle();
    EXPECT_EQ(shown(A), expectedTable(all.get()));
    EXPECT_EQ(recordOf(A).value("GroupIdentifier").toString(), all->identifier());
    // Bringing an effect back keeps the date of the remembered change, not the 09:00 at which it
    // was restored.
    EXPECT_EQ(recordOf(A).value("Date").toDate(), paris(20, 21));
}

TEST_F(CatchUp, WorkedExampleScheduledDeactivationSinceTheRecord)
{
    auto all = dimEffect(-0.8f, {}, QStringLiteral("A"));
    auto evening = dimEffect(-0.5f, {A}, QStringLiteral("B"));
    scheduleTimes(*evening, {20, 0}, {7, 0});
    // Here the scheduled effect itself is remembered as active from 20:00, so its 07:00
    // deactivation is newer than the record and applies.
    manager()._rememberEffectGroup(*evening, true, paris(20, 20), QVPlistArray{qint64(A)});
    moveClockTo(paris(21, 9));

    manager().setScreenManagementEnabled(true);
    m_clock.runUntilIdle();
    EXPECT_EQ(shown(A), QVGammaTable::identity(256)) << "a new controller shows nothing";
    EXPECT_EQ(recordOf(A).value("GroupIdentifier").toString(), evening->identifier());
    EXPECT_FALSE(recordOf(A).value("Active").toBool());
    // The record becomes inactive but still names the effect, and it carries the scheduled 07:00
    // rather than the time of catching up.
    EXPECT_EQ(recordOf(A).value("Date").toDate(), paris(21, 7));
}

TEST_F(CatchUp, LatestScheduledActivationWinsAndTiesGoToTheEarlierEffect)
{
    // Creation order decides the tie: this effect and the next both activate at 08:00, and the one
    // made first must win. The third, at 06:00, loses on time although it is created last.
    auto first = dimEffect(-0.8f, {}, QStringLiteral("First"));
    auto second = dimEffect(-0.5f, {}, QStringLiteral("Second"));
    auto earlier = dimEffect(-0.2f, {}, QStringLiteral("Earlier"));
    first->setActivationTimerKind(TXTimerKindTime);
    first->setActivationTime({8, 0});
    second->setActivationTimerKind(TXTimerKindTime);
    second->setActivationTime({8, 0});
    earlier->setActivationTimerKind(TXTimerKindTime);
    earlier->setActivationTime({6, 0});
    moveClockTo(paris(21, 9));  // no record at all: every past activation competes

    manager().setScreenManagementEnabled(true);
    m_clock.runUntilIdle();
    EXPECT_EQ(shown(A), expectedTable(first.get()));
    EXPECT_EQ(recordOf(B).value("GroupIdentifier").toString(), first->identifier());
    EXPECT_EQ(recordOf(B).value("Date").toDate(), paris(21, 8));
}

TEST_F(CatchUp, ComparisonsWithTheRememberedDateAreStrict)
{
    auto night = dimEffect(-0.8f, {}, QStringLiteral("Night"));
    auto other = dimEffect(-0.3f, {}, QStringLiteral("Other"));
    scheduleTimes(*night, {20, 0}, {7, 0});
    // Switched off by hand at exactly the scheduled activation: not caught up again.
    manager()._rememberEffectGroup(*night, false, paris(20, 20), QVPlistArray{qint64(A)});
    // For B: another effect switched on by hand at 22:00, after the 20:00 schedule: it stays.
    manager()._rememberEffectGroup(*other, true, paris(20, 22), QVPlistArray{qint64(B)});
    // At 23:00 the 20:00 activation has passed for both displays. For A the test is whether 20:00
    // is later than 20:00, for B whether it is later than 22:00; both are false, so both records
    // stand. Accepting equality would switch the effect back on for A.
    moveClockTo(paris(20, 23));

    manager().setScreenManagementEnabled(true);
    m_clock.runUntilIdle();
    EXPECT_EQ(shown(A), QVGammaTable::identity(256));
    EXPECT_FALSE(recordOf(A).value("Active").toBool());
    EXPECT_EQ(shown(B), expectedTable(other.get()));
}

TEST_F(CatchUp, DeactivationBeforeANewerActivationOfTheSameGroupIsNotCaughtUp)
{
    auto night = dimEffect(-0.8f, {}, QStringLiteral("Night"));
    scheduleTimes(*night, {20, 0}, {7, 0});
    // Remembered change on the 19th at noon; since then: 20:00 on, 07:00 off, 20:00 on again.
    manager()._rememberEffectGroup(*night, false, paris(19, 12), QVPlistArray{qint64(A)});
    moveClockTo(paris(20, 21));
    manager().setScreenManagementEnabled(true);
    m_clock.runUntilIdle();
    EXPECT_EQ(shown(A), expectedTable(night.get()));
    EXPECT_TRUE(recordOf(A).value("Active").toBool());
    // Of the two activations since the record, on the 19th and the 20th at 20:00, the later one
    // supplies the date. The 07:00 deactivation between them must not win.
    EXPECT_EQ(recordOf(A).value("Date").toDate(), paris(20, 20));
}

TEST_F(CatchUp, AllScreensRecordBecomesOneRecordPerDisplay)
{
    auto all = dimEffect(-0.5f);
    manager().activateEffectGroup(all, TXTransitionNone, kStart);
    // While one effect covers all screens, a single shared record is enough, with no entries for
    // individual displays.
    ASSERT_EQ(screenState().keys(), QStringList{"AllScreens"});
    m_server.addDisplay({33, QStringLiteral("C"), 256});  // connected for the first time
    manager().fastForwardAndUpdateEffectToDate(m_clock.now(), TXTransitionManual);
    const QStringList expected{"11", "22", "33", "AllScreens"};
    EXPECT_EQ(screenState().keys(), expected);
    // The new display inherits the shared record unchanged, and the shared record itself stays in
    // place beside the copies.
    EXPECT_EQ(recordOf(33), screenState().value("AllScreens").toDictionary());
}

TEST_F(CatchUp, DamagedOrOrphanRecordsLeaveTheDisplayAlone)
{
    // This effect exists, but neither record refers to it, so it must not be picked as a
    // substitute on A.
    auto kept = dimEffect(-0.5f);
    const QVPlistDictionary orphan{{"GroupIdentifier", "no-such-effect"}, {"Active", true},
                                   {"Date", QVPlistValue::fromDate(kStart)}};
    // Two kinds of bad entry are written directly to the defaults: a well-formed record whose
    // effect does not exist, and a value that is not a dictionary.
    m_defaults->setObject("ScreenState", QVPlistDictionary{{QString::number(A), orphan},
                                                           {QString::number(B), QVPlistValue("garbage")}});
    manager().setScreenManagementEnabled(true);
    m_clock.runUntilIdle();
    EXPECT_EQ(shown(A), QVGammaTable::identity(256));
    // Unusable entries are left exactly as found, neither erased nor rewritten.
    EXPECT_EQ(screenState().value(QString::number(A)).toDictionary(), orphan);
    EXPECT_EQ(screenState().value(QString::number(B)).toString(), QStringLiteral("garbage"));
    (void)kept;
}
