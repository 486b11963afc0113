/*
 * Checks the routines that mix, map, limit and clamp a QVGammaTable in place, and the limits they
 * keep. A table has arrays of fixed capacity and a sampleCount that says how many entries are
 * valid; the routines may touch only those. Mixing may leave the range 0 to 1, and limiting or
 * clamping is a separate step. Where results are compared exactly, the numbers were chosen so that
 * float arithmetic gives the expected value.
 */
#include "Effects/QVGammaTable.h"
#include "Effects/TXEffectGroup.h"
#include "TestGammaTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {
// Fills the arrays to their full capacity whatever the count, so that a write past the valid
// entries shows up as a changed value. The loop ends at MaxSamples, which also allows a count
// larger than the arrays.
QVGammaTable uniform(float value, std::uint32_t count = 4)
{
    QVGammaTable table;
    table.sampleCount = count;
    for (std::uint32_t i = 0; i < QVGammaTable::MaxSamples; ++i)
        table.redTable[i] = table.greenTable[i] = table.blueTable[i] = value;
    return table;
}

bool sameBytes(const QVGammaTable &a, const QVGammaTable &b)
{
    // A byte comparison includes the entries past sampleCount, which are the ones at stake for an
    // empty table.
    return std::memcmp(&a, &b, sizeof(QVGammaTable)) == 0;
}
} // namespace

TEST(GammaTable, EveryRoutineAndTransformLeavesAnEmptyOrOverfullTableAlone)
{
    TXEffectGroup group;
    // The five effects are switched on so that the group's single call runs through all their
    // transforms.
    group.invertEffect()->setSelected(true);
    group.overexposureEffect()->setSelected(true);
    group.dimEffect()->setLevel(-0.5f);
    group.colorFilterEffect()->setVividness(1.0f);
    group.hdtvLuminanceEffect()->setSelected(true);
    const QVGammaTable source = uniform(0.25f);

    const std::function<void(QVGammaTable *)> operations[] = {
        [](QVGammaTable *t) { QVGammaTableMixTowardColor(t, 1.0f, 0.5f); },
        [](QVGammaTable *t) { QVGammaTableMapToRange(t, 0.1f, 0.9f); },
        [](QVGammaTable *t) { QVGammaTableLimitToOne(t); },
        [](QVGammaTable *t) { QVGammaTableClamp(t); },
        [&](QVGammaTable *t) { QVGammaTableMixTowardTable(&source, t, 0.5f); },
        [&](QVGammaTable *t) { group.applyEffectOnGammaCurve(t); },
    };
    for (const auto &operation : operations) {
        // Entries past the count (here all of them) are someone else's memory: never touched.
        QVGammaTable table = uniform(7.0f, 0);
        const QVGammaTable before = table;
        operation(&table);
        EXPECT_TRUE(sameBytes(table, before));
    }
    // A damaged count beyond the capacity never runs past the arrays.
    QVGammaTable overfull = uniform(0.5f, 100000);
    // The count of 100000 must survive as it is: the routines do not repair it.
    group.applyEffectOnGammaCurve(&overfull);
    QVGammaTableClamp(&overfull);
    EXPECT_EQ(overfull.sampleCount, 100000u);
}

TEST(GammaTable, RoutinesWorkOnlyOnTheValidEntries)
{
    QVGammaTable table = uniform(0.5f, 2);
    QVGammaTableMixTowardColor(&table, 1.0f, 0.5f);
    // Half the way from 0.5 to the target 1 is 0.75. Index 2 lies past the count of 2 and keeps
    // 0.5.
    EXPECT_EQ(table.redTable[1], 0.75f);
    EXPECT_EQ(table.blueTable[2], 0.5f);
}

