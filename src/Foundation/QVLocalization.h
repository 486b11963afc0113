#pragma once

#include <QLocale>
#include <QString>

// User-visible texts use their English text as key. Lookups go through the translators installed
// in the application (the user's language, when we have it) and then through the built-in English
// string table (src/Foundation/strings/tenebrix_en.ts), which words the keys that are not their
// own English text or that speak of another desktop; any other key is its own text.
QString QVLocalizedString(const char *key);
QString QVLocalizedStringFromTable(const char *key, const char *table);
// A text with plural forms: "%n" in the key stands for the count, which also picks the form.
QString QVLocalizedCountString(const char *key, int count);

// Installs the string tables in the application, so that Qt's own lookups (texts of .ui files,
// QObject::tr) find them too: the English table, then the translation for the first of the
// locale's languages that is English or has one (for the system locale that is LANGUAGE, then
// LC_ALL, LC_MESSAGES and LANG), ours and Qt's own. Called again, it replaces the translation.
// Call after the application object exists. Returns false when the English table is missing.
bool QVInstallStringTables(const QLocale &locale = QLocale());

// The language of the installed translation ("de"), empty for English.
QString QVStringTableLanguage();
