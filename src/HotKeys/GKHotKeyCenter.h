#pragma once

#include "HotKeys/GKHotKey.h"
#include "HotKeys/GKHotKeyGrabber.h"

#include <QString>

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <memory>
#include <vector>

// The process's registry of global hot keys: each key combination at most once (the first
// registration wins), ids never reused, press and release events routed to the hot key's
// actions. Main thread only.
class GKHotKeyCenter
{
public:
    using HotKeyList = std::vector<std::shared_ptr<GKHotKey>>;

    static GKHotKeyCenter *sharedHotKeyCenter();

    // The system's key grabs. Until one is installed a simulated grabber serves. Installing
    // another unregisters every hot key first.
    void setGrabber(std::unique_ptr<GKHotKeyGrabber> grabber);
    GKHotKeyGrabber *grabber() const { return m_grabber.get(); }
    // Where the desktop grants programs no global hot keys, what people should do instead; shown
    // by the hot-key fields. Empty where hot keys work.
    void setBindingHint(const QString &hint) { m_bindingHint = hint; }
    QString bindingHint() const { return m_bindingHint; }

    // Release calls action (named actionString), press calls pressedAction; both get the event
    // and object. Answers false, keeping nothing, when the combination is already registered
    // here or the system refuses it.
    bool registerHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags, const void *target,
                        GKHotKey::Action action, const QString &actionString, GKHotKey::Action pressedAction,
                        std::any object);
    bool registerHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags, const void *target,
                        GKHotKey::Action action, const QString &actionString, std::any object);
    // Release calls the task.
    bool registerHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags, GKHotKey::Task task);

    bool hasRegisteredHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags) const;
    // Why the combination was refused at its last registration (no Control, Alt or Super, or
    // another program holds it), in words for the user; empty when it was taken since, or never
    // asked for. Where a hot key is shown, one that does nothing must not look set.
    QString refusalReason(std::uint16_t keyCode, std::uint64_t modifierFlags) const;

    // While a key combination is being recorded no hot key acts, and where the system allows it
    // the keys reach the recording window instead of their grabs. Registrations go on as usual.
    void setSuspended(bool suspended);
    bool isSuspended() const { return m_suspended; }

    // Whether a combination may be taken from every other program: it needs Control, Alt or
    // Super, unless it is an F-key. A bare letter or arrow (Shift alone included) is refused.
    static bool isGrabbableCombination(std::uint16_t keyCode, std::uint64_t modifierFlags);

    void unregisterHotKey(const std::shared_ptr<GKHotKey> &hotKey);
    void unregisterHotKeysWithTarget(const void *target);
    void unregisterHotKeysWithTarget(const void *target, const QString &actionString);
    void unregisterHotKeyWithKeyCode(std::uint16_t keyCode, std::uint64_t modifierFlags);
    void unregisterAllHotKeys();

    HotKeyList registeredHotKeys() const;
    HotKeyList hotKeysMatchingPredicate(const std::function<bool(const GKHotKey &)> &predicate) const;

    GKHotKeyCenter(const GKHotKeyCenter &) = delete;
    GKHotKeyCenter &operator=(const GKHotKeyCenter &) = delete;

private:
    GKHotKeyCenter();
    ~GKHotKeyCenter();

    bool _registerHotKey(const std::shared_ptr<GKHotKey> &hotKey);
    void _unregisterHotKeys(const HotKeyList &hotKeys);
    void _handleEvent(std::uint32_t hotKeyID, const GKHotKeyEvent &event);

    std::unique_ptr<GKHotKeyGrabber> m_grabber;
    QString m_bindingHint;
    bool m_suspended = false;
    HotKeyList _registeredHotKeys;  // in registration order
    std::uint32_t _nextHotKeyID = 1;
    // Ids whose key went down and has not come up yet; for those unregistered meanwhile, the
    // combination, so that the release reaches whoever registered it again.
    std::set<std::uint32_t> _downHotKeyIDs;
    std::map<std::uint32_t, std::pair<std::uint16_t, std::uint64_t>> _releasedWhileDown;
    enum class Refusal { NoModifier, TakenElsewhere };
    std::map<std::pair<std::uint16_t, std::uint64_t>, Refusal> _refusals;
};
