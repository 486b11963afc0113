/*
 * Keeps the list of registered hot keys and carries events from the installed grabber to them. A
 * registration is checked for duplicates and for a usable modifier, then offered to the grabber
 * under a fresh id, and enters the list only once granted; a refusal at the last two steps is
 * remembered for refusalReason. The grabber reports back through _handleEvent, which finds the hot
 * key by id and calls its press or release action. Two records of held keys let a release find its
 * hot key even when registrations were rebuilt in between.
 */
#include "HotKeys/GKHotKeyCenter.h"

#include "Foundation/QVLocalization.h"
#include "HotKeys/GKKeyCodeMap.h"
#include "HotKeys/GKSimulatedHotKeyGrabber.h"
#include "HotKeys/GKStringForKeyCode.h"

#include <QtGlobal>

#include <algorithm>

GKHotKeyCenter *GKHotKeyCenter::sharedHotKeyCenter()
{
    // Never destroyed: grabs die with the process's display connection, and hot keys may be held
    // by objects that outlive static destruction.
    static GKHotKeyCenter *center = new GKHotKeyCenter;
    return center;
}

GKHotKeyCenter::GKHotKeyCenter()
{
    setGrabber(std::make_unique<GKSimulatedHotKeyGrabber>());
}

GKHotKeyCenter::~GKHotKeyCenter() = default;

// Passing null leaves the centre without a grabber: registrations then answer false and record no
// refusal.
void GKHotKeyCenter::setGrabber(std::unique_ptr<GKHotKeyGrabber> grabber)
{
    if (m_grabber)
        unregisterAllHotKeys();
    // Keys held under the old grabber never report their release through the new one.
    _downHotKeyIDs.clear();
    // Both records are emptied after the unregistering above, because unregisterHotKey itself
    // moves held ids into _releasedWhileDown.
    _releasedWhileDown.clear();
    m_grabber = std::move(grabber);
    if (m_grabber) {
        m_grabber->setEventHandler(
            [this](std::uint32_t hotKeyID, const GKHotKeyEvent &event) { _handleEvent(hotKeyID, event); });
        if (m_suspended)
            m_grabber->setSuspended(true);
    }
}

void GKHotKeyCenter::setSuspended(bool suspended)
{
    if (suspended == m_suspended)
        return;
    // Kept here as well as in the grabber, so that _handleEvent can drop presses from a grabber
    // that keeps its keys, and setGrabber can pass the state on to a new one.
    m_suspended = suspended;
    if (m_grabber)
        m_grabber->setSuspended(suspended);
}

bool GKHotKeyCenter::registerHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags, const void *target,
                                    GKHotKey::Action action, const QString &actionString,
                                    GKHotKey::Action pressedAction, std::any object)
{
    // A duplicate is turned away before a hot key is built, and leaves the recorded refusals as
    // they were.
    if (hasRegisteredHotKey(keyCode, modifierFlags))
        return false;
    auto hotKey = GKHotKey::hotKeyWithKeyCode(keyCode, modifierFlags);
    hotKey->setTarget(target);
    hotKey->setAction(std::move(action), actionString);
    hotKey->setPressedAction(std::move(pressedAction));
    hotKey->setObject(std::move(object));
    return _registerHotKey(hotKey);
}

bool GKHotKeyCenter::registerHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags, const void *target,
                                    GKHotKey::Action action, const QString &actionString, std::any object)
{
    return registerHotKey(keyCode, modifierFlags, target, std::move(action), actionString, {}, std::move(object));
}

bool GKHotKeyCenter::registerHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags, GKHotKey::Task task)
{
    if (hasRegisteredHotKey(keyCode, modifierFlags))
        return false;
    return _registerHotKey(GKHotKey::hotKeyWithKeyCode(keyCode, modifierFlags, std::move(task)));
}

