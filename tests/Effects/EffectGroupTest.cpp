/*
 * Pins down what an effect group stores, what it reads back and when it announces a change. The
 * tests build groups empty or from a property-list dictionary, go through the typed getters, the
 * setters and the effect objects the group hands out, then compare the results with the
 * dictionary, the notification count or a gamma table. Several tests hold stored and read values
 * apart: an odd value stays in the dictionary while the getter gives a default or a bounded
 * number.
 */
#include "Effects/TXEffectGroup.h"
#include "HotKeys/GKHotKey.h"
#include "TestEnvironment.h"

#include <QUuid>

using EffectGroup = EngineTest;

TEST_F(EffectGroup, NewGroupHoldsOnlyItsIdentityAndReadsDefaults)
{
    // Created before the group, so a notification sent from the constructor would be counted.
    NotificationCounter changes(TXEffectGroupDidChangeNotification);
    TXEffectGroup group;
    const QVPlistDictionary dictionary = group.dictionary();
    EXPECT_EQ(dictionary.keys(), QStringList({"TXEffectIdentifier", "TXSaveFormat"}));
    EXPECT_EQ(dictionary.value("TXSaveFormat"), QVPlistValue(2));
    EXPECT_EQ(dictionary.value("TXEffectIdentifier").toString(), group.identifier());
    // QUuid parses either letter case, so the upper-case form needs a check of its own.
    const QUuid uuid(group.identifier());
    EXPECT_FALSE(uuid.isNull());
    EXPECT_EQ(group.identifier(), group.identifier().toUpper());

    EXPECT_EQ(group.name(), QStringLiteral("New Effect"));
    EXPECT_EQ(group.manualTransitionDuration(), 0.5);
    EXPECT_EQ(group.timerTransitionDuration(), 2.0);
    EXPECT_EQ(group.hotKey(), nullptr);
    EXPECT_FALSE(group.hotKeyEnabled());
    EXPECT_TRUE(group.affectedScreenSet().isEmpty());
    EXPECT_FALSE(group.clearEffectOnOtherScreens());
    EXPECT_FALSE(group.hasEffectSelected());
    for (const TXEffect *effect : group.orderedEffects())
        EXPECT_FALSE(effect->isSelected());
    EXPECT_EQ(group.activationTimerKind(), TXTimerKindNone);
    EXPECT_EQ(group.activationTime(), (TXTimeOfDay{22, 0}));
    EXPECT_EQ(group.deactivationTime(), (TXTimeOfDay{7, 0}));
    EXPECT_EQ(changes.count(), 0);  // construction announces nothing
}

// A stored identifier survives a plain load. A fresh UUID takes its place when the group is
// imported, or when the stored value is missing or not a string, such as 42. The name is kept in
// all four cases.
TEST_F(EffectGroup, IdentityOnConstruction)
{
    struct Case { QVPlistValue storedIdentifier; bool importing; bool kept; };
    const Case cases[] = {
        {QVPlistValue("ABC-stored"), false, true},
        {QVPlistValue("ABC-stored"), true, false},
        {QVPlistValue(42), false, false},
        {QVPlistValue(), false, false},
    };
    for (const auto &c : cases) {
        QVPlistDictionary dictionary{{"TXEffectName", QVPlistValue("Night")}};
        if (!c.storedIdentifier.isNone())
            dictionary.insert("TXEffectIdentifier", c.storedIdentifier);
        TXEffectGroup group(dictionary, c.importing);
        if (c.kept) {
            EXPECT_EQ(group.identifier(), QStringLiteral("ABC-stored"));
        } else {
            EXPECT_NE(group.identifier(), QStringLiteral("ABC-stored"));
            EXPECT_FALSE(QUuid(group.identifier()).isNull());
        }
        EXPECT_EQ(group.dictionary().value("TXEffectIdentifier").toString(), group.identifier());
        EXPECT_EQ(group.name(), QStringLiteral("Night"));
    }
    EXPECT_NE(TXEffectGroup().identifier(), TXEffectGroup().identifier());
}

