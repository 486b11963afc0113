#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every test program runs with a Qt application object and a throwaway home, so that nothing a
// test does reaches the real user's settings or caches, and nothing of the user's reaches it.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    // Only the build's data, not the machine's: another program's desktop entry installed there
    // (a night-light tool's, say) would change what the programs under test do.
    qputenv("XDG_DATA_DIRS", TENEBRIX_BUILD_SHARE_DIR);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
