#pragma once

#include <QString>

// User-visible texts use their English text as key; translations come from Qt's translation
// files for the main table ("Localizable") or a named table.
QString QVLocalizedString(const char *key);
QString QVLocalizedStringFromTable(const char *key, const char *table);
