#include "HotKeys/GKKeyCodeMap.h"

#include <array>

namespace {

struct KeyEntry
{
    std::uint16_t keyCode;
    int evdev;
    const char *us;  // unshifted US character, or nullptr
};

// Positional code, evdev code (linux/input-event-codes.h), US character.
constexpr KeyEntry kKeys[] = {
    {0, 30, "a"},   {1, 31, "s"},   {2, 32, "d"},   {3, 33, "f"},   {4, 35, "h"},   {5, 34, "g"},
    {6, 44, "z"},   {7, 45, "x"},   {8, 46, "c"},   {9, 47, "v"},
    {10, 86, "<"},  // ISO key beside the left shift
    {11, 48, "b"},  {12, 16, "q"},  {13, 17, "w"},  {14, 18, "e"},  {15, 19, "r"},  {16, 21, "y"},
    {17, 20, "t"},  {18, 2, "1"},   {19, 3, "2"},   {20, 4, "3"},   {21, 5, "4"},   {22, 7, "6"},
    {23, 6, "5"},   {24, 13, "="},  {25, 10, "9"},  {26, 8, "7"},   {27, 12, "-"},  {28, 9, "8"},
    {29, 11, "0"},  {30, 27, "]"},  {31, 24, "o"},  {32, 22, "u"},  {33, 26, "["},  {34, 23, "i"},
    {35, 25, "p"},  {36, 28, nullptr},  // Return
    {37, 38, "l"},  {38, 36, "j"},  {39, 40, "'"},  {40, 37, "k"},  {41, 39, ";"},  {42, 43, "\\"},
    {43, 51, ","},  {44, 53, "/"},  {45, 49, "n"},  {46, 50, "m"},  {47, 52, "."},
    {48, 15, nullptr},   // Tab
    {49, 57, " "},       // Space
    {50, 41, "`"},
    {51, 14, nullptr},   // Delete (backspace)
    {53, 1, nullptr},    // Escape
    {54, 126, nullptr},  // right command (Super)
    {55, 125, nullptr},  // command (Super)
    {56, 42, nullptr},   // shift
    {57, 58, nullptr},   // caps lock
    {58, 56, nullptr},   // option (Alt)
    {59, 29, nullptr},   // control
    {60, 54, nullptr},   // right shift
    {61, 100, nullptr},  // right option (AltGr)
    {62, 97, nullptr},   // right control
    {64, 187, nullptr},  // F17
    {65, 83, "."},       // keypad .
    {67, 55, "*"},       // keypad *
    {69, 78, "+"},       // keypad +
    {71, 69, nullptr},   // keypad clear, where PC keyboards have Num Lock
    {72, 115, nullptr},  // volume up
    {73, 114, nullptr},  // volume down
    {74, 113, nullptr},  // mute
    {75, 98, "/"},       // keypad /
    {76, 96, nullptr},   // keypad Enter
    {78, 74, "-"},       // keypad -
    {79, 188, nullptr},  // F18
    {80, 189, nullptr},  // F19
    {81, 117, "="},      // keypad =
    {82, 82, "0"},  {83, 79, "1"},  {84, 80, "2"},  {85, 81, "3"},  {86, 75, "4"},  {87, 76, "5"},
    {88, 77, "6"},  {89, 71, "7"},
    {90, 190, nullptr},  // F20
    {91, 72, "8"},  {92, 73, "9"},
    {93, 124, nullptr},  // JIS yen
    {94, 89, nullptr},   // JIS underscore (ro)
    {95, 95, ","},       // JIS keypad comma
    {96, 63, nullptr},   // F5
    {97, 64, nullptr},   // F6
    {98, 65, nullptr},   // F7
    {99, 61, nullptr},   // F3
    {100, 66, nullptr},  // F8
    {101, 67, nullptr},  // F9
    {102, 94, nullptr},  // JIS eisu, left of space (muhenkan)
    {103, 87, nullptr},  // F11
    {104, 92, nullptr},  // JIS kana, right of space (henkan)
    {105, 183, nullptr}, // F13
    {106, 186, nullptr}, // F16
    {107, 184, nullptr}, // F14
    {109, 68, nullptr},  // F10
    {110, 127, nullptr}, // context menu (compose)
    {111, 88, nullptr},  // F12
    {113, 185, nullptr}, // F15
    {114, 110, nullptr}, // help, where PC keyboards have Insert
    {115, 102, nullptr}, // home
    {116, 104, nullptr}, // page up
    {117, 111, nullptr}, // forward delete
    {118, 62, nullptr},  // F4
    {119, 107, nullptr}, // end
    {120, 60, nullptr},  // F2
    {121, 109, nullptr}, // page down
    {122, 59, nullptr},  // F1
    {123, 105, nullptr}, // left
    {124, 106, nullptr}, // right
    {125, 108, nullptr}, // down
    {126, 103, nullptr}, // up
};

constexpr int kNoCode = -1;

struct Tables
{
    std::array<int, 128> evdevForKeyCode{};
    std::array<int, 256> keyCodeForEvdev{};
    std::array<const char *, 128> us{};
    Tables()
    {
        evdevForKeyCode.fill(kNoCode);
        keyCodeForEvdev.fill(kNoCode);
        us.fill(nullptr);
        for (const KeyEntry &e : kKeys) {
            evdevForKeyCode[e.keyCode] = e.evdev;
            keyCodeForEvdev[e.evdev] = e.keyCode;
            us[e.keyCode] = e.us;
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

std::optional<int> GKEvdevCodeForKeyCode(std::uint16_t keyCode)
{
    if (keyCode >= 128 || tables().evdevForKeyCode[keyCode] == kNoCode)
        return std::nullopt;
    return tables().evdevForKeyCode[keyCode];
}

std::optional<std::uint16_t> GKKeyCodeForEvdevCode(int evdevCode)
{
    if (evdevCode < 0 || evdevCode >= 256 || tables().keyCodeForEvdev[evdevCode] == kNoCode)
        return std::nullopt;
    return static_cast<std::uint16_t>(tables().keyCodeForEvdev[evdevCode]);
}

bool GKKeyCodeIsModifierKey(std::uint16_t keyCode)
{
    return keyCode >= 54 && keyCode <= 63;
}

bool GKKeyCodeIsFKey(std::uint16_t keyCode)
{
    switch (keyCode) {
    case 122: case 120: case 99: case 118: case 96: case 97: case 98: case 100: case 101: case 109:
    case 103: case 111: case 105: case 107: case 113: case 106: case 64: case 79: case 80: case 90:
        return true;
    default:
        return false;
    }
}

bool GKKeyCodeIsFunctionKey(std::uint16_t keyCode)
{
    switch (keyCode) {
    case 122: case 120: case 99: case 118: case 96: case 97: case 98: case 100: case 101: case 109:
    case 103: case 111: case 105: case 107: case 113: case 106: case 64: case 79: case 80: case 90:
    case 114: case 115: case 116: case 117: case 119: case 121:
    case 123: case 124: case 125: case 126:
    case 71:
        return true;
    default:
        return false;
    }
}

bool GKKeyCodeIsNumericPadKey(std::uint16_t keyCode)
{
    switch (keyCode) {
    case 65: case 67: case 69: case 71: case 75: case 76: case 78: case 81:
    case 82: case 83: case 84: case 85: case 86: case 87: case 88: case 89: case 91: case 92:
    case 95:
    case 123: case 124: case 125: case 126:
        return true;
    default:
        return false;
    }
}

const char *GKUSCharacterForKeyCode(std::uint16_t keyCode)
{
    return keyCode < 128 ? tables().us[keyCode] : nullptr;
}
