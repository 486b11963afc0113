#include "App/TXAppController.h"

#include "App/TXAppControllerShared.h"
#include "App/TXConflictingApplications.h"
#include "Displays/TXDisplayServer.h"
#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "Foundation/QVUserDefaults.h"
#include "HotKeys/GKHotKeyCenter.h"
#include "Menus/TXAppModeControl.h"
#include "Menus/TXEffectListMenuManager.h"
#include "Menus/TXStatusItem.h"
#include "Preferences/QVAboutBoxController.h"
#include "Preferences/QVWebStoreUpdateManager.h"
#include "Preferences/TXPreferencesController.h"
#include "ProfileManager/TXProfileManager.h"
#include "ScreenGamma/QVColorProfileFiles.h"
#include "Screens/TXEffectTimer.h"
#include "Screens/TXScreenManager.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace TXAppControllerShared;

namespace {

const QString kActivateAtLaunch = QStringLiteral("ActivateAtLaunch");
const QString kApplyToColorProfile = QStringLiteral("ApplyToColorProfile");
const QString kContinuouslyApply = QStringLiteral("ContinuouslyApply");
const QString kDeactivateForScreenSaver = QStringLiteral("TXDeactivateForScreenSaver");
const QString kShowStatusItem = QStringLiteral("ShowStatusItem");
const QString kEffectActive = QStringLiteral("EffectActive");
const QString kFluxWarned = QStringLiteral("QVFluxWarned");
// Linux has no window restoration: the preferences window's visibility at quit is kept with the
// settings, so the window comes back with the next launch (also after logging out with it open).
const QString kPreferenceWindowVisible = QStringLiteral("PreferenceWindowVisible");

constexpr double kContinuousApplyInterval = 6.0;
constexpr double kContinuousApplyTolerance = 1.5;

// Wayland has no display profiles that a program can set: then nothing is written, whatever the
// setting says, and the setting itself is kept for sessions that have them.
bool displaysHaveProfiles()
{
    const TXDisplayServer *server = TXDisplayServer::shared();
    return !server || server->supportsColorProfiles();
}

QString activateItemTitle(bool active)
{
    return active ? QVLocalizedString("Deactivate Tenebrix") : QVLocalizedString("Activate Tenebrix");
}

} // namespace

TXAppController::TXAppController(QObject *parent)
    : QObject(parent)
{
}

TXAppController::~TXAppController()
{
    delete _noEffectAlert.data();
    _preferenceController.reset();
    QVNotificationCenter::defaultCenter().removeObserver(this);
    if (_reconfigurationCallback && TXDisplayServer::shared())
        TXDisplayServer::shared()->removeReconfigurationCallback(_reconfigurationCallback);
    for (auto *timers : {&_activationTimers, &_deactivationTimers}) {
        for (auto &[group, timer] : *timers)
            timer->invalidate();
    }
    for (const auto &timer : {_continuousApplyTimer, _hotKeyDelayTimer, _hotKeyTimer, _trayCheckTimer}) {
        if (timer)
            timer->invalidate();
    }
}

// --- Start-up and quit -----------------------------------------------------------------------

void TXAppController::applicationDidFinishLaunching()
{
    showEffectAtLaunch();
    finishLaunching();
}

void TXAppController::showEffectAtLaunch()
{
    QVSetAboutBoxBackgroundColor(QColor::fromRgbF(0.81f, 0.81f, 0.84f, 1.0f));
    _warnAboutConflictingApplication();
    QString updaterError;
    if (!QVWebStoreUpdateManager::sharedUpdateManager().startUpdater(&updaterError)) {
        QMessageBox alert(QMessageBox::Warning, QStringLiteral("Tenebrix Pro"),
                          QVLocalizedStringFromTable("The updater failed to start.", "QVWebStoreUpdate"));
        alert.setInformativeText(updaterError);
        alert.exec();
    }
    initDefaults();
    _reportDamagedSettings();
    screenManager().restoreProfilesLeftByAnEarlierRun();
    screenManager().setColorProfileManagementEnabled(defaults().boolForKey(kApplyToColorProfile)
                                                     && displaysHaveProfiles());
    _globalEffect = library().groups().empty() ? nullptr : library().groups().front();
    if (defaults().boolForKey(kActivateAtLaunch) && !defaults().boolForKey(kEffectActive))
        setEffectActive(true, true);
    else
        setEffectActive(defaults().boolForKey(kEffectActive), false);
}

