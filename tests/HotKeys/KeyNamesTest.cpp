/*
 * Checks how key codes become readable shortcut texts and how they map to evdev and X key codes. A
 * text is built from the modifier names and a key name, which comes from a fixed table first, then
 * from the installed layout translator, or from the US character if none is installed. The
 * translator is shared state, so the tests that depend on it set or clear it themselves.
 */
#include "HotKeys/GKHotKey.h"
#include "HotKeys/GKKeyCodeMap.h"
#include "HotKeys/GKStringForKeyCode.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct TextCase
{
    std::uint16_t keyCode;
    std::uint64_t flags;
    const char *text;
};

TEST(KeyNames, CombinationTextsAsLinuxDesktopsWriteThem)
{
    GKSetKeyboardLayoutTranslator({});
    // Key code 0 without flags gives an empty text, although with Shift it is A. Key code 58 with
    // only the Control flag gives "Ctrl+Alt": its own flag is missing, so it is named as a key
    // after the modifier.
    const TextCase cases[] = {
        {0, 0, ""},
        {0, GKShiftKeyMask, "Shift+A"},
        {45, GKControlKeyMask | GKAlternateKeyMask, "Ctrl+Alt+N"},
        {122, GKShiftKeyMask | GKCommandKeyMask, "Shift+Super+F1"},
        {96, GKCommandKeyMask, "Super+F5"},
        {96, GKFunctionKeyMask, "F5"},  // flags that are no modifier say nothing
        {2, GKCommandKeyMask | GKAlternateKeyMask | GKShiftKeyMask | GKControlKeyMask, "Ctrl+Alt+Shift+Super+D"},
        // A modifier key with its own flag is named once; without its flag it is a key like others.
        {56, GKShiftKeyMask, "Shift"},
        {60, GKShiftKeyMask, "Shift"},
        {55, GKCommandKeyMask, "Super"},
        {59, GKControlKeyMask, "Ctrl"},
        {58, GKControlKeyMask, "Ctrl+Alt"},
        {58, 0, "Alt"},
        {53, 0, "Escape"},  {51, 0, "Backspace"}, {117, 0, "Delete"},  {36, 0, "Return"},   {48, 0, "Tab"},
        {49, 0, "Space"},   {57, 0, "Caps Lock"}, {115, 0, "Home"},    {119, 0, "End"},      {116, 0, "Page Up"},
        {121, 0, "Page Down"}, {123, 0, "Left"},  {124, 0, "Right"},   {125, 0, "Down"},     {126, 0, "Up"},
        {72, 0, "Volume Up"}, {73, 0, "Volume Down"}, {74, 0, "Volume Mute"},
        {122, 0, "F1"},   {120, 0, "F2"},  {99, 0, "F3"},   {118, 0, "F4"},   {97, 0, "F6"},
        {98, 0, "F7"},    {100, 0, "F8"},  {101, 0, "F9"},  {109, 0, "F10"},  {103, 0, "F11"},
        {111, 0, "F12"},  {105, 0, "F13"}, {107, 0, "F14"}, {113, 0, "F15"},  {106, 0, "F16"},
        {64, 0, "F17"},   {79, 0, "F18"},  {80, 0, "F19"},  {90, 0, "F20"},
        {53, GKControlKeyMask | GKShiftKeyMask, "Ctrl+Shift+Escape"},
        // Outside the table: the US character stands in while no layout is installed.
        {18, GKControlKeyMask, "Ctrl+1"}, {42, 0, "\\"}, {50, 0, "`"}, {82, 0, "0"},
        {52, GKControlKeyMask, "Ctrl"},  // no such key: the modifiers alone
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.keyCode);
        const std::string text = GKStringForKeyCode(c.keyCode, c.flags).toStdString();
        EXPECT_EQ(text, c.text);
        // Never a macOS symbol.
        for (const char *symbol : {"⌃", "⌥", "⇧", "⌘", "⎋", "⌫", "↩", "⌦"})
            EXPECT_EQ(text.find(symbol), std::string::npos) << symbol;
    }
}

// The translator's letter is capitalised, so "a" becomes "A", but "ß" stays as it is, since its
// usual capital form is the two letters "SS". An empty answer leaves the modifiers alone; the US
// character does not step in while a layout is installed.
TEST(KeyNames, InstalledLayoutNamesKeysOutsideTheTable)
{
    GKSetKeyboardLayoutTranslator([](std::uint16_t keyCode) {
        switch (keyCode) {
        case 12: return QStringLiteral("a");  // French: the Q position types a
        case 27: return QStringLiteral("ß");  // German: no capital of its own in one letter
        default: return QString();
        }
    });
    EXPECT_EQ(GKStringForKeyCode(12, GKCommandKeyMask), QStringLiteral("Super+A"));
    EXPECT_EQ(GKStringForKeyCode(27, GKControlKeyMask), QStringLiteral("Ctrl+ß"));
    EXPECT_EQ(GKStringForKeyCode(0, GKCommandKeyMask), QStringLiteral("Super"));
    EXPECT_EQ(GKStringForKeyCode(96, GKCommandKeyMask), QStringLiteral("Super+F5"));  // table first
    // Clearing the translator brings back the US character and keeps this layout from reaching
    // later tests.
    GKSetKeyboardLayoutTranslator({});
    EXPECT_EQ(GKStringForKeyCode(12, GKCommandKeyMask), QStringLiteral("Super+Q"));
}

TEST(KeyCodeMap, PositionsMapBothWaysOneToOne)
{
    struct Position
    {
        std::uint16_t keyCode;
        // X key codes on this keymap are the evdev codes plus 8: Escape is evdev 1 and X 9.
        int xKeyCode;  // on the evdev keymap
    };
    const Position known[] = {
        {0, 38},   {1, 39},   {12, 24},  {6, 52},   {18, 10},  {29, 19},  {53, 9},   {36, 36},
        {48, 23},  {49, 65},  {51, 22},  {117, 119}, {122, 67}, {111, 96}, {123, 113}, {126, 111},
        {55, 133}, {58, 64},  {59, 37},  {56, 50},  {50, 49},  {76, 104}, {82, 90},  {115, 110},
    };
    for (const Position &p : known) {
        SCOPED_TRACE(p.keyCode);
        EXPECT_EQ(GKXKeyCodeForKeyCode(p.keyCode), p.xKeyCode);
        EXPECT_EQ(GKKeyCodeForXKeyCode(p.xKeyCode), p.keyCode);
    }
    std::set<int> evdevCodes;
    int mapped = 0;
    // The sweep goes past the known pairs: no two key codes may share an evdev code, and each must
    // come back from it unchanged. Codes without a counterpart are skipped, so the minimum below
    // keeps a nearly empty map from passing.
    for (std::uint16_t code = 0; code < 200; ++code) {
        const auto evdev = GKEvdevCodeForKeyCode(code);
        if (!evdev)
            continue;
        ++mapped;
        EXPECT_TRUE(evdevCodes.insert(*evdev).second) << "evdev " << *evdev << " used twice";
        EXPECT_EQ(GKKeyCodeForEvdevCode(*evdev), code);
    }
    EXPECT_GE(mapped, 100);
    EXPECT_EQ(GKEvdevCodeForKeyCode(52), std::nullopt);
    // X key codes run from 8 to 255, so 0 and 300 lie outside on either side and must give no key
    // rather than a wrapped one.
    EXPECT_EQ(GKKeyCodeForXKeyCode(0), std::nullopt);
    EXPECT_EQ(GKKeyCodeForXKeyCode(300), std::nullopt);
}

} // namespace