// The group writes format 2 whatever the dictionary brought, a lower number, a higher one or a
// string, and the typed getter agrees with the exported dictionary.
TEST_F(EffectGroup, SaveFormatIsAlwaysTwoAndUnknownKeysTravel)
{
    for (const QVPlistValue &format : {QVPlistValue(1), QVPlistValue(7), QVPlistValue("two")}) {
        TXEffectGroup group({{"TXSaveFormat", format}, {"SomethingNewer", QVPlistValue("kept")}}, false);
        EXPECT_EQ(group.dictionary().value("TXSaveFormat"), QVPlistValue(2));
        EXPECT_EQ(group.integerForKey("TXSaveFormat"), 2);
        EXPECT_EQ(group.dictionary().value("SomethingNewer"), QVPlistValue("kept"));
    }
}

// The getters do not parse text: the string "1" reads as false, 0 and 0.0. Numbers do convert
// between numeric types, so 2.75 reads as true, as 2 with the fraction cut off, and as 2.75f.
TEST_F(EffectGroup, TypedReadsFallBackOnWrongTypes)
{
    const QVPlistArray array{QVPlistValue(1)};
    TXEffectGroup group({{"Str", QVPlistValue("1")},
                         {"Num", QVPlistValue(2.75)},
                         {"Arr", QVPlistValue(array)},
                         {"InvertScreen", QVPlistValue("yes")},
                         {"TXTimerActivationHour", QVPlistValue("23")},
                         {"TXEffectName", QVPlistValue(5)}},
                        false);
    EXPECT_FALSE(group.boolForKey("Str"));
    EXPECT_EQ(group.integerForKey("Str"), 0);
    EXPECT_EQ(group.floatForKey("Str"), 0.0f);
    EXPECT_EQ(group.stringForKey("Num"), std::nullopt);
    EXPECT_EQ(group.arrayForKey("Num"), std::nullopt);
    EXPECT_TRUE(group.boolForKey("Num"));
    EXPECT_EQ(group.integerForKey("Num"), 2);
    EXPECT_EQ(group.floatForKey("Num"), 2.75f);
    EXPECT_EQ(group.arrayForKey("Arr"), array);
    EXPECT_EQ(group.stringForKey("Str"), QStringLiteral("1"));
    EXPECT_TRUE(group.objectForKey("Missing").isNone());
    EXPECT_EQ(group.integerForKey("Missing", 9), 9);
    // The named settings are as strict: "yes" is no flag, "23" is no hour and 5 is no name, so
    // each reads as if it were missing.
    EXPECT_FALSE(group.invertEffect()->isSelected());
    EXPECT_EQ(group.activationTime().hour, 22);
    EXPECT_EQ(group.name(), QStringLiteral("New Effect"));
}

TEST_F(EffectGroup, DefaultsThatHoldOnlyForMissingValues)
{
    // Hue and durations: a value of the wrong type reads 0, not the default.
    TXEffectGroup wrong({{"ColorFilterHue", QVPlistValue("x")},
                         {"TXManualTransitionDuration", QVPlistValue("x")},
                         {"TXTimerTransitionDuration", QVPlistValue(QVPlistArray())}},
                        false);
    EXPECT_EQ(wrong.colorFilterEffect()->hue(), 0.0f);
    EXPECT_EQ(wrong.manualTransitionDuration(), 0.0);
    EXPECT_EQ(wrong.timerTransitionDuration(), 0.0);

    TXEffectGroup group;
    group.setManualTransitionDuration(1.3);
    // Durations pass through a float on the way in, so 1.3 comes back as the nearest float widened
    // to double.
    EXPECT_EQ(group.manualTransitionDuration(), 1.2999999523162842);
    group.setTimerTransitionDuration(0);
    // A stored 0 is a real value and must not be taken for a missing one, which would read 2.0.
    EXPECT_EQ(group.timerTransitionDuration(), 0.0);
}

// Each step lists how many notifications its write adds, one for each key whose value really
// changes. The first setLevel on a fresh group sets the flag and the level, so 2; repeating it
// gives 0. The steps build on one another, so their order matters; together they add up to 9.
TEST_F(EffectGroup, OnlyRealChangesAreAnnounced)
{
    TXEffectGroup group;
    NotificationCounter changes(TXEffectGroupDidChangeNotification);
    struct Step { std::function<void()> write; int notifications; };
    const Step steps[] = {
        {[&] { group.dimEffect()->setLevel(-0.5f); }, 2},  // flag and level
        {[&] { group.dimEffect()->setLevel(-0.5f); }, 0},
        {[&] { group.setFloat(-0.5f, "DimLevel"); }, 0},
        {[&] { group.setObject(QVPlistValue(-0.5), "DimLevel"); }, 0},  // numbers compare by value
        {[&] { group.setFloat(-0.25f, "DimLevel"); }, 1},
        {[&] { group.setInteger(1, "Dim"); }, 0},  // true and 1 are the same number
        {[&] { group.setName("A"); }, 1},
        {[&] { group.setName("A"); }, 0},
        {[&] { group.setAffectedScreenIDs({1, 2}); }, 1},
        {[&] { group.setAffectedScreenIDs({1, 2}); }, 0},
        {[&] { group.removeObjectForKey("Nothing"); }, 0},
        {[&] { group.removeObjectForKey("TXEffectName"); }, 1},
        {[&] { group.setActivationTime({22, 0}); }, 2},  // stored now, though equal to the default
        {[&] { group.setActivationTime({22, 30}); }, 1},
    };
    int expected = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].write();
        expected += steps[i].notifications;
        EXPECT_EQ(changes.count(), expected) << "step " << i;
    }
    EXPECT_EQ(changes.lastObject(), &group);
}

