/*
 * Shows brief messages in a floating panel that is built on first use and then reused. show fills
 * the panel, anchors it to a screen and calls showWindow, which places it and starts a single
 * wait. When the wait ends, a repeating timer takes over and calls _fadeOut until the opacity
 * reaches 0. Both stages share m_fadeOutTimer, so closing the panel or placing it again stops
 * whichever is running.
 */
#include "Preferences/TXOverlayController.h"

#include "Foundation/QVLocalization.h"
#include "Preferences/TXWindowSystem.h"
#include "Screens/TXEffectTimer.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFadeInterval = 0.02;
// From 1.0 a fade takes 20 steps. The first comes at once and the other 19 follow 0.02 seconds
// apart, about 0.38 seconds in all.
constexpr double kFadeStep = 0.05;
constexpr qreal kCornerRadius = 8.0;
constexpr int kPanelWidth = 260;

// The panel: a rounded, translucent card that never takes focus or clicks and floats above
// full-screen windows (a tool-tip window is left alone by the window manager).
class TXOverlayWindow : public QWidget
{
public:
    TXOverlayWindow()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus
                               | Qt::X11BypassWindowManagerHint)
    {
        setObjectName(QStringLiteral("Overlay"));
        // Named so screen readers and window tools can tell it apart from the tray menu.
        setWindowTitle(QVLocalizedString("Tenebrix Pro Overlay"));
        // Without this the corners outside the rounded path would not be see-through, nor would
        // the alpha used in paintEvent let the desktop show.
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor background = palette().color(QPalette::Window);
        // 225 of 255 is about 88 percent opaque; the window opacity used for fading comes on top
        // of this.
        background.setAlpha(225);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
        painter.fillPath(path, background);
    }
};

double roundHalfAwayFromZero(double value)
{
    // std::round takes halves away from zero: 45.5 becomes 46 and -2.5 becomes -3.
    return std::round(value);
}

} // namespace

TXOverlayController::TXOverlayController(TXDisplayID display)
    : m_display(display)
{
}

TXOverlayController::~TXOverlayController()
{
    // The timer callbacks capture this, so none may fire after destruction.
    if (m_fadeOutTimer)
        m_fadeOutTimer->invalidate();
}

void TXOverlayController::installFactory()
{
    // Each call makes a new controller for the given display and hands its ownership to the
    // caller.
    TXOverlay::setFactory([](TXDisplayID display) { return std::make_unique<TXOverlayController>(display); });
}

QWidget *TXOverlayController::window()
{
    if (!m_window) {
        auto window = std::make_unique<TXOverlayWindow>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(18, 14, 18, 16);
        layout->setSpacing(6);
        // The labels and the bar are children of the panel, which deletes them; the raw pointers
        // are valid as long as m_window lives.
        m_titleLabel = new QLabel(window.get());
        m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
        // Effect names come from settings and imported documents: never markup, never images.
        m_titleLabel->setTextFormat(Qt::PlainText);
        QFont titleFont = m_titleLabel->font();
        titleFont.setBold(true);
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
        m_titleLabel->setFont(titleFont);
        m_titleLabel->setAlignment(Qt::AlignCenter);
        m_messageLabel = new QLabel(window.get());
        m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
        m_messageLabel->setTextFormat(Qt::PlainText);
        m_messageLabel->setAlignment(Qt::AlignCenter);
        m_progressBar = new QProgressBar(window.get());
        m_progressBar->setObjectName(QStringLiteral("progressBar"));
        m_progressBar->setTextVisible(false);
        m_progressBar->setFixedHeight(8);
        // A thousand steps let the bar show fine changes of level: 0.42 becomes 420.
        m_progressBar->setRange(0, 1000);
        layout->addWidget(m_titleLabel);
        layout->addWidget(m_messageLabel);
        layout->addWidget(m_progressBar);
        window->setFixedWidth(kPanelWidth);
        // Must come before windowDidLoad, because setAlpha passes the opacity on only when
        // m_window is set.
        m_window = std::move(window);
        windowDidLoad();
    }
    return m_window.get();
}

void TXOverlayController::windowDidLoad()
{
    // Levels, shadows and click-through are the window flags set on the panel itself; nothing
    // more is needed here but a start at full strength.
    setAlpha(1.0);
}

QLabel *TXOverlayController::titleLabel()
{
    // Builds the panel if necessary, so the label pointer is not null when returned.
    window();
    return m_titleLabel;
}

QLabel *TXOverlayController::messageLabel()
{
    window();
    return m_messageLabel;
}

QProgressBar *TXOverlayController::progressBar()
{
    window();
    return m_progressBar;
}

void TXOverlayController::show(const QString &title, const QString &message, std::optional<double> value)
{
    window();
    m_titleLabel->setText(title);
    m_messageLabel->setText(message);
    if (value) {
        m_progressBar->setVisible(true);
        // Levels outside 0 to 1 are pinned to the ends: 1.3 fills the bar and -0.2 empties it.
        const double clamped = std::clamp(*value, 0.0, 1.0);
        m_progressBar->setValue(static_cast<int>(std::lround(clamped * m_progressBar->maximum())));
    } else {
        // The layout leaves out a hidden bar, so adjustSize in showWindow makes the panel shorter.
        m_progressBar->setVisible(false);
    }
    // Looked up at each show, since screens can come and go. The anchor is a guarded pointer and
    // turns null if its screen is deleted.
    setAnchor(screenForDisplay(m_display));
    showWindow();
}

