#include "App/TXAppController.h"

#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVAssert.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "Foundation/QVUserDefaults.h"
#include "HotKeys/GKHotKey.h"
#include "HotKeys/GKHotKeyCenter.h"
#include "Menus/TXAppModeControl.h"
#include "Menus/TXEffectListMenuManager.h"
#include "Menus/TXStatusItem.h"
#include "ProfileManager/TXProfileManager.h"
#include "ScreenGamma/QVColorProfileFiles.h"
#include "Screens/TXDisplayServer.h"
#include "Screens/TXEffectTimer.h"
#include "Screens/TXScreenManager.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

const QString kActivateAtLaunch = QStringLiteral("ActivateAtLaunch");
const QString kApplyToColorProfile = QStringLiteral("ApplyToColorProfile");
const QString kContinuouslyApply = QStringLiteral("ContinuouslyApply");
const QString kDeactivateForScreenSaver = QStringLiteral("TXDeactivateForScreenSaver");
const QString kShowStatusItem = QStringLiteral("ShowStatusItem");
const QString kShowHotKeyOverlay = QStringLiteral("TXShowHotKeyOverlay");
const QString kEffectActive = QStringLiteral("EffectActive");
const QString kFluxWarned = QStringLiteral("QVFluxWarned");

// The screen-tint tool whose gamma changes fight ours when both run.
const QString kConflictingApplicationDesktopID = QStringLiteral("redshift-gtk.desktop");

constexpr double kContinuousApplyInterval = 6.0;
constexpr double kContinuousApplyTolerance = 1.5;
constexpr double kHotKeyRepeatDelay = 0.3;
constexpr double kHotKeyRepeatInterval = 0.1;
constexpr double kDeactivationOffset = 0.00001;

QVUserDefaults &defaults()
{
    return QVUserDefaults::standardUserDefaults();
}

TXScreenManager &screenManager()
{
    return TXScreenManager::sharedScreenManager();
}

TXEffectManager &library()
{
    return TXEffectManager::sharedEffectManager();
}

const TXHotKeyAdjustment kAdjustments[] = {
    TXHotKeyAdjustment::DimDarker,          TXHotKeyAdjustment::DimBrighter,
    TXHotKeyAdjustment::TintLessVivid,      TXHotKeyAdjustment::TintMoreVivid,
    TXHotKeyAdjustment::TintShiftLeft,      TXHotKeyAdjustment::TintShiftRight,
    TXHotKeyAdjustment::ToggleInvert,       TXHotKeyAdjustment::ToggleOverexposure,
    TXHotKeyAdjustment::ToggleHDTVLuminance, TXHotKeyAdjustment::CycleActiveEffects,
};

} // namespace

TXAppController::TXAppController(QObject *parent)
    : QObject(parent)
{
}

TXAppController::~TXAppController()
{
    QVNotificationCenter::defaultCenter().removeObserver(this);
    if (_reconfigurationCallback && TXDisplayServer::shared())
        TXDisplayServer::shared()->removeReconfigurationCallback(_reconfigurationCallback);
    for (auto *timers : {&_activationTimers, &_deactivationTimers}) {
        for (auto &[group, timer] : *timers)
            timer->invalidate();
    }
    for (const auto &timer : {_continuousApplyTimer, _hotKeyDelayTimer, _hotKeyTimer}) {
        if (timer)
            timer->invalidate();
    }
}

// --- Start-up and quit -----------------------------------------------------------------------

