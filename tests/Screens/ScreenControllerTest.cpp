/*
 * Drives TXScreenController objects directly, without the screen manager, so each test decides
 * when a refresh happens and which date it carries. An order given to setActivation sets the
 * effect, the fade length and the date the fade ends; updateEffectForDate then draws the step for
 * its date on the simulated display, and shown() reads it back. The profile tests add a second
 * path: a refresh can start a background file write, and finishProfileWrites() must run before the
 * applicator's requests or the file are looked at.
 */
#include "ScreensFixture.h"

#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileTags.h"

namespace {
// A flat table is unlike the identity ramp in nearly every entry, so a test can tell what a
// display showed beforehand from its base table.
QVGammaTable filled(float value)
{
    QVGammaTable table;
    table.sampleCount = 256;
    for (int c = 0; c < 3; ++c)
        std::fill(table.channel(c), table.channel(c) + 256, value);
    return table;
}
} // namespace

using ScreenController = ScreensTest;

TEST_F(ScreenController, OrdersThatChangeNothingOrNameAnotherGroupAreIgnored)
{
    auto dim = dimEffect(-0.5f);
    auto other = library().addNewGroup();
    TXScreenController controller(A);

    controller.setActivation(true, dim, 1.0, kStart + 1);
    ASSERT_TRUE(controller.isActive());
    // Were this obeyed, the end of the fade would move from kStart + 1 to kStart + 9 and its
    // length from 1 to 3 seconds.
    controller.setActivation(true, dim, 3.0, kStart + 9);  // same group, same activation
    EXPECT_EQ(controller.targetDate(), kStart + 1);
    EXPECT_EQ(controller.transitionDuration(), 1.0);

    controller.setActivation(false, other, 1.0, kStart + 2);  // switches off a group it does not hold
    EXPECT_TRUE(controller.isActive());
    EXPECT_EQ(controller.effect(), dim);

    controller.setActivation(false, nullptr, 1.0, kStart + 2);  // no group: always obeyed
    EXPECT_FALSE(controller.isActive());
    EXPECT_EQ(controller.effect(), nullptr);
}

TEST_F(ScreenController, FadesFromTheShownTableToTheTarget)
{
    // The end table is built from the display's base, the identity ramp, and not from the flat
    // table shown at the start; the flat table counts only as the starting point of the mix.
    auto dim = dimEffect(-0.5f);
    m_server.setDisplayTransferByTable(A, filled(1.0f));  // what the display shows before
    TXScreenController controller(A);
    const QVDate target = kStart + 10;
    // The date is the end of the fade: with a length of 0.5 it begins at target - 0.5, so target -
    // 2 lies before it and target - 0.25 is its middle.
    controller.setActivation(true, dim, 0.5, target);

    // Before the fade's start: still the start table.
    EXPECT_EQ(controller.updateEffectForDate(target - 2), 0.001953125);
    // The returned 0.001953125 is 0.5 / 256, the wait until the next refresh. It is asked for even
    // before the fade begins, or nothing would come back to start it.
    EXPECT_EQ(shown(A), filled(1.0f));

    // Half-way: half the start table, half the target.
    EXPECT_EQ(controller.updateEffectForDate(target - 0.25), 0.001953125);
    QVGammaTable half = expectedTable(dim.get());
    QVGammaTable start = filled(1.0f);
    // The mix changes its second argument in place, so half goes in as the target and comes out as
    // the expected middle step.
    QVGammaTableMixTowardTable(&start, &half, 0.5f);
    EXPECT_EQ(shown(A), half);
    // The last entry starts at 1.0 and ends at 0.5, which gives 0.75 half-way.
    EXPECT_FLOAT_EQ(shown(A).redTable[255], 0.75f);

    // At the target and after: the plain target, and no more refreshes wanted.
    EXPECT_EQ(controller.updateEffectForDate(target), 0.0);
    EXPECT_EQ(shown(A), expectedTable(dim.get()));
    EXPECT_EQ(controller.updateEffectForDate(target + 5), 0.0);
}

