#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The text of a key combination: modifier symbols in the order ⌃⌥⇧⌘, then the key's name from
// the key-name table, else what the key types on the current keyboard layout. Callers show it
// upper-cased. Key code 0 with no flags is the empty text.
QString GKStringForKeyCode(std::uint16_t keyCode, std::uint64_t modifierFlags);

// How keys outside the name table are named: what the key types on the current layout with no
// modifier held, or an empty text when it cannot tell. The display back end installs one; without
// it the key's US character stands in.
using GKKeyboardLayoutTranslator = std::function<QString(std::uint16_t keyCode)>;
void GKSetKeyboardLayoutTranslator(GKKeyboardLayoutTranslator translator);
