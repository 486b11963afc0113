/*
 * Checks the conversions between gamma tables and hardware ramps of other lengths, and the reading
 * of tables from colour profiles. The round trip tests expand a 256-entry table to a ramp, hold it
 * in 16 bits, read it back and allow an error of one 16-bit step. They run over a set of curve
 * shapes and several ramp lengths. Other tests cover short ramps, values outside 0 to 1, refits of
 * kept ramps and damaged profiles.
 */
#include "Platform/TXGammaRamp.h"
#include "Platform/TXProfileGammaTable.h"

#include "TestProfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

struct TableShape
{
    const char *name;
    std::function<float(int channel, float x)> value;
};

const TableShape kShapes[] = {
    {"identity", [](int, float x) { return x; }},
    {"inverted", [](int, float x) { return 1.0f - x; }},
    {"gamma", [](int c, float x) { return std::pow(x, 1.8f + 0.2f * static_cast<float>(c)); }},
    // Corners at table entries, as overexposure (limited to one) and video range give them.
    {"overexposed", [](int, float x) { return std::min(1.0f, x * 2.0f); }},
    {"videoRange", [](int, float x) { return 16.0f / 255.0f + x * (219.0f / 255.0f); }},
    {"steps", [](int c, float x) { return std::floor(x * 4.0f) / 4.0f * (c == 1 ? 0.5f : 1.0f); }},
};

// Entry i gets the curve at i / (count - 1), so the first entry is at 0 and the last exactly at 1.
// The count must be at least 2, or the division is 0 / 0.
QVGammaTable tableOf(const TableShape &shape, std::uint32_t count)
{
    QVGammaTable table;
    table.sampleCount = count;
    for (int c = 0; c < 3; ++c)
        for (std::uint32_t i = 0; i < count; ++i)
            table.channel(c)[i] = shape.value(c, static_cast<float>(i) / static_cast<float>(count - 1));
    return table;
}

// What a 16-bit hardware ramp keeps of a value.
double quantized(double v)
{
    // For example 0.5 becomes 32767.5, rounds to 32768 and comes back as about 0.5000076, which is
    // off by half a step.
    return std::round(std::clamp(v, 0.0, 1.0) * 65535.0) / 65535.0;
}

class GammaRampRoundTrip : public ::testing::TestWithParam<std::uint32_t>
{
};

TEST_P(GammaRampRoundTrip, FullTableComesBackWithinOneSixteenBitStep)
{
    const std::uint32_t rampSize = GetParam();
    for (const TableShape &shape : kShapes) {
        const QVGammaTable table = tableOf(shape, 256);
        std::vector<double> ramp(rampSize);
        float back[256];
        for (int c = 0; c < 3; ++c) {
            TXGammaRampExpand(table.channel(c), 256, ramp.data(), rampSize);
            for (double &v : ramp)
                v = quantized(v);
            // Only a full 256 entries can be compared one by one with the table, so a shorter
            // read-back is not compared.
            const std::uint32_t backCount = std::min<std::uint32_t>(rampSize, 256);
            TXGammaRampSample(ramp.data(), rampSize, back, backCount);
            if (backCount < 256)
                continue;
            for (int i = 0; i < 256; ++i)
                ASSERT_LE(std::abs(back[i] - table.channel(c)[i]) * 65535.0, 1.0)
                    << shape.name << " channel " << c << " entry " << i << " ramp " << rampSize;
        }
    }
}

TEST_P(GammaRampRoundTrip, SixteenBitRampsKeepEachChannelApart)
{
    const std::uint32_t rampSize = GetParam();
    for (const TableShape &shape : kShapes) {
        const QVGammaTable table = tableOf(shape, 256);
        // The three channels lie one after the other: at 1024 entries green starts at 1024, blue
        // at 2048, and the size is 3072.
        const std::vector<std::uint16_t> ramps = TXGammaRampsFromTable(table, rampSize);
        ASSERT_EQ(ramps.size(), 3u * rampSize);
        const std::uint16_t *red = ramps.data();
        const QVGammaTable back = TXGammaTableFromRamps(red, red + rampSize, red + 2 * rampSize, rampSize);
        ASSERT_EQ(back.sampleCount, std::min<std::uint32_t>(rampSize, 256));
        if (back.sampleCount < 256)
            continue;
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_LE(std::abs(back.channel(c)[i] - table.channel(c)[i]) * 65535.0, 1.0)
                    << shape.name << " channel " << c << " entry " << i << " ramp " << rampSize;
    }
}

// At 256 the ramp matches the table entry for entry. At 1024, table entry 1 belongs at ramp
// position 1023 / 255, about 4.01, so the way back has to recover values that lie between ramp
// points.
INSTANTIATE_TEST_SUITE_P(RampSizes, GammaRampRoundTrip, ::testing::Values(256u, 1024u, 4096u, 2048u, 513u));

