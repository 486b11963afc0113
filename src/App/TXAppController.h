#pragma once

#include "Foundation/QVDate.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class GKHotKey;
class QAction;
class QMenu;
class QWidget;
class TXEffectGroup;
class TXEffectListMenuManager;
class TXEffectTimer;
class TXPreferencesController;
class TXStatusItem;

// The adjustment hot keys, in registration order.
enum class TXHotKeyAdjustment {
    DimDarker,
    DimBrighter,
    TintLessVivid,
    TintMoreVivid,
    TintShiftLeft,
    TintShiftRight,
    ToggleInvert,
    ToggleOverexposure,
    ToggleHDTVLuminance,
    CycleActiveEffects,
};

// The application's main controller: start-up and quit, the global switch, settings changes,
// periodic re-application, the screen saver, the tray icon and its menu, the hot-key actions
// (TXAppControllerHotKeys.cpp) and the schedule timers (TXAppControllerSchedule.cpp). Main thread
// only.
class TXAppController : public QObject
{
    Q_OBJECT

public:
    explicit TXAppController(QObject *parent = nullptr);
    ~TXAppController() override;

    void applicationDidFinishLaunching();
    // The start-up sequence in two halves: up to the global switch, which puts the effect on the
    // displays, and the rest. The program sets up what the displays do not need (key grabs, the
    // session's watchers) in between, so that the effect shows sooner.
    void showEffectAtLaunch();
    void finishLaunching();
    void applicationWillTerminate();
    // A second start of the program, or the launcher, asks the running one to show itself.
    void applicationShouldHandleReopen();
    // An effect document handed to the program (a file manager, a second start): added as a new
    // effect and switched on. False, with the reason, when it is not an effect document.
    bool openFile(const QString &path, QString *error = nullptr);

    // Windows.
    TXPreferencesController *preferencesController();
    bool hasPreferencesController() const { return _preferenceController != nullptr; }
    void openPreferences();
    // Once per run: no effect has any transform, so nothing would show.
    void warnIfNoEffects();

    void openAboutBox();

    // The global switch.
    bool effectActive() const;
    void setEffectActive(bool active, bool saveState);
    void toggleGlobalEffect();
    std::shared_ptr<TXEffectGroup> currentEffect() const { return _globalEffect; }

    void screenSaverDidStart();
    void screenSaverDidStop();
    // The colour profiles of the displays changed behind our back.
    void colorSpaceDidChange() { updateEffect(); }
    // Another program ended: it may have put the displays' own tables back on its way out.
    void applicationDidTerminate();

    void initDefaults();
    void defaultsDidChange();
    void updateApplyTimer();
    void updateEffect();
    void updateStatusItem();
    void updateStatusItemImage(bool active);

    // Hot keys.
    void updateHotKey();
    void toggleSpecificEffectByHotKey(const std::shared_ptr<TXEffectGroup> &effect);
    void performAdjustment(TXHotKeyAdjustment adjustment);  // one handler run
    // The adjustment as a key pressed and released at once (tenebrixctl adjust): one step, no
    // repetition. Answers the effect it acted on (for the cycle: the one selected now), or none.
    std::shared_ptr<TXEffectGroup> tapAdjustment(TXHotKeyAdjustment adjustment);
    void _startHotKey(TXHotKeyAdjustment adjustment);
    void _stopHotKey();
    std::shared_ptr<TXEffectGroup> hotKeySelectedEffect();
    // The hot key stored under a base name ("TXDimDarkerHotKey"), or none.
    static std::shared_ptr<GKHotKey> hotKeyForBaseName(const QString &baseName);
    static QString baseNameForAdjustment(TXHotKeyAdjustment adjustment);

    // Schedules.
    void refreshTimerActivationDeactivation();
    void _updateActivationTimerForEffectGroup(const std::shared_ptr<TXEffectGroup> &group, QVDate date);
    void _updateDeactivationTimerForEffectGroup(const std::shared_ptr<TXEffectGroup> &group, QVDate date);
    // Every timer rebuilt after the screens caught up with the schedules at `date`.
    void _catchUpSchedulesAtDate(QVDate date, int transition);
    // False when the timer fired late or after the clock was set: the catch-up has then run in
    // its place.
    bool _timerFiredOnItsOwn(const TXEffectTimer &timer);
    // The timers carry their group; a group's pending timers keep it until they fire or are replaced.
    void _timerActivation(TXEffectTimer &timer, const std::shared_ptr<TXEffectGroup> &group);
    void _timerDeactivation(TXEffectTimer &timer, const std::shared_ptr<TXEffectGroup> &group);
    QVOptionalDate activationTimerDate(const TXEffectGroup *group) const;
    QVOptionalDate deactivationTimerDate(const TXEffectGroup *group) const;

