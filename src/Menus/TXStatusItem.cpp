/*
 * Shows a tray icon with a menu supplied by the caller and reloads its picture when the image name
 * changes.
 */
#include "Menus/TXStatusItem.h"

#include "Menus/TXImage.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

TXStatusItem::TXStatusItem(QMenu *menu, QObject *parent)
    : QObject(parent)
    , m_trayIcon(new QSystemTrayIcon(this))
    , m_menu(menu)
{
    m_trayIcon->setToolTip(QStringLiteral("Tenebrix Pro"));
    m_trayIcon->setContextMenu(menu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The context click is served by setContextMenu(); this adds the plain one. A menu deleted
        // before the icon is passed over, and an open one is not popped up again.
        if (reason == QSystemTrayIcon::Trigger && m_menu && !m_menu->isVisible())
            m_menu->popup(QCursor::pos());
    });
    // The stored name starts empty, so this first call does load an image.
    setImageName(imageNameForActive(false));
    m_trayIcon->show();
}

TXStatusItem::~TXStatusItem()
{
    m_trayIcon->hide();
}

bool TXStatusItem::isTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString TXStatusItem::imageNameForActive(bool active)
{
    return active ? QStringLiteral("TXStatusActiveTemplate") : QStringLiteral("TXStatusTemplate");
}

void TXStatusItem::setImageName(const QString &name)
{
    if (name == m_imageName)
        return;
    m_imageName = name;
    refreshImage();
}

void TXStatusItem::refreshImage()
{
    m_trayIcon->setIcon(TXTrayImageNamed(m_imageName));
}
