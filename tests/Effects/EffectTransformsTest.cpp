/*
 * Checks how the five effects of a TXEffectGroup change gamma tables and how their settings are
 * stored, limited and read back. The effects keep their values in the group under string keys, so
 * the tests write through an effect's setter or straight into the group and then read from the
 * other side. A level or vividness takes effect only while its on/off flag is set. The transforms
 * work on the table in place, so a result depends on what ran before, as with overexposure after
 * inversion.
 */
#include "Effects/TXEffectGroup.h"
#include "TestEnvironment.h"
#include "TestGammaTables.h"

#include <cmath>

using Transforms = EngineTest;

TEST_F(Transforms, NamesPrioritiesAndOrder)
{
    TXEffectGroup group;
    struct Expected { const TXEffect *effect; const char *name; const char *description; int priority; };
    const Expected expected[] = {
        {group.invertEffect(), "InvertScreen", "Invert", 10},
        {group.overexposureEffect(), "Overexposure", "Overexposure", 13},
        {group.dimEffect(), "Dim", "Dim", 20},
        {group.colorFilterEffect(), "ColorFilter", "Tint", 30},
        {group.hdtvLuminanceEffect(), "HDTVLuminance", "HDTV Lum.", 40},
    };
    // The list is expected in rising priority. Invert (10) comes before Overexposure (13), so
    // overexposure sees the curve already inverted.
    for (size_t i = 0; i < 5; ++i) {
        const TXEffect *effect = group.orderedEffects()[i];
        EXPECT_EQ(effect, expected[i].effect);
        EXPECT_EQ(effect->name(), QString::fromUtf8(expected[i].name));
        EXPECT_EQ(effect->localizedShortDescription(), QString::fromUtf8(expected[i].description));
        EXPECT_EQ(effect->priority(), expected[i].priority);
        // The effects read their settings through this back pointer, so it must be the very group
        // that handed them out.
        EXPECT_EQ(effect->infoSource(), &group);
    }
}

TEST_F(Transforms, Invert)
{
    TXEffectGroup group;
    const TXEffect *invert = group.invertEffect();
    // Inversion reverses the order of the entries and does not compute 1 - x: a single entry of
    // 0.3 stays 0.3 instead of becoming 0.7.
    QVGammaTable single = withEntries({0.3f});
    invert->applyEffectOnGammaCurve(&single);
    EXPECT_EQ(single.redTable[0], 0.3f);

    QVGammaTable table = QVGammaTable::identity();
    // An odd value at index 5 must turn up at 255 - 5 = 250, which shows that entries are moved,
    // not recalculated.
    table.greenTable[5] = 0.123456f;
    const QVGammaTable original = table;
    invert->applyEffectOnGammaCurve(&table);
    EXPECT_EQ(table.redTable[0], original.redTable[255]);
    EXPECT_EQ(table.redTable[255], original.redTable[0]);
    EXPECT_EQ(table.blueTable[127], original.blueTable[128]);
    EXPECT_EQ(table.blueTable[128], original.blueTable[127]);
    EXPECT_EQ(table.greenTable[250], 0.123456f);
    invert->applyEffectOnGammaCurve(&table);
    // Swapping loses no precision, so a second inversion restores the table exactly.
    EXPECT_TRUE(table == original);

    // With an odd count the middle entry has no partner and keeps its place.
    QVGammaTable odd = withEntries({0.1f, 0.2f, 0.3f});
    invert->applyEffectOnGammaCurve(&odd);
    EXPECT_EQ(odd.redTable[0], 0.3f);
    EXPECT_EQ(odd.redTable[1], 0.2f);
    EXPECT_EQ(odd.redTable[2], 0.1f);
}

