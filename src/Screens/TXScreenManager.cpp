/*
 * Turns orders to switch effect groups on or off into fades on the per-display controllers, and
 * keeps redrawing while a fade runs. An order is remembered first, then handed to the affected
 * controllers with a duration and a target date, then drawn by updateEffect, which runs one
 * repeating timer at the shortest delay wanted. When no refresh is wanted the timer stops and
 * pending colour profiles may be applied. Switching management on, or a display appearing, replays
 * the remembered state through the same orders. The list of controllers is kept while screen
 * management is on and dropped when it goes off.
 */
#include "Screens/TXScreenManager.h"

#include "Effects/TXEffectGroup.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "Foundation/QVUserDefaults.h"
#include "ProfileManager/TXProfileManager.h"
#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileTags.h"
#include "Screens/TXEffectTimer.h"
#include "Screens/TXScreenController.h"

#include <algorithm>
#include <cmath>

const QString TXScreenManagerEffectStateDidChange = QStringLiteral("TXScreenManagerEffectStateDidChange");

namespace {

// Stands for "no refresh": std::min passes it through unchanged, so updateEffect can test for it
// with ==.
constexpr double kNoRefreshWanted = 1e9;
// Wall and monotonic clock drift apart by far less between two readings unless the clock is set
// (or the machine slept, which the monotonic clock does not count).
constexpr double kWallClockJump = 0.5;

std::unique_ptr<TXScreenManager> &screenManagerInstance()
{
    // Held by pointer so that a reset can destroy the manager and the next use can build a new
    // one.
    static std::unique_ptr<TXScreenManager> instance;
    return instance;
}

bool listContains(const std::vector<TXDisplayID> &list, TXDisplayID screen)
{
    return std::find(list.begin(), list.end(), screen) != list.end();
}

TXProfileManager &profileManager()
{
    return TXProfileManager::sharedProfileManager();
}

} // namespace

// A transition that is neither manual nor timer lasts 0, so its target date is the date of the
// order itself.
double TXTransitionDuration(const TXEffectGroup &group, int transition)
{
    switch (transition) {
    case TXTransitionManual: return group.manualTransitionDuration();
    case TXTransitionTimer: return group.timerTransitionDuration();
    default: return 0;
    }
}

std::vector<TXDisplayID> TXOnlineDisplayList()
{
    std::vector<TXDisplayID> displays;
    TXDisplayServer *server = TXDisplayServer::shared();
    // No server and a failed query both give an empty list, so loops over the displays then simply
    // do nothing.
    if (!server || !server->onlineDisplayList(&displays))
        return {};
    if (displays.size() > static_cast<size_t>(TXDisplayServer::MaxDisplays))
        displays.resize(TXDisplayServer::MaxDisplays);
    return displays;
}

// The numbers are positions in the online list counted from 1, not display IDs: with 7, 9 and 12
// online, the screens 12 and 7 give "Screen 1, 3" before translation. The order is that of the
// online list, and screens that are offline are left out.
QString TXScreenSetDescription(const std::vector<TXDisplayID> &screens)
{
    const std::vector<TXDisplayID> online = TXOnlineDisplayList();
    QString text;
    bool any = false;
    for (size_t i = 0; i < online.size(); ++i) {
        if (!listContains(screens, online[i]))
            continue;
        const int number = static_cast<int>(i) + 1;
        if (!any)
            text = QVLocalizedString("Screen %d").replace(QStringLiteral("%d"), QString::number(number));
        else
            text += QVLocalizedString(", %d").replace(QStringLiteral("%d"), QString::number(number));
        any = true;
    }
    return any ? text : QVLocalizedString("No Screen");
}

TXScreenManager &TXScreenManager::sharedScreenManager()
{
    auto &instance = screenManagerInstance();
    if (!instance)
        instance = std::make_unique<TXScreenManager>();
    return *instance;
}

void TXScreenManager::resetSharedScreenManager()
{
    screenManagerInstance().reset();
}

