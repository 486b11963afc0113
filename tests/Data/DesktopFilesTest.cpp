/*
 * Checks the two desktop integration files from the data folder, the MIME type definition and the
 * launcher entry, without installing them. One test copies the definition into a temporary share
 * folder, points the XDG variables there and looks a file name up in Qt's MIME database. The other
 * reads the launcher entry through a small parser and compares its keys with fixed texts.
 */
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The effect document type, installed into a data folder of its own, as the desktop's MIME
// database reads it.
TEST(DesktopFiles, EffectDocumentsAreRecognisedAsXmlPropertyLists)
{
    QTemporaryDir share;
    ASSERT_TRUE(share.isValid());
    ASSERT_TRUE(QDir(share.path()).mkpath(QStringLiteral("mime/packages")));
    // QFile::copy creates no folders, so the packages folder has to exist by now.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TENEBRIX_DATA_DIR "/org.tenebrix.Tenebrix.Pro.xml"),
                            share.path() + QStringLiteral("/mime/packages/org.tenebrix.Tenebrix.Pro.xml")));
    // Read before the database is first used in this process.
    qputenv("XDG_DATA_DIRS", share.path().toUtf8());
    qputenv("XDG_DATA_HOME", share.path().toUtf8());

    const QMimeDatabase database;
    // MatchExtension goes by the name alone, so no file called Evening.tenebrixeffect has to
    // exist.
    const QMimeType type = database.mimeTypeForFile(QStringLiteral("Evening.tenebrixeffect"),
                                                    QMimeDatabase::MatchExtension);
    EXPECT_EQ(type.name().toStdString(), "application/x-tenebrix-effect");
    EXPECT_TRUE(type.inherits(QStringLiteral("application/xml")));
    EXPECT_EQ(type.suffixes(), QStringList{QStringLiteral("tenebrixeffect")});
}

// The keys of the main group of a desktop entry (the INI reader would take ";" for a comment).
QMap<QString, QString> desktopEntry(const QString &path)
{
    // A file that cannot be opened gives an empty map, which the caller notices because its
    // comparisons with fixed texts fail.
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Each group header sets the flag anew, so keys of other groups cannot overwrite those of
        // the main one. A value keeps its own equals signs: "Exec=a=b" is stored as "a=b".
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QStringLiteral("[Desktop Entry]");
        else if (inEntry && line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.section(QLatin1Char('='), 0, 0).trimmed(), line.section(QLatin1Char('='), 1).trimmed());
    }
    return keys;
}

TEST(DesktopFiles, LauncherEntryOpensEffectDocuments)
{
    const QMap<QString, QString> entry = desktopEntry(QStringLiteral(TENEBRIX_DATA_DIR "/org.tenebrix.Tenebrix.Pro.desktop"));
    EXPECT_EQ(entry.value("Type"), QStringLiteral("Application"));
    EXPECT_EQ(entry.value("Name"), QStringLiteral("Tenebrix Pro"));
    EXPECT_EQ(entry.value("Exec"), QStringLiteral("tenebrix-pro %F"));
    EXPECT_EQ(entry.value("Icon"), QStringLiteral("org.tenebrix.Tenebrix.Pro"));
    EXPECT_EQ(entry.value("MimeType"), QStringLiteral("application/x-tenebrix-effect;"));
    EXPECT_EQ(entry.value("Categories"), QStringLiteral("Utility;Settings;"));
    EXPECT_FALSE(entry.value("Keywords").isEmpty());
}

} // namespace