TEST_F(ScreenController, ANewOrderDuringAFadeStartsFromWhatIsShown)
{
    auto dim = dimEffect(-0.8f);
    TXScreenController controller(A);
    controller.setActivation(true, dim, 1.0, kStart + 1);
    controller.updateEffectForDate(kStart + 0.5);
    const QVGammaTable midway = controller.lastGammaCurve();

    // A length of 1 ending at kStart + 1.5 puts the beginning of this fade at kStart + 0.5, the
    // very moment the first one is interrupted.
    controller.setActivation(false, nullptr, 1.0, kStart + 1.5);
    EXPECT_EQ(controller.transitionStartGammaCurve(), midway);
    // Progress is 0 here, so the step must reproduce the interrupted table exactly; starting from
    // the base or from the first effect's end table would show as a flash.
    controller.updateEffectForDate(kStart + 0.5);  // the new fade's first step draws no jump
    EXPECT_EQ(shown(A), midway);
    controller.updateEffectForDate(kStart + 1.5);
    EXPECT_EQ(shown(A), QVGammaTable::identity(256));
}

TEST_F(ScreenController, TablesOutsideTheRangeAreClampedAndOtherDisplaysKeepTheirBase)
{
    auto over = dimEffect(0.0f);
    over->invertEffect()->setSelected(true);
    over->overexposureEffect()->setSelected(true);  // pushes entries below 0 after inversion
    TXScreenController controller(A);
    // With a length of 0 there is no fade, and a refresh at the target date draws the end table in
    // one step.
    controller.setActivation(true, over, 0, kStart);
    controller.updateEffectForDate(kStart);
    QVGammaTable raw = QVGammaTable::identity(256);
    over->applyEffectOnGammaCurve(&raw);
    // Proves that the effect itself leaves the value below 0, so the 0 found on the display comes
    // from the controller's clamping.
    ASSERT_LT(raw.redTable[255], 0.0f);
    EXPECT_EQ(shown(A).redTable[255], 0.0f);
    EXPECT_EQ(shown(A).redTable[0], 1.0f);

    // The controller still holds the group as active; the list is consulted again at the refresh,
    // which then draws the plain base.
    over->setAffectedScreenIDs({B});  // an active group that does not list this display
    controller.updateEffectForDate(kStart + 1);
    EXPECT_EQ(shown(A), QVGammaTable::identity(256));
}

TEST_F(ScreenController, DisplayWithoutBaseTableIsNeverWritten)
{
    auto dim = dimEffect(-0.5f);
    TXScreenController controller(99);  // not connected
    EXPECT_EQ(controller.gammaCurve().sampleCount, 0u);
    controller.setActivation(true, dim, 0, kStart);
    // The order is kept although nothing can be drawn yet, so the effect is known should the
    // display turn up later.
    EXPECT_TRUE(controller.isActive());
    m_server.clearWrites();
    // A return of 0 asks for no further refresh, so an absent display cannot keep a timer running.
    EXPECT_EQ(controller.updateEffectForDate(kStart), 0.0);
    controller.restoreGamma();
    for (const auto &write : m_server.writes())
        EXPECT_NE(write.display, 99u);
}

TEST_F(ScreenController, FailedReadStartsTheFirstFadeFromTheBase)
{
    m_server.setDisplayTransferByTable(A, filled(0.3f));
    // The error has to be in place before the controller is built, because the table a first fade
    // starts from is already settled when the constructor returns.
    m_server.setReadError(A, TXSimulatedDisplayServer::ErrorFailure);
    TXScreenController controller(A);
    EXPECT_EQ(controller.lastGammaCurve(), controller.gammaCurve());
}

TEST_F(ScreenController, OnlyTheLatestProfileWriteReachesTheDisplay)
{
    auto dim = dimEffect(-0.5f);
    m_profileManager->setApplyEnabled(true);
    TXScreenController controller(A);
    controller.setActivation(true, dim, 0, kStart);
    controller.updateEffectForDate(kStart);  // first write starts
    dim->dimEffect()->setLevel(-0.25f);
    controller.updateEffectForDate(kStart + 1);  // second write starts; the first is now stale
    // Both writes end here, but a finished write is passed on only if no newer one has begun,
    // hence one request and not two.
    finishProfileWrites();
    const auto requests = m_applicator->requests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_TRUE(requests[0].url.has_value());
    EXPECT_EQ(requests[0].url->toLocalFile(), QVColorProfilePathForDisplay(A));
    EXPECT_FALSE(controller.profileNeedsUpdate());

    // The file carries what the display shows, and the base it was made from.
    const auto written = QVColorProfile::createWithContentsOfFile(QVColorProfilePathForDisplay(A));
    // Reading the file back shows that it belongs to the second level, -0.25, since shown(A) was
    // last drawn with it.
    ASSERT_TRUE(written);
    // "vcgt" holds 16-bit entries.
    const auto carried = QVColorProfileGetGammaTable(*written);
    ASSERT_TRUE(carried.has_value());
    ASSERT_EQ(carried->sampleCount, 256u);
    // One step of a 16-bit entry is 1 / 65535, the most that rounding in the file may move a
    // value.
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i)
            EXPECT_NEAR(carried->channel(c)[i], shown(A).channel(c)[i], 1.0 / 65535);
    }
    EXPECT_EQ(QVColorProfileGetBaseGammaTable(*written), QVGammaTable::identity(256));
}

