#include "Ctl/CtlCommand.h"
#include "Ctl/CtlDisplays.h"
#include "Ctl/EffectOptions.h"

#include "Effects/TXEffectGroup.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVUserDefaults.h"
#include "Screens/TXScreenManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <stdexcept>

namespace {

struct ApplyOptions
{
    EffectOptions effect;
    CtlDisplayOptions displays;
    double fade = 0;
};

// Runs the screen engine on the chosen displays until the fade has ended. The engine remembers what
// it shows in the settings; a throwaway store keeps that away from the application's own, so the
// next run (ours or the application's) starts from the displays' base tables again. Nothing is
// restored at the end: the effect is what the user asked to keep on screen.
int runApply(const ApplyOptions &options)
{
    ctlRefuseWhileApplicationRuns("apply");
    TXDisplayServer &server = ctlDisplayServer();
    const std::vector<TXDisplayID> displays = options.displays.resolve(server);

    std::string error;
    const std::shared_ptr<TXEffectGroup> group = options.effect.makeGroup(&error);
    if (!group)
        throw std::runtime_error(error);
    // The displays come from the command line, never from a document's own list.
    group->setAffectedScreenIDs({});
    group->setManualTransitionDuration(options.fade);

    QTemporaryDir settingsFolder;
    if (!settingsFolder.isValid())
        throw std::runtime_error("cannot make a temporary folder: " + settingsFolder.errorString().toStdString());
    QVUserDefaults settings(settingsFolder.filePath(QStringLiteral("settings.plist")));
    QVUserDefaults::setStandardUserDefaults(&settings);
    CtlDisplaySubset subset(server, displays);
    TXDisplayServer::setShared(&subset);

    TXScreenManager &manager = TXScreenManager::sharedScreenManager();
    manager.setColorProfileManagementEnabled(false);
    manager.setScreenManagementEnabled(true);
    manager.activateEffectGroup(group, TXTransitionManual, QVClock::shared().now());

    if (manager.hasTransitionTimer()) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!manager.hasTransitionTimer())
                loop.quit();
        });
        poll.start(20);
        loop.exec();
    }

    TXScreenManager::resetSharedScreenManager();
    TXDisplayServer::setShared(&server);
    QVUserDefaults::setStandardUserDefaults(nullptr);
    return CtlExitOK;
}

const CtlCommandRegistration registration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    auto options = std::make_shared<ApplyOptions>();
    CLI::App *command = app.add_subcommand(
        "apply", "Show an effect on displays and leave it there (Tenebrix Pro must not be running)");
    options->effect.addTo(command);
    options->displays.addTo(command, "A display to change (repeatable; default: every online display)");
    command->add_option("--fade", options->fade, "Fade over this many seconds (default 0)")
        ->check(CtlFiniteNumber & CLI::Range(0.0, TXEffectGroup::MaxTransitionDuration));
    run = [options] { return runApply(*options); };
    return command;
}}};

} // namespace
