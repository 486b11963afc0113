/*
 * Shows an on-screen panel over anchors and screens and checks where it lands, what it says and
 * how it fades. A test either sizes the panel and gives it an anchor through showSized, or calls
 * show, which finds the screen itself from the name the stub server gives display 1. Time is
 * virtual: the panel waits and fades only as the test advances m_clock, and a pending timer count
 * of 0 shows that nothing more is due. The tests that call show with a matching name need a
 * platform whose second screen is DUMMY1.
 */
#include "StubDisplayServer.h"
#include "TestEnvironment.h"

#include "Preferences/TXOverlayController.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

// Just enough of a display server to name displays.
class NamingDisplayServer : public StubDisplayServer
{
public:
    std::map<TXDisplayID, QString> names;

    bool onlineDisplayList(std::vector<TXDisplayID> *displays) override
    {
        displays->clear();
        for (const auto &entry : names)
            displays->push_back(entry.first);
        return true;
    }
    // Looks before indexing, as operator[] would add an empty entry and so put an unknown display
    // online.
    QString displayName(TXDisplayID display) override { return names.count(display) ? names[display] : QString(); }
};

class OverlayTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        TXDisplayServer::setShared(&m_server);
    }
    void TearDown() override
    {
        // Goes first, while the display server and the clock it works with are still in place.
        m_overlay.reset();
        TXDisplayServer::setShared(nullptr);
        EngineTest::TearDown();
    }

    // A window standing for a screen frame.
    std::unique_ptr<QWidget> frame(const QRect &rect)
    {
        // Never shown: a top-level widget serves as an anchor by its geometry alone.
        auto widget = std::make_unique<QWidget>();
        widget->setGeometry(rect);
        return widget;
    }

    // Shows a panel of the given size on the anchor.
    void showSized(QObject *anchor, QSize size = QSize(201, 101))
    {
        m_overlay->window()->setFixedSize(size);
        m_overlay->setAnchor(anchor);
        m_overlay->showWindow();
    }

    bool panelVisible() { return m_overlay->isWindowLoaded() && m_overlay->window()->isVisible(); }

    NamingDisplayServer m_server;
    std::unique_ptr<TXOverlayController> m_overlay = std::make_unique<TXOverlayController>(1);
};

TEST_F(OverlayTest, CentresOnTheAnchorOnWholePoints)
{
    struct Case
    {
        QRect anchor;
        QSize panel;
        QPoint origin;
    };
    // Half the panel is rounded, then taken from the anchor's centre: 201 / 2 = 100.5 becomes 101,
    // and 720 - 101 = 619. With a negative origin the same sum gives -512 - 101 = -613.
    const Case cases[] = {
        {{0, 0, 1440, 900}, {201, 101}, {619, 399}},       // halves of odd sizes round away from zero
        {{0, 0, 1440, 900}, {200, 100}, {620, 400}},
        {{1440, 0, 1024, 768}, {260, 91}, {1440 + 512 - 130, 384 - 46}},  // the second screen
        {{-1024, 100, 1024, 768}, {201, 100}, {-1024 + 512 - 101, 100 + 384 - 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("anchor %1,%2 %3x%4").arg(c.anchor.x()).arg(c.anchor.y())
                         .arg(c.anchor.width()).arg(c.anchor.height()).toStdString());
        auto anchor = frame(c.anchor);
        showSized(anchor.get(), c.panel);
        EXPECT_TRUE(panelVisible());
        EXPECT_EQ(m_overlay->window()->geometry(), QRect(c.origin, c.panel));
    }
}

TEST_F(OverlayTest, ScreenAnchorCentresOnTheWholeScreen)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    showSized(screen, {200, 100});
    // The whole geometry(), not availableGeometry(): room kept for docks or bars does not shift
    // the centre.
    const QRect g = screen->geometry();
    EXPECT_EQ(m_overlay->window()->geometry().topLeft(),
              QPoint(g.x() + g.width() / 2 - 100, g.y() + g.height() / 2 - 50));
}