TEST_F(EffectGroup, ObserversSeeTheNewValue)
{
    TXEffectGroup group;
    float seen = 1.0f;
    QVNotificationCenter::defaultCenter().addObserver(this, TXEffectGroupDidChangeNotification, &group,
                                                      [&](const QVNotification &) { seen = group.dimEffect()->level(); });
    // Sends two notifications on a fresh group, for the flag and for the level. The variable keeps
    // what the last callback read, so the level must be stored before that notification goes out.
    group.dimEffect()->setLevel(-0.4f);
    // The callback holds references to locals of this test, so it must be gone before they are.
    QVNotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(seen, -0.4f);
}

// A hot key is kept as two values, code and modifiers, so setting or clearing one sends two
// notifications. Clearing when none is stored changes nothing and sends none.
TEST_F(EffectGroup, HotKey)
{
    TXEffectGroup group;
    NotificationCounter changes(TXEffectGroupDidChangeNotification);
    group.setHotKey(nullptr);
    EXPECT_EQ(changes.count(), 0);

    group.setHotKey(GKHotKey::hotKeyWithKeyCode(122, GKCommandKeyMask | GKShiftKeyMask));
    EXPECT_EQ(changes.count(), 2);
    const auto key = group.hotKey();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->keyCode(), 122);
    EXPECT_EQ(key->modifierFlags(), static_cast<std::uint64_t>(GKCommandKeyMask | GKShiftKeyMask));

    group.setHotKey(nullptr);
    EXPECT_EQ(changes.count(), 4);
    EXPECT_EQ(group.hotKey(), nullptr);

    // Only the low 16 bits of a stored code count; key A (code 0) with a modifier is a hot key.
    struct Case { qint64 code, modifiers; bool present; std::uint16_t keyCode; };
    // 0x1002A keeps 0x2A; 0x10000 keeps 0 and, with no modifier, means no hot key.
    const Case cases[] = {{0x1002A, 0, true, 0x2A}, {0x10000, 0, false, 0}, {0, GKControlKeyMask, true, 0}};
    for (const auto &c : cases) {
        TXEffectGroup stored({{"HotKeyCode", QVPlistValue(c.code)}, {"HotKeyModifiers", QVPlistValue(c.modifiers)}},
                             false);
        const auto hotKey = stored.hotKey();
        ASSERT_EQ(hotKey != nullptr, c.present) << c.code;
        if (hotKey) {
            EXPECT_EQ(hotKey->keyCode(), c.keyCode);
        }
    }
}

// Reading gives sorted 32-bit ids. One element that is not a number, such as the string "2",
// empties the whole result rather than being dropped alone, and 4294967295, the highest 32-bit
// value, must come through the signed 64-bit number it is stored as.
TEST_F(EffectGroup, AffectedScreenSet)
{
    struct Case { QVPlistValue stored; std::vector<std::uint32_t> ids; };
    const Case cases[] = {
        {QVPlistValue(QVPlistArray{3, 1, 2}), {1, 2, 3}},
        {QVPlistValue(QVPlistArray{QVPlistValue(1), QVPlistValue("2")}), {}},
        {QVPlistValue("1"), {}},
        {QVPlistValue(QVPlistArray{QVPlistValue(qint64(4294967295)), QVPlistValue(7)}), {7, 4294967295u}},
    };
    for (const auto &c : cases) {
        TXEffectGroup group({{"AffectedScreenSet", c.stored}}, false);
        EXPECT_EQ(group.affectedScreenIDs(), c.ids) << c.stored.debugDescription().toStdString();
        EXPECT_EQ(group.affectedScreenSet().size(), static_cast<qsizetype>(c.ids.size()));
    }
    TXEffectGroup group;
    group.setAffectedScreenIDs({9, 4});
    EXPECT_EQ(group.arrayForKey("AffectedScreenSet"), (QVPlistArray{9, 4}));  // stored as given
    EXPECT_EQ(group.affectedScreenIDs(), (std::vector<std::uint32_t>{4, 9}));
}

