#pragma once

#include "HotKeys/GKHotKey.h"

#include <cstdint>
#include <functional>

// The system's global key grabs, as the hot-key centre needs them. A grabber takes a
// combination under an id, answers whether the system granted it, and reports presses and
// releases of granted combinations by id, on the main thread.
class GKHotKeyGrabber
{
public:
    // Called for each press and release. A held key may report further presses marked as
    // repeats before its one release.
    using EventHandler = std::function<void(std::uint32_t hotKeyID, const GKHotKeyEvent &event)>;

    virtual ~GKHotKeyGrabber() = default;

    // Only command, option, control and shift of modifierFlags take part in the grab.
    virtual bool registerHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags, std::uint32_t hotKeyID) = 0;
    virtual void unregisterHotKey(std::uint32_t hotKeyID) = 0;
    // While suspended the grabs let go of their keys, so that they reach the focused window (a
    // key being recorded), and take them again afterwards; registrations still answer as they
    // would. Grabbers that cannot let go cheaply keep their keys; the centre then drops them.
    virtual void setSuspended(bool suspended) { (void)suspended; }

    void setEventHandler(EventHandler handler) { m_handler = std::move(handler); }

protected:
    void deliver(std::uint32_t hotKeyID, const GKHotKeyEvent &event) const
    {
        if (m_handler)
            m_handler(hotKeyID, event);
    }

private:
    EventHandler m_handler;
};
