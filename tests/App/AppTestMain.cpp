/*
 * Runs the GoogleTest cases under one QApplication, with the home and XDG folders pointed into a
 * temporary directory that is removed when main returns.
 */
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Widgets need a GUI application; the offscreen platform keeps windows off any screen.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    // Replaces the system-wide data folders too, so lookups there miss installed files.
    qputenv("XDG_DATA_DIRS", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    // A platform already set in the environment wins; QApplication reads this variable while it is
    // constructed, so it must be set before.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