TXScreenManager::TXScreenManager()
{
    QVNotificationCenter::defaultCenter().addObserver(this, TXEffectGroupDidChangeNotification, nullptr,
                                                      [this](const QVNotification &n) { _didUpdateEffects(n.object); });
}

TXScreenManager::~TXScreenManager()
{
    QVNotificationCenter::defaultCenter().removeObserver(this);
    // A server that is no longer the shared one may be gone already; its callback then finds
    // _alive expired.
    if (_followedServer && _followedServer == TXDisplayServer::shared())
        _followedServer->removeReconfigurationCallback(_reconfigurationCallback);
    // The timer's action captures this object as a bare pointer, so it must not fire after
    // destruction.
    _stopTransitionTimer();
}

// Registers once per server, so a repeated call does not deliver each display change twice. The
// callback carries a weak reference to _alive, because a server may outlast this object.
void TXScreenManager::_followDisplayServer()
{
    TXDisplayServer *server = TXDisplayServer::shared();
    if (!server || server == _followedServer)
        return;
    _followedServer = server;
    _reconfigurationCallback = server->addReconfigurationCallback(
        [this, alive = std::weak_ptr<bool>(_alive)](TXDisplayID screen, std::uint32_t flags) {
            if (!alive.expired())
                _displayReconfigured(screen, flags);
        });
}

void TXScreenManager::_displayReconfigured(TXDisplayID screen, std::uint32_t flags)
{
    // While the effects are off nothing is shown; switching on catches every display up.
    if (!_screenControllers)
        return;
    if (flags & (TXDisplayServer::Added | TXDisplayServer::Enabled)) {
        // A display that is flagged as added but missing from the online list gets no controller.
        if (!listContains(TXOnlineDisplayList(), screen))
            return;
        const std::shared_ptr<TXScreenController> controller = _screenControllerForScreenID(screen);
        // Must come before the catch-up: a controller made while the display was away takes its
        // base table here.
        controller->screenDidAppear();
        // Drawn at once, like the displays that were there all along, rather than faded in.
        _fastForwardScreenController(controller, QVClock::shared().now(), TXTransitionNone);
        updateEffect();
    } else if (!(flags & (TXDisplayServer::Removed | TXDisplayServer::Disabled))) {
        // Neither arriving nor leaving, so there is nothing to draw or announce. A display that
        // leaves keeps its controller, and just the notification below is sent for it.
        return;
    }
    // The combined states count the online displays.
    QVNotificationCenter::defaultCenter().post(TXScreenManagerEffectStateDidChange, this);
}

void TXScreenManager::_stopTransitionTimer()
{
    // Dropping the reference would not be enough: a scheduled timer keeps itself alive and would
    // go on firing.
    if (_transitionTimer)
        _transitionTimer->invalidate();
    _transitionTimer.reset();
}

// --- Activation ---------------------------------------------------------------------------

void TXScreenManager::activateEffectGroup(const std::shared_ptr<TXEffectGroup> &group, int transition, QVDate date)
{
    const double duration = TXTransitionDuration(*group, transition);
    // The date at which the fade is due to end: an order at 1000 with a duration of 20 has the
    // target 1020.
    const QVDate target = date + duration;
    const QVPlistArray screens = group->affectedScreenSet();
    // Remembered even while screen management is off, so that the catch-up finds the change once
    // it is switched on.
    _rememberEffectGroup(*group, true, date, screens);
    if (screens.isEmpty()) {
        // An empty screen set stands for all displays. While screen management is off the flag
        // turns this into an order to switch off, so the group is remembered as on but not shown.
        _setAllScreenControllersActive(_screenManagementEnabled, group, duration, target);
    } else {
        const std::vector<TXDisplayID> ids = group->affectedScreenIDs();
        if (group->clearEffectOnOtherScreens()) {
            // The records go together with the effects on the other displays; if they stayed, the
            // next catch-up could bring the cleared effects back.
            _forgetSettingsForUnlistedScreenIDs(screens);
            _clearEffectOnScreenControllersNotInList(ids, duration, target);
        }
        for (TXDisplayID screen : ids)
            _setScreenControllerActive(_screenManagementEnabled, group, screen, duration, target);
    }
    // The orders so far are just noted by the controllers; this draws them and starts the timer if
    // a fade is needed.
    updateEffect();
    QVNotificationCenter::defaultCenter().post(TXScreenManagerEffectStateDidChange, this);
}

