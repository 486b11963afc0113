#include "Foundation/QVLocalization.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

const char *const kMainTable = "Localizable";

// Built from strings/tenebrix_en.ts at build time and compiled into the program.
QTranslator &englishTable()
{
    static QTranslator *table = [] {
        auto *translator = new QTranslator;
        if (!translator->load(QStringLiteral(":/i18n/tenebrix_en.qm")))
            qWarning("QTranslator::load error: the English string table is missing from this build");
        return translator;
    }();
    return *table;
}

QString lookUp(const char *key, const char *table)
{
    // A translator installed for the user's language wins; the English table words the rest.
    if (QCoreApplication::instance()) {
        const QString translated = QCoreApplication::translate(table, key);
        if (translated != QString::fromUtf8(key))
            return translated;
    }
    const QString english = englishTable().translate(table, key);
    return english.isEmpty() ? QString::fromUtf8(key) : english;
}

} // namespace

QString QVLocalizedString(const char *key)
{
    return lookUp(key, kMainTable);
}

QString QVLocalizedStringFromTable(const char *key, const char *table)
{
    return lookUp(key, table);
}

bool QVInstallStringTables()
{
    static bool installed = false;
    if (!installed && QCoreApplication::instance() && !englishTable().isEmpty())
        installed = QCoreApplication::installTranslator(&englishTable());
    return installed;
}