void TXAppController::applicationDidFinishLaunching()
{
    _warnAboutConflictingApplication();
    _buildStatusMenu();
    initDefaults();
    screenManager().setColorProfileManagementEnabled(defaults().boolForKey(kApplyToColorProfile));
    _globalEffect = library().groups().empty() ? nullptr : library().groups().front();
    if (defaults().boolForKey(kActivateAtLaunch) && !defaults().boolForKey(kEffectActive))
        setEffectActive(true, true);
    else
        setEffectActive(defaults().boolForKey(kEffectActive), false);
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

    // Another program (or colord) loading a new profile also loads its table: put ours back.
    center.addObserver(this, TXDisplayColorSpaceDidChangeNotification, nullptr,
                       [this](const QVNotification &) { colorSpaceDidChange(); });

    if (TXDisplayServer *server = TXDisplayServer::shared()) {
        _reconfigurationCallback = server->addReconfigurationCallback(
            [this](TXDisplayID, std::uint32_t flags) { _displayReconfigured(flags); });
    }

    if (library().createdFirstEffectOnInitialization() && _globalEffect)
        screenManager().activateEffectGroup(_globalEffect, TXTransitionNone, QVClock::shared().now());
    _launched = true;
}

void TXAppController::applicationWillTerminate()
{
    if (_terminated)
        return;
    _terminated = true;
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
    // Until there is a preferences window, the menu is what there is to show.
    if (_statusMenu)
        _statusMenu->popup(QCursor::pos());
}

void TXAppController::_warnAboutConflictingApplication()
{
    if (defaults().boolForKey(kFluxWarned))
        return;
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, kConflictingApplicationDesktopID);
    if (entry.isEmpty())
        return;
    const QString other = QFileInfo(kConflictingApplicationDesktopID).completeBaseName();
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

void TXAppController::_buildStatusMenu()
{
    if (_statusMenu)
        return;
    _statusMenu = std::make_unique<QMenu>();
    _statusActivateItem = _statusMenu->addAction(QVLocalizedString("Activate Tenebrix"));
    connect(_statusActivateItem, &QAction::triggered, this, [this] { toggleGlobalEffect(); });
    _statusEffectListSeparator = _statusMenu->addSeparator();
    _statusMenu->addSeparator();
    QAction *quit = _statusMenu->addAction(QVLocalizedString("Quit Tenebrix Pro"));
    connect(quit, &QAction::triggered, this, [this] { emit quitRequested(); });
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
        _statusActivateItem->setText(active ? QVLocalizedString("Deactivate Tenebrix")
                                            : QVLocalizedString("Activate Tenebrix"));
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
    setEffectActive(defaults().boolForKey(kEffectActive), false);
    screenManager().setColorProfileManagementEnabled(defaults().boolForKey(kApplyToColorProfile));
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
    if (!(flags & TXDisplayServer::SetMode))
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
    }
    if (defaults().integerForKey(kShowStatusItem) == 1)
        TXAppModeSetUIElement();
    else
        TXAppModeSetForeground();
}

void TXAppController::updateStatusItemImage(bool active)
{
    if (_statusItem)
        _statusItem->setImageName(TXStatusItem::imageNameForActive(active));
}

// --- Hot keys --------------------------------------------------------------------------------

QString TXAppController::baseNameForAdjustment(TXHotKeyAdjustment adjustment)
{
    switch (adjustment) {
    case TXHotKeyAdjustment::DimDarker: return QStringLiteral("TXDimDarkerHotKey");
    case TXHotKeyAdjustment::DimBrighter: return QStringLiteral("TXDimBrighterHotKey");
    case TXHotKeyAdjustment::TintLessVivid: return QStringLiteral("TXTintLessVividHotKey");
    case TXHotKeyAdjustment::TintMoreVivid: return QStringLiteral("TXTintMoreVividHotKey");
    case TXHotKeyAdjustment::TintShiftLeft: return QStringLiteral("TXTintShiftLeftHotKey");
    case TXHotKeyAdjustment::TintShiftRight: return QStringLiteral("TXTintShiftRightHotKey");
    case TXHotKeyAdjustment::ToggleInvert: return QStringLiteral("TXToggleInvertHotKey");
    case TXHotKeyAdjustment::ToggleOverexposure: return QStringLiteral("TXToggleOverexposureHotKey");
    case TXHotKeyAdjustment::ToggleHDTVLuminance: return QStringLiteral("TXToggleHDTVLuminanceHotKey");
    case TXHotKeyAdjustment::CycleActiveEffects: return QStringLiteral("TXCycleActiveEffectsHotKey");
    }
    return {};
}

