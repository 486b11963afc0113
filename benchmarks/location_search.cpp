// The place search of the location picker over the shipped gazetteer, and reading the shipped
// data. Target: a query well under 5 ms.
#include "Location/TXGazetteer.h"
#include "Location/TXGeoData.h"
#include "Location/TXWorldMap.h"

#include <QCoreApplication>

#include "BenchmarkMain.h"

#include <benchmark/benchmark.h>

namespace {

void search(benchmark::State &state, const char *query)
{
    const TXGazetteer &gazetteer = TXGazetteer::shared();
    if (gazetteer.isEmpty()) {
        state.SkipWithError("the place list cannot be read");
        return;
    }
    const QString q = QString::fromUtf8(query);
    for (auto _ : state) {
        auto results = gazetteer.search(q);
        benchmark::DoNotOptimize(results);
    }
}

// A whole name, a prefix that matches many, accents, a qualifier after a comma, and a miss that
// falls back to trying each split at a space (the slowest path).
void BM_SearchWholeName(benchmark::State &state) { search(state, "Zürich"); }
void BM_SearchShortPrefix(benchmark::State &state) { search(state, "sa"); }
void BM_SearchWithCountry(benchmark::State &state) { search(state, "Springfield, United States"); }
void BM_SearchMissWithSpaces(benchmark::State &state) { search(state, "no such place anywhere on earth"); }

void BM_LoadGazetteer(benchmark::State &state)
{
    const QString path = TXGeoDataPath(QStringLiteral("places.tsv"));
    for (auto _ : state) {
        TXGazetteer gazetteer;
        benchmark::DoNotOptimize(gazetteer.load(path));
    }
}

void BM_LoadWorldMap(benchmark::State &state)
{
    const QString path = TXGeoDataPath(QStringLiteral("world-map.bin"));
    for (auto _ : state) {
        TXWorldMap map;
        benchmark::DoNotOptimize(map.load(path));
    }
}

BENCHMARK(BM_SearchWholeName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchShortPrefix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchWithCountry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchMissWithSpaces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadGazetteer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWorldMap)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}
