#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

struct xcb_connection_t;
struct xkb_context;
struct xkb_keymap;

// Names keys by what they type on the X server's current keyboard layout, through xkbcommon.
// The keymap is compiled once and again only after the server announces a new one.
class GKX11KeyboardLayout
{
public:
    // Connects to displayName (nullptr: $DISPLAY). isValid() tells whether the server's keymap
    // can be read.
    explicit GKX11KeyboardLayout(const char *displayName = nullptr);
    ~GKX11KeyboardLayout();
    GKX11KeyboardLayout(const GKX11KeyboardLayout &) = delete;
    GKX11KeyboardLayout &operator=(const GKX11KeyboardLayout &) = delete;

    bool isValid() const { return m_deviceID >= 0; }

    // What the positional key types in the current layout group with no modifiers held; for a key
    // that types nothing visible, its key name ("Insert"); empty when unknown.
    QString textForKeyCode(std::uint16_t keyCode);

    // How many times the keymap has been compiled: once, then once per announced change.
    int keymapCompilationCount() const { return m_compilations; }

    // Makes a shared instance name keys for GKStringForKeyCode. Answers whether it could connect.
    static bool install(const char *displayName = nullptr);

private:
    // The layout group in use now; also takes in the keymap changes announced before it.
    std::optional<std::uint32_t> _currentGroup();

    xcb_connection_t *m_connection = nullptr;
    xkb_context *m_context = nullptr;
    xkb_keymap *m_keymap = nullptr;
    std::int32_t m_deviceID = -1;
    std::uint8_t m_xkbEventBase = 0;
    bool m_keymapStale = true;
    int m_compilations = 0;
};
