// The screen engine's refresh: every online display's table computed and written, and a whole fade
// on simulated displays, on the test session's Xorg and on three outputs of the tests' Wayland
// compositor (a step there: one memfd written and one set_gamma request per output).
#include "Effects/TXEffectGroup.h"
#include "Effects/TXColorFilterEffect.h"
#include "Effects/TXDimEffect.h"
#include "Effects/TXInvertEffect.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVUserDefaults.h"
#include "Foundation/QVVirtualClock.h"
#include "Platform/Simulated/TXSimulatedDisplayServer.h"
#include "Screens/TXScreenManager.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "BenchmarkMain.h"
#include "X11Server.h"

#include <benchmark/benchmark.h>

#ifdef TENEBRIX_BENCH_WAYLAND
#include "Platform/Wayland/TXWaylandDisplayServer.h"
#include "TestCompositor.h"
#endif

#include <functional>

namespace {

constexpr QVDate kStart = 740620800.0;

// The displays of `server`, else ten simulated displays with the ramp length of common graphics
// cards; a private settings store and virtual time; a screen manager managing them with the given
// effect on.
class Bench
{
public:
    explicit Bench(double fade, TXDisplayServer *server = nullptr)
        : m_defaults(m_dir.filePath(QStringLiteral("settings.plist")))
    {
        QVUserDefaults::setStandardUserDefaults(&m_defaults);
        QVClock::setShared(&m_clock);
        if (!server) {
            for (int i = 0; i < TXDisplayServer::MaxDisplays; ++i)
                m_server.addDisplay({static_cast<TXDisplayID>(0x100 + i), QStringLiteral("Bench %1").arg(i), 1024});
            server = &m_server;
        }
        TXDisplayServer::setShared(server);
        m_group = std::make_shared<TXEffectGroup>();
        m_group->invertEffect()->setSelected(true);
        m_group->dimEffect()->setLevel(-0.3f);
        m_group->colorFilterEffect()->setHue(30);
        m_group->colorFilterEffect()->setVividness(0.5f);
        m_group->setManualTransitionDuration(fade);
        TXScreenManager::resetSharedScreenManager();
        manager().setScreenManagementEnabled(true);
    }
    ~Bench()
    {
        TXScreenManager::resetSharedScreenManager();
        TXDisplayServer::setShared(nullptr);
        QVClock::setShared(nullptr);
        QVUserDefaults::setStandardUserDefaults(nullptr);
    }

    TXScreenManager &manager() { return TXScreenManager::sharedScreenManager(); }
    QVVirtualClock &clock() { return m_clock; }
    const std::shared_ptr<TXEffectGroup> &group() const { return m_group; }

private:
    QTemporaryDir m_dir;
    QVUserDefaults m_defaults;
    QVVirtualClock m_clock{kStart};
    TXSimulatedDisplayServer m_server;
    std::shared_ptr<TXEffectGroup> m_group;
};

void BM_RefreshTenDisplays(benchmark::State &state)
{
    Bench bench(0);
    bench.manager().activateEffectGroup(bench.group(), TXTransitionManual, bench.clock().now());
    for (auto _ : state)
        bench.manager().updateEffect();
    state.SetItemsProcessed(state.iterations() * TXDisplayServer::MaxDisplays);
}
BENCHMARK(BM_RefreshTenDisplays)->Unit(benchmark::kMicrosecond);

// Whole 0.5 s fades, on and off in turn, from the first order to the last step: about 256
// refreshes each. `settle` runs after every fade, so that a display server has handled it all.
// perStep: the time of one refresh of every display.
void halfSecondFades(benchmark::State &state, TXDisplayServer *server, const std::function<void()> &settle = {})
{
    Bench bench(0.5, server);
    bool on = false;
    int refreshes = 0;
    for (auto _ : state) {
        on = !on;
        if (on)
            bench.manager().activateEffectGroup(bench.group(), TXTransitionManual, bench.clock().now());
        else
            bench.manager().deactivateEffectGroup(bench.group(), TXTransitionManual, bench.clock().now());
        while (bench.manager().hasTransitionTimer()) {
            bench.clock().advance(bench.manager().transitionTimerInterval());
            ++refreshes;
        }
        if (settle)
            settle();
    }
    state.counters["refreshes"] = benchmark::Counter(refreshes, benchmark::Counter::kAvgIterations);
    state.counters["perStep"] = benchmark::Counter(refreshes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (server) {
        std::vector<TXDisplayID> displays;
        server->onlineDisplayList(&displays);
        state.counters["displays"] = static_cast<double>(displays.size());
    }
}

void BM_HalfSecondFadeTenDisplays(benchmark::State &state)
{
    halfSecondFades(state, nullptr);
}
BENCHMARK(BM_HalfSecondFadeTenDisplays)->Unit(benchmark::kMillisecond);

// The test session's Xorg (dummy driver, two outputs of 256 entries): each step one
// XRRSetCrtcGamma per output.
void BM_HalfSecondFadeX11(benchmark::State &state)
{
    auto server = openX11ServerOrSkip(state);
    if (!server)
        return;
    std::vector<TXDisplayID> displays;
    server->onlineDisplayList(&displays);
    QVGammaTable read;
    halfSecondFades(state, server.get(), [&] {
        if (!displays.empty())
            server->getDisplayTransferByTable(displays.front(), &read);
    });
    for (TXDisplayID display : displays)
        server->setDisplayTransferByTable(display, QVGammaTable::identity());
}
BENCHMARK(BM_HalfSecondFadeX11)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef TENEBRIX_BENCH_WAYLAND
// Three outputs of the tests' compositor with this gamma size.
void BM_HalfSecondFadeWaylandThreeOutputs(benchmark::State &state)
{
    QTemporaryDir runtimeDir;
    const QByteArray oldRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
    const auto restore = qScopeGuard([&] {
        if (oldRuntimeDir.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", oldRuntimeDir);
    });
    TestCompositor compositor;
    QString error;
    if (!compositor.start(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (int i = 0; i < 3; ++i) {
        TestCompositor::OutputSpec setup;
        setup.name = QStringLiteral("DP-%1").arg(i + 1);
        setup.gammaSize = static_cast<std::uint32_t>(state.range(0));
        setup.x = 1920 * i;
        compositor.addOutput(setup);
    }
    auto server = TXWaylandDisplayServer::open(compositor.socketName(), &error);
    if (!server) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (int i = 0; i < 3; ++i)
        server->roundtrip();
    QCoreApplication::processEvents();
    halfSecondFades(state, server.get(), [&] { server->roundtrip(); });
    state.counters["tables"] = benchmark::Counter(static_cast<double>(compositor.tables().size()),
                                                  benchmark::Counter::kAvgIterations);
    if (!compositor.protocolErrors().empty())
        state.SkipWithError(compositor.protocolErrors().front().toStdString().c_str());
}
// The compositor keeps every table it gets: a few fades are enough.
BENCHMARK(BM_HalfSecondFadeWaylandThreeOutputs)->Arg(256)->Arg(1024)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}
