#include "Ctl/CtlCommand.h"
#include "Ctl/CtlDisplays.h"
#include "Ctl/EffectOptions.h"

#include "Effects/TXEffectGroup.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVNotificationCenter.h"
#include "Foundation/QVUserDefaults.h"
#include "Screens/TXScreenManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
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
// SIGTERM or SIGHUP. From then on those signals are ignored, so that a second one (closing a
// terminal sends several, `timeout` two) cannot end the program halfway through giving the
// displays back.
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
    // Ignored process-wide: blocking them in this thread would leave them to Qt's other threads.
    action.sa_handler = SIG_IGN;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// "DP-1: why" for each display that refused its table, one a line.
std::vector<std::string> refusals(TXDisplayServer &server, const std::vector<TXDisplayID> &displays)
{
    std::vector<std::string> lines;
    for (TXDisplayID display : displays) {
        const QString why = server.refusal(display);
        if (!why.isEmpty())
            lines.push_back(server.displayName(display).toStdString() + " refused the effect: " + why.toStdString());
    }
    return lines;
}

// Gives the displays back what they had: the base table, and where the server keeps the table
// each display had before ours (GNOME), that one, as the application's quit does (the base table
// knows no calibration).
void giveBack(TXScreenManager &manager, TXDisplayServer &server, const std::vector<TXDisplayID> &displays)
{
    manager.setScreenManagementEnabled(false);
    for (TXDisplayID display : displays)
        server.restoreOriginalTable(display);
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
    // A refusal is a failure: said display by display, and when no display took the effect the
    // command fails (and a hold has nothing to keep).
    server.settleWrites();
    std::vector<std::string> refused = refusals(server, displays);
    for (const std::string &line : refused)
        ctlError(line);
    int status = CtlExitOK;
    if (refused.size() == displays.size()) {
        ctlError(displays.size() == 1 ? "the display did not take the effect" : "no display took the effect");
        giveBack(manager, server, displays);
        status = CtlExitFailure;
    } else if (options.hold) {
        // Refusals that come later (another program taking a display over) are said as they come.
        QVNotificationCenter::defaultCenter().addObserver(
            &refused, TXDisplayRefusalDidChangeNotification, nullptr, [&](const QVNotification &) {
                for (const std::string &line : refusals(server, displays)) {
                    if (std::find(refused.begin(), refused.end(), line) == refused.end()) {
                        ctlError(line);
                        refused.push_back(line);
                    }
                }
            });
        holdUntilInterrupted();
        QVNotificationCenter::defaultCenter().removeObserver(&refused);
        giveBack(manager, server, displays);
    }

    TXScreenManager::resetSharedScreenManager();
    TXDisplayServer::setShared(&server);
    QVUserDefaults::setStandardUserDefaults(nullptr);
    return status;
}

static_assert(CtlArguments::MaxFadeSeconds == TXEffectGroup::MaxTransitionDuration);

const CtlCommandRegistration applyRegistration{
    {"apply", [](const CtlArguments &arguments) { return runApply(arguments.apply); }}};

} // namespace
