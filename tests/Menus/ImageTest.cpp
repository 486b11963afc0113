#include "Menus/TXImage.h"
#include "Menus/TXStatusItem.h"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <cmath>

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

// The program cannot know the panel's colour (a dark top bar under a light theme, or the other way
// round): the tray image must stand out from light and dark panels alike.
TEST(Images, TrayImageReadsOnLightAndDarkPanels)
{
    QMenu menu;
    TXStatusItem item(&menu);
    for (const bool active : {false, true}) {
        item.setImageName(TXStatusItem::imageNameForActive(active));
        SCOPED_TRACE(item.imageName().toStdString());
        for (const QColor panel : {QColor(Qt::white), QColor(0xef, 0xf0, 0xf1), QColor(0x23, 0x26, 0x29),
                                   QColor(Qt::black), QColor(0x30, 0x60, 0xa0)}) {
            SCOPED_TRACE(panel.name().toStdString());
            QImage shown(22, 22, QImage::Format_RGB32);
            shown.fill(panel);
            QPainter painter(&shown);
            item.trayIcon()->icon().paint(&painter, shown.rect());
            painter.end();
            // Pixels that stand out clearly from the panel.
            int standingOut = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (std::abs(shown.pixelColor(x, y).lightnessF() - panel.lightnessF()) > 0.5)
                        ++standingOut;
            EXPECT_GE(standingOut, 40);
        }
    }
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
              TXTrayImageNamed(QStringLiteral("TXStatusActiveTemplate")).pixmap(22, 22).toImage());
    EXPECT_EQ(item.trayIcon()->contextMenu(), &menu);
}

} // namespace
