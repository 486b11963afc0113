#include "Menus/TXStatusItem.h"

#include "Menus/TXImage.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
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
        if (reason == QSystemTrayIcon::Trigger && m_menu && !m_menu->isVisible())
            m_menu->popup(QCursor::pos());
    });
    qApp->installEventFilter(this);
    setImageName(imageNameForActive(false));
    m_trayIcon->show();
}

TXStatusItem::~TXStatusItem()
{
    qApp->removeEventFilter(this);
    m_trayIcon->hide();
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
    m_trayIcon->setIcon(TXImageNamed(m_imageName));
}

bool TXStatusItem::eventFilter(QObject *watched, QEvent *event)
{
    // A theme switch between light and dark panels.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        refreshImage();
    return false;
}