TEST_F(EffectGroup, AppliesSelectedTransformsInOrder)
{
    TXEffectGroup group;
    group.dimEffect()->setLevel(-0.5f);
    group.invertEffect()->setSelected(true);
    QVGammaTable table;
    table.sampleCount = 2;
    table.redTable[0] = table.greenTable[0] = table.blueTable[0] = 0.0f;
    table.redTable[1] = table.greenTable[1] = table.blueTable[1] = 1.0f;
    group.applyEffectOnGammaCurve(&table);
    // Inversion runs before dimming although the level was set first: 0 becomes 1, then 0.5, and 1
    // becomes 0. The other way round, entry 1 would end at 0.5.
    EXPECT_EQ(table.redTable[0], 0.5f);
    EXPECT_EQ(table.blueTable[1], 0.0f);
    EXPECT_TRUE(group.hasEffectSelected());

    // Inverted, then overexposed from white, dimmed, tinted and mapped to the video range.
    group.overexposureEffect()->setSelected(true);
    group.colorFilterEffect()->setHue(0.0f);
    group.colorFilterEffect()->setVividness(1.0f);
    group.hdtvLuminanceEffect()->setSelected(true);
    QVGammaTable all = QVGammaTable::identity();
    group.applyEffectOnGammaCurve(&all);
    // Entry 0 is inverted to 1 and dimmed to 0.5. Hue 0 at full vividness keeps red at 0.5 and
    // takes green to 0, so after the range mapping red is about 0.492 and green sits on the lower
    // bound.
    EXPECT_NEAR(all.redTable[0], 0.0627451 + 0.5 * (0.92156863 - 0.0627451), 1e-6);
    EXPECT_NEAR(all.greenTable[0], 0.0627451, 1e-6);
    EXPECT_LT(all.redTable[255], 0.0627451f);  // -0.05 mapped, below the video black
}

