/*
 * Turns a positional key code into the text that key types on the X server's current layout. The
 * constructor opens an XCB connection and asks for keymap-change events, which are read only
 * during a lookup. Each lookup therefore asks for the current group first, drains the queued
 * events along the way, and recompiles the keymap only if one of them marked it stale. install()
 * plugs a shared instance into GKStringForKeyCode.
 */
#include "Platform/X11/GKX11KeyboardLayout.h"

#include "HotKeys/GKKeyCodeMap.h"
#include "HotKeys/GKStringForKeyCode.h"

#include <QtGlobal>

#include <cstdlib>

#include <xcb/xcb.h>
// The XKB protocol header names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

GKX11KeyboardLayout::GKX11KeyboardLayout(const char *displayName)
{
    // xcb_connect returns a connection object even when it fails, so the destructor has one to
    // release after the early return below.
    m_connection = xcb_connect(displayName, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        qWarning("xcb_connect error: cannot open display; keys are named after the US layout");
        return;
    }
    if (!xkb_x11_setup_xkb_extension(m_connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &m_xkbEventBase,
                                     nullptr)) {
        qWarning("xkb_x11_setup_xkb_extension error: no XKB; keys are named after the US layout");
        return;
    }
    m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!m_context)
        return;
    // Set last, after the extension and the context: any earlier return leaves it at -1, and
    // isValid() is then false.
    m_deviceID = xkb_x11_get_core_keyboard_device_id(m_connection);
    if (m_deviceID < 0)
        return;
    // The server tells of every new keymap; the events wait in the connection until a lookup.
    const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    const std::uint16_t mapParts = 0xff;
    // Not flushed here: the request goes out at the latest when a lookup waits for its first
    // reply, still ahead of the first keymap read.
    xcb_xkb_select_events(m_connection, static_cast<xcb_xkb_device_spec_t>(m_deviceID), events, 0, events, mapParts,
                          mapParts, nullptr);
}

GKX11KeyboardLayout::~GKX11KeyboardLayout()
{
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_context)
        xkb_context_unref(m_context);
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::optional<std::uint32_t> GKX11KeyboardLayout::_currentGroup()
{
    xcb_xkb_get_state_reply_t *state = xcb_xkb_get_state_reply(
        m_connection, xcb_xkb_get_state(m_connection, static_cast<xcb_xkb_device_spec_t>(m_deviceID)), nullptr);
    if (!state)
        return std::nullopt;
    const std::uint32_t group = state->group;
    std::free(state);
    // Events come in order: whatever keymap change came before the answer is queued by now.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The mask drops the bit that marks events sent by another client. All XKB events share
        // one event code, so xkbType tells them apart.
        if ((event->response_type & 0x7f) == m_xkbEventBase) {
            const std::uint8_t kind = reinterpret_cast<const xcb_xkb_map_notify_event_t *>(event)->xkbType;
            if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY)
                m_keymapStale = true;
        }
        std::free(event);
    }
    return group;
}

QString GKX11KeyboardLayout::textForKeyCode(std::uint16_t keyCode)
{
    const auto xKeyCode = GKXKeyCodeForKeyCode(keyCode);
    if (!isValid() || !xKeyCode)
        return {};
    const std::optional<std::uint32_t> group = _currentGroup();
    if (!group)
        return {};
    if (m_keymapStale || !m_keymap) {
        // The old keymap is replaced only once the new one has compiled. On failure m_keymapStale
        // keeps its value, so the next lookup tries again.
        xkb_keymap *keymap = xkb_x11_keymap_new_from_device(m_context, m_connection, m_deviceID,
                                                            XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!keymap)
            return {};
        if (m_keymap)
            xkb_keymap_unref(m_keymap);
        m_keymap = keymap;
        m_keymapStale = false;
        ++m_compilations;
    }
    xkb_state *plain = xkb_state_new(m_keymap);
    if (!plain)
        return {};
    // The current layout group, without the modifiers that happen to be held.
    xkb_state_update_mask(plain, 0, 0, 0, 0, 0, *group);
    char buffer[64] = {};
    const int length = xkb_state_key_get_utf8(plain, *xKeyCode, buffer, sizeof buffer);
    // The returned length is what the whole text needs, even if it was cut to fit, so it is capped
    // at the 63 bytes the buffer holds before its terminating zero.
    QString text = QString::fromUtf8(buffer, qMin<int>(length, sizeof buffer - 1));
    // Return types a carriage return, which is not printable, so it is named "Return" below; a
    // space counts as printable and is kept.
    if (text.isEmpty() || !text.at(0).isPrint()) {
        const xkb_keysym_t keysym = xkb_state_key_get_one_sym(plain, *xKeyCode);
        text.clear();
        if (keysym != XKB_KEY_NoSymbol && xkb_keysym_get_name(keysym, buffer, sizeof buffer) > 0)
            text = QString::fromUtf8(buffer);
    }
    xkb_state_unref(plain);
    return text;
}

bool GKX11KeyboardLayout::install(const char *displayName)
{
    static std::unique_ptr<GKX11KeyboardLayout> shared;
    auto layout = std::make_unique<GKX11KeyboardLayout>(displayName);
    if (!layout->isValid())
        return false;
    // The lambda below holds a raw pointer, so the static must keep the instance alive. A second
    // successful call destroys the old instance here, and the translator must be replaced before
    // another key is named.
    shared = std::move(layout);
    GKSetKeyboardLayoutTranslator([layout = shared.get()](std::uint16_t keyCode) {
        return layout->textForKeyCode(keyCode);
    });
    return true;
}
