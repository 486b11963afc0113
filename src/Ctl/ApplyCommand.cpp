#include "Ctl/CtlCommand.h"
#include "Ctl/CtlDisplays.h"
#include "Ctl/EffectOptions.h"

#include "Effects/TXEffectGroup.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVUserDefaults.h"
#include "Screens/TXScreenManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

extern "C" void onEndSignal(int)
{
    const char byte = 1;
    (void)!::write(g_signalPipe[1], &byte, 1);
}

// Runs the event loop (so that the engine follows displays coming and going) until SIGINT,
// SIGTERM or SIGHUP.
void holdUntilInterrupted()
{
    if (::pipe(g_signalPipe) != 0)
        throw std::runtime_error("cannot wait for an interruption: no pipe");
    struct sigaction action{};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    QEventLoop loop;
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    std::fprintf(stderr, "tenebrixctl: holding the effect; interrupt (Ctrl-C) to give the displays back\n");
    loop.exec();
    action.sa_handler = SIG_DFL;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// Runs the screen engine on the chosen displays until the fade has ended. The engine remembers what
// it shows in the settings; a store in memory keeps that away from the application's own, so the
// next run (ours or the application's) starts from the displays' base tables again. Nothing is
// restored at the end: the effect is what the user asked to keep on screen. Held, it stays until the
// command is interrupted, and then every display gets its own table back.
int runApply(const CtlArguments::Apply &options)
{
    ctlRefuseWhileApplicationRuns("apply");
    TXDisplayServer &server = ctlDisplayServer();
    ctlWarnAboutDisplayServer();
    if (!options.hold && !server.tablesOutliveProgram())
        throw std::runtime_error("here the displays get their own tables back as soon as this command ends "
                                 "(Wayland compositors restore them when the program that set them goes), so "
                                 "an effect cannot be left on screen: use apply --hold, which keeps it until "
                                 "interrupted, or Tenebrix Pro");
    const std::vector<TXDisplayID> displays = ctlResolveDisplays(options.displays, server);

    std::string error;
    const std::shared_ptr<TXEffectGroup> group = ctlMakeEffectGroup(options.effect, &error);
    if (!group)
        throw std::runtime_error(error);
    // The displays come from the command line, never from a document's own list.
    group->setAffectedScreenIDs({});
    group->setManualTransitionDuration(options.fade);

    QVUserDefaults settings{QString()};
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
    if (options.hold) {
        holdUntilInterrupted();
        manager.setScreenManagementEnabled(false);
    }

    TXScreenManager::resetSharedScreenManager();
    TXDisplayServer::setShared(&server);
    QVUserDefaults::setStandardUserDefaults(nullptr);
    return CtlExitOK;
}

static_assert(CtlArguments::MaxFadeSeconds == TXEffectGroup::MaxTransitionDuration);

const CtlCommandRegistration registration{
    {"apply", [](const CtlArguments &arguments) { return runApply(arguments.apply); }}};

} // namespace