TEST(GammaRamp, SmallerTablesAndRampsFollowTheCurve)
{
    // A 16-entry ramp from the identity is the identity at 16 points; read back it is the same.
    const QVGammaTable identity = QVGammaTable::identity(256);
    double ramp[16];
    // Ramp entry j lies at table position 17 * j, since 255 / 15 is 17, and the identity holds j /
    // 15 there.
    TXGammaRampExpand(identity.redTable, 256, ramp, 16);
    for (int j = 0; j < 16; ++j)
        EXPECT_NEAR(ramp[j], j / 15.0, 1e-6) << j;
    float back[16];
    TXGammaRampSample(ramp, 16, back, 16);
    for (int j = 0; j < 16; ++j)
        EXPECT_NEAR(back[j], j / 15.0, 1e-6) << j;

    // A two-entry table spans the whole ramp; the ends are exact.
    const float two[2] = {0.25f, 0.75f};
    double wide[1024];
    TXGammaRampExpand(two, 2, wide, 1024);
    EXPECT_EQ(wide[0], 0.25);
    EXPECT_EQ(wide[1023], 0.75);
    EXPECT_NEAR(wide[511], 0.25 + 0.5 * 511.0 / 1023.0, 1e-12);
}

TEST(GammaRamp, ReadBackIsClampedToTheUnitRange)
{
    const double ramp[8] = {0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0};
    float back[3];
    TXGammaRampSample(ramp, 8, back, 3);
    for (float v : back) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(ProfileGammaTable, ReadsTheCalibrationCurvesOrTheIdentity)
{
    QVGammaTable table;
    ASSERT_TRUE(TXGammaTableFromProfileData(testProfileData([](int c, float x) { return c == 2 ? 1.0f - x : x * 0.5f; }),
                                            &table));
    ASSERT_EQ(table.sampleCount, 256u);
    EXPECT_NEAR(table.redTable[255], 0.5f, 1e-4);
    // Entry 128 is x = 128 / 255, and half of that is 64 / 255.
    EXPECT_NEAR(table.greenTable[128], 64.0f / 255.0f, 1e-4);
    EXPECT_NEAR(table.blueTable[0], 1.0f, 1e-4);
    EXPECT_NEAR(table.blueTable[255], 0.0f, 1e-4);

    // The table still holds the curves from above, so equality shows that a profile made without
    // curves overwrites it.
    ASSERT_TRUE(TXGammaTableFromProfileData(testProfileData(), &table));
    EXPECT_EQ(table, QVGammaTable::identity(256));
}

TEST(ProfileGammaTable, DataThatIsNoProfileIsRefusedAndLeavesTheTable)
{
    // A length of 16 would also reveal a fallback to the 256-entry identity.
    QVGammaTable table = QVGammaTable::identity(16);
    for (const QByteArray &bad : {QByteArray(), QByteArray("not a profile"), testProfileData().left(100)}) {
        EXPECT_FALSE(TXGammaTableFromProfileData(bad, &table));
        EXPECT_EQ(table, QVGammaTable::identity(16));
    }
}

} // namespace

TEST(GammaRamp, SixteenBitRampsTakeNoValueOutsideTheUnitRange)
{
    QVGammaTable table;
    table.sampleCount = 4;
    // NaN and -0.5 become 0, 0.5 becomes 32767.5 and rounds up to 32768, and 1.5 is limited to
    // 65535. Table and ramp have the same length, so no neighbour is mixed in.
    const float values[4] = {std::nanf(""), -0.5f, 0.5f, 1.5f};
    for (int c = 0; c < 3; ++c)
        std::copy(values, values + 4, table.channel(c));
    const std::vector<std::uint16_t> ramps = TXGammaRampsFromTable(table, 4);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(std::vector<std::uint16_t>(ramps.begin() + 4 * c, ramps.begin() + 4 * c + 4),
                  (std::vector<std::uint16_t>{0, 0, 32768, 65535}))
            << "channel " << c;
}

TEST(GammaRamp, KeptRampsFitAnotherLength)
{
    for (const TableShape &shape : kShapes) {
        // Kept at 256 entries, a display's own table fits a CRTC of 1024 as the table itself
        // would have been expanded to it.
        const QVGammaTable table = tableOf(shape, 256);
        // The kept ramps were rounded to 16 bits before being expanded, the wide ones only after,
        // so one step of difference is allowed.
        const std::vector<std::uint16_t> kept = TXGammaRampsFromTable(table, 256);
        const std::vector<std::uint16_t> wide = TXGammaRampsFromTable(table, 1024);
        const std::vector<std::uint16_t> fitted = TXGammaRampsFitted(kept, 1024);
        ASSERT_EQ(fitted.size(), wide.size());
        for (std::size_t i = 0; i < fitted.size(); ++i)
            ASSERT_LE(std::abs(int(fitted[i]) - int(wide[i])), 1) << shape.name << " entry " << i;
        EXPECT_EQ(TXGammaRampsFitted(kept, 256), kept) << "the same length is left alone";
    }
    // Not three whole channels: nothing to fit.
    const std::vector<std::uint16_t> odd{1, 2, 3, 4};
    EXPECT_EQ(TXGammaRampsFitted(odd, 256), odd);
    EXPECT_TRUE(TXGammaRampsFitted({}, 256).empty());
}
