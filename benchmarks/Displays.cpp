// One gamma table written to a display and read back: on the X server when there is one (RandR
// round trips), and on the simulated server for comparison.
#include "Platform/Simulated/TXSimulatedDisplayServer.h"

#include <QCoreApplication>

#include "BenchmarkMain.h"
#include "X11Server.h"

#include <benchmark/benchmark.h>

namespace {

// Gives a table whose red curve depends on step, while green and blue stay at identity. The scale
// repeats every 64 steps, and two successive steps never share one, so a loop that counts step up
// hands over a different table each round.
QVGammaTable benchTable(int step)
{
    QVGammaTable table = QVGammaTable::identity();
    // Runs from 0.5 up to just under 1: step 0 gives 0.5, step 32 gives 0.75, step 63 about 0.992,
    // and step 64 is back at 0.5.
    const float scale = 0.5f + static_cast<float>(step % 64) / 128.0f;
    for (std::uint32_t i = 0; i < table.sampleCount; ++i)
        table.redTable[i] *= scale;
    return table;
}

void writeAndRead(benchmark::State &state, TXDisplayServer &server)
{
    std::vector<TXDisplayID> displays;
    if (!server.onlineDisplayList(&displays) || displays.empty()) {
        state.SkipWithError("no display");
        return;
    }
    const TXDisplayID display = displays.front();
    int step = 0;
    QVGammaTable read;
    for (auto _ : state) {
        server.setDisplayTransferByTable(display, benchTable(step++));
        // Zero means the read succeeded. SkipWithError does not leave the loop by itself, hence
        // the break.
        if (server.getDisplayTransferByTable(display, &read) != 0) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(read);
    }
    // Reached after a failed read too, so the display does not keep the last scaled ramp.
    server.setDisplayTransferByTable(display, QVGammaTable::identity());
    state.counters["gammaSize"] = server.gammaSize(display);
}

void BM_X11TableWriteRead(benchmark::State &state)
{
    auto server = openX11ServerOrSkip(state);
    if (!server)
        return;
    writeAndRead(state, *server);
}
BENCHMARK(BM_X11TableWriteRead);

// A fade step's write to a display that has gone away (an ID that no output has).
void BM_X11TableWriteToGoneDisplay(benchmark::State &state)
{
    auto server = openX11ServerOrSkip(state);
    if (!server)
        return;
    constexpr TXDisplayID gone = 0x60E0DEAD;
    // Taken before the loop so that only reads made by the writes are counted. The average divides
    // by the iterations: 500 reads in 500 rounds show as 1.
    const int readsBefore = server->layoutReadCount();
    int step = 0;
    for (auto _ : state)
        server->setDisplayTransferByTable(gone, benchTable(step++));
    state.counters["layoutReads"] =
        benchmark::Counter(server->layoutReadCount() - readsBefore, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_X11TableWriteToGoneDisplay);

void BM_SimulatedTableWriteRead(benchmark::State &state)
{
    TXSimulatedDisplayServer server;
    server.addDisplay({1, QStringLiteral("Bench"), static_cast<std::uint32_t>(state.range(0))});
    writeAndRead(state, server);
}
BENCHMARK(BM_SimulatedTableWriteRead)->Arg(256)->Arg(1024);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}
