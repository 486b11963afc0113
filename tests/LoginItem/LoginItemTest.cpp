/*
 * Checks the autostart switch against real desktop entry files in a temporary folder. The fixture
 * points the XDG config variables at subfolders, so the functions under test find the user's and
 * the system's entries there, and it creates an executable script as the launcher. The tests
 * switch the item on and off or write entries by hand, then compare the reported state with the
 * files on disk. The others cover the quoting of the Exec value and the check for an installed
 * program.
 */
#include "LoginItem/TXLoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

namespace {

// Private user and system config folders, and a launcher program to point at.
class LoginItemTest : public ::testing::Test
{
protected:
    // The three variables are saved before the first is changed. XDG_DATA_DIRS is included because
    // one test sets it.
    void SetUp() override
    {
        m_saved = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_CONFIG_DIRS"), qgetenv("XDG_DATA_DIRS")};
        qputenv("XDG_CONFIG_HOME", userConfig().toUtf8());
        qputenv("XDG_CONFIG_DIRS", systemConfig().toUtf8());
        // Only the parent of the user's autostart folder is made, so switching on has to create
        // that folder itself.
        QDir().mkpath(userConfig());
        QDir().mkpath(systemConfig() + QStringLiteral("/autostart"));
        m_launcher = makeProgram(QStringLiteral("bin"));
    }
    // A variable that was not set comes back empty, which the XDG base directory rules treat like
    // an unset one.
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", m_saved[0]);
        qputenv("XDG_CONFIG_DIRS", m_saved[1]);
        qputenv("XDG_DATA_DIRS", m_saved[2]);
    }

    QString userConfig() const { return m_dir.path() + QStringLiteral("/user"); }
    QString systemConfig() const { return m_dir.path() + QStringLiteral("/xdg"); }
    // Both entries have the same file name; that is what lets the user's entry take the place of
    // the system's.
    QString systemEntry() const { return systemConfig() + QStringLiteral("/autostart/org.tenebrix.Tenebrix.Launcher.desktop"); }
    QString userEntry() const { return userConfig() + QStringLiteral("/autostart/org.tenebrix.Tenebrix.Launcher.desktop"); }