void TXAppController::finishLaunching()
{
    // Nobody sees the menu before the tray shows, and its first widget sets up the style: after
    // the displays.
    _buildStatusMenu();
    warnIfNoEffects();
    _statusItemReady = true;
    updateHotKey();
    updateStatusItem();
    refreshTimerActivationDeactivation();

    auto &center = QVNotificationCenter::defaultCenter();
    center.addObserver(this, TXEffectGroupDidChangeNotification, nullptr,
                       [this](const QVNotification &) { refreshTimerActivationDeactivation(); });
    center.addObserver(this, TXSunriseSunsetCalculator::LocationChangedNotification, nullptr,
                       [this](const QVNotification &) { refreshTimerActivationDeactivation(); });
    center.addObserver(this, TXScreenManagerEffectStateDidChange, nullptr,
                       [this](const QVNotification &) { emit effectStateChanged(); });

    _statusMenuScreenOptionManager =
        std::make_unique<TXEffectListMenuManager>(_statusMenu.get(), _statusEffectListSeparator, 0);

    // A profile service that refuses or is missing is said once a run where people look; the
    // preferences window says it beside the option for as long as it lasts.
    center.addObserver(this, TXProfileManager::ServiceProblemDidChangeNotification, nullptr,
                       [this](const QVNotification &) {
                           const QString problem = TXProfileManager::sharedProfileManager().serviceProblem();
                           if (problem.isEmpty() || _profileServiceProblemReported)
                               return;
                           _profileServiceProblemReported = true;
                           emit userNotice(QVLocalizedString("Color profiles are not being set"), problem);
                       });

    // Another program (or colord) loading a new profile also loads its table: put ours back.
    center.addObserver(this, TXDisplayColorSpaceDidChangeNotification, nullptr,
                       [this](const QVNotification &) { colorSpaceDidChange(); });

    if (TXDisplayServer *server = TXDisplayServer::shared()) {
        _reconfigurationCallback = server->addReconfigurationCallback(
            [this](TXDisplayID, std::uint32_t flags) { _displayReconfigured(flags); });
    }

    // A display that does not take our tables is a failure the user must hear of, whenever it is
    // found: at the first table, when another program takes the display over later, or when an
    // effect is switched on.
    center.addObserver(this, TXDisplayRefusalDidChangeNotification, nullptr,
                       [this](const QVNotification &) { _tellRefusals(); });
    center.addObserver(this, TXScreenManagerEffectStateDidChange, nullptr,
                       [this](const QVNotification &) { _tellRefusals(); });

    if (library().createdFirstEffectOnInitialization() && _globalEffect)
        screenManager().activateEffectGroup(_globalEffect, TXTransitionNone, QVClock::shared().now());
    _launched = true;
    _tellRefusals();
    if (defaults().boolForKey(kPreferenceWindowVisible))
        openPreferences();
}

void TXAppController::_tellRefusals()
{
    TXDisplayServer *server = TXDisplayServer::shared();
    if (!server || !screenManager().screenManagementEnabled() || _terminated)
        return;
    for (TXDisplayID display : TXOnlineDisplayList()) {
        const QString why = server->refusal(display);
        // Once per cause: the same display refusing for the same reason is said once a run.
        if (why.isEmpty() || !_toldRefusals.insert({display, why}).second)
            continue;
        QString name = server->displayName(display);
        if (name.isEmpty())
            name = QString::number(display);
        const QString body = QVLocalizedString("%1 does not show the effect: %2.").arg(name, why);
        std::fprintf(stderr, "tenebrix-pro: %s\n", qPrintable(body));
        emit userNotice(QVLocalizedString("A display refused the effect"), body);
    }
}

