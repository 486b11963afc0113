#pragma once

#include <QString>

// User-visible texts use their English text as key. Lookups go through the translators installed
// in the application (other languages, when there are some) and then through the built-in English
// string table (src/Foundation/strings/tenebrix_en.ts), which words the keys that are not their
// own English text or that speak of another desktop; any other key is its own text.
QString QVLocalizedString(const char *key);
QString QVLocalizedStringFromTable(const char *key, const char *table);

// Installs the English string table in the application, so that Qt's own lookups (texts of .ui
// files, QObject::tr) find it too. Call once after the application object exists.
bool QVInstallStringTables();