// Settings files and effect documents may hold any number a property list can carry. Whatever is
// stored stays stored (the file is the user's), but what the transforms and the fades use is
// always in range, and nothing that is not a number reaches a table.
TEST_F(EffectGroup, HostileStoredNumbersAreBoundedWhereTheyAreRead)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Levels are floats, and the float nearest to -0.8 differs from the double, so the expected
    // value takes the same rounding.
    const double darkest = static_cast<double>(static_cast<float>(-0.8));
    enum Reading { Level, Vividness, Hue, Manual, Timer };
    struct Case { Reading reading; QVPlistValue stored; double expected; };
    // Levels are held between -0.8 and 0, vividness between 0 and 1, durations between 0 and 3600.
    // NaN gives a fixed value instead: 0, 0, 30, 0.5 and 2, in the order of the enum. Hue is a
    // circle and wraps, 540 - 360 = 180 and -190 + 360 = 170, while infinities and 1e300, too
    // large for a float, give 30.
    const Case cases[] = {
        {Level, -5.0, darkest},  {Level, -inf, darkest}, {Level, nan, 0.0},  {Level, inf, 0.0},
        {Level, 1e300, 0.0},     {Level, -1e300, darkest}, {Level, qint64(-3), darkest},
        {Vividness, 5.0, 1.0},   {Vividness, inf, 1.0},  {Vividness, nan, 0.0}, {Vividness, -3.0, 0.0},
        {Vividness, 1e300, 1.0},
        {Hue, nan, 30.0},        {Hue, inf, 30.0},       {Hue, -inf, 30.0},  {Hue, 1e300, 30.0},
        {Hue, 540.0, 180.0},     {Hue, -190.0, 170.0},   {Hue, -1e30, 0.0 /* somewhere on the wheel */},
        {Manual, inf, 3600.0},   {Manual, 1e30, 3600.0}, {Manual, 7200.0, 3600.0}, {Manual, nan, 0.5},
        {Manual, -inf, 0.0},     {Manual, -5.0, 0.0},
        {Timer, inf, 3600.0},    {Timer, nan, 2.0},      {Timer, -1.0, 0.0},
    };
    // Indexed by Reading, so the order must match the enum.
    const char *keys[] = {"DimLevel", "ColorFilterVividness", "ColorFilterHue", "TXManualTransitionDuration",
                          "TXTimerTransitionDuration"};
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(keys[c.reading]);
        SCOPED_TRACE(key.toStdString() + " = " + c.stored.debugDescription().toStdString());
        // The flags are on, as in the file that turned a display black.
        const QVPlistDictionary stored{{key, c.stored}, {"Dim", true}, {"ColorFilter", true}};
        for (bool importing : {false, true}) {
            const TXEffectGroup group(stored, importing);
            double read = 0;
            switch (c.reading) {
            case Level: read = group.dimEffect()->level(); break;
            case Vividness: read = group.colorFilterEffect()->vividness(); break;
            case Hue: read = group.colorFilterEffect()->hue(); break;
            case Manual: read = group.manualTransitionDuration(); break;
            case Timer: read = group.timerTransitionDuration(); break;
            }
            // For a number this large just the range is checked; the 0.0 in its table row is not
            // used.
            if (c.reading == Hue && c.stored.toReal() == -1e30)
                EXPECT_TRUE(std::fabs(read) <= 180.0) << read;
            else
                EXPECT_EQ(read, c.expected);

            // The bounds must also hold inside the transforms, so every case goes through a full
            // table. Level -0.8 leaves 0.2 of white, and the 0.19 below leaves room for rounding.
            // The brightest channel is taken because a strong tint may empty the others.
            QVGammaTable table = QVGammaTable::identity();
            group.applyEffectOnGammaCurve(&table);
            for (int channel = 0; channel < 3; ++channel) {
                for (std::uint32_t i = 0; i < table.sampleCount; ++i)
                    ASSERT_TRUE(std::isfinite(table.channel(channel)[i])) << channel << " " << i;
            }
            // Never black: at least a fifth of full white survives on some channel.
            EXPECT_GE(std::max({table.redTable[255], table.greenTable[255], table.blueTable[255]}), 0.19f);
            // The stored value itself is left for the user.
            EXPECT_EQ(group.dictionary().value(key).debugDescription(), c.stored.debugDescription());
        }
    }
}

// Unlike the test above, this one is about what gets written: NaN is ignored, and any other value
// out of range, infinities included, is moved to the nearest bound before it is stored.
TEST_F(EffectGroup, SettersKeepWhatTheyStoreInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    TXEffectGroup group;
    group.dimEffect()->setLevel(-0.5f);
    group.colorFilterEffect()->setVividness(0.25f);
    group.setManualTransitionDuration(1.5);
    group.setTimerTransitionDuration(3.0);
    // Starts after the four valid writes, so the 0 below speaks for the NaN calls alone.
    NotificationCounter changes(TXEffectGroupDidChangeNotification);
    // NaN has no place on any of these scales: nothing changes. (It used to switch the tint to full.)
    group.dimEffect()->setLevel(nan);
    group.colorFilterEffect()->setVividness(nan);
    group.setManualTransitionDuration(nan);
    group.setTimerTransitionDuration(nan);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(group.dimEffect()->level(), -0.5f);
    EXPECT_EQ(group.colorFilterEffect()->vividness(), 0.25f);
    EXPECT_EQ(group.manualTransitionDuration(), 1.5);
    EXPECT_EQ(group.timerTransitionDuration(), 3.0);

    struct Case { double set; double stored; };
    for (const Case c : {Case{inf, 3600.0}, Case{1e300, 3600.0}, Case{-inf, 0.0}, Case{-2.0, 0.0}, Case{60.0, 60.0}}) {
        group.setManualTransitionDuration(c.set);
        group.setTimerTransitionDuration(c.set);
        // Reads the raw object, since the duration getters limit values themselves and would hide
        // an unbounded one in storage.
        EXPECT_EQ(group.objectForKey("TXManualTransitionDuration").toReal(), c.stored) << c.set;
        EXPECT_EQ(group.objectForKey("TXTimerTransitionDuration").toReal(), c.stored) << c.set;
    }
    group.colorFilterEffect()->setVividness(inf);
    EXPECT_EQ(group.colorFilterEffect()->vividness(), 1.0f);
    group.dimEffect()->setLevel(-inf);
    EXPECT_EQ(group.dimEffect()->level(), static_cast<float>(-0.8));
}
