/*
 * Renders the menu and tray icons into small images and judges them by their pixels, because
 * contrast, centring and likeness to the artwork show only after drawing. Two lookups are covered:
 * TXImageNamed is given a palette and must contrast with it, while TXTrayImageNamed is given none
 * and must be readable on light and dark backgrounds. Both start from a name chosen by
 * TXStatusItem::imageNameForActive, and the status item itself is checked against the same lookup.
 * The helpers at the top turn an icon into one number; the thresholds in the tests depend on how
 * those numbers are formed.
 */
#include "Menus/TXImage.h"
#include "Menus/TXStatusItem.h"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The lightness of the most opaque pixel: the glyph's colour.
double glyphLightness(const QIcon &icon)
{
    // Both dimensions are the size of a typical tray cell, small enough that thin strokes may be
    // partly transparent; hence the search for the most opaque pixel instead of an average.
    const QImage image = icon.pixmap(22, 22).toImage();
    // Starts below any real alpha, so the first pixel is taken even if it is transparent. The
    // strict comparison then keeps the first of several equally opaque pixels, in row order.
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
    // A blank or faint image gives -1. The callers must check for that first: -1 would otherwise
    // pass the test for a dark glyph, since it is below 0.3.
    return bestAlpha > 200 ? lightness : -1;
}

TEST(Images, TemplateImagesContrastWithThePanel)
{
    // A palette made from one colour uses it for buttons and windows and derives the others from
    // it, so one grey is enough to describe a light or a dark theme.
    const QPalette light(QColor(0xef, 0xf0, 0xf1));
    const QPalette dark(QColor(0x23, 0x26, 0x29));
    EXPECT_FALSE(TXPaletteIsDark(light));
    EXPECT_TRUE(TXPaletteIsDark(dark));
    for (const bool active : {false, true}) {
        const QString name = TXStatusItem::imageNameForActive(active);
        SCOPED_TRACE(name.toStdString());
        const double onLight = glyphLightness(TXImageNamed(name, light));
        const double onDark = glyphLightness(TXImageNamed(name, dark));
        // Stops here when no opaque glyph was drawn, before the contrast limits are applied to a
        // meaningless -1.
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
            // The format has no alpha channel, so painting blends the icon into the panel colour
            // and the pixels read below are what a user would see.
            QImage shown(22, 22, QImage::Format_RGB32);
            shown.fill(panel);
            QPainter painter(&shown);
            item.trayIcon()->icon().paint(&painter, shown.rect());
            painter.end();
            // Pixels that stand out clearly from the panel.
            int standingOut = 0;
            // Lightness is the mean of the largest and smallest channel. The blue panel has (160 +
            // 48) / 2 / 255, about 0.41, so not even black is 0.5 away from it and only pixels
            // lighter than about 0.91 count. On white, only pixels darker than 0.5 count. One
            // image therefore needs both light and dark parts.
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (std::abs(shown.pixelColor(x, y).lightnessF() - panel.lightnessF()) > 0.5)
                        ++standingOut;
            // 40 of the 484 pixels, about 8 percent: enough for a visible outline, not just a few
            // stray pixels.
            EXPECT_GE(standingOut, 40);
        }
    }
}

// The tray image is drawn from the same artwork as Qt's own SVG icons, at every size a panel asks
// for, and stays centred in a cell that is not square.
TEST(Images, TrayImagesMatchTheirArtworkAtEverySize)
{
    // Returns the worst difference in a single channel, so one wrong pixel is not averaged away.
    // The loops run over the size of the first image, so the second must be at least as large.
    auto largestDifference = [](const QImage &a, const QImage &b) {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)})
                    largest = std::max(largest, std::abs(d));
            }
        return largest;
    };
    for (const bool active : {false, true}) {
        const QString name = TXStatusItem::imageNameForActive(active);
        const QIcon tray = TXTrayImageNamed(name);
        // The name is put into a resource path, for example ":/images/TXStatusTemplate-tray.svg",
        // and Qt renders that file as the reference.
        const QIcon artwork(QStringLiteral(":/images/%1-tray.svg").arg(name));
        ASSERT_FALSE(tray.isNull());
        for (const int size : {16, 22, 24, 32, 48}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 px").arg(name).arg(size).toStdString());
            // Both sides are brought to the same premultiplied format. There a fully transparent
            // pixel has zero in its colour channels, so colour hidden under zero alpha cannot
            // count as a difference.
            const QImage drawn = tray.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage expected =
                artwork.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // Must hold before the comparison, which would otherwise read outside the smaller
            // image.
            ASSERT_EQ(drawn.size(), expected.size());
            // Allows two steps out of 255 per channel for rounding between the two ways of
            // drawing.
            EXPECT_LE(largestDifference(drawn, expected), 2);
        }

        // A cell taller than wide: the glyph keeps its proportions, centred.
        QImage cell(22, 30, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        QPainter painter(&cell);
        tray.paint(&painter, cell.rect());
        painter.end();
        QImage expected(22, 30, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter reference(&expected);
        // The cell is 30 high and the glyph 22, so (30 - 22) / 2 = 4 rows stay empty above and
        // below it.
        reference.drawImage(0, 4, artwork.pixmap(22, 22).toImage());
        reference.end();
        EXPECT_LE(largestDifference(cell, expected), 2) << name.toStdString();
    }
}

TEST(Images, ActiveAndInactiveImagesDiffer)
{
    const QPalette light(QColor(0xef, 0xf0, 0xf1));
    // Both are drawn with the same palette, so a difference can only come from the artwork chosen
    // by name.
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
    // A new item starts with the inactive image before anyone sets a name.
    EXPECT_EQ(item.imageName(), QStringLiteral("TXStatusTemplate"));
    item.setImageName(TXStatusItem::imageNameForActive(true));
    // Compares rendered pixels, since two QIcon objects built separately cannot be compared
    // directly.
    EXPECT_EQ(item.trayIcon()->icon().pixmap(22, 22).toImage(),
              TXTrayImageNamed(QStringLiteral("TXStatusActiveTemplate")).pixmap(22, 22).toImage());
    EXPECT_EQ(item.trayIcon()->contextMenu(), &menu);
}

} // namespace
