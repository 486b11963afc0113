/*
 * Turns the stored hot keys into registrations with the key center and carries out what they do.
 * updateHotKey gathers the effects' own keys and the adjustment keys into bindings and registers
 * them again only when something differs. A press of an adjustment key runs performAdjustment,
 * which arms the repetition through _startHotKey, changes the selected effect and shows the
 * overlay; the release runs _stopHotKey. _handlingHotKey is true for the length of one handler
 * run: _startHotKey requires it, _stopHotKey forbids it, and updateHotKey does nothing meanwhile.
 */
#include "App/TXAppController.h"

#include "App/TXAppControllerShared.h"
#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVAssert.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVUserDefaults.h"
#include "HotKeys/GKHotKey.h"
#include "HotKeys/GKHotKeyCenter.h"
#include "Screens/TXEffectTimer.h"
#include "Screens/TXScreenManager.h"

#include <algorithm>

// The hot-key actions: an effect's own hot key toggles it; the adjustment hot keys change the
// selected active effect and repeat while held.

using namespace TXAppControllerShared;

namespace {

// The first timer runs once, the second repeats. A key pressed at 0 and held steps at about 0,
// 0.3, 0.4, 0.5 and so on.
constexpr double kHotKeyRepeatDelay = 0.3;
constexpr double kHotKeyRepeatInterval = 0.1;

// updateHotKey walks this table, so an adjustment added to the enum but not here would never be
// registered. The order here is the order of registration.
const TXHotKeyAdjustment kHotKeyAdjustments[] = {
    TXHotKeyAdjustment::DimDarker,          TXHotKeyAdjustment::DimBrighter,
    TXHotKeyAdjustment::TintLessVivid,      TXHotKeyAdjustment::TintMoreVivid,
    TXHotKeyAdjustment::TintShiftLeft,      TXHotKeyAdjustment::TintShiftRight,
    TXHotKeyAdjustment::ToggleInvert,       TXHotKeyAdjustment::ToggleOverexposure,
    TXHotKeyAdjustment::ToggleHDTVLuminance, TXHotKeyAdjustment::CycleActiveEffects,
};

} // namespace

QString TXAppController::baseNameForAdjustment(TXHotKeyAdjustment adjustment)
{
    // Without a default label the compiler can warn about an enumerator that has no name here. The
    // empty string after the switch is reached only by a value outside the enum.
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
    // Only both values at zero mean no hot key: key code 0 with a modifier is still a key, and so
    // is a nonzero code without modifiers.
    if (code == 0 && flags == 0)
        return nullptr;
    return GKHotKey::hotKeyWithKeyCode(code, flags);
}

// Two empty groups share no owner and so count as equal, which lets adjustment bindings be
// compared by their other fields. For effects the ownership test still works after the group has
// expired.
bool TXAppController::HotKeyBinding::operator==(const HotKeyBinding &other) const
{
    // The same group object, not one that took a gone group's address.
    return !group.owner_before(other.group) && !other.group.owner_before(group) && adjustment == other.adjustment
        && keyCode == other.keyCode && modifierFlags == other.modifierFlags;
}

void TXAppController::updateHotKey()
{
    // An adjustment writes settings, and that leads back here while its key is still held.
    // Unregistering at that point would take away the key whose release has to end the repetition.
    if (_handlingHotKey)
        return;
    std::vector<HotKeyBinding> bindings;
    for (const auto &group : library().groups()) {
        if (const std::shared_ptr<GKHotKey> hotKey = group->hotKey())
            bindings.push_back({group, std::nullopt, hotKey->keyCode(), hotKey->modifierFlags()});
    }
    for (TXHotKeyAdjustment adjustment : kHotKeyAdjustments) {
        if (const std::shared_ptr<GKHotKey> hotKey = hotKeyForBaseName(baseNameForAdjustment(adjustment)))
            bindings.push_back({{}, adjustment, hotKey->keyCode(), hotKey->modifierFlags()});
    }
    // Every settings write comes here, each slider step included. Binding the same keys again
    // cost a portal session or X round trips each time, and lost a release arriving meanwhile:
    // only a change of the keys, or grabs dropped elsewhere, rebinds.
    const bool stillGranted = std::all_of(_ownHotKeys.begin(), _ownHotKeys.end(),
                                          [](const auto &hotKey) { return hotKey->hotKeyRef != 0; });
    // The record is an optional, so the first call never matches, not even with an empty list, and
    // always goes on to register. With no own hot keys stillGranted is true, and the bindings
    // alone decide.
    if (stillGranted && _hotKeyBindings == bindings)
        return;
    _hotKeyBindings = bindings;

    GKHotKeyCenter *center = GKHotKeyCenter::sharedHotKeyCenter();
    center->unregisterAllHotKeys();
    for (const HotKeyBinding &binding : bindings) {
        const std::shared_ptr<TXEffectGroup> group = binding.group.lock();
        // Adjustment bindings have an empty group, so the lock fails and they are left to the next
        // loop. Effect keys are thus registered before adjustment keys.
        if (!group)
            continue;
        // The handler locks the group anew on each press and does nothing if it is gone, so the
        // closure itself does not keep a removed effect alive.
        std::weak_ptr<TXEffectGroup> weak = group;
        center->registerHotKey(
            binding.keyCode, binding.modifierFlags, this, {}, QString(),
            [this, weak](const GKHotKeyEvent &, const std::any &) {
                if (auto strong = weak.lock())
                    toggleSpecificEffectByHotKey(strong);
            },
            std::any(group));
    }
    for (const HotKeyBinding &binding : bindings) {
        if (!binding.adjustment)
            continue;
        const TXHotKeyAdjustment adjustment = *binding.adjustment;
        center->registerHotKey(
            binding.keyCode, binding.modifierFlags, this,
            [this](const GKHotKeyEvent &, const std::any &) { _stopHotKey(); }, QStringLiteral("_stopHotKey"),
            [this, adjustment](const GKHotKeyEvent &event, const std::any &) {
                // A held key repeats through our own timer, not the keyboard's.
                if (!event.isRepeat)
                    performAdjustment(adjustment);
            },
            std::any());
    }
    // Kept so that the next call can see whether a grab was dropped since. A binding absent from
    // this list does not make stillGranted false, so it alone does not cause another registration.
    _ownHotKeys = center->hotKeysMatchingPredicate([this](const GKHotKey &hotKey) { return hotKey.target() == this; });
}