TEST_F(ScreenController, AWriteFinishingDuringTheNextFadeLeavesThatFadesProfileToBeWritten)
{
    auto dim = dimEffect(-0.5f);
    auto deeper = dimEffect(-0.25f);
    m_profileManager->setApplyEnabled(true);
    TXScreenController controller(A);
    controller.setActivation(true, dim, 0, kStart);
    controller.updateEffectForDate(kStart);  // the write for the first effect starts
    // A length of 2 ending at kStart + 3 makes the fade begin at kStart + 1, so the refresh at
    // that date is its first step.
    controller.setActivation(true, deeper, 2, kStart + 3);
    controller.updateEffectForDate(kStart + 1);  // mid-fade: no write
    // The late completion must not clear the mark that a profile is due; if it did, the file would
    // stay at the first effect after the fade.
    finishProfileWrites();  // the first effect's write ends now
    EXPECT_TRUE(controller.profileNeedsUpdate()) << "the profile must still follow the second effect";

    controller.updateEffectForDate(kStart + 3);
    finishProfileWrites();
    const auto requests = m_applicator->requests();
    ASSERT_FALSE(requests.empty());
    ASSERT_TRUE(requests.back().url.has_value());
    const auto written = QVColorProfile::createWithContentsOfFile(QVColorProfilePathForDisplay(A));
    ASSERT_TRUE(written);
    const auto carried = QVColorProfileGetGammaTable(*written);
    ASSERT_TRUE(carried.has_value());
    EXPECT_NEAR(carried->redTable[255], shown(A).redTable[255], 1.0 / 65535);
    // Comparing with the second effect's own table as well rules out a display and a file that
    // agree on the wrong effect; the first effect would give 0.5 in the last entry.
    QVGammaTable expected = QVGammaTable::identity(256);
    deeper->applyEffectOnGammaCurve(&expected);
    EXPECT_NEAR(carried->redTable[255], expected.redTable[255], 1.0 / 65535);
    EXPECT_FALSE(controller.profileNeedsUpdate());
}

// An overtaken write left its "writing" marker behind, holding back every other display's
// profile until this display wrote again.
TEST_F(ScreenController, AnOvertakenWriteHoldsBackNoOtherDisplaysProfile)
{
    auto dim = dimEffect(-0.5f);
    auto deeper = dimEffect(-0.25f);
    m_profileManager->setApplyEnabled(true);
    TXScreenController a(A);
    TXScreenController b(B);
    a.setActivation(true, dim, 0, kStart);
    a.updateEffectForDate(kStart);                 // A's write starts
    a.setActivation(true, deeper, 2, kStart + 3);  // and is overtaken by a fade
    b.setActivation(true, dim, 0, kStart);
    b.updateEffectForDate(kStart);
    finishProfileWrites();
    const auto requests = m_applicator->requests();
    // B's request goes out although A's overtaken write has sent nothing, and A stays marked as
    // due until its own fade ends.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].display, B);
    EXPECT_EQ(requests[0].url, QUrl::fromLocalFile(QVColorProfilePathForDisplay(B)));
    EXPECT_TRUE(a.profileNeedsUpdate());
}

TEST_F(ScreenController, RestoringDuringAWriteKeepsTheDisplaysOwnProfile)
{
    auto dim = dimEffect(-0.5f);
    m_profileManager->setApplyEnabled(true);
    TXScreenController controller(A);
    controller.setActivation(true, dim, 0, kStart);
    controller.updateEffectForDate(kStart);
    controller.restoreGamma();
    // The write begun before the restore ends only now. It must neither send its file after the
    // restore nor leave it on disk.
    finishProfileWrites();
    const auto requests = m_applicator->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].url.has_value()) << "the display's own profile (none) is put back";
    EXPECT_EQ(shown(A), QVGammaTable::identity(256));
    EXPECT_FALSE(QFile::exists(QVColorProfilePathForDisplay(A)));
}
