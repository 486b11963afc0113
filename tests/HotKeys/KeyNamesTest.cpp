/*
 * Checks how a key code with modifier flags becomes display text, and how key codes translate to
 * evdev and X codes and back. Text starts with the modifier symbols, followed by the name from a
 * fixed table or, for other keys, the character from the installed layout translator, with US
 * characters standing in when none is installed. That translator is global state, so the text
 * tests set or clear it before relying on it.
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

TEST(KeyNames, CombinationTexts)
{
    // Clears any translator left by another test, since the rows below expect US characters.
    GKSetKeyboardLayoutTranslator({});
    // Symbols come out as Control, Alt, Shift, Command, whatever the order of the flags. Key code
    // 0 without flags gives empty text, but with Shift it is the letter a. The function flag adds
    // no symbol.
    const TextCase cases[] = {
        {0, 0, ""},
        {0, GKShiftKeyMask, "⇧a"},
        {96, GKCommandKeyMask, "⌘F5"},
        {96, GKFunctionKeyMask, "F5"},
        {56, GKShiftKeyMask, "⇧"},
        {55, GKCommandKeyMask, "⌘"},
        {58, 0, ""},
        {59, GKControlKeyMask, "⌃"},
        {60, GKShiftKeyMask, "⇧⇧"},  // only the left-hand modifier keys stop at the symbols
        {2, GKCommandKeyMask | GKAlternateKeyMask | GKShiftKeyMask | GKControlKeyMask, "⌃⌥⇧⌘d"},
        {122, 0, "F1"},   {120, 0, "F2"},  {99, 0, "F3"},   {118, 0, "F4"},   {97, 0, "F6"},
        {98, 0, "F7"},    {100, 0, "F8"},  {101, 0, "F9"},  {109, 0, "F10"},  {103, 0, "F11"},
        {111, 0, "F12"},  {105, 0, "F13"}, {107, 0, "F14"}, {113, 0, "F15"},  {106, 0, "F16"},
        {64, 0, "F17"},   {79, 0, "F18"},  {80, 0, "F19"},  {90, 0, "F20"},
        {36, 0, "↩"},  {48, 0, "⇥"},  {49, 0, "⎵"},  {51, 0, "⌫"},  {53, 0, "⎋"},  {57, 0, "⇪"},
        {61, 0, "⌥"},  {62, 0, "⌃"},  {63, 0, "⌘"},  {72, 0, "🔊"}, {73, 0, "🔈"}, {74, 0, "🔇"},
        {117, 0, "⌦"}, {115, 0, "↖"}, {119, 0, "↘"}, {116, 0, "⇞"}, {121, 0, "⇟"},
        {123, 0, "←"}, {124, 0, "→"}, {125, 0, "↓"}, {126, 0, "↑"},
        // Outside the table: the US character stands in while no layout is installed.
        {18, GKControlKeyMask, "⌃1"}, {42, 0, "\\"}, {50, 0, "`"}, {82, 0, "0"},
        {52, GKControlKeyMask, "⌃"},  // no such key: the modifiers alone
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(GKStringForKeyCode(c.keyCode, c.flags).toStdString(), c.text);
    }
}

TEST(KeyNames, InstalledLayoutNamesKeysOutsideTheTable)
{
    GKSetKeyboardLayoutTranslator([](std::uint16_t keyCode) {
        return keyCode == 12 ? QStringLiteral("a") : QString();  // French: Q position types a
    });
    EXPECT_EQ(GKStringForKeyCode(12, GKCommandKeyMask), QStringLiteral("⌘a"));
    // An installed translator that returns nothing leaves the modifiers alone; the US character is
    // not used as a second fallback.
    EXPECT_EQ(GKStringForKeyCode(0, GKCommandKeyMask), QStringLiteral("⌘"));
    EXPECT_EQ(GKStringForKeyCode(96, GKCommandKeyMask), QStringLiteral("⌘F5"));  // table first
    // Restores the default for later tests, and the next line shows the US name returning.
    GKSetKeyboardLayoutTranslator({});
    EXPECT_EQ(GKStringForKeyCode(12, GKCommandKeyMask), QStringLiteral("⌘q"));
}

TEST(KeyCodeMap, PositionsMapBothWaysOneToOne)
{
    struct Position
    {
        std::uint16_t keyCode;
        // These are evdev codes plus 8: key code 0 is evdev 30 and X 38.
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
    // Key codes without an evdev counterpart are skipped. For the rest, a repeated evdev code
    // makes the insert report false, and the way back must give the same key code.
    for (std::uint16_t code = 0; code < 200; ++code) {
        const auto evdev = GKEvdevCodeForKeyCode(code);
        if (!evdev)
            continue;
        ++mapped;
        EXPECT_TRUE(evdevCodes.insert(*evdev).second) << "evdev " << *evdev << " used twice";
        EXPECT_EQ(GKKeyCodeForEvdevCode(*evdev), code);
    }
    // Without this lower bound, a map that returned nothing at all would pass the loop.
    EXPECT_GE(mapped, 100);
    EXPECT_EQ(GKEvdevCodeForKeyCode(52), std::nullopt);
    // X key codes run from 8 to 255, so 0 and 300 lie outside on either side and must give no key.
    EXPECT_EQ(GKKeyCodeForXKeyCode(0), std::nullopt);
    EXPECT_EQ(GKKeyCodeForXKeyCode(300), std::nullopt);
}

} // namespace
