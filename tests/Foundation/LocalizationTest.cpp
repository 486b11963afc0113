#include "Foundation/QVLocalization.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Entry
{
    QString table, key, wording;
};

std::vector<Entry> stringTableEntries()
{
    std::vector<Entry> entries;
    QFile file(QStringLiteral(TENEBRIX_SOURCE_DIR "/src/Foundation/strings/tenebrix_en.ts"));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    QString table;
    Entry entry;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            table = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            entry = {table, xml.readElementText(), {}};
        else if (xml.name() == QLatin1String("translation")) {
            entry.wording = xml.readElementText();
            entries.push_back(entry);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return entries;
}

QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%(\\d\\$)?[@d]"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    found.sort();
    found.removeDuplicates();
    return found;
}

} // namespace

// The key of the conflicting-application warning is a note to translators, not a text.
TEST(Localization, KeysThatAreNotTextsGetEnglishWording)
{
    const QString warning = QVLocalizedStringFromTable("[%1$@ installed, might interfer %2$@.]", "QVFluxCheck");
    EXPECT_FALSE(warning.startsWith(QLatin1Char('['))) << warning.toStdString();
    EXPECT_FALSE(warning.contains(QStringLiteral("interfer "))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("%1$@")) && warning.contains(QStringLiteral("%2$@")));

    const QString launch = QVLocalizedString(
        "Launch at login is more reliable when Tenebrix Pro is located in the Applications folder.");
    EXPECT_FALSE(launch.contains(QStringLiteral("Applications folder"))) << launch.toStdString();
}

TEST(Localization, OtherKeysAreTheirOwnText)
{
    EXPECT_EQ(QVLocalizedString("Activate Tenebrix"), QStringLiteral("Activate Tenebrix"));
    EXPECT_EQ(QVLocalizedStringFromTable("Check for Updates…", "QVWebStoreUpdate"), QStringLiteral("Check for Updates…"));
    // A key of one table is not looked up in another.
    EXPECT_EQ(QVLocalizedString("[%1$@ installed, might interfer %2$@.]"),
              QStringLiteral("[%1$@ installed, might interfer %2$@.]"));
}

// Every entry of the table is built into the program, keeps the key's placeholders (the code fills
// them in by name) and speaks of this desktop.
TEST(Localization, EveryTableEntryIsBuiltInAndKeepsItsPlaceholders)
{
    const std::vector<Entry> entries = stringTableEntries();
    ASSERT_FALSE(entries.empty());
    static const QRegularExpression otherDesktop(
        QStringLiteral("System Preferences|\\bDock\\b|Applications folder|\\bFinder\\b|macOS|\\bMac\\b"));
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.key.toStdString());
        EXPECT_FALSE(entry.wording.isEmpty());
        EXPECT_EQ(placeholders(entry.wording), placeholders(entry.key));
        EXPECT_FALSE(otherDesktop.match(entry.wording).hasMatch()) << entry.wording.toStdString();
        const QByteArray key = entry.key.toUtf8();
        const QByteArray table = entry.table.toUtf8();
        EXPECT_EQ(QVLocalizedStringFromTable(key.constData(), table.constData()), entry.wording);
    }
}

// Texts of .ui files and QObject::tr go through Qt's own lookup.
TEST(Localization, InstalledTableServesQtLookups)
{
    ASSERT_TRUE(QVInstallStringTables());
    EXPECT_EQ(QCoreApplication::translate("Localizable", "Show in Dock"), QVLocalizedString("Show in Dock"));
    EXPECT_NE(QCoreApplication::translate("Localizable", "Show in Dock"), QStringLiteral("Show in Dock"));
}

// The first of the user's languages that has a table wins, a region falls back to its language,
// and English or a language without a table leaves the English texts. The translation covers the
// keys that the English table rewords and the texts of .ui files, which Qt looks up itself.
TEST(Localization, TranslationFollowsTheUsersLanguage)
{
    const auto english = qScopeGuard([] { QVInstallStringTables(QLocale(QLocale::English)); });
    const struct
    {
        const char *locale, *language, *activate, *taskbar, *dim;
    } cases[] = {
        {"de_DE", "de", "Tenebrix aktivieren", "In der Taskleiste zeigen", "Abdun&keln"},
        {"de_AT", "de", "Tenebrix aktivieren", "In der Taskleiste zeigen", "Abdun&keln"},
        {"fr_CA", "fr", "Activer Tenebrix", "Afficher dans la barre des tâches", "Assom&brir"},
        {"es_MX", "es", "Activar Tenebrix", "Mostrar en la barra de tareas", "Aten&uar"},
        {"en_GB", "", "Activate Tenebrix", "Show in the taskbar", "&Dim"},
        {"pt_BR", "", "Activate Tenebrix", "Show in the taskbar", "&Dim"},
        {"C", "", "Activate Tenebrix", "Show in the taskbar", "&Dim"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        ASSERT_TRUE(QVInstallStringTables(QLocale(QString::fromLatin1(c.locale))));
        EXPECT_EQ(QVStringTableLanguage(), QString::fromLatin1(c.language));
        EXPECT_EQ(QVLocalizedString("Activate Tenebrix"), QString::fromUtf8(c.activate));
        EXPECT_EQ(QVLocalizedString("Show in Dock"), QString::fromUtf8(c.taskbar));
        EXPECT_EQ(QCoreApplication::translate("TenebrixPreferencePanel", "&Dim"), QString::fromUtf8(c.dim));
    }
}