void TXAppController::applicationWillTerminate()
{
    if (_terminated)
        return;
    _terminated = true;
    defaults().setBool(kPreferenceWindowVisible, _preferenceController && _preferenceController->isWindowLoaded()
                                                     && _preferenceController->window()->isVisible());
    if (_reconfigurationCallback && TXDisplayServer::shared())
        TXDisplayServer::shared()->removeReconfigurationCallback(_reconfigurationCallback);
    _reconfigurationCallback = 0;
    GKHotKeyCenter::sharedHotKeyCenter()->unregisterAllHotKeys();
    screenManager().setScreenManagementEnabled(false);
    // Background writes still in flight would put files back after the deletion.
    QVColorProfileWaitForPendingWrites();
    QVColorProfileDeleteAll();
    TXProfileManager::sharedProfileManager().waitUntilNoPendingProfile();
    if (TXDisplayServer *server = TXDisplayServer::shared())
        server->restoreColorSyncSettings();
    defaults().synchronize();
}

void TXAppController::applicationShouldHandleReopen()
{
    openPreferences();
}

bool TXAppController::openFile(const QString &path, QString *error)
{
    return preferencesController()->openEffectFile(path, error);
}

// --- Windows ---------------------------------------------------------------------------------

TXPreferencesController *TXAppController::preferencesController()
{
    if (!_preferenceController) {
        TXPreferencesController::Shell shell;
        shell.toggleGlobalEffect = [this] { toggleGlobalEffect(); };
        shell.quit = [this] { emit quitRequested(); };
        shell.notify = [this](const QString &summary, const QString &body) { emit userNotice(summary, body); };
        _preferenceController = std::make_unique<TXPreferencesController>(shell);
    }
    return _preferenceController.get();
}

void TXAppController::openPreferences()
{
    TXPreferencesController *controller = preferencesController();
    controller->showWindow();
    controller->setActivateItemTitle(effectActive());
    TXAppModeShowWindow(controller->window());
}

