// Every display gets back exactly what it had when the program ends: quit during a fade, a
// calibration loader's profile, a crash and a new start. The application runs on virtual time and
// simulated displays; its profile requests reach the real applicator code, which works on the same
// simulated displays and keeps its memory in the test's cache folder.
#include "AppTestDisplays.h"
#include "TestEnvironment.h"

#include "App/TXAppController.h"
#include "Effects/TXDimEffect.h"
#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Effects/TXInvertEffect.h"
#include "HotKeys/GKHotKeyCenter.h"
#include "HotKeys/GKSimulatedHotKeyGrabber.h"
#include "Platform/Simulated/TXSimulatedDisplayServer.h"
#include "Platform/TXProfileGammaTable.h"
#include "ProfileApplicator/TXOriginalProfiles.h"
#include "ProfileApplicator/TXProfileApplicator.h"
#include "ProfileManager/TXProfileManager.h"
#include "ProfileManagerDoubles.h"
#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileFiles.h"
#include "Screens/TXOverlay.h"
#include "Screens/TXScreenManager.h"
#include "TestProfiles.h"

#include <QCoreApplication>
#include <QDir>

#include <map>

#include <unistd.h>

namespace {

// The service, in process: each request goes through the applicator's own checks and code.
class InProcessApplicator : public TXProfileApplicatorConnection
{
public:
    explicit InProcessApplicator(TXDisplayServer *server)
        : m_applicator(server, TXApplicatorPolicy(::getuid(), QString(), {}, QVColorProfilesFolderPath()))
    {
    }
    void resume() override {}
    void suspend() override {}
    void applyProfileAtURL(const std::optional<QUrl> &url, TXDisplayID display, ReplyHandler reply,
                           ErrorHandler) override
    {
        ++requests;
        reply(m_applicator.applyProfileAtURL(url ? url->toString(QUrl::FullyEncoded) : QString(), display));
    }
    int requests = 0;

private:
    TXProfileApplicator m_applicator;
};

bool isOurs(const std::optional<QByteArray> &profile)
{
    if (!profile)
        return false;
    const auto parsed = QVColorProfile::createWithData(*profile);
    return parsed && parsed->hasTag(QVTagSignature("TX^b"));
}

// A calibration: each channel a little darker and tinted.
float calibration(int channel, float x)
{
    return x * (channel == 2 ? 0.8f : 0.9f);
}

QVGammaTable tableOf(const QByteArray &profile)
{
    QVGammaTable table;
    EXPECT_TRUE(TXGammaTableFromProfileData(profile, &table));
    return table;
}

double distance(const QVGammaTable &a, const QVGammaTable &b)
{
    if (a.sampleCount != b.sampleCount)
        return 1e9;
    double largest = 0;
    for (int c = 0; c < 3; ++c) {
        for (std::uint32_t i = 0; i < a.sampleCount; ++i)
            largest = std::max(largest, double(std::abs(a.channel(c)[i] - b.channel(c)[i])));
    }
    return largest;
}

// As on X11 with colord running: a display's own profile is colord's when it has one, whatever
// the places where profiles are set hold.
class ColordFirstDisplayServer : public TXSimulatedDisplayServer
{
public:
    void setColordProfile(TXDisplayID display, const QByteArray &profile) { m_colord[display] = profile; }
    std::optional<QByteArray> currentProfileData(TXDisplayID display) override
    {
        const auto found = m_colord.find(display);
        return found != m_colord.end() ? found->second : TXSimulatedDisplayServer::currentProfileData(display);
    }

private:
    std::map<TXDisplayID, QByteArray> m_colord;
};

} // namespace

class OwnProfiles : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_server.addDisplay({A, QStringLiteral("A"), 256});
        m_server.addDisplay({B, QStringLiteral("B"), 256});
        TXDisplayServer::setShared(&m_server);
        GKHotKeyCenter::sharedHotKeyCenter()->setGrabber(std::make_unique<GKSimulatedHotKeyGrabber>());
        TXOverlay::setFactory([](TXDisplayID) { return nullptr; });
        startProcess();
        m_defaults->setBool("ApplyToColorProfile", true);
    }

    void TearDown() override
    {
        endProcess();
        QVColorProfileDeleteAll();
        QDir(TXOriginalProfiles::folderBesideProfilesFolder(QVColorProfilesFolderPath())).removeRecursively();
        TXOverlay::setFactory({});
        TXDisplayServer::setShared(nullptr);
        EngineTest::TearDown();
    }

    // What a new process of the application starts with; the displays and files stay.
    void startProcess()
    {
        TXEffectManager::resetSharedEffectManager();
        TXScreenManager::resetSharedScreenManager();
        auto applicator = std::make_unique<InProcessApplicator>(&m_server);
        m_applicator = applicator.get();
        m_profileManager = std::make_unique<TXProfileManager>(std::move(applicator), std::make_unique<InlineQueue>(),
                                                              [](double) {});
        TXProfileManager::setShared(m_profileManager.get());
    }

    // The process ends without quitting (a crash): nothing is given back. Settings were written
    // some time before.
    void endProcess()
    {
        finishProfileWrites();
        m_defaults->synchronize();
        m_controller.reset();
        TXScreenManager::resetSharedScreenManager();
        TXEffectManager::resetSharedEffectManager();
        TXProfileManager::setShared(nullptr);
        m_profileManager.reset();
    }

    void launch()
    {
        m_controller = std::make_unique<TXAppController>();
        m_controller->applicationDidFinishLaunching();
    }

    void finishProfileWrites()
    {
        QVColorProfileWaitForPendingWrites();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }

    // Lets fades end and profiles be written and applied.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            m_clock.advance(2.0);
            finishProfileWrites();
        }
    }

    TXEffectManager &library() { return TXEffectManager::sharedEffectManager(); }
    TXScreenManager &screens() { return TXScreenManager::sharedScreenManager(); }

    // The first effect inverts; the second dims, with a long manual fade.
    void makeEffects()
    {
        library().groups().front()->invertEffect()->setSelected(true);
        m_dim = library().addNewGroup();
        m_dim->setName(QStringLiteral("Dim"));
        m_dim->dimEffect()->setLevel(-0.5f);
        m_dim->setManualTransitionDuration(6.0);
    }

    // A calibration loader on display A: its profile in the place profiles go, its curve loaded.
    QByteArray loadCalibration()
    {
        const QByteArray profile = testProfileData(calibration);
        EXPECT_TRUE(m_server.setCustomProfile(A, profile));
        m_server.setDisplayTransferByTable(A, tableOf(profile));
        return profile;
    }

    void expectOwnProfilesBack(const std::optional<QByteArray> &ownA)
    {
        EXPECT_EQ(m_server.customProfile(A), ownA) << (isOurs(m_server.customProfile(A)) ? "ours is left" : "");
        EXPECT_EQ(m_server.customProfile(B), std::nullopt);
        const QVGammaTable identity = QVGammaTable::identity();
        EXPECT_LT(distance(m_server.shownTable(A), ownA ? tableOf(*ownA) : identity), 1e-4);
        EXPECT_LT(distance(m_server.shownTable(B), identity), 1e-4);
    }

    ColordFirstDisplayServer m_server;
    InProcessApplicator *m_applicator = nullptr;
    std::unique_ptr<TXProfileManager> m_profileManager;
    std::unique_ptr<TXAppController> m_controller;
    std::shared_ptr<TXEffectGroup> m_dim;
};

