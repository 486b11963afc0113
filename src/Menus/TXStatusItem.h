#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QSystemTrayIcon;

// The tray icon of menu-bar mode: shows a template image by name, drawn to read on light and dark
// panels alike, and opens its menu on a plain click as well as on the context click.
class TXStatusItem : public QObject
{
public:
    explicit TXStatusItem(QMenu *menu, QObject *parent = nullptr);
    ~TXStatusItem() override;

    // Whether the desktop has a tray (a status-notifier host or a system tray) to show the icon in.
    static bool isTrayAvailable();

    // "TXStatusActiveTemplate" while the effect is active, "TXStatusTemplate" otherwise.
    static QString imageNameForActive(bool active);

    QString imageName() const { return m_imageName; }
    void setImageName(const QString &name);
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }

private:
    void refreshImage();

    QSystemTrayIcon *m_trayIcon;
    QPointer<QMenu> m_menu;
    QString m_imageName;
};