// Unlike an activation, this never touches displays outside the group's own set, whatever
// clearEffectOnOtherScreens says. A display in the set that holds another group keeps it, since
// setActivation ignores such an order.
void TXScreenManager::deactivateEffectGroup(const std::shared_ptr<TXEffectGroup> &group, int transition, QVDate date)
{
    const double duration = TXTransitionDuration(*group, transition);
    const QVDate target = date + duration;
    const QVPlistArray screens = group->affectedScreenSet();
    _rememberEffectGroup(*group, false, date, screens);
    if (screens.isEmpty()) {
        _setAllScreenControllersActive(false, group, duration, target);
    } else {
        for (TXDisplayID screen : group->affectedScreenIDs())
            _setScreenControllerActive(false, group, screen, duration, target);
    }
    updateEffect();
    QVNotificationCenter::defaultCenter().post(TXScreenManagerEffectStateDidChange, this);
}

void TXScreenManager::toggleEffectGroup(const std::shared_ptr<TXEffectGroup> &group, int transition, QVDate date)
{
    // A group that is on for just some of its displays has state -1 and is switched on for the
    // rest; a second toggle then switches it off.
    if (combinedStateForEffectGroup(*group) == 1) {
        deactivateEffectGroup(group, transition, date);
        return;
    }
    activateEffectGroup(group, transition, date);
    QVUserDefaults &defaults = QVUserDefaults::standardUserDefaults();
    // Switching a group on also switches the effects on as a whole. The activation is already
    // remembered by now, so a later catch-up can find it.
    if (!defaults.boolForKey(QStringLiteral("EffectActive")))
        defaults.setBool(QStringLiteral("EffectActive"), true);
}

int TXScreenManager::combinedStateForEffectGroup(const TXEffectGroup &group) const
{
    return TXRememberedScreenState::combinedStateForEffectGroup(group, TXOnlineDisplayList());
}

// Lists each group once, compared by pointer, in the order of the controllers. Empty while there
// are no controllers.
std::vector<std::shared_ptr<TXEffectGroup>> TXScreenManager::activeEffectGroups() const
{
    std::vector<std::shared_ptr<TXEffectGroup>> groups;
    if (!_screenControllers)
        return groups;
    for (const auto &controller : *_screenControllers) {
        const auto &effect = controller->effect();
        if (effect && std::find(groups.begin(), groups.end(), effect) == groups.end())
            groups.push_back(effect);
    }
    return groups;
}

void TXScreenManager::displayOverlayMessage(const std::optional<QString> &message, std::optional<double> value,
                                            const std::shared_ptr<TXEffectGroup> &group)
{
    if (!_screenControllers)
        return;
    for (const auto &controller : *_screenControllers) {
        if (controller->effect() == group) {
            // Without a message each display shows its own description, such as "Screen 2". A null
            // group matches the displays that hold no effect, and the title is then empty.
            const QString text = message ? *message : TXScreenSetDescription({controller->screenID()});
            controller->displayOverlayMessage(text, group ? group->name() : QString(), value);
        } else {
            // Displays with another group lose their panel, so a message left from an earlier call
            // does not linger beside the new one.
            controller->hideOverlay();
        }
    }
}

// --- Orders -------------------------------------------------------------------------------

