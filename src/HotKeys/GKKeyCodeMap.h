#pragma once

#include <cstdint>
#include <optional>

// Stored hot keys use positional virtual key codes (0 = A, 53 = Escape, 122 = F1, ...): the
// physical key on a US ANSI keyboard, whatever the layout. Linux reports keys by the same kind of
// position as evdev codes (an X key code is the evdev code + 8), so the mapping is one fixed table.

// The evdev code of a positional key code, if the key exists on a PC keyboard.
std::optional<int> GKEvdevCodeForKeyCode(std::uint16_t keyCode);
// The positional key code of an evdev code, if it has one.
std::optional<std::uint16_t> GKKeyCodeForEvdevCode(int evdevCode);

// X key codes are evdev codes + 8 with the evdev and xkb keymaps every Linux X server uses.
inline std::optional<int> GKXKeyCodeForKeyCode(std::uint16_t keyCode)
{
    const auto evdev = GKEvdevCodeForKeyCode(keyCode);
    return evdev ? std::optional<int>(*evdev + 8) : std::nullopt;
}
inline std::optional<std::uint16_t> GKKeyCodeForXKeyCode(int xKeyCode)
{
    return GKKeyCodeForEvdevCode(xKeyCode - 8);
}

// The modifier keys themselves (command, shift, caps lock, option, control, left and right, fn).
bool GKKeyCodeIsModifierKey(std::uint16_t keyCode);
// F1 to F20.
bool GKKeyCodeIsFKey(std::uint16_t keyCode);
// Keys whose events carry the function-key flag: function keys, arrows, navigation keys.
bool GKKeyCodeIsFunctionKey(std::uint16_t keyCode);
// Keys whose events carry the numeric-pad flag: the keypad and the arrows.
bool GKKeyCodeIsNumericPadKey(std::uint16_t keyCode);

// What the key types on a US layout without modifiers ("a", "1", "/"), or nothing for keys that
// type no character. Stands in when the current layout cannot be asked.
const char *GKUSCharacterForKeyCode(std::uint16_t keyCode);
