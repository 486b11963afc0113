#include "Foundation/QVLocalization.h"

#include <QCoreApplication>

QString QVLocalizedString(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

QString QVLocalizedStringFromTable(const char *key, const char *table)
{
    return QCoreApplication::translate(table, key);
}