bool GKHotKeyCenter::isGrabbableCombination(std::uint16_t keyCode, std::uint64_t modifierFlags)
{
    // Shift is left out of the mask: Shift+A (key code 0) gives false, while a bare F5 (96) passes
    // through the second test.
    return (modifierFlags & (GKControlKeyMask | GKAlternateKeyMask | GKCommandKeyMask)) != 0
        || GKKeyCodeIsFKey(keyCode);
}

bool GKHotKeyCenter::_registerHotKey(const std::shared_ptr<GKHotKey> &hotKey)
{
    if (!m_grabber)
        return false;
    const auto combination = std::make_pair(hotKey->keyCode(), hotKey->modifierFlags());
    if (!isGrabbableCombination(hotKey->keyCode(), hotKey->modifierFlags())) {
        qWarning("Hot key %s not taken: without Control, Alt or Super it would be taken from every program",
                 qPrintable(GKStringForKeyCode(hotKey->keyCode(), hotKey->modifierFlags())));
        _refusals[combination] = Refusal::NoModifier;
        return false;
    }
    // The id is used up only on success: if 5 is refused, the next attempt offers 5 again.
    const std::uint32_t hotKeyID = _nextHotKeyID;
    if (!m_grabber->registerHotKey(hotKey->keyCode(), hotKey->modifierFlags(), hotKeyID)) {
        _refusals[combination] = Refusal::TakenElsewhere;
        return false;
    }
    _refusals.erase(combination);
    hotKey->hotKeyID = hotKeyID;
    // Ids start at 1, so a non-zero hotKeyRef marks the hot key as registered; unregisterHotKey
    // relies on this.
    hotKey->hotKeyRef = hotKeyID;
    ++_nextHotKeyID;
    _registeredHotKeys.push_back(hotKey);
    return true;
}

QString GKHotKeyCenter::refusalReason(std::uint16_t keyCode, std::uint64_t modifierFlags) const
{
    const auto it = _refusals.find({keyCode, modifierFlags});
    if (it == _refusals.end())
        return {};
    const QString name = GKStringForKeyCode(keyCode, modifierFlags);
    return it->second == Refusal::NoModifier
        ? QVLocalizedString("%1 is not set: a hot key needs Ctrl, Alt or Super").arg(name)
        : QVLocalizedString("%1 is not set: another program uses it").arg(name);
}

bool GKHotKeyCenter::hasRegisteredHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags) const
{
    return !hotKeysMatchingPredicate([&](const GKHotKey &hotKey) {
                return hotKey.keyCode() == keyCode && hotKey.modifierFlags() == modifierFlags;
            }).empty();
}

void GKHotKeyCenter::unregisterHotKey(const std::shared_ptr<GKHotKey> &hotKey)
{
    // Null and already unregistered hot keys are ignored, so unregistering twice does no harm.
    if (!hotKey || hotKey->hotKeyRef == 0)
        return;
    if (m_grabber)
        m_grabber->unregisterHotKey(hotKey->hotKeyID);
    // erase answers 1 if the key is still down. Say F5 is held under id 3 and registered again as
    // id 7: the release still arrives as 3, and the combination stored here leads it to 7.
    if (_downHotKeyIDs.erase(hotKey->hotKeyID))
        _releasedWhileDown[hotKey->hotKeyID] = {hotKey->keyCode(), hotKey->modifierFlags()};
    hotKey->hotKeyRef = 0;
    std::erase(_registeredHotKeys, hotKey);
}

void GKHotKeyCenter::_unregisterHotKeys(const HotKeyList &hotKeys)
{
    for (const auto &hotKey : hotKeys)
        unregisterHotKey(hotKey);
}

void GKHotKeyCenter::unregisterHotKeysWithTarget(const void *target)
{
    _unregisterHotKeys(hotKeysMatchingPredicate([&](const GKHotKey &hotKey) { return hotKey.target() == target; }));
}

void GKHotKeyCenter::unregisterHotKeysWithTarget(const void *target, const QString &actionString)
{
    _unregisterHotKeys(hotKeysMatchingPredicate([&](const GKHotKey &hotKey) {
        return hotKey.target() == target && hotKey.actionString() == actionString;
    }));
}

