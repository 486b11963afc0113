/*
 * Forwards each display's overlay to one shared notifier, ignoring the display ID, so that the
 * notifier can merge them.
 */
#include "App/TXNotificationOverlay.h"

#include "App/TXDesktopNotifier.h"

#include <QString>

TXNotificationOverlay::TXNotificationOverlay(TXDesktopNotifier *notifier)
    : m_notifier(notifier)
{
}

void TXNotificationOverlay::installFactory(TXDesktopNotifier *notifier)
{
    // The factory holds a QPointer, so overlays made or shown after the notifier is destroyed do
    // nothing.
    TXOverlay::setFactory([notifier = QPointer<TXDesktopNotifier>(notifier)](TXDisplayID) {
        return std::make_unique<TXNotificationOverlay>(notifier.data());
    });
}

bool TXNotificationOverlay::panelCanBePlaced(const TXDisplayServer *server, const QString &platformName)
{
    // A null server raises no objection; the platform name then decides.
    return (!server || server->canPlaceOverlayWindows()) && platformName == QLatin1String("xcb");
}

void TXNotificationOverlay::show(const QString &title, const QString &message, std::optional<double> value)
{
    if (m_notifier)
        m_notifier->postOverlay(title, message, value);
}
