#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// For tests of windows and menus: a widget application on the offscreen platform with two screens
// named like the outputs of the test X server, DUMMY0 (1440 × 900) and DUMMY1 (1024 × 768) to its
// right (another platform only when TENEBRIX_TEST_QPA names it), and a throwaway home as for every
// test program.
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
    QByteArray platform = qgetenv("TENEBRIX_TEST_QPA");
    if (platform.isEmpty()) {
        const QString config = home.path() + QStringLiteral("/screens.json");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(R"({"screens": [
                {"name": "DUMMY0", "x": 0, "y": 0, "width": 1440, "height": 900, "logicalDpi": 96, "dpr": 1},
                {"name": "DUMMY1", "x": 1440, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1}
            ]})") < 0)
            return 1;
        file.close();
        platform = "offscreen:configfile=" + config.toUtf8();
    }
    qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
