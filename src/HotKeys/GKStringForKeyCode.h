#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The text of a key combination as Linux desktops write it: the modifiers in the order Ctrl, Alt,
// Shift, Super, then the key, joined by "+" ("Ctrl+Alt+N", "Shift+Super+F1", "Escape"). The key
// is named from the key-name table, else by what it types on the current keyboard layout, shown
// in capitals. A modifier key pressed with its own flag is named once ("Shift"). Key code 0 with
// no flags is the empty text.
QString GKStringForKeyCode(std::uint16_t keyCode, std::uint64_t modifierFlags);

// How keys outside the name table are named: what the key types on the current layout with no
// modifier held, or an empty text when it cannot tell. The display back end installs one; without
// it the key's US character stands in.
using GKKeyboardLayoutTranslator = std::function<QString(std::uint16_t keyCode)>;
void GKSetKeyboardLayoutTranslator(GKKeyboardLayoutTranslator translator);
