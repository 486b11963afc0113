#include "Effects/TXEffectGroup.h"
#include "HotKeys/GKHotKey.h"
#include "TestEnvironment.h"

#include <QUuid>

using EffectGroup = EngineTest;

TEST_F(EffectGroup, NewGroupHoldsOnlyItsIdentityAndReadsDefaults)
{
    NotificationCounter changes(TXEffectGroupDidChangeNotification);
    TXEffectGroup group;
    const QVPlistDictionary dictionary = group.dictionary();
    EXPECT_EQ(dictionary.keys(), QStringList({"TXEffectIdentifier", "TXSaveFormat"}));
    EXPECT_EQ(dictionary.value("TXSaveFormat"), QVPlistValue(2));
    EXPECT_EQ(dictionary.value("TXEffectIdentifier").toString(), group.identifier());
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

TEST_F(EffectGroup, SaveFormatIsAlwaysTwoAndUnknownKeysTravel)
{
    for (const QVPlistValue &format : {QVPlistValue(1), QVPlistValue(7), QVPlistValue("two")}) {
        TXEffectGroup group({{"TXSaveFormat", format}, {"SomethingNewer", QVPlistValue("kept")}}, false);
        EXPECT_EQ(group.dictionary().value("TXSaveFormat"), QVPlistValue(2));
        EXPECT_EQ(group.integerForKey("TXSaveFormat"), 2);
        EXPECT_EQ(group.dictionary().value("SomethingNewer"), QVPlistValue("kept"));
    }
}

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
    EXPECT_EQ(group.manualTransitionDuration(), 1.2999999523162842);
    group.setTimerTransitionDuration(0);
    EXPECT_EQ(group.timerTransitionDuration(), 0.0);
}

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
    group.dimEffect()->setLevel(-0.4f);
    QVNotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(seen, -0.4f);
}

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
    EXPECT_NEAR(all.redTable[0], 0.0627451 + 0.5 * (0.92156863 - 0.0627451), 1e-6);
    EXPECT_NEAR(all.greenTable[0], 0.0627451, 1e-6);
    EXPECT_LT(all.redTable[255], 0.0627451f);  // -0.05 mapped, below the video black
}