std::shared_ptr<TXScreenController> TXScreenManager::_screenControllerForScreenID(TXDisplayID screen)
{
    // Keeps one controller per display: an existing one is returned with its fade and base table
    // intact, and a new one is added to the list. A second controller for the same display would
    // draw over the first.
    if (_screenControllers) {
        for (const auto &controller : *_screenControllers) {
            if (controller->screenID() == screen)
                return controller;
        }
    }
    auto controller = TXScreenController::screenControllerForScreen(screen);
    // While screen management is off the controller serves one order and is dropped.
    if (_screenControllers)
        _screenControllers->push_back(controller);
    return controller;
}

void TXScreenManager::_setScreenControllerActive(bool active, const std::shared_ptr<TXEffectGroup> &group,
                                                 TXDisplayID screen, double duration, QVDate targetDate)
{
    // The order's dates are read from the wall clock as it is now; earlier fades move first.
    _followWallClock();
    // The one place where a controller gets an activation order, so the clock is followed before
    // each of them. If it were followed later, a jump would also shift the new target date, which
    // is already in the new time.
    _screenControllerForScreenID(screen)->setActivation(active, group, duration, targetDate);
}

void TXScreenManager::_setAllScreenControllersActive(bool active, const std::shared_ptr<TXEffectGroup> &group,
                                                     double duration, QVDate targetDate)
{
    for (TXDisplayID screen : TXOnlineDisplayList())
        _setScreenControllerActive(active, group, screen, duration, targetDate);
}

void TXScreenManager::_clearEffectOnScreenControllersNotInList(const std::vector<TXDisplayID> &screens,
                                                               double duration, QVDate targetDate)
{
    // Goes through the online displays rather than the controllers, so it also reaches displays
    // without a controller. The order names no group, as each display may hold a different one.
    for (TXDisplayID screen : TXOnlineDisplayList()) {
        if (!listContains(screens, screen))
            _setScreenControllerActive(false, nullptr, screen, duration, targetDate);
    }
}

// --- Refresh ------------------------------------------------------------------------------

void TXScreenManager::_followWallClock()
{
    const QVClock &clock = QVClock::shared();
    const ClockReading reading{clock.now(), clock.monotonicNow()};
    if (_lastClockReading) {
        // What the wall clock gained beyond the time that really passed. From wall 1000 and
        // monotonic 50 to wall 4610 and monotonic 60 the jump is 3610 - 10 = 3600, so running
        // fades end 3600 later and keep the time they had left. A clock set back gives a negative
        // jump, and a sleep counts as a forward one.
        const double jump = (reading.wall - _lastClockReading->wall) - (reading.monotonic - _lastClockReading->monotonic);
        if (std::abs(jump) > kWallClockJump) {
            if (_screenControllers) {
                for (const auto &controller : *_screenControllers)
                    controller->wallClockDidJump(jump, _lastClockReading->wall);
            }
            // An end date already past at the last reading stays where it is, so that the quick
            // refresh still ends.
            if (_quickRefreshEndDate && *_quickRefreshEndDate > _lastClockReading->wall)
                *_quickRefreshEndDate += jump;
        }
    }
    // Stored after small differences too, so that slow drift is measured afresh each time and does
    // not add up to a jump.
    _lastClockReading = reading;
}

