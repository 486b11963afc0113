/*
 * Checks the blend of one gamma table into another, which changes the destination in place by a
 * given amount. The parameterized cases pin the arithmetic down to the last bit on uniform tables.
 * The two plain tests then cover what uniform tables can't show: that entries and channels are not
 * mixed up, and that the destination's count alone decides how far the blend reaches.
 */
#include "Effects/QVGammaTable.h"

#include <gtest/gtest.h>

namespace {

// Fills the whole capacity whatever the count, so entries past the count have known values and a
// stray write to them shows up.
QVGammaTable filled(std::uint32_t count, float red, float green, float blue)
{
    QVGammaTable table;
    table.sampleCount = count;
    for (std::uint32_t i = 0; i < QVGammaTable::MaxSamples; ++i) {
        table.redTable[i] = red;
        table.greenTable[i] = green;
        table.blueTable[i] = blue;
    }
    return table;
}

struct MixCase
{
    const char *name;
    float source;
    float destination;
    float amount;
    // Compared exactly, without a tolerance, so a change in the order of rounding makes the test
    // fail.
    float expected;
};

class MixTowardTableCases : public ::testing::TestWithParam<MixCase>
{
};

TEST_P(MixTowardTableCases, BlendsEveryValidEntryOfEveryChannel)
{
    const MixCase &c = GetParam();
    const QVGammaTable source = filled(256, c.source, c.source, c.source);
    // Built anew for each case because the blend overwrites it. ASSERT in the loops below stops at
    // the first wrong entry instead of reporting up to 768 of them.
    QVGammaTable destination = filled(256, c.destination, c.destination, c.destination);
    QVGammaTableMixTowardTable(&source, &destination, c.amount);
    for (int channel = 0; channel < 3; ++channel)
        for (std::uint32_t i = 0; i < 256; ++i)
            ASSERT_EQ(destination.channel(channel)[i], c.expected) << "channel " << channel << " entry " << i;
}

// The hexadecimal floats give the exact bits, free of decimal rounding. The name becomes part of
// the test's name, so it has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, MixTowardTableCases,
    ::testing::Values(MixCase{"half", 1.0f, 0.0f, 0.5f, 0.5f},
                      MixCase{"allSource", 0.3f, 0.9f, 1.0f, 0.3f},
                      MixCase{"noChange", 0.3f, 0.9f, 0.0f, 0.9f},
                      // The product is rounded to single precision before the double-precision sum,
                      // which gives a different last bit here than an all-double computation.
                      MixCase{"singlePrecisionProduct", 0x1.a12f68p-1f, 0x1.06680ap-9f, 0x1.698858p-6f,
                              0x1.46a8bep-6f}),
    [](const ::testing::TestParamInfo<MixCase> &info) { return std::string(info.param.name); });

TEST(MixTowardTable, FullAmountCopiesTheSourceEntryForEntryPerChannel)
{
    QVGammaTable source = QVGammaTable::identity(256);
    // Each channel gets its own curve, rising, falling and flat to a quarter, so a swapped channel
    // or a shifted index can't go unnoticed.
    for (std::uint32_t i = 0; i < 256; ++i) {
        source.greenTable[i] = 1.0f - source.redTable[i];
        source.blueTable[i] = source.redTable[i] * 0.25f;
    }
    QVGammaTable destination = filled(256, 0.7f, 0.1f, 0.4f);
    QVGammaTableMixTowardTable(&source, &destination, 1.0f);
    EXPECT_EQ(destination, source);
}

TEST(MixTowardTable, OnlyTheDestinationsValidEntriesChangeWhateverTheSourceCount)
{
    // The source's count is not consulted: an empty source still supplies its entries.
    const QVGammaTable source = filled(0, 1.0f, 1.0f, 1.0f);
    // Index 15 is the last valid entry and has to reach 0.5, while 16 is the first one past the
    // count and has to keep its 0.
    QVGammaTable destination = filled(16, 0.0f, 0.0f, 0.0f);
    QVGammaTableMixTowardTable(&source, &destination, 0.5f);
    EXPECT_EQ(destination.sampleCount, 16u);
    EXPECT_EQ(destination.redTable[15], 0.5f);
    EXPECT_EQ(destination.blueTable[15], 0.5f);
    EXPECT_EQ(destination.redTable[16], 0.0f);
    EXPECT_EQ(destination.greenTable[255], 0.0f);

    // With a count of zero nothing is blended, not even the first entry.
    QVGammaTable empty = filled(0, 0.2f, 0.2f, 0.2f);
    QVGammaTableMixTowardTable(&source, &empty, 0.5f);
    EXPECT_EQ(empty.sampleCount, 0u);
    EXPECT_EQ(empty.redTable[0], 0.2f);
}

} // namespace