// Each anchor fails in its own way: zero width despite a height of 900, an object that is neither
// widget nor screen, null, and a sized child whose window is hidden. Nothing may be shown and no
// timer started.
TEST_F(OverlayTest, NoAnchorFrameShowsNothing)
{
    auto empty = frame(QRect(0, 0, 0, 900));
    QObject unsupported;
    QWidget hiddenWindow;
    auto *child = new QWidget(&hiddenWindow);  // a view in no visible window
    child->setGeometry(0, 0, 100, 100);
    for (QObject *anchor : std::initializer_list<QObject *>{empty.get(), &unsupported, nullptr, child}) {
        showSized(anchor);
        EXPECT_FALSE(panelVisible());
        EXPECT_FALSE(m_overlay->isFading());
        EXPECT_EQ(m_clock.pendingTimerCount(), 0u);
    }
}

// The wait lasts 1.0 s, then 20 steps of 0.05 follow, 0.02 s apart, the first at 1.0 and the last
// at 1.38. Time is read half-way between steps, at 1.01, 1.03 and so on, so rounding in the clock
// cannot decide which step has run.
TEST_F(OverlayTest, FadesAfterTheDisplayDurationInTwentySteps)
{
    auto anchor = frame(QRect(0, 0, 1440, 900));
    showSized(anchor.get());
    EXPECT_DOUBLE_EQ(m_overlay->alphaValue(), 1.0);

    m_clock.advance(0.99);
    EXPECT_DOUBLE_EQ(m_overlay->alphaValue(), 1.0);
    m_clock.advance(0.02);  // 1.01: the first step has run
    for (int n = 0; n < 20; ++n) {
        SCOPED_TRACE(n);
        // Between step n and step n + 1, at 1.0 + n × 0.02 + 0.01.
        const double expected = std::max(1.0 - 0.05 * (n + 1), 0.0);
        EXPECT_NEAR(m_overlay->alphaValue(), expected, 1e-9);
        // QWidget keeps its opacity in 255ths, hence the wider tolerance.
        EXPECT_NEAR(m_overlay->window()->windowOpacity(), expected, 0.01);
        EXPECT_EQ(m_overlay->isFading(), n < 19);
        m_clock.advance(0.02);
    }
    // Exactly 0, not nearly: a rounding rest would leave the panel faintly there and fail here.
    EXPECT_EQ(m_overlay->alphaValue(), 0.0);
    EXPECT_EQ(m_clock.pendingTimerCount(), 0u);
    // Faded out, not taken away: clicks pass through it always.
    EXPECT_TRUE(panelVisible());
    EXPECT_TRUE(m_overlay->window()->windowFlags().testFlag(Qt::WindowTransparentForInput));
}

TEST_F(OverlayTest, ShowingAgainRestoresAndRestartsTheWait)
{
    auto anchor = frame(QRect(0, 0, 1440, 900));
    showSized(anchor.get());
    m_clock.advance(0.5);
    showSized(anchor.get());  // a second press half a second later
    // Now 1.49 s after the first press, whose wait would have ended at 1.0; full opacity shows it
    // was dropped. Fading then counts from the second press, with its last step at 1.38.
    m_clock.advance(0.99);
    EXPECT_DOUBLE_EQ(m_overlay->alphaValue(), 1.0);
    m_clock.advance(0.02);
    EXPECT_NEAR(m_overlay->alphaValue(), 0.95, 1e-9);
    m_clock.advance(0.38);  // 1.0 + 0.4 after the second press
    EXPECT_EQ(m_overlay->alphaValue(), 0.0);

    // Again from transparent.
    m_clock.advance(5.0);
    showSized(anchor.get());
    EXPECT_DOUBLE_EQ(m_overlay->alphaValue(), 1.0);
    EXPECT_NEAR(m_overlay->window()->windowOpacity(), 1.0, 0.01);
    EXPECT_TRUE(panelVisible());
    m_clock.advance(0.5);
    EXPECT_DOUBLE_EQ(m_overlay->alphaValue(), 1.0);
    m_clock.advance(0.51);
    EXPECT_NEAR(m_overlay->alphaValue(), 0.95, 1e-9);
}