TEST_F(Transforms, OverexposurePicksItsPivotFromTheFirstEntries)
{
    TXEffectGroup group;
    const TXEffect *overexposure = group.overexposureEffect();

    // The first entries sum to 0, so values are pushed away from black by a factor of 1.1: 0.5
    // becomes 0.55. Only the upper end is limited, to 1.
    QVGammaTable dark = withEntries({0.0f, 0.5f, 0.95f, 1.0f});
    overexposure->applyEffectOnGammaCurve(&dark);
    EXPECT_EQ(dark.redTable[0], 0.0f);
    EXPECT_EQ(dark.redTable[1], 0.55000001f);
    EXPECT_EQ(dark.greenTable[2], 1.0f);  // 1.045 blown out
    EXPECT_EQ(dark.blueTable[3], 1.0f);   // 1.1 limited

    QVGammaTable identity = QVGammaTable::identity();
    overexposure->applyEffectOnGammaCurve(&identity);
    EXPECT_EQ(identity.redTable[0], 0.0f);
    EXPECT_EQ(identity.redTable[255], 1.0f);

    // As after inversion: pushed away from white, below 0, left for the display's clamp.
    QVGammaTable bright = withEntries({1.0f, 0.5f, 0.0f});
    overexposure->applyEffectOnGammaCurve(&bright);
    EXPECT_EQ(bright.redTable[0], 1.0f);
    EXPECT_EQ(bright.redTable[2], -0.1f);
    // With white as the pivot the distance to 1 grows by 1.1: 1 - 0.5 * 1.1 = 0.45, and an entry
    // of 0 lands on -0.1.
    EXPECT_NEAR(bright.greenTable[1], 0.45, 1e-7);

    // The pivot goes by the sum of the three first entries: exactly 1.5 already counts as bright.
    QVGammaTable edge = withEntries({0.5f, 0.0f});
    edge.greenTable[0] = 0.5f;
    edge.blueTable[0] = 0.5f;
    overexposure->applyEffectOnGammaCurve(&edge);
    // The second entry tells the two pivots apart: 0 would stay 0 with the dark pivot and becomes
    // -0.1 with the bright one.
    EXPECT_EQ(edge.redTable[1], -0.1f);
}

TEST_F(Transforms, DimLevelAndItsLimits)
{
    TXEffectGroup group;
    TXDimEffect *dim = group.dimEffect();
    struct Case { float set; double stored; bool on; };
    // Levels run from -0.8 to 0. Positive input ends at 0 and -2 at -0.8, which reads as
    // -0.800000011920929 because the float is widened to double. Tiny remainders such as -8.2e-9
    // are stored as 0 with the flag off, while -0.001 is kept.
    const Case cases[] = {
        {0.3f, 0.0, false},
        {-2.0f, -0.800000011920929, true},
        {-0.5f, -0.5, true},
        {-0.8f, static_cast<double>(-0.8f), true},
        {0.0f, 0.0, false},
        // What a step down and back up leaves in float: no dimming.
        {-7.450580707946131e-10f, 0.0, false},
        {-8.2e-9f, 0.0, false},
        {-0.001f, static_cast<double>(-0.001f), true},
    };
    for (const auto &c : cases) {
        dim->setLevel(c.set);
        EXPECT_EQ(group.objectForKey("DimLevel").toReal(), c.stored) << c.set;
        EXPECT_EQ(group.boolForKey("Dim"), c.on) << c.set;
        EXPECT_EQ(dim->isSelected(), c.on) << c.set;
        EXPECT_EQ(static_cast<double>(dim->level()), c.stored) << c.set;
    }

    // The level counts only while the flag is on.
    group.setFloat(-0.5f, "DimLevel");
    group.setBool(false, "Dim");
    EXPECT_EQ(dim->level(), 0.0f);
    EXPECT_FALSE(dim->isSelected());
    EXPECT_FALSE(group.hasEffectSelected());
    group.setBool(true, "Dim");
    // Switching the flag off left the stored -0.5 alone, so switching it on again brings the old
    // level back.
    EXPECT_EQ(dim->level(), -0.5f);

    QVGammaTable table = withEntries({0.0f, 1.0f, 0.5f});
    dim->applyEffectOnGammaCurve(&table);
    // Entries are multiplied by 1 + level, here 0.5. At the strongest setting, -0.8, a fifth of
    // the brightness remains.
    EXPECT_EQ(table.redTable[1], 0.5f);
    EXPECT_EQ(table.redTable[2], 0.25f);

    dim->setLevel(-0.8f);
    QVGammaTable full = withEntries({1.0f});
    dim->applyEffectOnGammaCurve(&full);
    EXPECT_NEAR(full.redTable[0], 0.2, 1e-7);
}

