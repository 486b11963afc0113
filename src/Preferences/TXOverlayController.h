#pragma once

#include "Screens/TXOverlay.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <memory>

class QLabel;
class QProgressBar;
class QScreen;
class QWidget;
class TXEffectTimer;

// The heads-up panel of one display: title, message and an optional level bar, centred on the
// display's screen, above everything, letting clicks through, fading out by itself a moment
// after it was last shown.
class TXOverlayController : public TXOverlay
{
public:
    explicit TXOverlayController(TXDisplayID display = 0);
    ~TXOverlayController() override;
    TXOverlayController(const TXOverlayController &) = delete;
    TXOverlayController &operator=(const TXOverlayController &) = delete;

    // Makes the application's screen controllers use this class for their panels.
    static void installFactory();

    // TXOverlay: fills the panel, anchors it on the display's screen and shows it.
    void show(const QString &title, const QString &message, std::optional<double> value) override;
    void close() override;

    // The panel, made on first use.
    QWidget *window();
    bool isWindowLoaded() const { return m_window != nullptr; }
    QLabel *titleLabel();
    QLabel *messageLabel();
    QProgressBar *progressBar();

    double displayDuration() const { return m_displayDuration; }
    void setDisplayDuration(double seconds) { m_displayDuration = seconds; }
    // A widget (its own rectangle on the screen) or a screen; anything else anchors nowhere.
    QObject *anchor() const { return m_anchor; }
    void setAnchor(QObject *anchor) { m_anchor = anchor; }

    // Positions, shows at full strength and (re)starts the wait before the fade.
    void showWindow();
    // The panel's strength, 1 when shown, 0 once faded.
    double alphaValue() const { return m_alpha; }
    bool isFading() const { return m_fadeOutTimer != nullptr; }

    QRect _anchoringFrame() const;
    void _fadeOut();

    // The screen showing a display: the one whose output name the display's name starts with.
    static QScreen *screenForDisplay(TXDisplayID display);
    // Index into screenNames of the output that displayName belongs to, or -1.
    static int indexOfScreenForDisplayName(const QString &displayName, const QStringList &screenNames);

private:
    void windowDidLoad();
    void setAlpha(double alpha);

    TXDisplayID m_display;
    std::unique_ptr<QWidget> m_window;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    double m_displayDuration = 1.0;
    QPointer<QObject> m_anchor;
    double m_alpha = 1.0;
    std::shared_ptr<TXEffectTimer> m_fadeOutTimer;
};