TEST_F(OwnProfiles, QuitDuringAFadeSendsAndWaitsForTheDisplaysOwnProfiles)
{
    launch();
    makeEffects();
    settle();
    ASSERT_TRUE(isOurs(m_server.customProfile(A)));
    ASSERT_TRUE(isOurs(m_server.customProfile(B)));

    screens().toggleEffectGroup(m_dim, TXTransitionManual, m_clock.now());
    m_clock.advance(1.5);
    ASSERT_TRUE(screens().hasTransitionTimer()) << "still fading";
    m_controller->applicationWillTerminate();

    expectOwnProfilesBack(std::nullopt);
}

TEST_F(OwnProfiles, ProfilesSwitchedOffDuringAFadeGoBackAtOnce)
{
    launch();
    makeEffects();
    settle();
    ASSERT_TRUE(isOurs(m_server.customProfile(A)));

    screens().toggleEffectGroup(m_dim, TXTransitionManual, m_clock.now());
    m_clock.advance(1.5);
    m_defaults->setBool("ApplyToColorProfile", false);
    EXPECT_EQ(m_server.customProfile(A), std::nullopt) << "not held back by the fade";
    EXPECT_EQ(m_server.customProfile(B), std::nullopt);
    settle();
    EXPECT_EQ(m_server.customProfile(A), std::nullopt);
    EXPECT_FALSE(isOurs(m_server.customProfile(B)));
}

TEST_F(OwnProfiles, ACalibrationLoadersProfileAndCurveComeBackAtQuit)
{
    const QByteArray calibrated = loadCalibration();
    launch();
    makeEffects();
    settle();
    ASSERT_TRUE(isOurs(m_server.customProfile(A)));
    // The effect starts from the calibration, not from the identity.
    QVGammaTable expected = tableOf(calibrated);
    library().groups().front()->applyEffectOnGammaCurve(&expected);
    QVGammaTableClamp(&expected);
    EXPECT_LT(distance(m_server.shownTable(A), expected), 1e-4);

    m_controller->applicationWillTerminate();
    expectOwnProfilesBack(calibrated);
}

// The application dies with our profile on the displays and is started again, with effects on
// or off. The calibration is put back at the next quit, never our profile taken for it.
class OwnProfilesAfterACrash : public OwnProfiles, public ::testing::WithParamInterface<bool>
{
};

TEST_P(OwnProfilesAfterACrash, TheRememberedProfileIsWhatGoesBack)
{
    const bool effectsOnAtRestart = GetParam();
    const QByteArray calibrated = loadCalibration();
    launch();
    makeEffects();
    settle();
    ASSERT_TRUE(isOurs(m_server.customProfile(A)));

    endProcess();
    startProcess();
    restartDefaults();
    m_defaults->setBool("EffectActive", effectsOnAtRestart);
    m_defaults->setBool("ActivateAtLaunch", false);
    launch();
    settle();
    EXPECT_EQ(isOurs(m_server.customProfile(A)), effectsOnAtRestart);
    m_controller->applicationWillTerminate();
    expectOwnProfilesBack(calibrated);
}

// colord has a profile for each display by the time the application starts again: ours, still in
// the places, is found and taken back all the same.
TEST_F(OwnProfiles, AfterACrashOursIsFoundWhateverColordSays)
{
    launch();
    makeEffects();
    settle();
    ASSERT_TRUE(isOurs(m_server.customProfile(A)));
    ASSERT_TRUE(isOurs(m_server.customProfile(B)));

    endProcess();
    for (TXDisplayID display : {A, B})
        m_server.setColordProfile(display, testProfileData(calibration));
    startProcess();
    restartDefaults();
    m_defaults->setBool("EffectActive", false);
    m_defaults->setBool("ActivateAtLaunch", false);
    launch();
    settle();
    EXPECT_EQ(m_server.customProfile(A), std::nullopt);
    EXPECT_EQ(m_server.customProfile(B), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Restart, OwnProfilesAfterACrash, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "EffectsOn" : "EffectsOff");
                         });
