#pragma once

#include <QKeySequence>
#include <QString>

#include <cstdint>

class QAction;

// A hot key as a menu shows it: the key's name for the current layout with the modifiers of the
// hot key (Super for command).
QKeySequence TXKeySequenceForHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags);

// Shows the key sequence next to the item's title without making it a shortcut: hot keys are
// global and handled elsewhere, so the menu must never act on the keys itself. With `shownAs`,
// menus drawn here show that text instead of Qt's own naming ("Meta+Alt+N"), so that a key reads
// the same as in the rest of the program; menus that the desktop draws get the sequence.
void TXSetMenuItemKeyEquivalent(QAction *item, const QKeySequence &sequence, const QString &shownAs = {});
