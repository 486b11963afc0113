#pragma once

#include "Displays/TXDisplayServer.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVPlistValue.h"
#include "Screens/TXRememberedScreenState.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TXEffectGroup;
class TXEffectTimer;
class TXScreenController;

enum TXTransition : int {
    TXTransitionNone = 0,
    TXTransitionManual = 1,
    TXTransitionTimer = 2,
};

// Posted with the manager as object after every activation, deactivation and catch-up.
extern const QString TXScreenManagerEffectStateDidChange;

// Decides which effect is on on which display: turns requests into per-display orders with their
// fades, remembers every change (TXRememberedScreenState) so that it survives restarts, catches
// the displays up with the schedules, and drives every fade from one refresh timer. Main thread only.
class TXScreenManager
{
public:
    static TXScreenManager &sharedScreenManager();
    static void resetSharedScreenManager();  // tests: the next call makes a fresh one

    TXScreenManager();
    ~TXScreenManager();
    TXScreenManager(const TXScreenManager &) = delete;
    TXScreenManager &operator=(const TXScreenManager &) = delete;

    void activateEffectGroup(const std::shared_ptr<TXEffectGroup> &group, int transition, QVDate date);
    void deactivateEffectGroup(const std::shared_ptr<TXEffectGroup> &group, int transition, QVDate date);
    void toggleEffectGroup(const std::shared_ptr<TXEffectGroup> &group, int transition, QVDate date);
    // -1 on for some of its displays, 0 off, 1 on; from the remembered records.
    int combinedStateForEffectGroup(const TXEffectGroup &group) const;
    std::vector<std::shared_ptr<TXEffectGroup>> activeEffectGroups() const;
    void displayOverlayMessage(const std::optional<QString> &message, std::optional<double> value,
                               const std::shared_ptr<TXEffectGroup> &group);

    void updateEffect();
    void startQuickRefreshForDuration(double seconds);

    bool screenManagementEnabled() const { return _screenManagementEnabled; }
    void setScreenManagementEnabled(bool enabled);
    bool colorProfileManagementEnabled() const { return _colorProfileManagementEnabled; }
    void setColorProfileManagementEnabled(bool enabled);

    void fastForwardAndUpdateEffectToDate(QVDate date, int transition);

    // At start: every online display that still carries a profile of ours (an earlier run did not
    // get to quit) is asked back to its own, whether or not profiles are used now.
    void restoreProfilesLeftByAnEarlierRun();

    // The controllers, in order of creation; none while screen management is off.
    const std::optional<std::vector<std::shared_ptr<TXScreenController>>> &screenControllers() const
    {
        return _screenControllers;
    }
    bool hasTransitionTimer() const { return _transitionTimer != nullptr; }
    double transitionTimerInterval() const { return _transitionTimerInterval; }

    // Internal steps, public for the catch-up's tests.
    void _setAllScreenControllersActive(bool active, const std::shared_ptr<TXEffectGroup> &group, double duration,
                                        QVDate targetDate);
    void _clearEffectOnScreenControllersNotInList(const std::vector<TXDisplayID> &screens, double duration,
                                                  QVDate targetDate);
    void _setScreenControllerActive(bool active, const std::shared_ptr<TXEffectGroup> &group, TXDisplayID screen,
                                    double duration, QVDate targetDate);
    std::shared_ptr<TXScreenController> _screenControllerForScreenID(TXDisplayID screen);
    void _rebuildAndFastForwardScreenControllersToDate(QVDate date, int transition);

    // The records under "ScreenState" (TXRememberedScreenState).
    void _rememberEffectGroup(const TXEffectGroup &group, bool active, QVDate date, const QVPlistArray &screenIDs)
    {
        TXRememberedScreenState::_rememberEffectGroup(group, active, date, screenIDs);
    }
    void _forgetSettingsForUnlistedScreenIDs(const QVPlistArray &screenIDs)
    {
        TXRememberedScreenState::_forgetSettingsForUnlistedScreenIDs(screenIDs);
    }
    // Orders the display what the catch-up decided and keeps that as its own record.
    void _fastForwardScreenController(const std::shared_ptr<TXScreenController> &controller, QVDate date,
                                      int transition);

private:
    void _didUpdateEffects(const void *group);
    void _stopTransitionTimer();
    // Displays connected, back or gone while the effects are on get their state in the same
    // refresh: the window server is followed from the first switch-on.
    void _followDisplayServer();
    void _displayReconfigured(TXDisplayID screen, std::uint32_t flags);
    // Fades run on the monotonic clock's time: a wall clock set while one runs moves its end
    // along, so that it neither freezes (set back) nor jumps to its end (set forward).
    void _followWallClock();

    std::optional<std::vector<std::shared_ptr<TXScreenController>>> _screenControllers;
    std::shared_ptr<TXEffectTimer> _transitionTimer;
    double _transitionTimerInterval = 0;
    QVOptionalDate _quickRefreshEndDate;
    struct ClockReading
    {
        QVDate wall;
        double monotonic;
    };
    std::optional<ClockReading> _lastClockReading;
    bool _screenManagementEnabled = false;
    bool _colorProfileManagementEnabled = false;
    TXDisplayServer *_followedServer = nullptr;
    int _reconfigurationCallback = 0;
    // The server may keep the callback longer than the manager lives; it checks this first.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The online displays (at most 10) in the server's order; empty when it cannot be asked.
std::vector<TXDisplayID> TXOnlineDisplayList();
// "Screen 1, 3" for the online displays in the list, by position; "No Screen" when none is.
QString TXScreenSetDescription(const std::vector<TXDisplayID> &screens);
// Duration of a transition kind for a group.
double TXTransitionDuration(const TXEffectGroup &group, int transition);