std::shared_ptr<GKHotKey> TXAppController::hotKeyForBaseName(const QString &baseName)
{
    const auto code = static_cast<std::uint16_t>(defaults().integerForKey(baseName + QStringLiteral("Code")) & 0xffff);
    const auto flags = static_cast<std::uint64_t>(defaults().integerForKey(baseName + QStringLiteral("Modififers")));
    if (code == 0 && flags == 0)
        return nullptr;
    return GKHotKey::hotKeyWithKeyCode(code, flags);
}

void TXAppController::updateHotKey()
{
    if (_handlingHotKey)
        return;
    GKHotKeyCenter *center = GKHotKeyCenter::sharedHotKeyCenter();
    center->unregisterAllHotKeys();
    for (const auto &group : library().groups()) {
        const std::shared_ptr<GKHotKey> hotKey = group->hotKey();
        if (!hotKey)
            continue;
        std::weak_ptr<TXEffectGroup> weak = group;
        center->registerHotKey(
            hotKey->keyCode(), hotKey->modifierFlags(), this, {}, QString(),
            [this, weak](const GKHotKeyEvent &, const std::any &) {
                if (auto strong = weak.lock())
                    toggleSpecificEffectByHotKey(strong);
            },
            std::any(group));
    }
    for (TXHotKeyAdjustment adjustment : kAdjustments) {
        const std::shared_ptr<GKHotKey> hotKey = hotKeyForBaseName(baseNameForAdjustment(adjustment));
        if (!hotKey)
            continue;
        center->registerHotKey(
            hotKey->keyCode(), hotKey->modifierFlags(), this,
            [this](const GKHotKeyEvent &, const std::any &) { _stopHotKey(); }, QStringLiteral("_stopHotKey"),
            [this, adjustment](const GKHotKeyEvent &event, const std::any &) {
                // A held key repeats through our own timer, not the keyboard's.
                if (!event.isRepeat)
                    performAdjustment(adjustment);
            },
            std::any());
    }
}

void TXAppController::_showOverlay(const std::optional<QString> &message, std::optional<double> value,
                                   const std::shared_ptr<TXEffectGroup> &group)
{
    if (defaults().boolForKey(kShowHotKeyOverlay))
        screenManager().displayOverlayMessage(message, value, group);
}

void TXAppController::toggleSpecificEffectByHotKey(const std::shared_ptr<TXEffectGroup> &effect)
{
    const int state = screenManager().combinedStateForEffectGroup(*effect);
    if (state == 1)
        _showOverlay(QVLocalizedString("Effect Off"), std::nullopt, effect);
    screenManager().toggleEffectGroup(effect, TXTransitionManual, QVClock::shared().now());
    if (state != 1)
        _showOverlay(QVLocalizedString("Effect On"), std::nullopt, effect);
}

std::shared_ptr<TXEffectGroup> TXAppController::hotKeySelectedEffect()
{
    const auto active = screenManager().activeEffectGroups();
    if (_hotKeySelectedEffect && std::find(active.begin(), active.end(), _hotKeySelectedEffect) != active.end())
        return _hotKeySelectedEffect;
    _hotKeySelectedEffect = active.empty() ? nullptr : active.front();
    return _hotKeySelectedEffect;
}

