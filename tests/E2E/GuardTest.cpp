// The guard on the test session's displays: the application and `tenebrixctl apply --hold` killed
// or aborted while an effect shows; the displays get their own tables back without a new start.
// A clean end leaves no guard behind.
#include "E2ESupport.h"
#include "GuardProcesses.h"

#include "Effects/TXEffectGroup.h"
#include "Effects/TXInvertEffect.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

class GuardTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *program : {"tenebrix-pro", "tenebrix-guard"}) {
            if (!QFile::exists(binary(program)))
                GTEST_SKIP() << program << " is not built";
        }
        // An aborted program leaves no core file in the build.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        m_inverted = effectTable({QStringLiteral("--invert")}, env());
    }

    void TearDown() override
    {
        if (m_hold) {
            m_hold->kill();
            m_hold->waitForFinished(10000);
        }
        m_app.reset();
        DisplayTest::TearDown();
    }

    // The guards that watch a program of this test (their files are in its home).
    std::vector<qint64> guards() const
    {
        return guardProcesses(binary("tenebrix-guard"), QFile::encodeName(QFileInfo(m_home->configHome()).path()));
    }

    bool displaysShow(const QVGammaTable &table)
    {
        return waitFor([&] {
            for (std::uint32_t display : m_displays) {
                if (tableDistance(shownTable(display, env()), table) >= kTableTolerance)
                    return false;
            }
            return true;
        });
    }

    // The application or `apply --hold` showing the inverted table on every display; its process id.
    qint64 startShowingTheEffect(bool application)
    {
        if (application) {
            EXPECT_TRUE(waitFor([] { return !busNameOwned(QStringLiteral("org.tenebrix.Tenebrix.Pro")); }));
            const auto night = makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
            m_home->writeSettings(settings({night}, night));
            m_app = std::make_unique<Application>(env());
            std::string log;
            EXPECT_TRUE(m_app->start(&log)) << log;
            return m_app->pid();
        }
        // tenebrixctl refuses to apply while the application runs, and a program just ended may
        // still hold its name for a moment.
        EXPECT_TRUE(waitFor([] { return !busNameOwned(QStringLiteral("org.tenebrix.Tenebrix.Pro")); }));
        m_hold = std::make_unique<QProcess>();
        m_hold->setProcessEnvironment(env());
        m_hold->setProcessChannelMode(QProcess::ForwardedChannels);
        m_hold->start(binary("tenebrixctl"),
                      {QStringLiteral("apply"), QStringLiteral("--invert"), QStringLiteral("--fade"), QStringLiteral("0"),
                       QStringLiteral("--hold")});
        EXPECT_TRUE(m_hold->waitForStarted());
        return m_hold->processId();
    }

    QVGammaTable m_inverted;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<QProcess> m_hold;
};

TEST_F(GuardTest, AProgramThatDiesLeavesNoEffectOnTheDisplays)
{
    struct Case
    {
        const char *name;
        bool application;
        int signal;
    };
    for (const Case &c : {Case{"application, SIGKILL", true, SIGKILL}, Case{"application, abort", true, SIGABRT},
                          Case{"apply --hold, SIGKILL", false, SIGKILL}, Case{"apply --hold, abort", false, SIGABRT}}) {
        SCOPED_TRACE(c.name);
        const qint64 pid = startShowingTheEffect(c.application);
        ASSERT_TRUE(displaysShow(m_inverted));
        ASSERT_EQ(guards().size(), 1u) << "one guard while the effect shows";

        ::kill(static_cast<pid_t>(pid), c.signal);
        EXPECT_TRUE(displaysShow(m_identity)) << "the guard gave the displays their own tables back";
        EXPECT_TRUE(waitFor([&] { return guards().empty(); })) << "and ended";
        m_app.reset();
        m_hold.reset();
    }
}

TEST_F(GuardTest, ACleanEndLeavesNoGuard)
{
    // The effect switched off while the application runs: the guard goes with it.
    startShowingTheEffect(true);
    ASSERT_TRUE(displaysShow(m_inverted));
    ASSERT_EQ(guards().size(), 1u);
    const Result off = ctl({QStringLiteral("off")}, env());
    ASSERT_EQ(off.exitCode, 0) << off.text();
    ASSERT_TRUE(displaysShow(m_identity));
    EXPECT_TRUE(waitFor([&] { return guards().empty(); })) << "no guard while no effect shows";
    const Result on = ctl({QStringLiteral("on")}, env());
    ASSERT_EQ(on.exitCode, 0) << on.text();
    ASSERT_TRUE(displaysShow(m_inverted));
    EXPECT_EQ(guards().size(), 1u);
    EXPECT_TRUE(m_app->terminate()) << m_app->output().toStdString();
    EXPECT_TRUE(guards().empty()) << "a quit waits for its guard to end";
    EXPECT_TRUE(displaysShow(m_identity));

    // Held and interrupted.
    const qint64 hold = startShowingTheEffect(false);
    ASSERT_TRUE(displaysShow(m_inverted));
    ASSERT_EQ(guards().size(), 1u);
    ::kill(static_cast<pid_t>(hold), SIGINT);
    ASSERT_TRUE(m_hold->waitForFinished(20000));
    EXPECT_EQ(m_hold->exitCode(), 0);
    EXPECT_TRUE(guards().empty());

    // Left on purpose: the effect stays and nothing watches it.
    const Result apply = ctl({QStringLiteral("apply"), QStringLiteral("--invert"), QStringLiteral("--fade"), QStringLiteral("0")}, env());
    ASSERT_EQ(apply.exitCode, 0) << apply.text();
    EXPECT_TRUE(guards().empty());
    EXPECT_TRUE(displaysShow(m_inverted));
}

} // namespace