void TXScreenManager::updateEffect()
{
    // Must come before the dates are compared with now; otherwise a clock set forward would end
    // running fades at once.
    _followWallClock();
    const QVDate now = QVClock::shared().now();
    double wanted;
    if (_quickRefreshEndDate && *_quickRefreshEndDate < now) {
        _quickRefreshEndDate.reset();
        wanted = kNoRefreshWanted;
    } else {
        // A quick refresh asks for a redraw every 0.1 seconds even when no controller is fading.
        wanted = _quickRefreshEndDate ? 0.1 : kNoRefreshWanted;
    }
    if (_screenControllers) {
        // Controllers may be added while we walk (none are today), so index rather than iterate.
        for (size_t i = 0; i < _screenControllers->size(); ++i) {
            const double delay = (*_screenControllers)[i]->updateEffectForDate(now);
            // A controller without a fade returns 0, which must not win the minimum. With a quick
            // refresh running and controllers returning 0 and 0.05, the timer gets 0.05.
            if (delay > 0)
                wanted = std::min(wanted, delay);
        }
    }
    if (wanted == kNoRefreshWanted) {
        _stopTransitionTimer();
        _transitionTimerInterval = 0;
        // Profiles may be applied now that no fade runs, provided colour profile management is on.
        profileManager().setApplyEnabled(_colorProfileManagementEnabled);
        profileManager().applyPendingProfiles();
        return;
    }
    // The running timer already has the right interval. Restarting it on each call would push its
    // next firing back by a whole interval, and frequent calls could hold it off for good.
    if (_transitionTimer && _transitionTimerInterval == wanted)
        return;
    // This may run inside the old timer's own action; the timer holds a reference to itself while
    // firing, so it can be dropped here.
    _stopTransitionTimer();
    _transitionTimer = TXEffectTimer::scheduledEffectTimerWithTimeInterval(
        wanted, [this](TXEffectTimer &) { updateEffect(); }, QVariant(), true, wanted / 2);
    _transitionTimerInterval = wanted;
    // While a fade or quick refresh runs, finished profiles wait; the pass that finds no more
    // refresh wanted applies them.
    profileManager().setApplyEnabled(false);
}

void TXScreenManager::startQuickRefreshForDuration(double seconds)
{
    // Replaces an end date set earlier, even by a sooner one. The update that follows starts the
    // timer.
    _quickRefreshEndDate = QVClock::shared().now() + seconds;
    updateEffect();
}

void TXScreenManager::setScreenManagementEnabled(bool enabled)
{
    if (enabled == _screenManagementEnabled)
        return;
    _screenManagementEnabled = enabled;
    if (!enabled) {
        // The controllers hold the base tables and own profiles, so they restore the displays
        // first and are dropped afterwards.
        profileManager().beginUpdate();
        if (_screenControllers) {
            for (const auto &controller : *_screenControllers)
                controller->restoreGamma();
        }
        profileManager().endUpdate();
        _screenControllers.reset();
        _stopTransitionTimer();
        // Kept in step with the timer: 0 goes with no timer.
        _transitionTimerInterval = 0;
        return;
    }
    // The list must exist before the two calls below. Without it the display callback returns
    // early, and the catch-up would make controllers that are dropped after one order, leaving
    // their fades undrawn.
    if (!_screenControllers)
        _screenControllers.emplace();
    _followDisplayServer();
    _rebuildAndFastForwardScreenControllersToDate(QVClock::shared().now(), TXTransitionManual);
}

void TXScreenManager::setColorProfileManagementEnabled(bool enabled)
{
    if (enabled == _colorProfileManagementEnabled)
        return;
    // Set before any update below, because updateEffect reads it to decide whether profiles may be
    // applied.
    _colorProfileManagementEnabled = enabled;
    const size_t count = _screenControllers ? _screenControllers->size() : 0;
    if (!enabled) {
        profileManager().beginUpdate();
        if (_screenControllers) {
            for (const auto &controller : *_screenControllers)
                controller->restoreProfile();
        }
        profileManager().endUpdate();
        profileManager().setApplyEnabled(false);
        // Redraws for one second per controller plus one more: with two displays, 3 seconds at 0.1
        // second steps. When it ends, updateEffect leaves applying off, as the flag is already
        // false.
        startQuickRefreshForDuration(static_cast<double>(count) + 1.0);
        return;
    }
    if (_screenControllers) {
        // An interval of 0 makes each profile due at once, so the update below can already deal
        // with it.
        for (const auto &controller : *_screenControllers)
            controller->invalidateProfileAfterTimeInterval(0);
    }
    profileManager().setApplyEnabled(true);
    // Has the last word on applying: switched off again if a refresh is still wanted, otherwise
    // left on with the pending profiles applied.
    updateEffect();
}

