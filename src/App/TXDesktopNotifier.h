#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Tells the user something the program cannot show anywhere else: a desktop notification through
// org.freedesktop.Notifications, or, where the desktop has no notification service, a small
// window of its own.
class TXDesktopNotifier : public QObject
{
public:
    explicit TXDesktopNotifier(const QDBusConnection &bus, QObject *parent = nullptr);

    // Returns at once; the notification service answers later.
    void post(const QString &summary, const QString &body);

private:
    void _notify(const QString &summary, const QString &body, bool bodyMarkup);
    void _showWindow(const QString &summary, const QString &body);

    QDBusConnection m_bus;
};
