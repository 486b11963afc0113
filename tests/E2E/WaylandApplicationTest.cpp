// tenebrix-pro on the Wayland back end: started in a Wayland session whose compositor is the tests'
// own (wlroots gamma control, three outputs of different gamma sizes), driven over the bus as on
// X11. The compositor keeps every table the application sets, which is what the tests read.
#include "E2ESupport.h"
#include "NotificationStandIn.h"
#include "TestCompositor.h"

#include "Effects/TXDimEffect.h"
#include "Effects/TXEffectGroup.h"
#include "Effects/TXInvertEffect.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <csignal>

using namespace e2e;

namespace {

const QStringList kOutputs{QStringLiteral("DP-1"), QStringLiteral("HDMI-A-1"), QStringLiteral("DP-2")};

class WaylandApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveTestSession() || simulatedDisplays() || gnomeDisplays())
            GTEST_SKIP() << "needs the test session (scripts/with-test-session)";
        if (!QFile::exists(binary("tenebrix-pro")))
            GTEST_SKIP() << "tenebrix-pro is not built";
        ASSERT_TRUE(m_runtimeDir.isValid());
        QFile::setPermissions(m_runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // libwayland makes the compositor's socket in XDG_RUNTIME_DIR.
        m_oldRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtimeDir.path().toUtf8());
        m_runtimeDirSet = true;
        m_compositor = std::make_unique<TestCompositor>();
        QString error;
        ASSERT_TRUE(m_compositor->start(&error)) << qPrintable(error);
        const std::uint32_t sizes[] = {1024, 256, 4096};
        for (int i = 0; i < kOutputs.size(); ++i)
            addOutput(kOutputs[i], sizes[i], 1920 * i);
        m_home = std::make_unique<Home>();
    }

    void TearDown() override
    {
        m_app.reset();
        if (m_compositor) {
            const auto errors = m_compositor->protocolErrors();
            EXPECT_TRUE(errors.empty()) << qPrintable(errors.front());
        }
        m_compositor.reset();
        if (!m_runtimeDirSet)
            return;
        if (m_oldRuntimeDir.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_oldRuntimeDir);
    }

    void addOutput(const QString &name, std::uint32_t gammaSize, std::int32_t x)
    {
        TestCompositor::OutputSpec setup;
        setup.name = name;
        setup.gammaSize = gammaSize;
        setup.x = x;
        m_compositor->addOutput(setup);
    }

    // A Wayland session: the back end is the application's own choice, Qt's windows stay on the
    // test Xorg (the tests' compositor draws nothing).
    QProcessEnvironment env() const
    {
        QProcessEnvironment environment = m_home->environment();
        environment.remove(QStringLiteral("TENEBRIX_DISPLAY_SERVER"));
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_compositor->socketName());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
        return environment;
    }

    void launch()
    {
        m_app = std::make_unique<Application>(env());
        std::string log;
        ASSERT_TRUE(m_app->start(&log)) << log;
    }

    // The output's ramp is the table's curve (entries joined by straight lines) at its gamma size.
    bool shows(const QString &output, const QVGammaTable &table) const
    {
        const auto ramps = m_compositor->currentRamps(output);
        return ramps && rampsAre(*ramps, table);
    }

    static bool rampsAre(const std::vector<std::uint16_t> &ramps, const QVGammaTable &table)
    {
        const std::size_t size = ramps.size() / 3;
        if (size < 2 || table.sampleCount < 2)
            return false;
        for (int c = 0; c < 3; ++c) {
            for (std::size_t j = 0; j < size; ++j) {
                const double x = double(j) * (table.sampleCount - 1) / double(size - 1);
                const std::size_t i = std::min<std::size_t>(std::size_t(x), table.sampleCount - 2);
                const double f = x - double(i);
                const double value = table.channel(c)[i] * (1 - f) + table.channel(c)[i + 1] * f;
                if (std::fabs(ramps[c * size + j] / 65535.0 - value) > kTableTolerance)
                    return false;
            }
        }
        return true;
    }

    bool allShow(const QStringList &outputs, const QVGammaTable &table) const
    {
        return waitFor([&] {
            return std::all_of(outputs.begin(), outputs.end(), [&](const QString &o) { return shows(o, table); });
        });
    }

    // No table of ours: the compositor shows the output's own.
    bool allOwn(const QStringList &outputs) const
    {
        return waitFor([&] {
            return std::all_of(outputs.begin(), outputs.end(),
                               [&](const QString &o) { return !m_compositor->currentRamps(o); });
        });
    }

    // Nothing of an effect: the output's own table, or the plain one the application puts there
    // while no effect is on.
    bool allPlain(const QStringList &outputs) const
    {
        const QVGammaTable identity = effectTable({}, env());
        return waitFor([&] {
            return std::all_of(outputs.begin(), outputs.end(),
                               [&](const QString &o) { return !m_compositor->currentRamps(o) || shows(o, identity); });
        });
    }

    QVGammaTable inverted() const { return effectTable({QStringLiteral("--invert")}, env()); }
    QVGammaTable dimmed() const { return effectTable({QStringLiteral("--dim"), QStringLiteral("-0.5")}, env()); }

    QTemporaryDir m_runtimeDir;
    QByteArray m_oldRuntimeDir;
    bool m_runtimeDirSet = false;
    std::unique_ptr<TestCompositor> m_compositor;
    std::unique_ptr<Home> m_home;
    std::unique_ptr<Application> m_app;
};

