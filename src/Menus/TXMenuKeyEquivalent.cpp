/*
 * Translates a hot key's code and modifier mask into a QKeySequence and shows it beside a menu
 * item without letting it trigger that item. The key comes from a fixed table of special keys or
 * else from its one-character name, with a US layout table as fallback. The item then gets the
 * sequence and, if given, its own shortcut text, while a shared event filter swallows the shortcut
 * events.
 */
#include "Menus/TXMenuKeyEquivalent.h"

#include "HotKeys/GKHotKey.h"
#if __has_include("HotKeys/GKStringForKeyCode.h")
#include "HotKeys/GKStringForKeyCode.h"
// Without this header keyName rests on the US table alone.
#define TX_HAVE_KEY_NAMES 1
#endif

#include <QAction>
#include <QEvent>
#include <QHash>

namespace {

// Keys whose names are symbols rather than the character they type.
const QHash<std::uint16_t, int> &specialKeys()
{
    static const QHash<std::uint16_t, int> keys = {
        {36, Qt::Key_Return},   {48, Qt::Key_Tab},     {49, Qt::Key_Space},   {51, Qt::Key_Backspace},
        {53, Qt::Key_Escape},   {76, Qt::Key_Enter},   {117, Qt::Key_Delete}, {115, Qt::Key_Home},
        {119, Qt::Key_End},     {116, Qt::Key_PageUp}, {121, Qt::Key_PageDown}, {123, Qt::Key_Left},
        {124, Qt::Key_Right},   {125, Qt::Key_Down},   {126, Qt::Key_Up},     {114, Qt::Key_Help},
        {122, Qt::Key_F1},      {120, Qt::Key_F2},     {99, Qt::Key_F3},      {118, Qt::Key_F4},
        {96, Qt::Key_F5},       {97, Qt::Key_F6},      {98, Qt::Key_F7},      {100, Qt::Key_F8},
        {101, Qt::Key_F9},      {109, Qt::Key_F10},    {103, Qt::Key_F11},    {111, Qt::Key_F12},
        {105, Qt::Key_F13},     {107, Qt::Key_F14},    {113, Qt::Key_F15},    {106, Qt::Key_F16},
        {64, Qt::Key_F17},      {79, Qt::Key_F18},     {80, Qt::Key_F19},     {90, Qt::Key_F20},
        {72, Qt::Key_VolumeUp}, {73, Qt::Key_VolumeDown}, {74, Qt::Key_VolumeMute},
    };
    return keys;
}

// What each key types on a US keyboard: the name of last resort.
QString usCharacterForKeyCode(std::uint16_t keyCode)
{
    // Indexed by key code. The gaps at 36, 48 and 49 are Return, Tab and Space, which specialKeys
    // answers; a gap or a code past the end gives an empty name.
    static const char *const characters[] = {
        "a", "s", "d", "f", "h", "g", "z", "x", "c", "v", nullptr, "b", "q", "w", "e", "r", "y", "t",
        "1", "2", "3", "4", "6", "5", "=", "9", "7", "-", "8", "0", "]", "o", "u", "[", "i", "p",
        nullptr, "l", "j", "'", "k", ";", "\\", ",", "/", "n", "m", ".", nullptr, nullptr, "`",
    };
    if (keyCode >= std::size(characters) || !characters[keyCode])
        return {};
    return QString::fromLatin1(characters[keyCode]);
}

QString keyName(std::uint16_t keyCode)
{
    QString name;
#ifdef TX_HAVE_KEY_NAMES
    // Asked for without modifiers, because TXKeySequenceForHotKey adds them to the sequence
    // itself.
    name = GKStringForKeyCode(keyCode, 0);
#endif
    // The key-name routine leaves key code 0 (A) without modifiers unnamed.
    return name.isEmpty() ? usCharacterForKeyCode(keyCode) : name;
}

// Swallows the shortcut events of the items it watches.
class TXShortcutBlocker : public QObject
{
public:
    static TXShortcutBlocker &shared()
    {
        static TXShortcutBlocker *blocker = new TXShortcutBlocker;  // kept for the whole run
        return *blocker;
    }
    // Returning true stops the event before QAction handles it, so triggered is not emitted. Other
    // events pass.
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Shortcut; }
};

} // namespace

QKeySequence TXKeySequenceForHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags)
{
    // 0 means "not in the table"; no entry there has that value.
    int key = specialKeys().value(keyCode, 0);
    if (!key) {
        // Qt's codes for Latin letters are those of the capitals, hence toUpper. Key code 0 gives
        // "a", then "A", which is Qt::Key_A; with the Command and Shift masks the result is
        // Meta+Shift+A. A missing name or one of several characters gives an empty sequence.
        const QString name = keyName(keyCode).toUpper();
        if (name.size() != 1)
            return {};
        key = name.at(0).unicode();
    }
    Qt::KeyboardModifiers modifiers;
    if (modifierFlags & GKControlKeyMask)
        modifiers |= Qt::ControlModifier;
    if (modifierFlags & GKAlternateKeyMask)
        modifiers |= Qt::AltModifier;
    if (modifierFlags & GKShiftKeyMask)
        modifiers |= Qt::ShiftModifier;
    if (modifierFlags & GKCommandKeyMask)
        modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

void TXSetMenuItemKeyEquivalent(QAction *item, const QKeySequence &sequence, const QString &shownAs)
{
    // A menu takes the text after a tab for its shortcut column.
    if (!shownAs.isEmpty() && !sequence.isEmpty())
        item->setText(item->text().section(QLatin1Char('\t'), 0, 0) + QLatin1Char('\t') + shownAs);
    item->setShortcutContext(Qt::WidgetShortcut);
    item->setShortcutVisibleInContextMenu(true);
    item->setShortcut(sequence);
    item->setAutoRepeat(false);
    // Setting the sequence also registers it as a live shortcut; the filter keeps the item from
    // firing when the keys are pressed, while choosing it in the menu still works.
    item->installEventFilter(&TXShortcutBlocker::shared());
}
