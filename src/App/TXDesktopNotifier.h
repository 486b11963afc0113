#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// Tells the user something the program cannot show anywhere else: a desktop notification through
// org.freedesktop.Notifications, or, where the desktop has no notification service, a small
// window of its own.
class TXDesktopNotifier : public QObject
{
public:
    explicit TXDesktopNotifier(const QDBusConnection &bus, QObject *parent = nullptr);

    // Returns at once; the notification service answers later.
    void post(const QString &summary, const QString &body);

    // What the hot-key overlay would show, where it cannot be placed over the displays: one
    // notification that each call replaces, with the level (0...1) as the "value" hint, gone after
    // a moment. The calls of one pass of the event loop (one per display) make one notification.
    // Without a notification service nothing is shown: a window per key press would be worse.
    void postOverlay(const QString &title, const QString &message, std::optional<double> value);

    // How long an overlay notification stays: as long as the panel, its fade included.
    static constexpr int OverlayTimeout = 1400;

private:
    void _notify(const QString &summary, const QString &body, bool bodyMarkup);
    void _showWindow(const QString &summary, const QString &body);
    void _sendOverlay();
    void _notifyOverlay();

    QDBusConnection m_bus;

    struct OverlayRequest
    {
        QString title;
        QStringList messages;
        std::optional<double> value;
    };
    std::optional<OverlayRequest> m_overlayRequest;  // not sent yet
    bool m_overlayCollecting = false;  // calls of this pass of the event loop are being gathered
    bool m_overlaySending = false;     // a Notify is on its way; the next waits for its id
    uint m_overlayId = 0;              // the notification the next one replaces
    std::optional<bool> m_bodyMarkup;
    bool m_overlayFailureLogged = false;
};
