/*
 * Finds the program's pictures among its built-in resources and draws the few it makes itself.
 * Ordinary names resolve to a light or dark variant by the palette's window colour, then to a
 * plain file, then to a null icon. Tray images go through an icon engine of their own, which fits
 * the SVG to the size asked for and keeps a handful of renderings, and fall back to the ordinary
 * lookup when there is no tray file.
 */
#include "Menus/TXImage.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

#include <map>
#include <optional>
#include <utility>

namespace {
const QString kApplicationIconName = QStringLiteral("org.tenebrix.Tenebrix.Pro");

// Renders an SVG file at the sizes asked for and keeps them itself. Qt's own SVG icons go through
// the global pixmap cache, whose flush timer wakes the idle program 30 s after every new tray image.
class RenderedSvgIconEngine : public QIconEngine
{
public:
    explicit RenderedSvgIconEngine(QString path)
        : m_path(std::move(path))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        // `rect` is in logical units while the pixmap is in device pixels: at a ratio of 2 a 22x22
        // rect is rendered within 44x44 and drawn 22 units large again, which keeps it sharp.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QPixmap image = rendered(rect.size() * ratio);
        if (image.isNull())
            return;
        const QSize shown = image.size() / ratio;
        // The rendering keeps the drawing's proportions, so it may be smaller than `rect` one way:
        // 16 units shown in 22 start 3 units in.
        painter->drawPixmap(QRect(rect.x() + (rect.width() - shown.width()) / 2,
                                  rect.y() + (rect.height() - shown.height()) / 2, shown.width(), shown.height()),
                            image);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override { return rendered(size); }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return fitted(size); }

    // The clone starts with an empty cache and renders again when asked.
    QIconEngine *clone() const override { return new RenderedSvgIconEngine(m_path); }

    QString key() const override { return QStringLiteral("RenderedSvgIconEngine"); }

    bool isNull() override { return !naturalSize().isValid(); }

private:
    QSize naturalSize()
    {
        // Read once and kept. An unreadable file gives an invalid size, which is kept as well and
        // makes isNull() true.
        if (!m_naturalSize)
            m_naturalSize = QImageReader(m_path, "svg").size();
        return *m_naturalSize;
    }

    // The largest size of the image's proportions within `bounds`.
    QSize fitted(const QSize &bounds)
    {
        const QSize natural = naturalSize();
        if (!natural.isValid() || bounds.isEmpty())
            return {};
        // A 20x10 drawing within 44x44 becomes 44x22.
        return natural.scaled(bounds, Qt::KeepAspectRatio);
    }

    QPixmap rendered(const QSize &bounds)
    {
        const QSize size = fitted(bounds);
        if (size.isEmpty())
            return {};
        // The key is the fitted size, not the bounds, so different bounds that lead to the same
        // size share one rendering.
        const auto key = std::make_pair(size.width(), size.height());
        if (const auto found = m_rendered.find(key); found != m_rendered.end())
            return found->second;
        QImageReader reader(m_path, "svg");
        reader.setScaledSize(size);
        QPixmap image = QPixmap::fromImage(reader.read());
        // A panel asks for one or two sizes; a change of its size need not keep the old ones.
        if (m_rendered.size() >= 4)
            m_rendered.clear();
        // The map holds at most four entries, as it is emptied before a fifth would go in.
        m_rendered.emplace(key, image);
        return image;
    }

    QString m_path;
    std::optional<QSize> m_naturalSize;
    std::map<std::pair<int, int>, QPixmap> m_rendered;
};
} // namespace

bool TXPaletteIsDark(const QPalette &palette)
{
    // A lightness of exactly 0.5 counts as light.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QIcon TXImageNamed(const QString &name)
{
    return TXImageNamed(name, QGuiApplication::palette());
}

QIcon TXImageNamed(const QString &name, const QPalette &palette)
{
    const QString variant = TXPaletteIsDark(palette) ? QStringLiteral("light") : QStringLiteral("dark");
    const QString path = QStringLiteral(":/images/%1-%2.svg").arg(name, variant);
    if (QFile::exists(path))
        return QIcon(path);
    const QString plain = QStringLiteral(":/images/%1.svg").arg(name);
    return QFile::exists(plain) ? QIcon(plain) : QIcon();
}

QIcon TXTrayImageNamed(const QString &name)
{
    const QString path = QStringLiteral(":/images/%1-tray.svg").arg(name);
    // The icon takes ownership of the engine.
    return QFile::exists(path) ? QIcon(new RenderedSvgIconEngine(path)) : TXImageNamed(name);
}

QIcon TXApplicationIcon()
{
    return QIcon::fromTheme(kApplicationIconName, QIcon(QStringLiteral(":/images/%1.svg").arg(kApplicationIconName)));
}

QIcon TXMixedStateIcon(const QPalette &palette)
{
    QIcon icon;
    for (const int size : {16, 22, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // At size 16 the bar is 2 thick and 8 wide, starting at x 4 and y 7; at 32 it is 4 thick
        // and 16 wide, from x 8 and y 14.
        const qreal thickness = size / 8.0;
        const QRectF bar(size * 0.25, (size - thickness) / 2.0, size * 0.5, thickness);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.color(QPalette::Active, QPalette::WindowText));
        painter.drawRoundedRect(bar, thickness / 2.0, thickness / 2.0);
        // The painter has to let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
