#include "Foundation/QVLocalization.h"

#include "Foundation/QVBundleInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

#include <memory>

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

struct Translation
{
    QString language;
    std::unique_ptr<QTranslator> ours, qts;
};

Translation &installedTranslation()
{
    static Translation translation;
    return translation;
}

QString lookUp(const char *key, const char *table, int count = -1)
{
    // A translator installed for the user's language wins; the English table words the rest.
    if (QCoreApplication::instance()) {
        const QString translated = QCoreApplication::translate(table, key, nullptr, count);
        if (translated != QString::fromUtf8(key))
            return translated;
    }
    QString english = englishTable().translate(table, key, nullptr, count);
    if (english.isEmpty())
        english = QString::fromUtf8(key);
    if (count >= 0)
        english.replace(QLatin1String("%n"), QString::number(count));
    return english;
}

// Installed beside the programs (share/ next to bin/, which the build tree mirrors), in the data
// folders, or in the build tree for programs and tests that run from it.
QStringList translationFolders()
{
    QStringList folders{QVBundleInfo::programFolder() + QStringLiteral("/../share/tenebrix-pro/translations")};
    folders += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("tenebrix-pro/translations"),
                                         QStandardPaths::LocateDirectory);
    folders += QStringLiteral(TENEBRIX_BUILD_SHARE_DIR "/tenebrix-pro/translations");
    return folders;
}

// "de-AT" tries tenebrix_de_AT.qm, then tenebrix_de.qm, in each folder.
std::unique_ptr<QTranslator> loadOurs(const QString &language)
{
    QStringList names{language};
    if (language.contains(QLatin1Char('_')))
        names.append(language.section(QLatin1Char('_'), 0, 0));
    for (const QString &folder : translationFolders()) {
        for (const QString &name : names) {
            const QString path = QDir(folder).filePath(QStringLiteral("tenebrix_%1.qm").arg(name));
            if (!QFileInfo(path).isFile())
                continue;
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(path))
                return translator;
            qWarning("QTranslator::load error: cannot read %s", qPrintable(path));
        }
    }
    return nullptr;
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

QString QVLocalizedCountString(const char *key, int count)
{
    return lookUp(key, kMainTable, count);
}

bool QVInstallStringTables(const QLocale &locale)
{
    static bool englishInstalled = false;
    if (!QCoreApplication::instance() || englishTable().isEmpty())
        return false;
    if (!englishInstalled)
        englishInstalled = QCoreApplication::installTranslator(&englishTable());

    Translation &installed = installedTranslation();
    for (QTranslator *translator : {installed.ours.get(), installed.qts.get()})
        if (translator)
            QCoreApplication::removeTranslator(translator);
    installed = {};
    // The first of the user's languages that we speak; English needs no translation.
    for (QString language : locale.uiLanguages()) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (language == QLatin1String("C") || language.section(QLatin1Char('_'), 0, 0) == QLatin1String("en"))
            break;
        if (auto ours = loadOurs(language)) {
            installed.language = ours->language();
            // Qt's own texts (file dialogs, standard buttons, text field menus) where the machine has them.
            auto qts = std::make_unique<QTranslator>();
            if (qts->load(QLocale(installed.language), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
                QCoreApplication::installTranslator(qts.get());
                installed.qts = std::move(qts);
            }
            QCoreApplication::installTranslator(ours.get());
            installed.ours = std::move(ours);
            break;
        }
    }
    return englishInstalled;
}

QString QVStringTableLanguage()
{
    return installedTranslation().language;
}