TEST_F(Transforms, TintHueWrapsAndVividnessIsLimited)
{
    TXEffectGroup group;
    TXColorFilterEffect *tint = group.colorFilterEffect();
    EXPECT_EQ(tint->hue(), 30.0f);
    EXPECT_EQ(tint->vividness(), 0.0f);

    struct HueCase { float set; float stored; };
    // Whole turns are taken off until the hue lies within -180 to 180: 190 - 360 = -170 and 725 -
    // 720 = 5. Both ends are kept apart, so -540 gives -180 and 540 gives 180. The last value is
    // exactly ten million turns.
    const HueCase hues[] = {
        {190.0f, -170.0f}, {-540.0f, -180.0f}, {180.0f, 180.0f}, {540.0f, 180.0f},
        {-180.0f, -180.0f}, {-181.0f, 179.0f}, {725.0f, 5.0f}, {3.6e9f, 0.0f},
    };
    for (const auto &c : hues) {
        tint->setHue(c.set);
        EXPECT_EQ(tint->hue(), c.stored) << c.set;
    }
    EXPECT_FALSE(group.boolForKey("ColorFilter"));  // the hue never switches the tint

    tint->setHue(45.0f);
    // Infinity and NaN cannot be wrapped into the range, so they are ignored and the previous hue
    // stays.
    tint->setHue(std::numeric_limits<float>::infinity());
    tint->setHue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(tint->hue(), 45.0f);

    struct VividnessCase { float set; float stored; bool on; };
    // Vividness is limited to 0 to 1 and sets the flag itself: a result of 0, also from a tiny
    // remainder, switches the tint off.
    const VividnessCase vividness[] = {{1.7f, 1.0f, true},
                                             {-0.2f, 0.0f, false},
                                             {0.25f, 0.25f, true},
                                             {7.450580707946131e-10f, 0.0f, false},
                                             {0.001f, 0.001f, true}};
    for (const auto &c : vividness) {
        tint->setVividness(c.set);
        EXPECT_EQ(group.floatForKey("ColorFilterVividness"), c.stored) << c.set;
        EXPECT_EQ(tint->isSelected(), c.on) << c.set;
    }
    // The last case left 0.001 stored, so the 0 read here comes from the flag alone.
    group.setBool(false, "ColorFilter");
    EXPECT_EQ(tint->vividness(), 0.0f);
    EXPECT_FALSE(tint->isSelected());

    // Settings written before such remainders were dropped read as off too.
    group.setBool(true, "ColorFilter");
    group.setFloat(8.2e-9f, "ColorFilterVividness");
    EXPECT_FALSE(tint->isSelected());
    group.setBool(true, "Dim");
    // These raw writes leave both flags on with tiny values behind them, so the readers have to
    // apply the same cutoff as the setters.
    group.setFloat(-7.450580707946131e-10f, "DimLevel");
    EXPECT_FALSE(group.dimEffect()->isSelected());
    EXPECT_FALSE(group.hasEffectSelected());
}

TEST_F(Transforms, TintChannelMultipliers)
{
    TXEffectGroup group;
    TXColorFilterEffect *tint = group.colorFilterEffect();
    struct Case { float hue, vividness; double red, green, blue; };
    // Red sits at hue 0, green at 120 and blue at -120. A channel keeps its full value up to 60
    // degrees away, drops to 0 at 120 and is linear between: at hue 30 green is 90 away and gets
    // 0.5. Vividness mixes from 1 toward that multiplier, so at 0.5 green becomes 0.75.
    const Case cases[] = {
        {0, 1, 1, 0, 0},     {30, 1, 1, 0.5, 0},   {60, 1, 1, 1, 0},      {90, 1, 0.5, 1, 0},
        {120, 1, 0, 1, 0},   {180, 1, 0, 1, 1},    {-120, 1, 0, 0, 1},    {-60, 1, 1, 0, 1},
        {30, 0.5, 1, 0.75, 0.5},
    };
    for (const auto &c : cases) {
        tint->setHue(c.hue);
        tint->setVividness(c.vividness);
        // The input is 1, so the output is the multiplier itself.
        QVGammaTable table = withEntries({1.0f});
        tint->applyEffectOnGammaCurve(&table);
        EXPECT_NEAR(table.redTable[0], c.red, 1e-6) << c.hue;
        EXPECT_NEAR(table.greenTable[0], c.green, 1e-6) << c.hue;
        EXPECT_NEAR(table.blueTable[0], c.blue, 1e-6) << c.hue;
    }
    EXPECT_EQ(TXColorFilterEffect::colorAmmountForHue(0.0f, 0.0f), 1.0f);
    EXPECT_EQ(TXColorFilterEffect::colorAmmountForHue(180.0f, 0.0f), 0.0f);
}

TEST_F(Transforms, HDTVLuminanceMapsToVideoRange)
{
    TXEffectGroup group;
    QVGammaTable table = withEntries({0.0f, 0.5f, 1.0f});
    group.hdtvLuminanceEffect()->applyEffectOnGammaCurve(&table);
    // The range 0 to 1 is mapped linearly onto 16/255 to 235/255, so the middle lands on 125.5/255
    // = 0.49215686.
    EXPECT_EQ(table.redTable[0], 0.0627451f);
    EXPECT_EQ(table.greenTable[1], 0.49215686f);
    EXPECT_EQ(table.blueTable[2], 0.92156863f);
}
