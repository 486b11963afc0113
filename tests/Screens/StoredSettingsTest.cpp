// Settings files as they lie on disk, read by a fresh library and screen manager as at a start.
#include "ScreensFixture.h"

#include <QFile>

#include <limits>

namespace {
QVPlistDictionary rememberedOnForAllScreens(const QString &identifier, QVDate date)
{
    return {{"AllScreens", QVPlistDictionary{{"GroupIdentifier", identifier}, {"Active", true},
                                             {"Date", QVPlistValue::fromDate(date)}}}};
}
} // namespace

class StoredSettings : public ScreensTest
{
protected:
    // Replaces the settings file and starts over from it.
    void startFrom(const QByteArray &contents)
    {
        m_defaults.reset();
        QVUserDefaults::setStandardUserDefaults(nullptr);
        TXScreenManager::resetSharedScreenManager();
        TXEffectManager::resetSharedEffectManager();
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(contents), contents.size());
        file.close();
        restartDefaults();
        ASSERT_TRUE(m_defaults->loadProblem().isEmpty()) << m_defaults->loadProblem().toStdString();
    }

    static float brightest(const QVGammaTable &table)
    {
        return std::max({table.redTable[255], table.greenTable[255], table.blueTable[255]});
    }
};

// A stored effect that dimmed below the lowest level turned every display black, and the
// remembered state brought it back at every start. Its endless fade never got anywhere.
TEST_F(StoredSettings, AnEffectStoredOutOfRangeIsShownWithinRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString identifier = QStringLiteral("6C0F8C2B-2A4D-4E55-9B9A-0D5F3A1E7C11");
    const QVPlistDictionary effect{{"TXEffectIdentifier", identifier}, {"TXSaveFormat", 2},
                                   {"TXEffectName", "Night"},         {"Dim", true},
                                   {"DimLevel", -5.0},                {"ColorFilter", true},
                                   {"ColorFilterVividness", nan},     {"ColorFilterHue", inf},
                                   {"TXManualTransitionDuration", inf}, {"Mine", "kept"}};
    const QVPlistDictionary settings{{"TXEffectGroups", QVPlistArray{effect}},
                                     {"ScreenState", rememberedOnForAllScreens(identifier, kStart - 3600)}};
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        const QVPlistValue root(settings);
        startFrom(binary ? root.toBinaryPlistData() : root.toXMLPlistData());
        ASSERT_EQ(library().groups().size(), 1u);
        const auto night = library().groups().front();
        ASSERT_EQ(night->identifier(), identifier);

        manager().setScreenManagementEnabled(true);
        // The fade is an hour at most and then ends.
        m_clock.advance(TXEffectGroup::MaxTransitionDuration + 1);
        EXPECT_FALSE(manager().hasTransitionTimer());
        TXEffectGroup darkest;
        darkest.dimEffect()->setLevel(-0.8f);
        for (TXDisplayID display : {A, B}) {
            EXPECT_EQ(shown(display), expectedTable(&darkest)) << display;
            EXPECT_NEAR(brightest(shown(display)), 0.2f, 1e-6) << display;
        }

        // Saving the library writes the stored values back as they were.
        night->setName(QStringLiteral("Night 2"));
        ASSERT_TRUE(m_defaults->synchronize());
        const QVPlistDictionary saved = m_defaults->arrayForKey("TXEffectGroups").value(0).toDictionary();
        EXPECT_EQ(saved.value("DimLevel"), QVPlistValue(-5.0));
        EXPECT_EQ(saved.value("TXManualTransitionDuration"), QVPlistValue(inf));
        EXPECT_TRUE(std::isnan(saved.value("ColorFilterVividness").toReal()));
        EXPECT_EQ(saved.value("Mine"), QVPlistValue("kept"));
        manager().setScreenManagementEnabled(false);
    }
}
