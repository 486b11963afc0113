#pragma once

#include <QIcon>
#include <QPalette>
#include <QString>

// Images of the application by name. Template images ("TXStatusTemplate",
// "TXStatusActiveTemplate") are one-colour glyphs: the variant drawn in a light colour is chosen
// on dark panels, the dark one on light panels.
QIcon TXImageNamed(const QString &name);
QIcon TXImageNamed(const QString &name, const QPalette &palette);
// A template image as the tray shows it: the panel's colour is not known to the program, so the
// glyph is drawn light in a dark rim, legible on light and dark panels alike.
QIcon TXTrayImageNamed(const QString &name);
// The application's own icon: the installed theme's when there is one, else the built-in one.
QIcon TXApplicationIcon();
// A dash in the check-mark column of a menu: an item that is on for some of its displays.
QIcon TXMixedStateIcon(const QPalette &palette);
// True when the palette's window colour is dark.
bool TXPaletteIsDark(const QPalette &palette);
