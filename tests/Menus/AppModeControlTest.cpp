/*
 * Checks how the application's process type follows its mode and its open windows. A transformer
 * installed by the fixture records each requested type instead of applying it, and taking the
 * record clears it, so each comparison covers the requests since the one before. Windows are
 * registered when shown; closing, hiding or destroying one lowers the count, and in menu bar mode
 * the last one to go brings back the UI element type.
 */
#include "Menus/TXAppModeControl.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int Foreground = TXProcessTypeForegroundApplication;
constexpr int UIElement = TXProcessTypeUIElementApplication;

class AppModeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TXAppModeReset();
        TXAppModeSetProcessTypeTransformer([this](int kind) { m_kinds.push_back(kind); });
    }
    // The windows go first, while the recorder still works, since destroying a counted one can
    // request a type. The recorder captures this, so it must be removed before the fixture is
    // gone.
    void TearDown() override
    {
        m_preferences.reset();
        m_about.reset();
        TXAppModeSetProcessTypeTransformer({});
        TXAppModeReset();
    }

    // The process types asked for since the last call.
    std::vector<int> takeKinds() { return std::exchange(m_kinds, {}); }

    void open(QWidget *window)
    {
        window->show();
        TXAppModeShowWindow(window);
    }

    int count() { return _TXAppModeObserver::sharedObserver().foregroundWindowCount(); }

    std::vector<int> m_kinds;
    std::unique_ptr<QWidget> m_preferences = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> m_about = std::make_unique<QWidget>();
};

TEST_F(AppModeTest, MenuBarModeFollowsTheOpenWindows)
{
    TXAppModeSetUIElement();  // at launch, nothing open
    EXPECT_EQ(takeKinds(), std::vector<int>{UIElement});

    open(m_preferences.get());
    EXPECT_EQ(takeKinds(), std::vector<int>{Foreground});
    open(m_about.get());
    open(m_preferences.get());  // again while open: counted once
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(takeKinds(), std::vector<int>{Foreground});

    m_about->close();
    EXPECT_EQ(takeKinds(), std::vector<int>{});  // one still open
    EXPECT_EQ(count(), 1);
    m_preferences->close();
    EXPECT_EQ(takeKinds(), std::vector<int>{UIElement});
    EXPECT_EQ(count(), 0);

    // Closed windows are no longer watched: opening one later counts afresh.
    open(m_preferences.get());
    // Hiding is enough to end the count; no close event is needed.
    m_preferences->hide();
    EXPECT_EQ(takeKinds(), (std::vector<int>{Foreground, UIElement}));
}

TEST_F(AppModeTest, DockModeStaysForeground)
{
    TXAppModeSetForeground();
    EXPECT_EQ(takeKinds(), std::vector<int>{Foreground});
    open(m_preferences.get());
    m_preferences->close();
    // The one request comes from opening the window; closing it in this mode asks for nothing.
    EXPECT_EQ(takeKinds(), std::vector<int>{Foreground});
    EXPECT_EQ(count(), 0);
}

TEST_F(AppModeTest, SwitchingModesWithAWindowOpen)
{
    TXAppModeSetForeground();
    open(m_preferences.get());
    takeKinds();

    TXAppModeSetUIElement();  // the window keeps the application in front until it closes
    EXPECT_EQ(takeKinds(), std::vector<int>{});
    m_preferences->close();
    EXPECT_EQ(takeKinds(), std::vector<int>{UIElement});

    open(m_preferences.get());
    TXAppModeSetForeground();  // at once
    // The first comes from opening the window in menu bar mode, the second from the switch, which
    // asks even though the type is already foreground.
    EXPECT_EQ(takeKinds(), (std::vector<int>{Foreground, Foreground}));
    m_preferences->close();
    EXPECT_EQ(takeKinds(), std::vector<int>{});
}

TEST_F(AppModeTest, DestroyedWindowCountsAsClosed)
{
    TXAppModeSetUIElement();
    open(m_preferences.get());
    takeKinds();
    m_preferences.reset();
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(takeKinds(), std::vector<int>{UIElement});

    // Never shown, only counted, then deleted.
    auto window = std::make_unique<QWidget>();
    // Registered without being shown, so no hide can lower the count; destruction alone has to.
    TXAppModeShowWindow(window.get());
    window.reset();
    EXPECT_EQ(count(), 0);
}

TEST_F(AppModeTest, ForegroundWindowsLeaveToolModeWithoutCountingAsClosed)
{
    TXAppModeSetProcessTypeTransformer({});  // the real switch
    TXAppModeSetUIElement();
    EXPECT_EQ(TXAppModeProcessType(), UIElement);

    QWidget *window = m_preferences.get();
    window->setWindowFlags(Qt::Tool);
    open(window);
    EXPECT_EQ(TXAppModeProcessType(), Foreground);
    // Changing window flags hides a visible widget in Qt, so it has to be shown again, and that
    // hide must not count as a close.
    EXPECT_EQ(window->windowType(), Qt::Window);  // now in the taskbar
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(count(), 1);

    window->close();
    EXPECT_EQ(TXAppModeProcessType(), UIElement);
}

using AppModeDeathTest = AppModeTest;

// Suites whose names end in DeathTest are run first by GoogleTest.
TEST_F(AppModeDeathTest, ElementSwitchRequiresItsDefaultAndNoWindow)
{
    // This style runs the test program anew for each death check instead of only forking, which
    // suits a process with threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // After the reset the default is not yet UI element, so the first precondition fails. Below,
    // the default is set but a window is open, so the second one does.
    EXPECT_DEATH(_TXAppModeSetUIElementImpl(), "\"_TXAppModeDefaultIsUIElement\" in Menus/TXAppModeControl");
    TXAppModeSetUIElement();
    open(m_preferences.get());
    EXPECT_DEATH(_TXAppModeSetUIElementImpl(), "foregroundWindowCount == 0");
}

} // namespace
