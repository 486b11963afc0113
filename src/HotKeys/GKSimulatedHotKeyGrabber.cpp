/*
 * Holds key grabs in memory and plays the keyboard through press and release. Grabs live in
 * m_grabs while active and in m_suspendedGrabs while suspended, so the map not in use stays empty.
 * A first press looks the combination up and remembers its id in m_down; later presses and the
 * release then go by key code alone.
 */
#include "HotKeys/GKSimulatedHotKeyGrabber.h"

GKSimulatedHotKeyGrabber::Combination GKSimulatedHotKeyGrabber::combination(std::uint16_t keyCode,
                                                                            std::uint64_t modifierFlags)
{
    constexpr std::uint64_t grabbed = GKCommandKeyMask | GKAlternateKeyMask | GKControlKeyMask | GKShiftKeyMask;
    return {keyCode, modifierFlags & grabbed};
}

bool GKSimulatedHotKeyGrabber::registerHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags,
                                              std::uint32_t hotKeyID)
{
    const Combination c = combination(keyCode, modifierFlags);
    // Suspended grabs count too, so a registration gets the same answer whether or not the grabs
    // are suspended.
    if (m_takenElsewhere.count(c) || m_grabs.count(c) || m_suspendedGrabs.count(c))
        return false;
    (m_suspended ? m_suspendedGrabs : m_grabs)[c] = hotKeyID;
    return true;
}

void GKSimulatedHotKeyGrabber::unregisterHotKey(std::uint32_t hotKeyID)
{
    // m_down is left alone: a key held now still reports its release under the old id, which the
    // centre needs to end the press.
    std::erase_if(m_grabs, [&](const auto &grab) { return grab.second == hotKeyID; });
    std::erase_if(m_suspendedGrabs, [&](const auto &grab) { return grab.second == hotKeyID; });
}

void GKSimulatedHotKeyGrabber::setSuspended(bool suspended)
{
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    std::map<Combination, std::uint32_t> &from = suspended ? m_grabs : m_suspendedGrabs;
    std::map<Combination, std::uint32_t> &to = suspended ? m_suspendedGrabs : m_grabs;
    // merge would leave behind combinations both maps hold, but registerHotKey lets none into
    // both.
    to.merge(from);
}

void GKSimulatedHotKeyGrabber::setTakenElsewhere(std::uint16_t keyCode, std::uint64_t modifierFlags, bool taken)
{
    if (taken)
        m_takenElsewhere.insert(combination(keyCode, modifierFlags));
    else
        m_takenElsewhere.erase(combination(keyCode, modifierFlags));
}

bool GKSimulatedHotKeyGrabber::isGrabbed(std::uint16_t keyCode, std::uint64_t modifierFlags) const
{
    return m_grabs.count(combination(keyCode, modifierFlags)) != 0;
}

bool GKSimulatedHotKeyGrabber::press(std::uint16_t keyCode, std::uint64_t modifierFlags)
{
    std::uint32_t id = 0;
    bool repeat = false;
    // After Ctrl+A went down as id 1, a press of key code 0 without modifiers is a repeat of id 1,
    // not a new look-up.
    if (const auto down = m_down.find(keyCode); down != m_down.end()) {
        id = down->second;
        repeat = true;
    } else if (const auto grab = m_grabs.find(combination(keyCode, modifierFlags)); grab != m_grabs.end()) {
        id = grab->second;
        m_down[keyCode] = id;
    } else {
        return false;
    }
    GKHotKeyEvent event;
    event.pressed = true;
    event.isRepeat = repeat;
    event.keyCode = keyCode;
    event.modifierFlags = modifierFlags;
    deliver(id, event);
    return true;
}

bool GKSimulatedHotKeyGrabber::release(std::uint16_t keyCode, std::uint64_t modifierFlags)
{
    const auto down = m_down.find(keyCode);
    if (down == m_down.end())
        return false;
    const std::uint32_t id = down->second;
    // Forgotten before delivery, so a handler that presses the key again starts a new press rather
    // than a repeat.
    m_down.erase(down);
    GKHotKeyEvent event;
    event.keyCode = keyCode;
    event.modifierFlags = modifierFlags;
    deliver(id, event);
    return true;
}