TEST_F(OverlayTest, ContentAndValueBar)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    m_server.names[1] = QStringLiteral("DUMMY1 (Test Monitor)");
    m_overlay->show(QStringLiteral("Evening"), QStringLiteral("Dimming"), 0.25);
    EXPECT_TRUE(panelVisible());
    EXPECT_EQ(m_overlay->titleLabel()->text(), QStringLiteral("Evening"));
    EXPECT_EQ(m_overlay->messageLabel()->text(), QStringLiteral("Dimming"));
    EXPECT_TRUE(m_overlay->progressBar()->isVisibleTo(m_overlay->window()));
    EXPECT_DOUBLE_EQ(double(m_overlay->progressBar()->value()) / m_overlay->progressBar()->maximum(), 0.25);

    // An absent value hides the bar; the same panel is used again while its wait still runs.
    m_overlay->show(QStringLiteral("Evening"), QStringLiteral("Invert"), std::nullopt);
    EXPECT_FALSE(m_overlay->progressBar()->isVisibleTo(m_overlay->window()));
    EXPECT_EQ(m_overlay->messageLabel()->text(), QStringLiteral("Invert"));

    // Centred on the display's screen, the second one.
    const QRect screen(1440, 0, 1024, 768);
    const QRect panel = m_overlay->window()->geometry();
    // One point of slack, as QRect::center() drops halves for even sizes.
    EXPECT_LE(std::abs(panel.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(panel.center().y() - screen.center().y()), 1);

    m_overlay->close();
    EXPECT_FALSE(panelVisible());
    EXPECT_FALSE(m_overlay->isFading());
    EXPECT_EQ(m_clock.pendingTimerCount(), 0u);
}

// An effect name is text, whatever it holds: an imported document must not make the panel load
// files or lay out markup.
TEST_F(OverlayTest, NamesAreShownAsPlainText)
{
    m_server.names[1] = QStringLiteral("DUMMY1 (Test Monitor)");
    // The image must really exist: with a missing file, a label that reads markup might stay small
    // and pass the height checks.
    QImage tall(40, 600, QImage::Format_RGB32);
    tall.fill(Qt::red);
    const QString image = m_dir.path() + QStringLiteral("/tall.png");
    ASSERT_TRUE(tall.save(image));
    const QString name = QStringLiteral("<b>Night</b><img src=\"file://%1\">").arg(image);
    m_overlay->show(name, QStringLiteral("<i>Dimming</i>"), 0.5);
    EXPECT_EQ(m_overlay->titleLabel()->text(), name);
    EXPECT_EQ(m_overlay->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(m_overlay->messageLabel()->textFormat(), Qt::PlainText);
    // One line of text, not a 600-pixel image.
    EXPECT_LT(m_overlay->titleLabel()->sizeHint().height(), 100);
    EXPECT_LT(m_overlay->window()->height(), 300);
}

TEST_F(OverlayTest, DisplayWithoutScreenShowsNothing)
{
    // No screen is called HDMI-9, so there is nothing to centre on: the panel stays away rather
    // than use another screen.
    m_server.names[1] = QStringLiteral("HDMI-9");
    m_overlay->show(QStringLiteral("Evening"), QStringLiteral("Dimming"), 0.5);
    EXPECT_FALSE(panelVisible());
    EXPECT_EQ(m_clock.pendingTimerCount(), 0u);
}

TEST(OverlayScreenMatch, DisplayNamesFindTheirOutput)
{
    struct Case
    {
        const char *displayName;
        QStringList screens;
        int index;
    };
    // A name matches whole or up to its bracketed part: a display called DUMMY1 with a bracketed
    // model finds index 1, but DUMMY10 does not match DUMMY1. An empty name matches nothing, on
    // either side.
    const Case cases[] = {
        {"DUMMY0", {"DUMMY0", "DUMMY1"}, 0},
        {"DUMMY1 (Acme 24)", {"DUMMY0", "DUMMY1"}, 1},
        {"DUMMY10", {"DUMMY1", "DUMMY10"}, 1},
        {"DUMMY10", {"DUMMY1"}, -1},
        {"DP-1-1", {"DP-1", "DP-1-1"}, 1},
        {"HDMI-1", {"DUMMY0"}, -1},
        {"", {"DUMMY0"}, -1},
        {"DUMMY0", {"", "DUMMY0"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.displayName);
        EXPECT_EQ(TXOverlayController::indexOfScreenForDisplayName(QString::fromUtf8(c.displayName), c.screens),
                  c.index);
    }
}

} // namespace
