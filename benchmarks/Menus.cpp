// What a change of any effect costs each menu that lists the effects (the whole run is rebuilt
// on every change notification), and what a hot-key press costs the overlay panel.
#include "Effects/TXEffectManager.h"
#include "Foundation/QVUserDefaults.h"
#include "Menus/TXEffectListMenuManager.h"
#include "Platform/Simulated/TXSimulatedDisplayServer.h"
#include "Preferences/TXOverlayController.h"
#include "ProfileManager/TXProfileManager.h"
#include "ProfileManagerDoubles.h"
#include "Screens/TXScreenManager.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>

#include "BenchmarkMain.h"

#include <benchmark/benchmark.h>

namespace {

// The locals installed as shared objects must outlive the managers that use them. They are
// therefore set before the two managers are reset and first used, and cleared only after both have
// been reset again, while all of them still exist.
void BM_RebuildEffectList(benchmark::State &state)
{
    QTemporaryDir dir;
    QVUserDefaults defaults(dir.path() + QStringLiteral("/settings.plist"));
    QVUserDefaults::setStandardUserDefaults(&defaults);
    TXSimulatedDisplayServer server;
    server.addDisplay({1, QStringLiteral("A"), 256});
    server.addDisplay({2, QStringLiteral("B"), 256});
    TXDisplayServer::setShared(&server);
    TXProfileManager profiles(std::make_unique<AcceptingApplicator>(), std::make_unique<InlineQueue>(), [](double) {});
    TXProfileManager::setShared(&profiles);
    TXEffectManager::resetSharedEffectManager();
    TXScreenManager::resetSharedScreenManager();
    {
        TXEffectManager &library = TXEffectManager::sharedEffectManager();
        // Groups the library already holds count towards the 10 or 100 asked for.
        while (library.groups().size() < static_cast<size_t>(state.range(0)))
            library.addNewGroup();
        QMenu menu;
        // The separator is the anchor handed to the menu manager. The entry added after it gives
        // the menu something beyond the anchor, so the list is not built at the very end.
        QAction *anchor = menu.addSeparator();
        menu.addAction(QStringLiteral("Preferences…"));
        TXEffectListMenuManager manager(&menu, anchor, 0);
        for (auto _ : state) {
            manager.setupEffectsMenu();
            // No event loop runs here, so objects given to deleteLater would pile up from round to
            // round. Delivering their deletion inside the loop also counts it in the time of a
            // rebuild.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    TXScreenManager::resetSharedScreenManager();
    TXEffectManager::resetSharedEffectManager();
    TXProfileManager::setShared(nullptr);
    TXDisplayServer::setShared(nullptr);
    QVUserDefaults::setStandardUserDefaults(nullptr);
}
BENCHMARK(BM_RebuildEffectList)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_ShowOverlay(benchmark::State &state)
{
    TXOverlayController overlay;
    overlay.setAnchor(QGuiApplication::primaryScreen());
    int step = 0;
    for (auto _ : state) {
        overlay.titleLabel()->setText(QStringLiteral("Evening"));
        // The text changes each round, from "Dimming 0" to "Dimming 99" and then over again, so
        // the label is never handed the text it already shows.
        overlay.messageLabel()->setText(QStringLiteral("Dimming %1").arg(step++ % 100));
        overlay.showWindow();
    }
    overlay.close();
}
BENCHMARK(BM_ShowOverlay)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    // It replaces any value from the environment, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
