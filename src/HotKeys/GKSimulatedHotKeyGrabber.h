#pragma once

#include "HotKeys/GKHotKeyGrabber.h"

#include <map>
#include <set>
#include <utility>

// Key grabs without a display server: for tests and headless runs. Combinations can be marked as
// taken by another program, and key presses are made by calling press and release.
class GKSimulatedHotKeyGrabber : public GKHotKeyGrabber
{
public:
    bool registerHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags, std::uint32_t hotKeyID) override;
    void unregisterHotKey(std::uint32_t hotKeyID) override;
    void setSuspended(bool suspended) override;

    // Another program holds this combination (only the four grab modifiers count).
    void setTakenElsewhere(std::uint16_t keyCode, std::uint64_t modifierFlags, bool taken = true);

    // A key going down and up as the user would type it; answers whether a grab caught it.
    // Repeated presses without a release come as repeats, like a held key.
    bool press(std::uint16_t keyCode, std::uint64_t modifierFlags);
    bool release(std::uint16_t keyCode, std::uint64_t modifierFlags);
    // Raw event for an id, grabbed or not (events the system sends late or for stale ids).
    void deliverEvent(std::uint32_t hotKeyID, const GKHotKeyEvent &event) const { deliver(hotKeyID, event); }

    bool isGrabbed(std::uint16_t keyCode, std::uint64_t modifierFlags) const;
    std::size_t grabCount() const { return m_grabs.size(); }

private:
    using Combination = std::pair<std::uint16_t, std::uint64_t>;
    static Combination combination(std::uint16_t keyCode, std::uint64_t modifierFlags);

    std::map<Combination, std::uint32_t> m_grabs;
    std::map<Combination, std::uint32_t> m_suspendedGrabs;  // let go of while suspended
    bool m_suspended = false;
    std::set<Combination> m_takenElsewhere;
    std::map<std::uint16_t, std::uint32_t> m_down;  // key code → id of the grab it went down in
};