std::shared_ptr<TXEffectGroup> night()
{
    return makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
}

std::shared_ptr<TXEffectGroup> dim(double fade)
{
    return makeEffect(QStringLiteral("Dim"), [fade](TXEffectGroup &g) {
        g.dimEffect()->setLevel(-0.5f);
        g.setManualTransitionDuration(fade);
    });
}

// Quit puts the tables back itself; a killed application leaves it to the compositor, which does
// so once the gamma controls die with the connection.
TEST_F(WaylandApplicationTest, AnEffectReachesEveryOutputAndTheEndGivesEachItsOwnBack)
{
    const QVGammaTable invertedTable = inverted();
    ASSERT_EQ(invertedTable.sampleCount, 256u);
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
        m_home->writeSettings(settings({night()}));
        launch();
        EXPECT_TRUE(allPlain(kOutputs));
        const Result result = ctl({QStringLiteral("toggle"), QStringLiteral("Night")}, env());
        ASSERT_EQ(result.exitCode, 0) << result.text();
        ASSERT_TRUE(allShow(kOutputs, invertedTable)) << m_app->output().toStdString();
        std::vector<int> restores;
        for (const QString &o : kOutputs)
            restores.push_back(m_compositor->restoreCount(o));

        if (signal == SIGTERM)
            EXPECT_TRUE(m_app->terminate()) << m_app->output().toStdString();
        else
            ::kill(static_cast<pid_t>(m_app->pid()), SIGKILL);
        m_app.reset();
        EXPECT_TRUE(allOwn(kOutputs));
        EXPECT_TRUE(waitFor([&] { return m_compositor->connectedClients() == 0; }));
        for (int i = 0; i < kOutputs.size(); ++i)
            EXPECT_GT(m_compositor->restoreCount(kOutputs[i]), restores[i]) << qPrintable(kOutputs[i]);
    }
}

TEST_F(WaylandApplicationTest, AFadeStepsEveryOutputAndEndsOnTheTargetTable)
{
    const auto from = night();
    const auto to = dim(0.5);
    m_home->writeSettings(settings({from, to}, from));
    launch();
    const QVGammaTable start = inverted();
    const QVGammaTable target = dimmed();
    ASSERT_TRUE(allShow(kOutputs, start)) << m_app->output().toStdString();
    const std::size_t before = m_compositor->tables().size();

    const Result result = ctl({QStringLiteral("activate"), QStringLiteral("Dim")}, env());
    ASSERT_EQ(result.exitCode, 0) << result.text();
    ASSERT_TRUE(allShow(kOutputs, target)) << m_app->output().toStdString();

    const auto tables = m_compositor->tables();
    for (const QString &o : kOutputs) {
        std::vector<const TestCompositor::Table *> steps;
        for (std::size_t i = before; i < tables.size(); ++i)
            if (tables[i].output == o)
                steps.push_back(&tables[i]);
        ASSERT_FALSE(steps.empty()) << qPrintable(o);
        // A fade, not a jump: tables between the two effects went out.
        const bool between = std::any_of(steps.begin(), steps.end(), [&](const TestCompositor::Table *t) {
            return !rampsAre(t->ramps, start) && !rampsAre(t->ramps, target);
        });
        EXPECT_TRUE(between) << qPrintable(o) << ": " << steps.size() << " tables";
        EXPECT_TRUE(rampsAre(steps.back()->ramps, target)) << qPrintable(o);
        EXPECT_TRUE(std::all_of(steps.begin(), steps.end(), [](const TestCompositor::Table *t) { return t->sealed; }))
            << qPrintable(o);
    }
    EXPECT_TRUE(m_app->terminate());
    EXPECT_TRUE(allOwn(kOutputs));
}

