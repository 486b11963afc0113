// Hot keys: combination texts, dispatch through the registry, and the X11 costs (grab and
// release of one combination with all its lock variants, naming a key through the server's
// layout) when a display is there.
#include "HotKeys/GKHotKeyCenter.h"
#include "HotKeys/GKSimulatedHotKeyGrabber.h"
#include "HotKeys/GKStringForKeyCode.h"
#include "Platform/X11/GKX11HotKeyGrabber.h"
#include "Platform/X11/GKX11KeyboardLayout.h"

#include <QCoreApplication>

#include "BenchmarkMain.h"

#include <benchmark/benchmark.h>

namespace {

void BM_StringForKeyCode(benchmark::State &state)
{
    GKSetKeyboardLayoutTranslator({});
    const std::uint16_t keyCode = static_cast<std::uint16_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(GKStringForKeyCode(keyCode, GKCommandKeyMask | GKShiftKeyMask).toUpper());
}
BENCHMARK(BM_StringForKeyCode)->Arg(96)->Arg(0);  // from the name table; the US stand-in

// One press and one release of the last of twenty registered hot keys.
void BM_CenterPressRelease(benchmark::State &state)
{
    GKHotKeyCenter *center = GKHotKeyCenter::sharedHotKeyCenter();
    auto grabber = std::make_unique<GKSimulatedHotKeyGrabber>();
    GKSimulatedHotKeyGrabber *keys = grabber.get();
    center->setGrabber(std::move(grabber));
    int calls = 0;
    int target = 0;
    for (std::uint16_t code = 0; code < 20; ++code)
        center->registerHotKey(code, GKControlKeyMask, &target,
                               [&](const GKHotKeyEvent &, const std::any &) { ++calls; }, "release",
                               [&](const GKHotKeyEvent &, const std::any &) { ++calls; }, {});
    for (auto _ : state) {
        keys->press(19, GKControlKeyMask);
        keys->release(19, GKControlKeyMask);
    }
    benchmark::DoNotOptimize(calls);
    center->unregisterAllHotKeys();
}
BENCHMARK(BM_CenterPressRelease);

void BM_X11GrabAndRelease(benchmark::State &state)
{
    GKX11HotKeyGrabber grabber;
    if (!grabber.isValid()) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state) {
        grabber.registerHotKey(2, GKCommandKeyMask | GKAlternateKeyMask, 1);
        grabber.unregisterHotKey(1);
    }
}
BENCHMARK(BM_X11GrabAndRelease)->Unit(benchmark::kMicrosecond);

void BM_X11LayoutText(benchmark::State &state)
{
    GKX11KeyboardLayout layout;
    if (!layout.isValid()) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(layout.textForKeyCode(12));
}
BENCHMARK(BM_X11LayoutText)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}