    // Menu and tray, for the shell and for tests.
    QMenu *statusMenu() const { return _statusMenu.get(); }
    QAction *statusActivateItem() const { return _statusActivateItem; }
    QAction *preferenceStatusMenuItem() const { return _preferenceStatusMenuItem; }
    QAction *aboutStatusMenuItem() const { return _aboutStatusMenuItem; }
    QAction *checkForUpdatesStatusMenuItem() const { return _checkForUpdatesStatusMenuItem; }
    bool hasStatusItem() const { return _statusItem != nullptr; }
    bool hasContinuousApplyTimer() const { return _continuousApplyTimer != nullptr; }
    bool isRepeatingHotKey() const { return _hotKeySelector.has_value(); }

    // How long the tray may take to come up at login before its absence opens the window.
    static constexpr double TrayGracePeriod = 5.0;

signals:
    void effectStateChanged();
    void quitRequested();
    // Something the user must hear of, whether or not there is a tray or a window to show it.
    void userNotice(const QString &summary, const QString &body);

private:
    void _buildStatusMenu();
    void _warnAboutConflictingApplication();
    // Says every display that refuses our tables, once for each display and reason.
    void _tellRefusals();
    void _reportDamagedSettings();
    void _checkTrayPresence();
    void _displayReconfigured(std::uint32_t flags);
    void _showOverlay(const std::optional<QString> &message, std::optional<double> value,
                      const std::shared_ptr<TXEffectGroup> &group);

    std::shared_ptr<TXEffectGroup> _globalEffect;
    std::shared_ptr<TXEffectGroup> _hotKeySelectedEffect;
    std::shared_ptr<TXEffectTimer> _continuousApplyTimer;
    std::map<const TXEffectGroup *, std::shared_ptr<TXEffectTimer>> _activationTimers;
    std::map<const TXEffectGroup *, std::shared_ptr<TXEffectTimer>> _deactivationTimers;
    std::unique_ptr<QMenu> _statusMenu;
    QAction *_statusActivateItem = nullptr;
    QAction *_statusEffectListSeparator = nullptr;
    QAction *_aboutStatusMenuItem = nullptr;
    QAction *_checkForUpdatesStatusMenuItem = nullptr;
    std::unique_ptr<TXEffectListMenuManager> _statusMenuScreenOptionManager;
    std::unique_ptr<TXStatusItem> _statusItem;
    std::shared_ptr<TXEffectTimer> _trayCheckTimer;
    bool _trayAbsenceReported = false;
    bool _profileServiceProblemReported = false;
    QAction *_preferenceStatusMenuItem = nullptr;
    std::unique_ptr<TXPreferencesController> _preferenceController;
    bool _didCheckForNoEffectsAtStartup = false;
    QPointer<QWidget> _noEffectAlert;
    bool _statusItemReady = false;
    bool _observingScreenSaverStart = false;
    bool _observingScreenSaverStop = false;
    int _reconfigurationCallback = 0;
    bool _launched = false;
    bool _terminated = false;
    std::set<std::pair<std::uint32_t, QString>> _toldRefusals;

    // The hot keys as last registered: an effect's own key (its group) or an adjustment's.
    struct HotKeyBinding
    {
        std::weak_ptr<TXEffectGroup> group;
        std::optional<TXHotKeyAdjustment> adjustment;
        std::uint16_t keyCode = 0;
        std::uint64_t modifierFlags = 0;
        bool operator==(const HotKeyBinding &other) const;
    };
    std::optional<std::vector<HotKeyBinding>> _hotKeyBindings;
    std::vector<std::shared_ptr<GKHotKey>> _ownHotKeys;  // those the system granted

    // Hot-key repetition.
    std::optional<TXHotKeyAdjustment> _hotKeySelector;
    std::shared_ptr<TXEffectTimer> _hotKeyDelayTimer;
    std::shared_ptr<TXEffectTimer> _hotKeyTimer;
    bool _handlingHotKey = false;
};
