#pragma once

#include <QString>

#include <cstdint>
#include <memory>

struct xcb_connection_t;
struct xkb_context;

// Names keys by what they type on the X server's current keyboard layout, through xkbcommon.
class GKX11KeyboardLayout
{
public:
    // Connects to displayName (nullptr: $DISPLAY). isValid() tells whether the server's keymap
    // can be read.
    explicit GKX11KeyboardLayout(const char *displayName = nullptr);
    ~GKX11KeyboardLayout();

    bool isValid() const { return m_deviceID >= 0; }

    // What the positional key types in the current layout group with no modifiers held; for a key
    // that types nothing visible, its key name ("Insert"); empty when unknown.
    QString textForKeyCode(std::uint16_t keyCode) const;

    // Makes a shared instance name keys for GKStringForKeyCode. Answers whether it could connect.
    static bool install(const char *displayName = nullptr);

private:
    xcb_connection_t *m_connection = nullptr;
    xkb_context *m_context = nullptr;
    std::int32_t m_deviceID = -1;
};