void TXAppController::performAdjustment(TXHotKeyAdjustment adjustment)
{
    _handlingHotKey = true;
    _startHotKey(adjustment);

    if (adjustment == TXHotKeyAdjustment::CycleActiveEffects) {
        const auto active = screenManager().activeEffectGroups();
        auto it = _hotKeySelectedEffect ? std::find(active.begin(), active.end(), _hotKeySelectedEffect) : active.end();
        if (it != active.end())
            _hotKeySelectedEffect = active[(static_cast<size_t>(it - active.begin()) + 1) % active.size()];
        else
            _hotKeySelectedEffect = active.empty() ? nullptr : active.front();
        _showOverlay(std::nullopt, std::nullopt, _hotKeySelectedEffect);
        _handlingHotKey = false;
        return;
    }

    const std::shared_ptr<TXEffectGroup> effect = hotKeySelectedEffect();
    std::optional<QString> message;
    std::optional<double> value;
    if (effect) {
        auto toggle = [&](TXEffect *transform, const char *on, const char *off) {
            transform->setSelected(!transform->isSelected());
            message = QVLocalizedString(transform->isSelected() ? on : off);
        };
        switch (adjustment) {
        case TXHotKeyAdjustment::DimDarker:
        case TXHotKeyAdjustment::DimBrighter: {
            const double step = adjustment == TXHotKeyAdjustment::DimDarker ? -0.05 : 0.05;
            effect->dimEffect()->setLevel(static_cast<float>(static_cast<double>(effect->dimEffect()->level()) + step));
            message = QVLocalizedString("Dimming");
            value = 1.0 + 1.25 * static_cast<double>(effect->dimEffect()->level());
            break;
        }
        case TXHotKeyAdjustment::TintLessVivid:
        case TXHotKeyAdjustment::TintMoreVivid: {
            const double step = adjustment == TXHotKeyAdjustment::TintLessVivid ? -0.05 : 0.05;
            TXColorFilterEffect *tint = effect->colorFilterEffect();
            tint->setVividness(static_cast<float>(static_cast<double>(tint->vividness()) + step));
            message = QVLocalizedString("Vividness");
            value = static_cast<double>(tint->vividness());
            break;
        }
        case TXHotKeyAdjustment::TintShiftLeft:
        case TXHotKeyAdjustment::TintShiftRight: {
            const float step = adjustment == TXHotKeyAdjustment::TintShiftLeft ? -2.0f : 2.0f;
            TXColorFilterEffect *tint = effect->colorFilterEffect();
            tint->setHue(tint->hue() + step);
            message = QVLocalizedString("Hue");
            value = static_cast<double>(tint->hue()) / 360.0 + 0.5;
            break;
        }
        case TXHotKeyAdjustment::ToggleInvert:
            toggle(effect->invertEffect(), "Invert Screen On", "Invert Screen Off");
            break;
        case TXHotKeyAdjustment::ToggleOverexposure:
            toggle(effect->overexposureEffect(), "Overexposure On", "Overexposure Off");
            break;
        case TXHotKeyAdjustment::ToggleHDTVLuminance:
            toggle(effect->hdtvLuminanceEffect(), "HDTV Luminance On", "HDTV Luminance Off");
            break;
        case TXHotKeyAdjustment::CycleActiveEffects:
            break;
        }
    }
    if (message)
        _showOverlay(message, value, _hotKeySelectedEffect);
    _handlingHotKey = false;
}

void TXAppController::_startHotKey(TXHotKeyAdjustment adjustment)
{
    QV_ASSERT_TEXT(_handlingHotKey, "_handlingHotKey == YES", "TXAppController");
    if (_hotKeySelector == adjustment)
        return;
    for (auto *timer : {&_hotKeyDelayTimer, &_hotKeyTimer}) {
        if (*timer)
            (*timer)->invalidate();
        timer->reset();
    }
    _hotKeySelector = adjustment;
    _hotKeyDelayTimer = TXEffectTimer::scheduledEffectTimerWithTimeInterval(
        kHotKeyRepeatDelay,
        [this, adjustment](TXEffectTimer &) {
            _hotKeyDelayTimer.reset();
            performAdjustment(adjustment);
            if (_hotKeySelector != adjustment)
                return;
            _hotKeyTimer = TXEffectTimer::scheduledEffectTimerWithTimeInterval(
                kHotKeyRepeatInterval, [this, adjustment](TXEffectTimer &) { performAdjustment(adjustment); },
                QVariant(), true, 0);
        },
        QVariant(), false, 0);
}

