/*
 * Times searches for the next sunrise or the previous sunset, at a mid-latitude place and at a
 * polar one. Each benchmark sets up its calculator before the timed loop, so that set-up is not
 * measured. The entry point installs a temporary settings store before the benchmarks run and
 * withdraws it afterwards.
 */
#include "Foundation/QVUserDefaults.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "BenchmarkMain.h"

#include <benchmark/benchmark.h>

namespace {

// 2024-06-21 00:00:00 UT
constexpr QVDate kStart = 740620800.0;

void searchFrom(benchmark::State &state, double latitude, double longitude, bool next)
{
    TXSunriseSunsetCalculator calculator;
    calculator.setLatitude(latitude, longitude, false);
    QVDate date = kStart;
    for (auto _ : state) {
        const QVOptionalDate result = next ? calculator.nextSunriseAfterDate(date) : calculator.previousSunsetBeforeDate(date);
        benchmark::DoNotOptimize(result);
        // The step is 1 h 5 min 7 s: 23 steps end 57 min 41 s past the starting time of day, so
        // the next day samples other times.
        date += 3907.0;  // walk through every hour of the day over the run
    }
}

void BM_NextSunrise(benchmark::State &state) { searchFrom(state, 48.8566, 2.3522, true); }
void BM_PreviousSunset(benchmark::State &state) { searchFrom(state, 48.8566, 2.3522, false); }
// The worst case: seven days computed and none qualifies.
void BM_NextSunrisePolarNight(benchmark::State &state)
{
    TXSunriseSunsetCalculator calculator;
    calculator.setLatitude(78.0, 15.0, false);
    // Held fixed, so that every iteration repeats the same full search.
    const QVDate polarNight = 755913600.0;  // 2024-12-15
    for (auto _ : state)
        benchmark::DoNotOptimize(calculator.nextSunriseAfterDate(polarNight));
}

BENCHMARK(BM_NextSunrise);
BENCHMARK(BM_PreviousSunset);
BENCHMARK(BM_NextSunrisePolarNight);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Never read or touch the user's own settings.
    QTemporaryDir dir;
    QVUserDefaults defaults(dir.path() + QStringLiteral("/settings.plist"));
    QVUserDefaults::setStandardUserDefaults(&defaults);
    const int status = runBenchmarks(argc, argv);
    // The store is a local destroyed on return; the shared pointer must let go of it first.
    QVUserDefaults::setStandardUserDefaults(nullptr);
    return status;
}
