/*
 * Builds the text of a key combination from left to right: modifier symbols from the flags, then
 * one name for the key. The name comes from a fixed table, else from the installed layout
 * translator, else from the US character. A key without any of these adds nothing.
 */
#include "HotKeys/GKStringForKeyCode.h"

#include "HotKeys/GKHotKey.h"
#include "HotKeys/GKKeyCodeMap.h"

#include <QHash>

namespace {

const QHash<std::uint16_t, QString> &keyNames()
{
    static const QHash<std::uint16_t, QString> names = {
        {36, QStringLiteral("↩")},  {48, QStringLiteral("⇥")},  {49, QStringLiteral("⎵")},
        {51, QStringLiteral("⌫")},  {53, QStringLiteral("⎋")},  {55, QStringLiteral("⌘")},
        {56, QStringLiteral("⇧")},  {57, QStringLiteral("⇪")},  {58, QStringLiteral("⌥")},
        {59, QStringLiteral("⌃")},  {60, QStringLiteral("⇧")},  {61, QStringLiteral("⌥")},
        {62, QStringLiteral("⌃")},  {63, QStringLiteral("⌘")},  {72, QStringLiteral("🔊")},
        {73, QStringLiteral("🔈")}, {74, QStringLiteral("🔇")}, {117, QStringLiteral("⌦")},
        {115, QStringLiteral("↖")}, {119, QStringLiteral("↘")}, {116, QStringLiteral("⇞")},
        {121, QStringLiteral("⇟")}, {123, QStringLiteral("←")}, {124, QStringLiteral("→")},
        {125, QStringLiteral("↓")}, {126, QStringLiteral("↑")},
        {122, QStringLiteral("F1")},  {120, QStringLiteral("F2")},  {99, QStringLiteral("F3")},
        {118, QStringLiteral("F4")},  {96, QStringLiteral("F5")},   {97, QStringLiteral("F6")},
        {98, QStringLiteral("F7")},   {100, QStringLiteral("F8")},  {101, QStringLiteral("F9")},
        {109, QStringLiteral("F10")}, {103, QStringLiteral("F11")}, {111, QStringLiteral("F12")},
        {105, QStringLiteral("F13")}, {107, QStringLiteral("F14")}, {113, QStringLiteral("F15")},
        {106, QStringLiteral("F16")}, {64, QStringLiteral("F17")},  {79, QStringLiteral("F18")},
        {80, QStringLiteral("F19")},  {90, QStringLiteral("F20")},
    };
    return names;
}

GKKeyboardLayoutTranslator &layoutTranslator()
{
    static GKKeyboardLayoutTranslator translator;
    return translator;
}

} // namespace

void GKSetKeyboardLayoutTranslator(GKKeyboardLayoutTranslator translator)
{
    layoutTranslator() = std::move(translator);
}

QString GKStringForKeyCode(std::uint16_t keyCode, std::uint64_t modifierFlags)
{
    // Key code 0 is also the A key, so A without modifiers gives an empty text, while Command with
    // A gives ⌘ and the key's name.
    if (keyCode == 0 && modifierFlags == 0)
        return {};

    QString text;
    if (modifierFlags & GKControlKeyMask)
        text += QStringLiteral("⌃");
    if (modifierFlags & GKAlternateKeyMask)
        text += QStringLiteral("⌥");
    if (modifierFlags & GKShiftKeyMask)
        text += QStringLiteral("⇧");
    if (modifierFlags & GKCommandKeyMask)
        text += QStringLiteral("⌘");

    // The symbol of these modifier keys has already come from the flags. Without this return, key
    // code 55 with the Command flag would read ⌘⌘.
    if (keyCode == 55 || keyCode == 56 || keyCode == 58 || keyCode == 59)
        return text;

    // The table goes before the layout because a key such as Space (49) types a character that
    // could not be seen in the text.
    const auto name = keyNames().constFind(keyCode);
    if (name != keyNames().constEnd())
        return text + *name;

    // An installed translator has the last word: if it answers with an empty text, the modifiers
    // stand alone and the US character is not tried.
    if (const auto &translate = layoutTranslator())
        return text + translate(keyCode);
    if (const char *us = GKUSCharacterForKeyCode(keyCode))
        text += QString::fromUtf8(us);
    return text;
}
