#include "Menus/TXImage.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace {
const QString kApplicationIconName = QStringLiteral("org.tenebrix.Tenebrix.Pro");
}

bool TXPaletteIsDark(const QPalette &palette)
{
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
    return QFile::exists(path) ? QIcon(path) : TXImageNamed(name);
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
        const qreal thickness = size / 8.0;
        const QRectF bar(size * 0.25, (size - thickness) / 2.0, size * 0.5, thickness);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.color(QPalette::Active, QPalette::WindowText));
        painter.drawRoundedRect(bar, thickness / 2.0, thickness / 2.0);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