void TXScreenManager::restoreProfilesLeftByAnEarlierRun()
{
    TXDisplayServer *server = TXDisplayServer::shared();
    if (!server)
        return;
    // Our own base table tag serves as the mark by which a profile of ours is recognised.
    const std::uint32_t ourTag = QVTagSignature("TX^b");
    profileManager().beginUpdate();
    for (TXDisplayID screen : TXOnlineDisplayList()) {
        // Every place ours goes to is looked at: the display's current profile may come from
        // elsewhere first (colord's default profile) while ours still sits in a place.
        std::unique_ptr<QVColorProfile> ours;
        for (const QString &place : server->customProfilePlaces(screen)) {
            std::optional<QByteArray> data;
            // A place that cannot be read or holds no profile is passed over, and the search goes
            // on with the next.
            if (!server->readProfilePlace(screen, place, &data) || !data)
                continue;
            std::unique_ptr<QVColorProfile> profile = QVColorProfile::createWithData(*data);
            if (profile && profile->hasTag(ourTag)) {
                // The first match is enough, as one profile of ours supplies the base profile to
                // go back to.
                ours = std::move(profile);
                break;
            }
        }
        if (!ours) {
            // Tried when no place held one of ours: the display may still be using it as its
            // current profile.
            std::unique_ptr<QVColorProfile> current = QVColorProfile::createWithDisplayID(server, screen);
            if (current && current->hasTag(ourTag))
                ours = std::move(current);
        }
        // The profile of ours names the one the display had before. Displays without one of ours
        // are left alone.
        if (ours)
            profileManager().setBaseProfileURL(QVColorProfileGetBaseProfileURL(*ours), screen);
    }
    profileManager().endUpdate();
}

// The group arrives as a bare address that is compared and never dereferenced, so its type does
// not matter here.
void TXScreenManager::_didUpdateEffects(const void *group)
{
    updateEffect();
    if (!_screenControllers)
        return;
    for (const auto &controller : *_screenControllers) {
        // The table is redrawn at once, but the profile follows 5 seconds later. Displays where
        // the group is not active need no new profile for this change.
        if (controller->effect().get() == group && controller->isActive())
            controller->invalidateProfileAfterTimeInterval(5);
    }
}

// --- Catch-up -----------------------------------------------------------------------------

void TXScreenManager::fastForwardAndUpdateEffectToDate(QVDate, int transition)
{
    // The catch-up runs to the present time of the clock; the date handed in plays no part.
    _rebuildAndFastForwardScreenControllersToDate(QVClock::shared().now(), transition);
}

void TXScreenManager::_rebuildAndFastForwardScreenControllersToDate(QVDate date, int transition)
{
    // Works through the online displays, creating controllers as needed. All orders are given
    // before the single update, so the displays are drawn in one pass and the notification goes
    // out once.
    for (TXDisplayID screen : TXOnlineDisplayList())
        _fastForwardScreenController(_screenControllerForScreenID(screen), date, transition);
    updateEffect();
    QVNotificationCenter::defaultCenter().post(TXScreenManagerEffectStateDidChange, this);
}

void TXScreenManager::_fastForwardScreenController(const std::shared_ptr<TXScreenController> &controller,
                                                   QVDate date, int transition)
{
    const TXDisplayID screen = controller->screenID();
    const auto outcome = TXRememberedScreenState::fastForwardOutcomeForScreen(screen, date);
    // No outcome means nothing to order: the controller keeps what it has and no record is
    // written.
    if (!outcome)
        return;
    // The fade starts now, whatever the date of the change it catches up with.
    const double duration = TXTransitionDuration(*outcome->group, transition);
    // If the change dates from three hours ago and the transition lasts 2 seconds, the fade still
    // takes its 2 seconds from now.
    _setScreenControllerActive(outcome->active, outcome->group, screen, duration, date + duration);
    // Remembered with the date of the change, not of the catch-up, so that the next one starts
    // from where this one ended. The list names this display alone, since an empty one would stand
    // for all of them.
    _rememberEffectGroup(*outcome->group, outcome->active, outcome->date, QVPlistArray{static_cast<qint64>(screen)});
}