void TXAppController::_showOverlay(const std::optional<QString> &message, std::optional<double> value,
                                   const std::shared_ptr<TXEffectGroup> &group)
{
    if (defaults().boolForKey(kShowHotKeyOverlay))
        screenManager().displayOverlayMessage(message, value, group);
}

void TXAppController::toggleSpecificEffectByHotKey(const std::shared_ptr<TXEffectGroup> &effect)
{
    // Read once before the toggle, so both tests below see the old state. Any state other than 1
    // is announced as switching on.
    const int state = screenManager().combinedStateForEffectGroup(*effect);
    if (state == 1)
        _showOverlay(QVLocalizedString("Effect Off"), std::nullopt, effect);
    screenManager().toggleEffectGroup(effect, TXTransitionManual, QVClock::shared().now());
    if (state != 1)
        _showOverlay(QVLocalizedString("Effect On"), std::nullopt, effect);
}

// The selection is kept for as long as its effect stays active; otherwise it falls to the first
// active effect, or to null when there is none. The result is stored, so later steps may read
// _hotKeySelectedEffect directly.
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
    // Must be set before _startHotKey, which asserts it, and cleared on each way out, or
    // updateHotKey would stay blocked and _stopHotKey would assert.
    _handlingHotKey = true;
    _startHotKey(adjustment);

    if (adjustment == TXHotKeyAdjustment::CycleActiveEffects) {
        const auto active = screenManager().activeEffectGroups();
        // The stored selection is searched for directly, not through hotKeySelectedEffect(). That
        // call would replace a vanished selection with the first active effect, and the step below
        // would then skip to the second.
        auto it = _hotKeySelectedEffect ? std::find(active.begin(), active.end(), _hotKeySelectedEffect) : active.end();
        // A match means the list is not empty, so the modulo is defined. With three active
        // effects, index 2 goes to (2 + 1) % 3 = 0, back to the first.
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
    // With no active effect nothing changes and the message stays empty, so no overlay appears,
    // though the repetition is already armed.
    if (effect) {
        // The message is chosen after the change, from the state the transform then reports. The
        // texts arrive as plain pointers, hence QT_TRANSLATE_NOOP at the callers, which marks them
        // for the translation tools.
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
            // Read back after the change, so the bar shows the level the effect really took. Level
            // 0 gives 1.0, -0.4 gives 0.5 and -0.8 gives 0.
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
            // Centres the bar on hue 0: -180 gives 0, 0 gives 0.5 and 90 gives 0.75.
            value = static_cast<double>(tint->hue()) / 360.0 + 0.5;
            break;
        }
        case TXHotKeyAdjustment::ToggleInvert:
            toggle(effect->invertEffect(), QT_TRANSLATE_NOOP("Localizable", "Invert Screen On"),
                   QT_TRANSLATE_NOOP("Localizable", "Invert Screen Off"));
            break;
        case TXHotKeyAdjustment::ToggleOverexposure:
            toggle(effect->overexposureEffect(), QT_TRANSLATE_NOOP("Localizable", "Overexposure On"),
                   QT_TRANSLATE_NOOP("Localizable", "Overexposure Off"));
            break;
        case TXHotKeyAdjustment::ToggleHDTVLuminance:
            toggle(effect->hdtvLuminanceEffect(), QT_TRANSLATE_NOOP("Localizable", "HDTV Luminance On"),
                   QT_TRANSLATE_NOOP("Localizable", "HDTV Luminance Off"));
            break;
        // Handled before the switch with its own return; listed so that the switch names every
        // adjustment.
        case TXHotKeyAdjustment::CycleActiveEffects:
            break;
        }
    }
    if (message)
        _showOverlay(message, value, _hotKeySelectedEffect);
    _handlingHotKey = false;
}

std::shared_ptr<TXEffectGroup> TXAppController::tapAdjustment(TXHotKeyAdjustment adjustment)
{
    performAdjustment(adjustment);
    // Cancels the delay timer that performAdjustment has just armed, so only one step is made. It
    // has to come second, since _stopHotKey asserts that no handler is running.
    _stopHotKey();
    return _hotKeySelectedEffect;
}

void TXAppController::_startHotKey(TXHotKeyAdjustment adjustment)
{
    QV_ASSERT_TEXT(_handlingHotKey, "_handlingHotKey == YES", "TXAppController");
    // The timers call performAdjustment, which comes back here with the same adjustment. Returning
    // early leaves the running repetition alone; a different adjustment cancels it and starts with
    // a new delay.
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
            // The repeating timer starts only if this adjustment is still the selected one after
            // its step, so a repetition ended or replaced meanwhile is not revived.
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
    // Without this, the next press of the same key would look like a continuation: _startHotKey
    // would return early and arm no timer.
    _hotKeySelector.reset();
}