TEST(GammaTable, MixTowardColorPerChannelAndBeyond)
{
    QVGammaTable table = withEntries({0.0f, 0.5f, 1.0f});
    // Targets and amounts are given in the order red, green, blue. Green moves a quarter of the
    // way to 0, so 1 becomes 0.75. Blue has amount -1 and target 0.5, so 0 becomes 0 + (0.5 - 0) *
    // -1 = -0.5.
    const float targets[3] = {1.0f, 0.0f, 0.5f};
    const float amounts[3] = {0.5f, 0.25f, -1.0f};
    QVGammaTableMixTowardColor(&table, targets, amounts);
    EXPECT_EQ(table.redTable[0], 0.5f);
    EXPECT_EQ(table.redTable[2], 1.0f);
    EXPECT_EQ(table.greenTable[2], 0.75f);
    // A negative amount pushes away from the target, past 0...1.
    EXPECT_EQ(table.blueTable[0], -0.5f);
    EXPECT_EQ(table.blueTable[2], 1.5f);
}

TEST(GammaTable, MixTowardTable)
{
    const QVGammaTable source = uniform(1.0f);
    struct Case { float amount; float destination; float expected; };
    // The amount is the share of the source, which is 1 throughout: 0.2 * 0.75 + 1 * 0.25 = 0.4.
    // At 0 the destination stays as it was, at 1 it becomes the source.
    const Case cases[] = {
        {0.5f, 0.0f, 0.5f},
        {1.0f, 0.3f, 1.0f},
        {0.0f, 0.3f, 0.3f},
        {0.25f, 0.2f, 0.4f},
    };
    for (const auto &c : cases) {
        QVGammaTable destination = uniform(c.destination);
        QVGammaTableMixTowardTable(&source, &destination, c.amount);
        for (std::uint32_t i = 0; i < destination.sampleCount; ++i)
            EXPECT_EQ(destination.greenTable[i], c.expected) << c.amount;
    }
    QVGammaTable identity = QVGammaTable::identity();
    // The destination gets 256 samples to match the identity table, so the final comparison covers
    // the full curve.
    QVGammaTable destination = uniform(0.0f, 256);
    QVGammaTableMixTowardTable(&identity, &destination, 1.0f);
    EXPECT_TRUE(destination == identity);
}

TEST(GammaTable, LimitToOneAndClamp)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float in; float limited; float clamped; };
    // Limiting cuts only the upper end, so -0.1 and even minus infinity pass through. Clamping
    // cuts both ends.
    const Case cases[] = {
        {-0.1f, -0.1f, 0.0f}, {0.0f, 0.0f, 0.0f},  {-0.0f, -0.0f, 0.0f}, {0.3f, 0.3f, 0.3f},
        {1.0f, 1.0f, 1.0f},   {1.1f, 1.0f, 1.0f},  {inf, 1.0f, 1.0f},    {-inf, -inf, 0.0f},
    };
    for (const auto &c : cases) {
        QVGammaTable limited = uniform(c.in, 1), clamped = uniform(c.in, 1);
        QVGammaTableLimitToOne(&limited);
        QVGammaTableClamp(&clamped);
        EXPECT_EQ(limited.redTable[0], c.limited) << c.in;
        EXPECT_EQ(clamped.redTable[0], c.clamped) << c.in;
        // EXPECT_EQ treats -0 and 0 as equal, so the sign bit is checked separately: clamping must
        // turn -0 into a plain 0.
        EXPECT_FALSE(std::signbit(clamped.redTable[0])) << c.in;
    }
    // NaN is unequal to everything and slips through simple range comparisons, so it gets its own
    // check: clamping makes it 0.
    QVGammaTable table = uniform(nan, 1);
    QVGammaTableClamp(&table);
    EXPECT_EQ(table.blueTable[0], 0.0f);
}

TEST(GammaTable, IdentityIsExact)
{
    // Entry i is i / 255 in float, so the curve starts at exactly 0 and ends at exactly 1.
    const QVGammaTable identity = QVGammaTable::identity();
    ASSERT_EQ(identity.sampleCount, 256u);
    for (std::uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(identity.redTable[i], static_cast<float>(i) / 255.0f);
}