void TXOverlayController::close()
{
    if (m_fadeOutTimer) {
        // The timer is stopped first, so no later step acts on the closed panel. The strength may
        // stay partly faded here; showWindow resets it.
        m_fadeOutTimer->invalidate();
        m_fadeOutTimer.reset();
    }
    if (m_window)
        m_window->hide();
}

void TXOverlayController::showWindow()
{
    QWidget *panel = window();
    setAlpha(1.0);
    // The new texts may need another height, so the size is settled before it is used for
    // centring.
    panel->adjustSize();

    const QSize size = panel->size();
    const QRect frame = _anchoringFrame();
    // An empty frame means there is no place to show the panel, as with display 0. Position,
    // visibility and any running timer then stay as they were.
    if (frame.width() == 0 || frame.height() == 0)
        return;

    // On a 1920 by 1080 screen at the origin, a panel of 260 by 91 lands at x = 960 - 130 = 830
    // and y = 540 - 46 = 494.
    const double x = frame.x() + frame.width() * 0.5 - roundHalfAwayFromZero(size.width() * 0.5);
    const double y = frame.y() + frame.height() * 0.5 - roundHalfAwayFromZero(size.height() * 0.5);
    // floor rounds the same way on screens with negative coordinates: -812.5 becomes -813, where
    // the cast alone would give -812.
    panel->setGeometry(QRect(QPoint(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))), size));
    panel->show();

    // Stops an earlier wait or fade, which would otherwise go on dimming the panel just shown.
    if (m_fadeOutTimer)
        m_fadeOutTimer->invalidate();
    // The first step comes after the display duration, the others every fade interval.
    m_fadeOutTimer = TXEffectTimer::scheduledEffectTimerWithTimeInterval(
        m_displayDuration,
        [this](TXEffectTimer &) {
            // Replaces the finished wait as the current timer, so that _fadeOut, close and a new
            // showWindow can stop the repeating one.
            m_fadeOutTimer = TXEffectTimer::scheduledEffectTimerWithTimeInterval(
                kFadeInterval, [this](TXEffectTimer &) { _fadeOut(); }, {}, true, 0.0);
            _fadeOut();
        },
        {}, false, 0.0);
}

QRect TXOverlayController::_anchoringFrame() const
{
    if (auto *screen = qobject_cast<QScreen *>(m_anchor.data()))
        return screen->geometry();
    if (auto *widget = qobject_cast<QWidget *>(m_anchor.data())) {
        if (widget->isWindow())
            return widget->frameGeometry();
        // A widget inside a hidden window has no visible place to centre on, so the frame is empty
        // and the panel is not shown.
        if (!widget->window()->isVisible())
            return {};
        // A child's own position is relative to its parent, so its corner is mapped to screen
        // coordinates first.
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    }
    return {};
}

void TXOverlayController::_fadeOut()
{
    double alpha = std::max(m_alpha - kFadeStep, 0.0);
    if (alpha < kFadeStep / 1000)  // what repeated steps leave over of 1.0
        alpha = 0.0;
    setAlpha(alpha);
    // The exact comparison works because the lines above set alpha to precisely 0.0 at the end of
    // a fade.
    if (alpha == 0.0) {
        if (m_fadeOutTimer) {
            m_fadeOutTimer->invalidate();
            m_fadeOutTimer.reset();
        }
        // Without a compositor an X server would keep showing a fully transparent window.
        if (m_window && !TXWindowSystemHasCompositing())
            m_window->hide();
    }
}

void TXOverlayController::setAlpha(double alpha)
{
    // Kept even when no panel exists yet, so alphaValue can be asked without building one.
    m_alpha = alpha;
    if (m_window)
        m_window->setWindowOpacity(alpha);
}

QScreen *TXOverlayController::screenForDisplay(TXDisplayID display)
{
    TXDisplayServer *server = TXDisplayServer::shared();
    if (!server || display == 0)
        return nullptr;
    const QList<QScreen *> screens = QGuiApplication::screens();
    QStringList names;
    for (const QScreen *screen : screens)
        names.append(screen->name());
    // names is filled in the order of screens, so the index found fits both lists.
    const int index = indexOfScreenForDisplayName(server->displayName(display), names);
    return index < 0 ? nullptr : screens.at(index);
}

int TXOverlayController::indexOfScreenForDisplayName(const QString &displayName, const QStringList &screenNames)
{
    // "DUMMY1 (Acme 24)" is output DUMMY1; "DUMMY10" is not.
    int best = -1;
    for (int i = 0; i < screenNames.size(); ++i) {
        const QString &name = screenNames.at(i);
        // Every string starts with the empty string, so an unnamed screen would match all
        // displays.
        if (name.isEmpty() || !displayName.startsWith(name))
            continue;
        // The size check comes first because a display name equal to the output name has no next
        // character to look at.
        if (displayName.size() > name.size() && displayName.at(name.size()).isLetterOrNumber())
            continue;
        // The longest match wins: "DP-1-2 (Acme)" starts with both "DP-1" and "DP-1-2", and the
        // second is taken. Among equal lengths the first stays.
        if (best < 0 || name.size() > screenNames.at(best).size())
            best = i;
    }
    return best;
}
