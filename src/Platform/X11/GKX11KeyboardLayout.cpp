#include "Platform/X11/GKX11KeyboardLayout.h"

#include "HotKeys/GKKeyCodeMap.h"
#include "HotKeys/GKStringForKeyCode.h"

#include <QtGlobal>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

GKX11KeyboardLayout::GKX11KeyboardLayout(const char *displayName)
{
    m_connection = xcb_connect(displayName, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        qWarning("xcb_connect error: cannot open display; keys are named after the US layout");
        return;
    }
    if (!xkb_x11_setup_xkb_extension(m_connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
        qWarning("xkb_x11_setup_xkb_extension error: no XKB; keys are named after the US layout");
        return;
    }
    m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!m_context)
        return;
    m_deviceID = xkb_x11_get_core_keyboard_device_id(m_connection);
}

GKX11KeyboardLayout::~GKX11KeyboardLayout()
{
    if (m_context)
        xkb_context_unref(m_context);
    if (m_connection)
        xcb_disconnect(m_connection);
}

QString GKX11KeyboardLayout::textForKeyCode(std::uint16_t keyCode) const
{
    const auto xKeyCode = GKXKeyCodeForKeyCode(keyCode);
    if (!isValid() || !xKeyCode)
        return {};
    // Read afresh each time: the user may have changed layouts since the last call.
    xkb_keymap *keymap = xkb_x11_keymap_new_from_device(m_context, m_connection, m_deviceID,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return {};
    xkb_state *current = xkb_x11_state_new_from_device(keymap, m_connection, m_deviceID);
    xkb_state *plain = xkb_state_new(keymap);
    QString text;
    if (current && plain) {
        // The current layout group, without the modifiers that happen to be held.
        const xkb_layout_index_t group = xkb_state_serialize_layout(current, XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_update_mask(plain, 0, 0, 0, 0, 0, group);
        char buffer[64] = {};
        const int length = xkb_state_key_get_utf8(plain, *xKeyCode, buffer, sizeof buffer);
        text = QString::fromUtf8(buffer, qMin<int>(length, sizeof buffer - 1));
        if (text.isEmpty() || !text.at(0).isPrint()) {
            const xkb_keysym_t keysym = xkb_state_key_get_one_sym(plain, *xKeyCode);
            text.clear();
            if (keysym != XKB_KEY_NoSymbol && xkb_keysym_get_name(keysym, buffer, sizeof buffer) > 0)
                text = QString::fromUtf8(buffer);
        }
    }
    if (plain)
        xkb_state_unref(plain);
    if (current)
        xkb_state_unref(current);
    xkb_keymap_unref(keymap);
    return text;
}

bool GKX11KeyboardLayout::install(const char *displayName)
{
    static std::unique_ptr<GKX11KeyboardLayout> shared;
    auto layout = std::make_unique<GKX11KeyboardLayout>(displayName);
    if (!layout->isValid())
        return false;
    shared = std::move(layout);
    GKSetKeyboardLayoutTranslator([layout = shared.get()](std::uint16_t keyCode) {
        return layout->textForKeyCode(keyCode);
    });
    return true;
}