void TXAppController::warnIfNoEffects()
{
    if (!_globalEffect || _didCheckForNoEffectsAtStartup)
        return;
    _didCheckForNoEffectsAtStartup = true;
    if (library().hasGroupWithEffectSelected() || _preferenceController)
        return;
    // Not blocking: the launch goes on while the question is open.
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tenebrix Pro"),
                                  QVLocalizedString("No effect has been chosen."));
    alert->setInformativeText(QVLocalizedString(
        "You should check at least one box in the preference panel relating to the screen effect, or Tenebrix Pro "
        "will have no visible effect on your screen."));
    QPushButton *open = alert->addButton(QVLocalizedString("Open preferences..."), QMessageBox::AcceptRole);
    QPushButton *cancel = alert->addButton(QVLocalizedString("Cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(open);
    alert->setEscapeButton(cancel);
    alert->setObjectName(QStringLiteral("TXNoEffectWarning"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, this, [this, alert, open] {
        if (alert->clickedButton() == open)
            openPreferences();
    });
    _noEffectAlert = alert;
    alert->open();
}

void TXAppController::_warnAboutConflictingApplication()
{
    if (defaults().boolForKey(kFluxWarned))
        return;
    const QString other = TXConflictingApplications::find(QDBusConnection::sessionBus());
    if (other.isEmpty())
        return;
    const QString own = QStringLiteral("Tenebrix Pro");
    QMessageBox alert(QMessageBox::Critical, own,
                      QVLocalizedStringFromTable("%@ is present on this computer.", "QVFluxCheck")
                          .replace(QStringLiteral("%@"), other));
    alert.setInformativeText(QVLocalizedStringFromTable("[%1$@ installed, might interfer %2$@.]", "QVFluxCheck")
                                 .replace(QStringLiteral("%1$@"), own)
                                 .replace(QStringLiteral("%2$@"), other));
    QPushButton *continueButton =
        alert.addButton(QVLocalizedStringFromTable("Continue", "QVFluxCheck"), QMessageBox::AcceptRole);
    QPushButton *quitButton = alert.addButton(QVLocalizedStringFromTable("Quit", "QVFluxCheck"), QMessageBox::RejectRole);
    alert.setDefaultButton(continueButton);
    alert.exec();
    if (alert.clickedButton() == quitButton)
        emit quitRequested();
    defaults().setBool(kFluxWarned, true);
    defaults().synchronize();
}

void TXAppController::_reportDamagedSettings()
{
    // The store has already put the damaged file aside; say where, once, rather than let the
    // effects vanish without a word.
    library(); // reading the effects may find more to report
    const QString problem = defaults().loadProblem();
    if (!problem.isEmpty())
        emit userNotice(QVLocalizedString("Tenebrix Pro could not read its settings"), problem);
}

void TXAppController::_buildStatusMenu()
{
    if (_statusMenu)
        return;
    _statusMenu = std::make_unique<QMenu>();
    _statusActivateItem = _statusMenu->addAction(activateItemTitle(effectActive()));
    connect(_statusActivateItem, &QAction::triggered, this, [this] { toggleGlobalEffect(); });
    _statusEffectListSeparator = _statusMenu->addSeparator();
    _statusMenu->addSeparator();
    _preferenceStatusMenuItem = _statusMenu->addAction(QVLocalizedString("Preferences…"));
    connect(_preferenceStatusMenuItem, &QAction::triggered, this, [this] { openPreferences(); });
    _checkForUpdatesStatusMenuItem = QVCheckForUpdatesMenuItem(_statusMenu.get());
    _statusMenu->addAction(_checkForUpdatesStatusMenuItem);
    _aboutStatusMenuItem = _statusMenu->addAction(QVLocalizedString("About Tenebrix Pro"));
    connect(_aboutStatusMenuItem, &QAction::triggered, this, [this] { openAboutBox(); });
    QAction *quit = _statusMenu->addAction(QVLocalizedString("Quit Tenebrix Pro"));
    connect(quit, &QAction::triggered, this, [this] { emit quitRequested(); });
}

void TXAppController::openAboutBox()
{
    QVAboutBoxController *about = QVShowAboutBox();
    TXAppModeShowWindow(about->window());
}

// --- The global switch -----------------------------------------------------------------------

bool TXAppController::effectActive() const
{
    return screenManager().screenManagementEnabled();
}

void TXAppController::setEffectActive(bool active, bool saveState)
{
    if (saveState && defaults().boolForKey(kEffectActive) != active)
        defaults().setBool(kEffectActive, active);
    screenManager().setScreenManagementEnabled(active);
    if (_statusActivateItem)
        _statusActivateItem->setText(activateItemTitle(active));
    if (_preferenceController)
        _preferenceController->setActivateItemTitle(active);
    if (active) {
        _observingScreenSaverStart = true;
    } else {
        _observingScreenSaverStart = false;
        _observingScreenSaverStop = false;
    }
    updateApplyTimer();
    updateStatusItemImage(active);
    emit effectStateChanged();
}

void TXAppController::toggleGlobalEffect()
{
    setEffectActive(!effectActive(), true);
}

void TXAppController::screenSaverDidStart()
{
    if (!_observingScreenSaverStart || !defaults().boolForKey(kDeactivateForScreenSaver))
        return;
    setEffectActive(false, false);
    _observingScreenSaverStop = true;
}

void TXAppController::screenSaverDidStop()
{
    if (!_observingScreenSaverStop)
        return;
    _observingScreenSaverStop = false;
    setEffectActive(true, false);
}

// --- Settings --------------------------------------------------------------------------------

void TXAppController::initDefaults()
{
    defaults().registerDefaults({
        {kActivateAtLaunch, true},
        {kApplyToColorProfile, true},
        {kContinuouslyApply, true},
        {kDeactivateForScreenSaver, false},
        {kShowStatusItem, 0},
        {kShowHotKeyOverlay, true},
    });
    auto &center = QVNotificationCenter::defaultCenter();
    center.addObserver(this, QVUserDefaults::DidChangeNotification, nullptr,
                       [this](const QVNotification &) { defaultsDidChange(); });
    center.addObserver(this, QVUserDefaults::DidChangeNotification, nullptr,
                       [this](const QVNotification &) { updateApplyTimer(); });
}

void TXAppController::defaultsDidChange()
{
    updateHotKey();
    updateStatusItem();
    // While the screen saver pauses the effect, the stored switch only says what comes back when
    // it stops; switched off meanwhile, nothing comes back.
    const bool stored = defaults().boolForKey(kEffectActive);
    if (!(stored && _observingScreenSaverStop))
        setEffectActive(stored, false);
    screenManager().setColorProfileManagementEnabled(defaults().boolForKey(kApplyToColorProfile)
                                                     && displaysHaveProfiles());
}

void TXAppController::updateApplyTimer()
{
    if (effectActive() && defaults().boolForKey(kContinuouslyApply)) {
        if (!_continuousApplyTimer) {
            _continuousApplyTimer = TXEffectTimer::scheduledEffectTimerWithTimeInterval(
                kContinuousApplyInterval, [this](TXEffectTimer &) { updateEffect(); }, QVariant(), true,
                kContinuousApplyTolerance);
        }
        return;
    }
    if (_continuousApplyTimer) {
        _continuousApplyTimer->invalidate();
        _continuousApplyTimer.reset();
    }
}

void TXAppController::applicationDidTerminate()
{
    if (_launched)
        updateEffect();
}

void TXAppController::updateEffect()
{
    screenManager().updateEffect();
}

void TXAppController::_displayReconfigured(std::uint32_t flags)
{
    // Connected displays get their state from the screen manager; the redraw just after serves
    // them as it serves a new mode.
    if (!(flags & (TXDisplayServer::SetMode | TXDisplayServer::Added | TXDisplayServer::Enabled)))
        return;
    updateEffect();
    // Drivers may load their own ramp once the new mode is up; draw again just after.
    TXEffectTimer::scheduledEffectTimerWithTimeInterval(
        0.05, [this](TXEffectTimer &) { updateEffect(); }, QVariant(), false, 0.005);
}

// --- Tray ------------------------------------------------------------------------------------

void TXAppController::updateStatusItem()
{
    if (!_statusItemReady)
        return;
    // Without a Dock, the tray icon is the one way to reach the program, in either presence:
    // "ShowStatusItem" only decides whether the program's windows show in the taskbar.
    if (!_statusItem) {
        _statusItem = std::make_unique<TXStatusItem>(_statusMenu.get());
        updateStatusItemImage(effectActive());
        // At login the panel may come up after us. With one already there, nothing is left to
        // check and the program stays asleep.
        if (!TXStatusItem::isTrayAvailable())
            _trayCheckTimer = TXEffectTimer::scheduledEffectTimerWithTimeInterval(
                TrayGracePeriod, [this](TXEffectTimer &) { _checkTrayPresence(); }, QVariant(), false, 0.5);
    }
    if (defaults().integerForKey(kShowStatusItem) == 1)
        TXAppModeSetUIElement();
    else
        TXAppModeSetForeground();
}

void TXAppController::_checkTrayPresence()
{
    _trayCheckTimer.reset();
    if (_trayAbsenceReported || TXStatusItem::isTrayAvailable())
        return;
    // Without a tray the program would run unseen: its window is the way in (a second start
    // opens it again).
    _trayAbsenceReported = true;
    openPreferences();
}

void TXAppController::updateStatusItemImage(bool active)
{
    if (_statusItem)
        _statusItem->setImageName(TXStatusItem::imageNameForActive(active));
}
