#pragma once

#include "Screens/TXOverlay.h"

#include <QPointer>

class QString;
class TXDesktopNotifier;

// The hot-key overlay where no panel can be put over the displays (Wayland sessions, or no X11
// connection for its window): the display's overlay becomes a desktop notification, one for all
// displays, each replacing the one before.
class TXNotificationOverlay : public TXOverlay
{
public:
    explicit TXNotificationOverlay(TXDesktopNotifier *notifier);

    // Makes the application's screen controllers show their overlays through the notifier.
    static void installFactory(TXDesktopNotifier *notifier);
    // Whether the panel can be placed: the display server lets windows be put over its displays,
    // and Qt reaches them through X11 (platformName "xcb").
    static bool panelCanBePlaced(const TXDisplayServer *server, const QString &platformName);

    void show(const QString &title, const QString &message, std::optional<double> value) override;
    // The notification expires by itself; closing it here would also close the one that another
    // display's overlay has just shown.
    void close() override {}

private:
    QPointer<TXDesktopNotifier> m_notifier;
};