void GKHotKeyCenter::unregisterHotKeyWithKeyCode(std::uint16_t keyCode, std::uint64_t modifierFlags)
{
    _unregisterHotKeys(hotKeysMatchingPredicate([&](const GKHotKey &hotKey) {
        return hotKey.keyCode() == keyCode && hotKey.modifierFlags() == modifierFlags;
    }));
}

void GKHotKeyCenter::unregisterAllHotKeys()
{
    // Works on a copy, since unregisterHotKey erases from _registeredHotKeys and would invalidate
    // the iterators of a loop over it.
    _unregisterHotKeys(HotKeyList(_registeredHotKeys));
}

GKHotKeyCenter::HotKeyList GKHotKeyCenter::registeredHotKeys() const
{
    return hotKeysMatchingPredicate([](const GKHotKey &hotKey) { return hotKey.hotKeyRef != 0; });
}

// The answer is a separate list in registration order that shares ownership of its hot keys, so
// callers may unregister while walking it. An empty predicate throws as soon as there is a hot key
// to test.
GKHotKeyCenter::HotKeyList
GKHotKeyCenter::hotKeysMatchingPredicate(const std::function<bool(const GKHotKey &)> &predicate) const
{
    HotKeyList matches;
    std::copy_if(_registeredHotKeys.begin(), _registeredHotKeys.end(), std::back_inserter(matches),
                 [&](const auto &hotKey) { return predicate(*hotKey); });
    return matches;
}

void GKHotKeyCenter::_handleEvent(std::uint32_t hotKeyID, const GKHotKeyEvent &incoming)
{
    // A held key is one press and one release, whatever the keyboard's auto-repeat sends in
    // between: holding is the actions' business.
    if (incoming.pressed && incoming.isRepeat)
        return;
    // A key being recorded acts on nothing; only a key held since before ends as usual.
    if (m_suspended
        && (incoming.pressed || (!_downHotKeyIDs.count(hotKeyID) && !_releasedWhileDown.count(hotKeyID))))
        return;

    HotKeyList matches =
        hotKeysMatchingPredicate([&](const GKHotKey &hotKey) { return hotKey.hotKeyID == hotKeyID; });
    if (incoming.pressed) {
        if (!matches.empty())
            _downHotKeyIDs.insert(hotKeyID);
    } else {
        _downHotKeyIDs.erase(hotKeyID);
        // Registrations rebuilt while the key was held (a settings change does that): the release
        // belongs to the new registration of the same combination, or its press would never end.
        if (const auto stale = _releasedWhileDown.find(hotKeyID); stale != _releasedWhileDown.end()) {
            // Not a structured binding: clang before 16 cannot capture those in a lambda.
            const auto keyCode = stale->second.first;
            const auto modifierFlags = stale->second.second;
            // Key code and flags were copied out first because erasing invalidates stale. A
            // remembered release is used once; if nobody registered the combination again, matches
            // ends up empty and the release is dropped.
            _releasedWhileDown.erase(stale);
            matches = hotKeysMatchingPredicate([&](const GKHotKey &hotKey) {
                return hotKey.keyCode() == keyCode && hotKey.modifierFlags() == modifierFlags;
            });
        }
    }
    if (matches.empty())
        return;
    if (matches.size() > 1)
        qWarning("ERROR!");
    // Holding a reference: the action may well unregister its own hot key.
    const std::shared_ptr<GKHotKey> hotKey = matches.front();

    // The action sees the hot key's own key code, whatever the grabber filled in, and never a
    // repeat mark; the modifier flags stay as reported.
    GKHotKeyEvent event = incoming;
    event.isRepeat = false;
    event.keyCode = hotKey->keyCode();
    if (incoming.pressed)
        hotKey->invokePressedWithEvent(event);
    else
        hotKey->invokeWithEvent(event);
}