// Outputs come and go with their globals, as monitors are plugged in and out.
TEST_F(WaylandApplicationTest, AnOutputPluggedInGetsTheEffectAndOneUnpluggedTakesNoOtherAlong)
{
    const auto effect = night();
    m_home->writeSettings(settings({effect}, effect));
    launch();
    const QVGammaTable invertedTable = inverted();
    ASSERT_TRUE(allShow(kOutputs, invertedTable)) << m_app->output().toStdString();

    addOutput(QStringLiteral("DP-3"), 512, 3 * 1920);
    EXPECT_TRUE(allShow({QStringLiteral("DP-3")}, invertedTable)) << m_app->output().toStdString();
    m_compositor->removeOutput(QStringLiteral("HDMI-A-1"));
    const QStringList left{QStringLiteral("DP-1"), QStringLiteral("DP-2"), QStringLiteral("DP-3")};
    // The others keep the effect and still follow changes.
    ASSERT_EQ(ctl({QStringLiteral("off")}, env()).exitCode, 0);
    EXPECT_TRUE(allPlain(left));
    ASSERT_EQ(ctl({QStringLiteral("on")}, env()).exitCode, 0);
    EXPECT_TRUE(allShow(left, invertedTable));

    EXPECT_TRUE(m_app->terminate()) << m_app->output().toStdString();
    EXPECT_TRUE(allOwn(left));
}

// Another program took HDMI-A-1's gamma (the compositor sends "failed"): said once, naming the
// output; the application goes on with the other two.
// A refusal is said where the user looks: one notification per display and reason, and the
// status names the display.
TEST_F(WaylandApplicationTest, OneOutputsFailureLeavesTheOthersWorking)
{
    NotificationStandIn notifications;
    ASSERT_TRUE(notifications.registerOnSessionBus());
    const auto refusalsTold = [&] {
        return std::count_if(notifications.shown().begin(), notifications.shown().end(), [](const auto &shown) {
            return shown.summary == QLatin1String("A display refused the effect");
        });
    };
    const auto from = night();
    m_home->writeSettings(settings({from, dim(0.2)}, from));
    launch();
    ASSERT_TRUE(allShow(kOutputs, inverted())) << m_app->output().toStdString();
    EXPECT_EQ(refusalsTold(), 0);

    m_compositor->failControl(QStringLiteral("HDMI-A-1"));
    const Result result = ctl({QStringLiteral("activate"), QStringLiteral("Dim")}, env());
    ASSERT_EQ(result.exitCode, 0) << result.text();
    const QStringList working{QStringLiteral("DP-1"), QStringLiteral("DP-2")};
    EXPECT_TRUE(allShow(working, dimmed()));
    EXPECT_FALSE(m_compositor->currentRamps(QStringLiteral("HDMI-A-1")));
    const Result status = ctl({QStringLiteral("status")}, env());
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_TRUE(status.out.contains("Tenebrix Pro is running on Wayland, wlroots gamma control;")) << status.text();
    EXPECT_TRUE(status.out.contains(": shows Dim\n")) << status.text();
    EXPECT_TRUE(status.out.contains("refused Dim: the compositor refused gamma control")) << status.text();
    ASSERT_TRUE(waitFor([&] { return refusalsTold() == 1; })) << m_app->output().toStdString();
    EXPECT_TRUE(std::any_of(notifications.shown().begin(), notifications.shown().end(), [](const auto &shown) {
        return shown.body.contains(QLatin1String("HDMI-A-1"))
            && shown.body.contains(QLatin1String("another program, such as a night-light tool, controls this display"));
    }));
    // The same cause again is not told again.
    ASSERT_EQ(ctl({QStringLiteral("activate"), QStringLiteral("Night")}, env()).exitCode, 0);
    EXPECT_TRUE(allShow(working, inverted()));
    EXPECT_EQ(refusalsTold(), 1);

    EXPECT_TRUE(m_app->terminate());
    const QString output = QString::fromUtf8(m_app->output());
    EXPECT_EQ(output.count(QStringLiteral("\"HDMI-A-1\": the compositor refused gamma control")), 1)
        << output.toStdString();
    EXPECT_TRUE(allOwn(kOutputs));
}

} // namespace
