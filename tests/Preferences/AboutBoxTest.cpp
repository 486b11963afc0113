/*
 * Checks the version line and the credits as strings, then the window that QVShowAboutBox() puts
 * up: its text, accessible names, placement, keys and reaction to the palette. The function
 * returns the same controller each time, so a position, palette or closed state left by one test
 * can meet the next; each window test therefore begins by calling it, which makes sure the box is
 * showing.
 */
#include "Foundation/QVBundleInfo.h"
#include "Preferences/QVAboutBoxController.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

TEST(AboutBox, TheBuildNumberFollowsTheVersionOnlyWhenItDiffers)
{
    EXPECT_EQ(QVAboutBoxController::versionText(QStringLiteral("1.2"), QStringLiteral("1.2")), QStringLiteral("Version 1.2"));
    EXPECT_EQ(QVAboutBoxController::versionText(QStringLiteral("1.2"), QStringLiteral("345")),
              QStringLiteral("Version 1.2 (345)"));
}

TEST(AboutBox, CreditsNameTheShippedLibrariesInTheDesktopsFont)
{
    const QString credits = QVAboutBoxController::creditsHTML();
    // The credits are laid out in the application's own font, so its family has to appear where
    // another font name would stand.
    EXPECT_FALSE(credits.contains(QStringLiteral("Lucida Grande")));
    EXPECT_TRUE(credits.contains(QApplication::font().family()));
    for (const char *library : {"Qt 6", "libplist", "lcms2", "LGPL", "MIT"})
        EXPECT_TRUE(credits.contains(QString::fromLatin1(library))) << library;
    EXPECT_FALSE(credits.contains(QStringLiteral("<body"))) << "only the body goes into the text";
    // A resource that does not exist gives an empty string, not a partial page or a failure.
    EXPECT_TRUE(QVAboutBoxController::creditsHTML(QStringLiteral(":/about/Missing.html")).isEmpty());
}

TEST(AboutBox, ShowsNameVersionCopyrightAndCreditsAndFetchesNothing)
{
    QVAboutBoxController *about = QVShowAboutBox();
    ASSERT_TRUE(about->window()->isVisible());
    const QString text = about->textView()->toPlainText();
    // The newline in the expected start means that the name stands alone on the first line, with
    // nothing appended to it.
    EXPECT_TRUE(text.trimmed().startsWith(QStringLiteral("Tenebrix Pro\n"))) << text.toStdString();
    // Put together from the bundle's own values through the same function, so this check holds for
    // whatever version is built, with or without a build number in brackets.
    const QString version = QVAboutBoxController::versionText(QVBundleInfo::string(QVBundleInfo::ShortVersionKey),
                                                              QVBundleInfo::string(QVBundleInfo::VersionKey));
    EXPECT_TRUE(text.contains(version));
    EXPECT_TRUE(text.contains(QVBundleInfo::string(QVBundleInfo::CopyrightKey)));
    EXPECT_TRUE(text.contains(QStringLiteral("Little CMS")));
    // These words would show up if the text still held its template entries instead of the real
    // name and credits.
    for (const char *placeholder : {"App\n", "Credits"})
        EXPECT_FALSE(text.contains(QString::fromLatin1(placeholder))) << placeholder;
    EXPECT_TRUE(about->textView()->openExternalLinks());
    // A dialog to screen readers, with named parts.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(about->window())->role(), QAccessible::Dialog);
    EXPECT_EQ(about->textView()->accessibleName(), QStringLiteral("Version and credits"));
    for (QLabel *label : about->window()->findChildren<QLabel *>())
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name).isEmpty());
    // Links may be opened, but the view itself loads nothing: both a remote and a local image must
    // give a null resource. The local path is refused as such, so the result does not depend on
    // whether that file exists.
    EXPECT_TRUE(about->textView()
                    ->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("https://example.org/x.png")))
                    .isNull());
    EXPECT_TRUE(about->textView()
                    ->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(QStringLiteral("/etc/hostname")))
                    .isNull());
}

TEST(AboutBox, ShowingItAgainLeavesItWhereItIsAndAfterClosingCentresIt)
{
    QVAboutBoxController *about = QVShowAboutBox();
    QWidget *window = about->window();
    window->move(40, 50);
    EXPECT_EQ(QVShowAboutBox(), about) << "one about box per program";
    // While the box is visible a second call must not move it. Only after close() does showing it
    // centre it again, which the last check measures.
    EXPECT_EQ(window->pos(), QPoint(40, 50));
    window->close();
    QVShowAboutBox();
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The allowance of 2 covers integer rounding: the centre of an even-sized rectangle lies half
    // a pixel off, which can cost one pixel on each axis.
    EXPECT_LE((window->geometry().center() - centre).manhattanLength(), 2)
        << "geometry " << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x"
        << window->height() << " frame " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " screen centre " << centre.x()
        << "," << centre.y();
}

// Without a window manager there is no title bar to close it by; Escape does, wherever the focus is.
TEST(AboutBox, EscapeClosesItOtherKeysDoNot)
{
    QVAboutBoxController *about = QVShowAboutBox();
    QWidget *window = about->window();
    // Keys go to the text view and to the window in turn, since the view has the chance to swallow
    // Escape first. The box is shown again each round because the round before closed it.
    for (QWidget *target : {static_cast<QWidget *>(about->textView()), window}) {
        QVShowAboutBox();
        ASSERT_TRUE(window->isVisible());
        QTest::keyClick(target, Qt::Key_A);
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_TRUE(window->isVisible());
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << target->metaObject()->className();
    }
}

TEST(AboutBox, FollowsTheDarkPalette)
{
    QVAboutBoxController *about = QVShowAboutBox();
    // The cast is unchecked, so window() must really be this background class. Between the two
    // palettes only the Window colour differs, 30 against 240, so that colour alone decides
    // isDark().
    auto *background = static_cast<_QVAboutBoxBackground *>(about->window());
    QPalette dark = background->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    background->setPalette(dark);
    EXPECT_TRUE(background->isDark());
    QPalette light = dark;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    background->setPalette(light);
    EXPECT_FALSE(background->isDark());
}

} // namespace