    // The folder may contain special characters, which the quoting test uses. A failed open is an
    // EXPECT because ASSERT returns without a value and cannot be used in a function that returns
    // a string.
    QString makeProgram(const QString &folder)
    {
        QDir().mkpath(m_dir.path() + QLatin1Char('/') + folder);
        const QString path = m_dir.path() + QLatin1Char('/') + folder + QStringLiteral("/tenebrix-launcher");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // A newly written file is not executable, so the owner's execute bit is added.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    // section(0, -2) drops the last part of the path, so "/a/b/c" creates "/a/b". An existing file
    // is overwritten. A failed ASSERT leaves only this helper, not the test that called it.
    static void write(const QString &path, const QByteArray &contents)
    {
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    // A missing file reads as an empty string, so the checks on its contents fail cleanly.
    static QString read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    QString m_launcher;
    std::array<QByteArray, 3> m_saved;
};

TEST_F(LoginItemTest, SwitchingOnWritesAnEntryForTheLauncherAndOffRemovesIt)
{
    EXPECT_FALSE(TXLoginItemIsEnabled());
    ASSERT_TRUE(TXLoginItemSetEnabled(true, m_launcher));
    EXPECT_TRUE(TXLoginItemIsEnabled());
    EXPECT_EQ(TXLoginItemUserEntryPath(), userEntry());
    const QString entry = read(userEntry());
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The line breaks on both sides make this match the whole line, so extra quotes or arguments
    // would fail.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=") + m_launcher + QLatin1Char('\n'))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nType=Application\n")));

    ASSERT_TRUE(TXLoginItemSetEnabled(false, m_launcher));
    EXPECT_FALSE(TXLoginItemIsEnabled());
    EXPECT_FALSE(QFile::exists(userEntry()));
    // Switching off what is off is no failure.
    EXPECT_TRUE(TXLoginItemSetEnabled(false, m_launcher));
}

TEST_F(LoginItemTest, EntriesSwitchedOffByTheirKeysCountAsOff)
{
    const struct
    {
        const char *contents;
        bool enabled;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=tenebrix-launcher\n", true},
        {"[Desktop Entry]\nType=Application\nExec=tenebrix-launcher\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Application\nExec=tenebrix-launcher\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=tenebrix-launcher\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=tenebrix-launcher\nX-GNOME-Autostart-enabled=true\n", true},
        // Keys of other groups are not the entry's.
        {"[Desktop Entry]\nExec=tenebrix-launcher\n[Desktop Action x]\nHidden=true\n", true},
        {"not a desktop entry\n", false},
        {"", false},
    };
    // Each row replaces the same file within one process, so the answer has to come from the file
    // on every call.
    for (const auto &c : cases) {
        write(userEntry(), c.contents);
        EXPECT_EQ(TXLoginItemIsEnabled(), c.enabled) << c.contents;
    }
}

// Deleting the user's entry would not switch this off, as the system's would still count. Instead
// a user entry with Hidden=true masks it, and switching on has to undo that mask.
TEST_F(LoginItemTest, ASystemWideEntryIsHiddenForThisUserAndCanBeSwitchedBackOn)
{
    write(systemEntry(), "[Desktop Entry]\nType=Application\nExec=/usr/bin/tenebrix-launcher\n");
    EXPECT_TRUE(TXLoginItemIsEnabled());

    ASSERT_TRUE(TXLoginItemSetEnabled(false, m_launcher));
    EXPECT_FALSE(TXLoginItemIsEnabled());
    EXPECT_TRUE(read(userEntry()).contains(QStringLiteral("\nHidden=true\n")));
    EXPECT_TRUE(QFile::exists(systemEntry())) << "the system's file is not ours to change";

    ASSERT_TRUE(TXLoginItemSetEnabled(true, m_launcher));
    EXPECT_TRUE(TXLoginItemIsEnabled());
}

// The path is checked before anything is written, so a refusal leaves no entry behind.
TEST_F(LoginItemTest, ALauncherThatIsNotThereIsNotWrittenIntoTheEntry)
{
    EXPECT_FALSE(TXLoginItemSetEnabled(true, m_dir.path() + QStringLiteral("/nowhere/tenebrix-launcher")));
    EXPECT_FALSE(TXLoginItemIsEnabled());
    EXPECT_FALSE(QFile::exists(userEntry()));
}

// A plain file in the folder's place makes the write fail even for root, whom permission bits
// would not stop.
TEST_F(LoginItemTest, AnUnwritableConfigFolderIsReportedAsAFailure)
{
    // A file where the autostart folder should be.
    write(userConfig() + QStringLiteral("/autostart"), "in the way");
    QString error;
    EXPECT_FALSE(TXLoginItemSetEnabled(true, m_launcher, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(TXLoginItemIsEnabled());
}

TEST_F(LoginItemTest, ALauncherPathWithSpecialCharactersIsQuotedInTheEntry)
{
    const QString launcher = makeProgram(QStringLiteral("My \"Apps\" $HOME\\100%"));
    ASSERT_TRUE(TXLoginItemSetEnabled(true, launcher));
    const QString entry = read(userEntry());
    // Exec quoting (\" \$ \\, %%) and then the string escaping of backslashes.
    const QString folder = m_dir.path() + QStringLiteral("/My \\\\\"Apps\\\\\" \\\\$HOME\\\\\\\\100%%");
    // Each quote becomes \" and then \\", the dollar sign becomes \\$, the single backslash
    // doubles twice into four, and % becomes %%. The temporary folder's own path is inserted as it
    // is, so it must hold no character that needs escaping.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"") + folder + QStringLiteral("/tenebrix-launcher\"\n")))
        << entry.toStdString();
}

// This is the quoting step alone, without the second escaping of backslashes, so a backtick gets
// just one. A percent sign is doubled but needs no quotes, and a path with a line break gives an
// empty result.
TEST(DesktopEntryExec, QuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(TXDesktopEntryExecValue(QStringLiteral("/usr/bin/tenebrix-launcher")),
              QStringLiteral("/usr/bin/tenebrix-launcher"));
    EXPECT_EQ(TXDesktopEntryExecValue(QStringLiteral("/opt/Tenebrix Pro/bin/x")), QStringLiteral("\"/opt/Tenebrix Pro/bin/x\""));
    EXPECT_EQ(TXDesktopEntryExecValue(QStringLiteral("/a/50%/x")), QStringLiteral("/a/50%%/x"));
    EXPECT_EQ(TXDesktopEntryExecValue(QStringLiteral("/a/`x`")), QStringLiteral("\"/a/\\`x\\`\""));
    EXPECT_TRUE(TXDesktopEntryExecValue(QStringLiteral("/a/b\nc")).isEmpty());
}

// Two conditions are added one at a time: first the entry under share beside bin, then that share
// folder in XDG_DATA_DIRS. The answer turns true only with both.
TEST_F(LoginItemTest, InstalledMeansTheDesktopEntryLiesInADataFolderBesideTheProgram)
{
    const QString prefix = m_dir.path() + QStringLiteral("/prefix");
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    EXPECT_FALSE(TXAppIsInstalledFromFolder(prefix + QStringLiteral("/bin")));  // a build tree
    write(prefix + QStringLiteral("/share/applications/org.tenebrix.Tenebrix.Pro.desktop"), "[Desktop Entry]\n");
    qputenv("XDG_DATA_DIRS", "/usr/share");
    EXPECT_FALSE(TXAppIsInstalledFromFolder(prefix + QStringLiteral("/bin"))) << "not a folder the desktop reads";
    qputenv("XDG_DATA_DIRS", (QStringLiteral("/usr/share:") + prefix + QStringLiteral("/share")).toUtf8());
    EXPECT_TRUE(TXAppIsInstalledFromFolder(prefix + QStringLiteral("/bin")));
}

} // namespace
