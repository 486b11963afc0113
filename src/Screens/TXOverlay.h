#pragma once

#include "Displays/TXDisplayServer.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The heads-up panel on one display, as the engine sees it. The application supplies the real
// window (TXOverlayController); without a factory, nothing is shown.
class TXOverlay
{
public:
    virtual ~TXOverlay();
    // Title, message and, with a value in 0...1, a level bar; centred on the display.
    virtual void show(const QString &title, const QString &message, std::optional<double> value) = 0;
    virtual void close() = 0;

    using Factory = std::function<std::unique_ptr<TXOverlay>(TXDisplayID display)>;
    static void setFactory(Factory factory);
    static std::unique_ptr<TXOverlay> create(TXDisplayID display);
};
