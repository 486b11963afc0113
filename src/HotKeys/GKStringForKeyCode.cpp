/*
 * Builds the text shown for a hot key: modifier names in a fixed order, then the key, joined with
 * plus signs. The key's text comes from the first source that applies: the name table, the
 * installed layout translator, then the US character. Key code 0 with Control and no translator
 * gives "Ctrl+A" before translation.
 */
#include "HotKeys/GKStringForKeyCode.h"

#include "Foundation/QVLocalization.h"
#include "HotKeys/GKHotKey.h"
#include "HotKeys/GKKeyCodeMap.h"

#include <QHash>
#include <QStringList>

namespace {

// Key names as GNOME's and KDE's shortcut settings write them; translated like any other text.
const QHash<std::uint16_t, const char *> &keyNames()
{
    static const QHash<std::uint16_t, const char *> names = {
        {36, "Return"},      {48, "Tab"},         {49, "Space"},      {51, "Backspace"},  {53, "Escape"},
        {55, "Super"},       {56, "Shift"},       {57, "Caps Lock"},  {58, "Alt"},        {59, "Ctrl"},
        {60, "Shift"},       {61, "Alt"},         {62, "Ctrl"},       {63, "Super"},      {72, "Volume Up"},
        {73, "Volume Down"}, {74, "Volume Mute"}, {117, "Delete"},    {115, "Home"},      {119, "End"},
        {116, "Page Up"},    {121, "Page Down"},  {123, "Left"},      {124, "Right"},     {125, "Down"},
        {126, "Up"},         {114, "Insert"},     {76, "Enter"},
        {122, "F1"},  {120, "F2"},  {99, "F3"},   {118, "F4"},  {96, "F5"},   {97, "F6"},  {98, "F7"},
        {100, "F8"},  {101, "F9"},  {109, "F10"}, {103, "F11"}, {111, "F12"}, {105, "F13"}, {107, "F14"},
        {113, "F15"}, {106, "F16"}, {64, "F17"},  {79, "F18"},  {80, "F19"},  {90, "F20"},
    };
    return names;
}

GKKeyboardLayoutTranslator &layoutTranslator()
{
    // Starts empty, which makes GKStringForKeyCode fall back to the US character until one is set.
    static GKKeyboardLayoutTranslator translator;
    return translator;
}

// A typed character is shown as the key's label: in capitals, one character for one.
QString capitals(QString text)
{
    // Going character by character keeps the length: ß stays ß, where QString::toUpper would make
    // it SS.
    for (QChar &c : text)
        c = c.toUpper();
    return text;
}

} // namespace

void GKSetKeyboardLayoutTranslator(GKKeyboardLayoutTranslator translator)
{
    layoutTranslator() = std::move(translator);
}

QString GKStringForKeyCode(std::uint16_t keyCode, std::uint64_t modifierFlags)
{
    // Key code 0 is also the A key, so it counts as no hot key only when there are no modifiers; a
    // bare A yields an empty text as well.
    if (keyCode == 0 && modifierFlags == 0)
        return {};

    QStringList parts;
    if (modifierFlags & GKControlKeyMask)
        parts.append(QVLocalizedString("Ctrl"));
    if (modifierFlags & GKAlternateKeyMask)
        parts.append(QVLocalizedString("Alt"));
    if (modifierFlags & GKShiftKeyMask)
        parts.append(QVLocalizedString("Shift"));
    if (modifierFlags & GKCommandKeyMask)
        parts.append(QVLocalizedString("Super"));

    QString key;
    // Named keys come first, so that Space reads as a word and not as the blank it types. Once a
    // translator is set the US character is not consulted, even if the translator answers with
    // nothing.
    if (const auto name = keyNames().constFind(keyCode); name != keyNames().constEnd())
        key = QVLocalizedString(*name);
    else if (const auto &translate = layoutTranslator())
        key = capitals(translate(keyCode));
    else if (const char *us = GKUSCharacterForKeyCode(keyCode))
        key = capitals(QString::fromUtf8(us));
    // A modifier key held with its own flag is that modifier alone: "Shift", not "Shift+Shift".
    if (!key.isEmpty() && !parts.contains(key))
        parts.append(key);
    return parts.join(QLatin1Char('+'));
}
