/*
 * Types key combinations into a GKHotKeyTextField in a shown window and checks the key code,
 * modifier flags and text it records. The input comes from xdotool through the X server, so it
 * goes wherever the focus is. Each step therefore runs the event loop until the window is active,
 * the field has the focus or editingEnded has fired before the next one begins. The last steps
 * leave the field by Escape and Shift-Tab, and the recorded hot key must survive both.
 */
#include "HotKeys/GKHotKey.h"
#include "HotKeys/GKStringForKeyCode.h"
#include "Preferences/GKHotKeyTextField.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

bool pumpUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(20000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return condition();
}

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    return process.waitForFinished(20000) && process.exitCode() == 0;
}

TEST(X11Recorder, RecordsTypedCombinationsByKeyPosition)
{
    if (qEnvironmentVariableIsEmpty("TENEBRIX_TEST_XORG") || QApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs the test session's X server (scripts/with-test-session)";
    // Without a translator, the texts expected below do not depend on a layout set elsewhere in
    // the process.
    GKSetKeyboardLayoutTranslator({});

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Created first, so it comes before the other field in the focus chain and gets the focus on
    // Shift-Tab.
    auto *before = new GKHotKeyTextField(&window);
    auto *field = new GKHotKeyTextField(&window);
    layout->addWidget(before);
    layout->addWidget(field);
    int ended = 0;
    QObject::connect(field, &GKHotKeyTextField::editingEnded, [&] { ++ended; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return window.isActiveWindow(); }));

    struct Case
    {
        const char *keys;
        std::uint16_t keyCode;
        std::uint64_t flags;
        const char *text;
    };
    // Some keys bring a flag of their own: Super+F5 is recorded with the function key flag besides
    // Command, and KP_5 with the numeric pad flag.
    const Case cases[] = {
        {"ctrl+shift+a", 0, GKControlKeyMask | GKShiftKeyMask, "Ctrl+Shift+A"},
        {"super+F5", 96, GKCommandKeyMask | GKFunctionKeyMask, "Super+F5"},
        {"alt+KP_5", 87, GKAlternateKeyMask | GKNumericPadKeyMask, "Alt+5"},
        {"shift+1", 18, GKShiftKeyMask, "Shift+1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(pumpUntil([&] { return field->hasFocus(); }));
        // Cleared once the focus is there, so the wait below counts only the end of this
        // recording.
        ended = 0;
        ASSERT_TRUE(xdotool({"key", "--delay", "0", "a", c.keys}));  // the bare A is ignored
        ASSERT_TRUE(pumpUntil([&] { return ended == 1; }));
        ASSERT_NE(field->hotKey(), nullptr);
        EXPECT_EQ(field->hotKey()->keyCode(), c.keyCode);
        EXPECT_EQ(field->hotKey()->modifierFlags(), c.flags);
        EXPECT_EQ(field->text().toStdString(), c.text);
    }

    // Escape puts the last one back; Shift-Tab leaves for the previous field.
    const auto kept = field->hotKey();
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(pumpUntil([&] { return field->hasFocus(); }));
    ASSERT_TRUE(xdotool({"key", "--delay", "0", "Escape"}));
    ASSERT_TRUE(pumpUntil([&] { return !field->hasFocus(); }));
    EXPECT_EQ(field->hotKey(), kept);
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(pumpUntil([&] { return field->hasFocus(); }));
    ASSERT_TRUE(xdotool({"key", "--delay", "0", "shift+Tab"}));
    EXPECT_TRUE(pumpUntil([&] { return before->hasFocus(); }));
    EXPECT_EQ(field->hotKey(), kept);
}

} // namespace
