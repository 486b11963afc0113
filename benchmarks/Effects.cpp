// What the screen controller pays per fade step (every transform on one table), and what one
// change of any effect costs the library (every group written back and flushed to disk).
#include "Effects/TXEffectManager.h"
#include "Foundation/QVUserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "BenchmarkMain.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ApplyAllFiveTransforms(benchmark::State &state)
{
    TXEffectGroup group;
    group.invertEffect()->setSelected(true);
    group.overexposureEffect()->setSelected(true);
    group.dimEffect()->setLevel(-0.4f);
    group.colorFilterEffect()->setHue(20.0f);
    group.colorFilterEffect()->setVividness(0.7f);
    group.hdtvLuminanceEffect()->setSelected(true);
    const QVGammaTable base = QVGammaTable::identity();
    for (auto _ : state) {
        QVGammaTable table = base;
        group.applyEffectOnGammaCurve(&table);
        QVGammaTableClamp(&table);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_ApplyAllFiveTransforms)->Unit(benchmark::kMicrosecond);

void BM_SaveLibraryOf100Effects(benchmark::State &state)
{
    QTemporaryDir dir;
    QVUserDefaults defaults(dir.path() + QStringLiteral("/settings.plist"));
    QVUserDefaults::setStandardUserDefaults(&defaults);
    {
        TXEffectManager library;
        while (library.groups().size() < 100) {
            auto group = library.addNewGroup();
            group->dimEffect()->setLevel(-0.5f);
            group->colorFilterEffect()->setVividness(0.3f);
            group->setActivationTimerKind(TXTimerKindSunset);
            group->setAffectedScreenIDs({1, 2});
        }
        bool flip = false;
        for (auto _ : state) {
            // A real change each round (it saves through the change notification), so the flush
            // below always writes the file.
            library.groups()[0]->invertEffect()->setSelected(flip = !flip);
            library.saveGroups();
            if (!defaults.synchronize())
                state.SkipWithError("settings write failed");
        }
    }
    QVUserDefaults::setStandardUserDefaults(nullptr);
}
BENCHMARK(BM_SaveLibraryOf100Effects)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}
