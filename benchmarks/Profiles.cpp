// What the screen controller pays when a fade has ended: one display profile tagged and written.
#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileFiles.h"
#include "ScreenGamma/QVColorProfileTags.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Each channel gets its own factor, so the three curves differ: an entry of 1.0 becomes 0.5 in
// red, 0.45 in green and 0.3 in blue.
QVGammaTable dimTable()
{
    QVGammaTable table = QVGammaTable::identity();
    // Scales the first 256 entries whatever the table's sampleCount says, so the identity table
    // has to be at least that long.
    for (int i = 0; i < 256; ++i) {
        table.redTable[i] *= 0.5f;
        table.greenTable[i] *= 0.45f;
        table.blueTable[i] *= 0.3f;
    }
    return table;
}

// Copy of the display's profile, name, base location, base table, effect table, file.
void BM_ProfileBuildAndWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("Tenebrix Pro Profile 2b.icc")));
    const auto display = QVColorProfile::createDisplaySRGB();
    const QVGammaTable table = dimTable();
    for (auto _ : state) {
        // A fresh copy each round keeps the tags of one round out of the next and leaves the
        // display's own profile untouched. The copying is part of the measured time.
        auto profile = display->createMutableCopy();
        QVColorProfileSetName(profile.get(), "Tenebrix Pro");
        QVColorProfileSetBaseProfileURL(profile.get(), QUrl(QStringLiteral("file:///usr/share/color/icc/display.icc")));
        QVColorProfileSetBaseGammaTable(profile.get(), QVColorProfileGetBaseGammaTable(*display));
        QVColorProfileSetGammaTable(profile.get(), table);
        if (!QVColorProfileWriteToURL(*profile, url))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_ProfileBuildAndWrite)->Unit(benchmark::kMicrosecond);

// The repeated part: a new effect table into the kept profile, then the file.
void BM_ProfileRetagAndWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("Tenebrix Pro Profile 2b.icc")));
    // Made, named and given its base table once, outside the timing; the loop replaces only the
    // effect table.
    auto profile = QVColorProfile::createDisplaySRGB();
    QVColorProfileSetName(profile.get(), "Tenebrix Pro");
    QVColorProfileSetBaseGammaTable(profile.get(), QVGammaTable::identity());
    QVGammaTable table = dimTable();
    for (auto _ : state) {
        // Flips the first red entry between 0.0 and 0.01, so each table differs from the one set
        // the round before and a retag never repeats the same content.
        table.redTable[0] = table.redTable[0] == 0.0f ? 0.01f : 0.0f;
        QVColorProfileSetGammaTable(profile.get(), table);
        if (!QVColorProfileWriteToURL(*profile, url))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_ProfileRetagAndWrite)->Unit(benchmark::kMicrosecond);

void BM_ProfileBaseGammaTable(benchmark::State &state)
{
    auto profile = QVColorProfile::createDisplaySRGB();
    QVColorProfileSetBaseGammaTable(profile.get(), dimTable());
    // Goes through the serialized bytes, so the loop reads the table from a profile built from
    // data, not from the object it was set on.
    auto written = QVColorProfile::createWithData(profile->copyData().value());
    for (auto _ : state)
        benchmark::DoNotOptimize(QVColorProfileGetBaseGammaTable(*written));
}
BENCHMARK(BM_ProfileBaseGammaTable)->Unit(benchmark::kMicrosecond);

} // namespace

// The macro supplies main and creates no Qt application object, so a benchmark added here must not
// depend on one.
BENCHMARK_MAIN();
