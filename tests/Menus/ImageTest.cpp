#include "Menus/TXImage.h"
#include "Menus/TXStatusItem.h"

#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace {

// The lightness of the most opaque pixel: the glyph's colour.
double glyphLightness(const QIcon &icon)
{
    const QImage image = icon.pixmap(22, 22).toImage();
    int bestAlpha = -1;
    double lightness = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() > bestAlpha) {
                bestAlpha = colour.alpha();
                lightness = colour.lightnessF();
            }
        }
    return bestAlpha > 200 ? lightness : -1;
}

TEST(Images, TemplateImagesContrastWithThePanel)
{
    const QPalette light(QColor(0xef, 0xf0, 0xf1));
    const QPalette dark(QColor(0x23, 0x26, 0x29));
    EXPECT_FALSE(TXPaletteIsDark(light));
    EXPECT_TRUE(TXPaletteIsDark(dark));
    for (const bool active : {false, true}) {
        const QString name = TXStatusItem::imageNameForActive(active);
        SCOPED_TRACE(name.toStdString());
        const double onLight = glyphLightness(TXImageNamed(name, light));
        const double onDark = glyphLightness(TXImageNamed(name, dark));
        ASSERT_GE(onLight, 0.0);
        ASSERT_GE(onDark, 0.0);
        EXPECT_LT(onLight, 0.3);
        EXPECT_GT(onDark, 0.7);
    }
    EXPECT_EQ(TXStatusItem::imageNameForActive(true), QStringLiteral("TXStatusActiveTemplate"));
    EXPECT_EQ(TXStatusItem::imageNameForActive(false), QStringLiteral("TXStatusTemplate"));
}

TEST(Images, ActiveAndInactiveImagesDiffer)
{
    const QPalette light(QColor(0xef, 0xf0, 0xf1));
    EXPECT_NE(TXImageNamed(QStringLiteral("TXStatusActiveTemplate"), light).pixmap(22, 22).toImage(),
              TXImageNamed(QStringLiteral("TXStatusTemplate"), light).pixmap(22, 22).toImage());
}

TEST(Images, UnknownNameGivesNoImageAndTheApplicationIconIsBuiltIn)
{
    EXPECT_TRUE(TXImageNamed(QStringLiteral("NoSuchImage")).isNull());
    EXPECT_FALSE(TXApplicationIcon().pixmap(64, 64).isNull());
}

TEST(Images, StatusItemShowsTheNamedImage)
{
    QMenu menu;
    TXStatusItem item(&menu);
    EXPECT_EQ(item.imageName(), QStringLiteral("TXStatusTemplate"));
    item.setImageName(TXStatusItem::imageNameForActive(true));
    EXPECT_EQ(item.trayIcon()->icon().pixmap(22, 22).toImage(),
              TXImageNamed(QStringLiteral("TXStatusActiveTemplate")).pixmap(22, 22).toImage());
    EXPECT_EQ(item.trayIcon()->contextMenu(), &menu);
}

} // namespace
