// The screen engine's refresh: every online display's table computed and written, and a whole fade.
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
#include <QTemporaryDir>

#include "BenchmarkMain.h"

#include <benchmark/benchmark.h>

namespace {

constexpr QVDate kStart = 740620800.0;

// Ten simulated displays with the ramp length of common graphics cards, a private settings store
// and virtual time; a screen manager managing them with the given effect on.
class Bench
{
public:
    explicit Bench(double fade)
        : m_defaults(m_dir.filePath(QStringLiteral("settings.plist")))
    {
        QVUserDefaults::setStandardUserDefaults(&m_defaults);
        QVClock::setShared(&m_clock);
        for (int i = 0; i < TXDisplayServer::MaxDisplays; ++i)
            m_server.addDisplay({static_cast<TXDisplayID>(0x100 + i), QStringLiteral("Bench %1").arg(i), 1024});
        TXDisplayServer::setShared(&m_server);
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

// A 0.5 s fade on ten displays from the first order to the last step: about 256 refreshes.
void BM_HalfSecondFadeTenDisplays(benchmark::State &state)
{
    Bench bench(0.5);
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
    }
    state.counters["refreshes"] = benchmark::Counter(refreshes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HalfSecondFadeTenDisplays)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}