void TXAppController::_stopHotKey()
{
    QV_ASSERT_TEXT(!_handlingHotKey, "_handlingHotKey == NO", "TXAppController");
    for (auto *timer : {&_hotKeyDelayTimer, &_hotKeyTimer}) {
        if (*timer)
            (*timer)->invalidate();
        timer->reset();
    }
    _hotKeySelector.reset();
}

// --- Schedules -------------------------------------------------------------------------------

void TXAppController::refreshTimerActivationDeactivation()
{
    for (auto *timers : {&_activationTimers, &_deactivationTimers}) {
        for (auto &[group, timer] : *timers)
            timer->invalidate();
        timers->clear();
    }
    const QVDate now = QVClock::shared().now();
    screenManager().fastForwardAndUpdateEffectToDate(now, TXTransitionManual);
    for (const auto &group : library().groups()) {
        _updateActivationTimerForEffectGroup(group, now);
        _updateDeactivationTimerForEffectGroup(group, now);
    }
}

void TXAppController::_updateActivationTimerForEffectGroup(const std::shared_ptr<TXEffectGroup> &group, QVDate date)
{
    std::shared_ptr<TXEffectTimer> timer;
    if (const QVOptionalDate fire = group->upcommingActivationDateAfterDate(date)) {
        timer = TXEffectTimer::scheduledEffectTransitionTimerWithFireDate(
            *fire, [this, group](TXEffectTimer &t) { _timerActivation(t, group); }, QVariant());
    }
    auto it = _activationTimers.find(group.get());
    if (it != _activationTimers.end()) {
        it->second->invalidate();
        _activationTimers.erase(it);
    }
    if (timer)
        _activationTimers[group.get()] = timer;
}

void TXAppController::_updateDeactivationTimerForEffectGroup(const std::shared_ptr<TXEffectGroup> &group, QVDate date)
{
    std::shared_ptr<TXEffectTimer> timer;
    if (const QVOptionalDate fire = group->upcommingDeactivationDateAfterDate(date)) {
        timer = TXEffectTimer::scheduledEffectTransitionTimerWithFireDate(
            *fire + kDeactivationOffset, [this, group](TXEffectTimer &t) { _timerDeactivation(t, group); },
            QVariant());
    }
    auto it = _deactivationTimers.find(group.get());
    if (it != _deactivationTimers.end()) {
        it->second->invalidate();
        _deactivationTimers.erase(it);
    }
    if (timer)
        _deactivationTimers[group.get()] = timer;
}

void TXAppController::_timerActivation(TXEffectTimer &timer, const std::shared_ptr<TXEffectGroup> &group)
{
    const QVDate date = std::max(timer.fireDate().value_or(0), QVClock::shared().now());
    screenManager().activateEffectGroup(group, TXTransitionTimer, date);
    _updateActivationTimerForEffectGroup(group, date);
}

void TXAppController::_timerDeactivation(TXEffectTimer &timer, const std::shared_ptr<TXEffectGroup> &group)
{
    const QVDate date = std::max(timer.fireDate().value_or(0), QVClock::shared().now());
    screenManager().deactivateEffectGroup(group, TXTransitionTimer, date);
    _updateDeactivationTimerForEffectGroup(group, date);
}

QVOptionalDate TXAppController::activationTimerDate(const TXEffectGroup *group) const
{
    auto it = _activationTimers.find(group);
    return it == _activationTimers.end() ? QVOptionalDate() : it->second->fireDate();
}

QVOptionalDate TXAppController::deactivationTimerDate(const TXEffectGroup *group) const
{
    auto it = _deactivationTimers.find(group);
    return it == _deactivationTimers.end() ? QVOptionalDate() : it->second->fireDate();
}
