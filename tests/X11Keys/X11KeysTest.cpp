/*
 * Runs the X11 hot key grabber and keyboard layout against a live X server, with keys faked
 * through XTest or typed by xdotool. The fixture holds two X clients: a typist, which sends input
 * and competes for grabs, and the grabber, whose events are collected in m_seen. They meet only in
 * the server, so a test flushes or syncs the typist and then runs the Qt event loop until the
 * expected events are in. Layout, locks and repeat rate belong to the server and outlive a test,
 * so tests that change them set them again at the end.
 */
#include "HotKeys/GKHotKeyCenter.h"
#include "HotKeys/GKKeyCodeMap.h"
#include "HotKeys/GKSimulatedHotKeyGrabber.h"
#include "HotKeys/GKStringForKeyCode.h"
#include "Platform/X11/GKX11HotKeyGrabber.h"
#include "Platform/X11/GKX11KeyboardLayout.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Last: Xlib's macros clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Key codes in the program's own numbering, not X key codes; GKXKeyCodeForKeyCode turns them into
// the server's.
constexpr std::uint16_t kD = 2;
constexpr std::uint16_t kF = 3;
constexpr std::uint64_t kSuperAlt = GKCommandKeyMask | GKAlternateKeyMask;

// Events are kept whole and in order of arrival, so tests can check the sequence as well as the
// counts.
struct Seen
{
    std::uint32_t id;
    GKHotKeyEvent event;
};

// Runs the event loop until the condition holds; the deadline only keeps a broken run from
// hanging.
bool pumpUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(20000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // Tells success from a timeout, as the loop ends on either. The condition is called many
    // times, so it must not change anything.
    return condition();
}

class X11KeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // DISPLAY alone is not enough: these tests type keys and change the keyboard mapping,
        // which on a desktop in use would hit the user's own programs.
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("TENEBRIX_TEST_XORG"))
            GTEST_SKIP() << "needs the test session's X server (scripts/with-test-session)";
        m_typist = XOpenDisplay(nullptr);
        ASSERT_NE(m_typist, nullptr);
        m_grabber = std::make_unique<GKX11HotKeyGrabber>();
        ASSERT_TRUE(m_grabber->isValid());
        m_grabber->setEventHandler([this](std::uint32_t id, const GKHotKeyEvent &event) {
            m_seen.push_back({id, event});
        });
    }
    void TearDown() override
    {
        m_grabber.reset();
        // Null after a skip in SetUp, and XCloseDisplay must not be given null.
        if (m_typist) {
            XCloseDisplay(m_typist);
            m_typist = nullptr;
        }
    }

    void fake(KeySym keysym, bool down)
    {
        XTestFakeKeyEvent(m_typist, XKeysymToKeycode(m_typist, keysym), down ? True : False, CurrentTime);
        // Xlib buffers requests. Without the flush the key could stay in this process while the
        // test waits for its effect.
        XFlush(m_typist);
    }
    // Presses a key by position, whatever letter the layout puts there. The key code must be one
    // that GKXKeyCodeForKeyCode knows, as the result is dereferenced directly.
    void fakeCode(std::uint16_t keyCode, bool down)
    {
        XTestFakeKeyEvent(m_typist, *GKXKeyCodeForKeyCode(keyCode), down ? True : False, CurrentTime);
        XFlush(m_typist);
    }
    // Counts presses or releases. Tests mostly wait on count(false), because the release ends a
    // hold and the presses have come before it.
    int count(bool pressed) const
    {
        return static_cast<int>(std::count_if(m_seen.begin(), m_seen.end(),
                                              [&](const Seen &s) { return s.event.pressed == pressed; }));
    }

    // A connection of its own, because X refuses a key grab only when a different client already
    // holds the combination.
    Display *m_typist = nullptr;
    std::unique_ptr<GKX11HotKeyGrabber> m_grabber;
    std::vector<Seen> m_seen;
};

TEST_F(X11KeysTest, TypedCombinationGivesPressThenRelease)
{
    ASSERT_TRUE(m_grabber->registerHotKey(kD, kSuperAlt, 7));
    QProcess xdotool;
    xdotool.start("xdotool", {"key", "--delay", "0", "super+alt+d"});
    ASSERT_TRUE(xdotool.waitForFinished(20000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();

    // The end of xdotool says only that the keys were sent; the grabber still has to read its
    // events.
    ASSERT_TRUE(pumpUntil([&] { return count(false) == 1; }));
    ASSERT_EQ(m_seen.size(), 2u);
    EXPECT_TRUE(m_seen[0].event.pressed);
    EXPECT_FALSE(m_seen[1].event.pressed);
    for (const Seen &s : m_seen) {
        EXPECT_EQ(s.id, 7u);
        EXPECT_EQ(s.event.keyCode, kD);
    }
    EXPECT_EQ(m_seen[0].event.modifierFlags, kSuperAlt);

    // Without the modifiers, or with others, the key is the user's again.
    m_seen.clear();
    xdotool.start("xdotool", {"key", "--delay", "0", "d", "super+d", "ctrl+super+alt+d"});
    ASSERT_TRUE(xdotool.waitForFinished(20000));
    // No event is expected, so there is nothing to wait for. The round trip to the server, the
    // event loop and the direct call give a wrong event its chance to show up.
    XSync(m_typist, False);
    QCoreApplication::processEvents();
    m_grabber->processPendingEvents();
    EXPECT_TRUE(m_seen.empty());
}

TEST_F(X11KeysTest, LockModifiersDoNotDisableTheGrab)
{
    ASSERT_TRUE(m_grabber->registerHotKey(kD, kSuperAlt, 8));
    // To X, a lock that is on is one more modifier bit in the key's state, and a grab matches the
    // exact state. Super+Alt+D with Caps Lock on is thus a different combination to the server.
    for (KeySym lock : {XK_Caps_Lock, XK_Num_Lock}) {
        SCOPED_TRACE(lock);
        m_seen.clear();
        fake(lock, true);
        fake(lock, false);
        fake(XK_Super_L, true);
        fake(XK_Alt_L, true);
        fakeCode(kD, true);
        fakeCode(kD, false);
        fake(XK_Alt_L, false);
        fake(XK_Super_L, false);
        fake(lock, true);  // switch the lock off again
        fake(lock, false);
        EXPECT_TRUE(pumpUntil([&] { return count(false) == 1; }));
        EXPECT_EQ(count(true), 1);
    }
}

TEST_F(X11KeysTest, HeldKeyRepeatsPressesAndReleasesOnce)
{
    // Quick auto-repeat on the test server, put back afterwards.
    unsigned int delay = 0;
    unsigned int interval = 0;
    XkbGetAutoRepeatRate(m_typist, XkbUseCoreKbd, &delay, &interval);
    // 50 ms to the first repeat, then one every 10 ms, so the fourth press comes after about 70 ms
    // of holding.
    XkbSetAutoRepeatRate(m_typist, XkbUseCoreKbd, 50, 10);
    XAutoRepeatOn(m_typist);
    XSync(m_typist, False);

    ASSERT_TRUE(m_grabber->registerHotKey(kD, kSuperAlt, 9));
    fake(XK_Super_L, true);
    fake(XK_Alt_L, true);
    fakeCode(kD, true);
    // Kept and asserted only after the cleanup: returning here would leave the keys held down and
    // the fast repeat rate set for later tests.
    const bool repeated = pumpUntil([&] { return count(true) >= 4; });
    fakeCode(kD, false);
    fake(XK_Alt_L, false);
    fake(XK_Super_L, false);
    EXPECT_TRUE(pumpUntil([&] { return count(false) == 1; }));
    XkbSetAutoRepeatRate(m_typist, XkbUseCoreKbd, delay, interval);
    XSync(m_typist, False);

    ASSERT_TRUE(repeated);
    ASSERT_FALSE(m_seen.empty());
    EXPECT_FALSE(m_seen.front().event.isRepeat);
    // Leaves out the first press and the final release: with four presses and one release, entries
    // 1 to 3 are checked.
    for (std::size_t i = 1; i + 1 < m_seen.size(); ++i) {
        EXPECT_TRUE(m_seen[i].event.pressed) << "no release between repeats";
        EXPECT_TRUE(m_seen[i].event.isRepeat);
    }
    EXPECT_FALSE(m_seen.back().event.pressed);
    EXPECT_EQ(count(false), 1);
}

TEST_F(X11KeysTest, CombinationHeldByAnotherClientIsRefused)
{
    const int xKeyCode = *GKXKeyCodeForKeyCode(kF);
    const Window root = DefaultRootWindow(m_typist);
    // Mod4 and Mod1 are the X bits for Super and Alt here, so this is the combination that
    // kSuperAlt asks for below.
    XGrabKey(m_typist, xKeyCode, Mod4Mask | Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    // Requests on two connections have no fixed order between them; the sync makes sure the
    // typist's grab is in place first.
    XSync(m_typist, False);

    EXPECT_FALSE(m_grabber->registerHotKey(kF, kSuperAlt, 10));
    // The refusal took nothing: other combinations and later attempts still work.
    EXPECT_TRUE(m_grabber->registerHotKey(kF, GKCommandKeyMask, 11));
    XUngrabKey(m_typist, xKeyCode, Mod4Mask | Mod1Mask, root);
    XSync(m_typist, False);
    EXPECT_TRUE(m_grabber->registerHotKey(kF, kSuperAlt, 12));
    // Our own second grab of the same keys is refused too.
    EXPECT_FALSE(m_grabber->registerHotKey(kF, kSuperAlt | GKFunctionKeyMask, 13));

    // Once we let go, the other client can have it.
    m_grabber->unregisterHotKey(12);
    // An X error handler is a plain function pointer, so the lambda cannot capture; a static is
    // within its reach.
    static int errors;
    errors = 0;
    // Brings in errors from earlier requests while the old handler is still set, so only the grab
    // below is counted.
    XSync(m_typist, False);
    auto *previous = XSetErrorHandler([](Display *, XErrorEvent *) { return ++errors, 0; });
    XGrabKey(m_typist, xKeyCode, Mod4Mask | Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    // XGrabKey reports no failure itself. A refusal comes back later as an error, which must
    // arrive before the old handler is restored.
    XSync(m_typist, False);
    XSetErrorHandler(previous);
    XUngrabKey(m_typist, xKeyCode, Mod4Mask | Mod1Mask, root);
    XSync(m_typist, False);
    EXPECT_EQ(errors, 0);
}

TEST_F(X11KeysTest, CenterOverX11CallsTheActionsOncePerHold)
{
    GKHotKeyCenter *center = GKHotKeyCenter::sharedHotKeyCenter();
    center->setGrabber(std::make_unique<GKX11HotKeyGrabber>());
    std::vector<std::string> calls;
    int target = 0;
    // The first action runs on release and the second, after its argument, on press, as the
    // expected order of the calls shows.
    ASSERT_TRUE(center->registerHotKey(
        kD, kSuperAlt, &target, [&](const GKHotKeyEvent &, const std::any &) { calls.push_back("release"); }, "stop",
        [&](const GKHotKeyEvent &, const std::any &) { calls.push_back("press"); }, {}));
    QProcess xdotool;
    xdotool.start("xdotool", {"key", "--delay", "0", "super+alt+d", "super+alt+d"});
    ASSERT_TRUE(xdotool.waitForFinished(20000));
    EXPECT_TRUE(pumpUntil([&] { return calls.size() == 4; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"press", "release", "press", "release"}));
    // The center is shared by the whole process and outlives the test. Left in place, the X11
    // grabber could keep Super+Alt+D from the tests that follow.
    center->setGrabber(std::make_unique<GKSimulatedHotKeyGrabber>());
}

// False also when the program cannot be started, as waitForFinished then fails. The exit code
// means something only after a normal exit, hence the check before it.
bool runTool(const char *program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    return tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool setLayout(const char *name)
{
    return runTool("setxkbmap", {name});
}

// Super moved to another modifier bit (xmodmap), then a new keymap (setxkbmap) that puts it
// back: the hot key keeps working through both, because every change re-grabs every key.
TEST_F(X11KeysTest, KeyboardMappingChangesRegrabEveryKey)
{
    ASSERT_TRUE(setLayout("us"));
    ASSERT_TRUE(m_grabber->registerHotKey(kD, kSuperAlt, 21));
    ASSERT_TRUE(m_grabber->registerHotKey(kF, GKControlKeyMask, 22));
    // Starts from an empty list and waits for the release, so each call judges just its own
    // combination.
    const auto typed = [&](const char *keys) {
        m_seen.clear();
        if (!runTool("xdotool", {"key", "--delay", "0", keys}))
            return false;
        return pumpUntil([&] { return count(false) == 1; });
    };
    ASSERT_TRUE(typed("super+alt+d"));

    // Read before the change, so the wait cannot be met by an earlier one. Only growth is asked
    // for, not how many notices one tool sets off.
    const int before = m_grabber->mappingChangeCount();
    ASSERT_TRUE(runTool("xmodmap", {"-e", "remove mod4 = Super_L Super_R", "-e", "add mod3 = Super_L Super_R"}));
    ASSERT_TRUE(pumpUntil([&] { return m_grabber->mappingChangeCount() > before; }));
    EXPECT_TRUE(typed("super+alt+d"));
    EXPECT_EQ(m_seen.empty() ? 0u : m_seen.front().id, 21u);
    // Callers still get Command and Alternate, though the server now reports Super under mod3.
    EXPECT_EQ(m_seen.empty() ? 0u : m_seen.front().event.modifierFlags, kSuperAlt);
    // Control has not moved; this shows that the key which needed no new modifier bits survived
    // the change too.
    EXPECT_TRUE(typed("ctrl+f"));

    const int moved = m_grabber->mappingChangeCount();
    ASSERT_TRUE(setLayout("us"));
    ASSERT_TRUE(pumpUntil([&] { return m_grabber->mappingChangeCount() > moved; }));
    EXPECT_TRUE(typed("super+alt+d"));
    EXPECT_TRUE(typed("ctrl+f"));
}

TEST_F(X11KeysTest, KeysAreNamedAfterTheServersLayout)
{
    GKX11KeyboardLayout layout;
    ASSERT_TRUE(layout.isValid());
    ASSERT_TRUE(setLayout("us"));
    EXPECT_EQ(layout.textForKeyCode(12), QStringLiteral("q"));
    EXPECT_EQ(layout.textForKeyCode(18), QStringLiteral("1"));
    EXPECT_EQ(layout.textForKeyCode(114), QStringLiteral("Insert"));
    // Naming keys does not compile the keymap again; a new layout does, once.
    for (std::uint16_t keyCode = 0; keyCode < 50; ++keyCode)
        layout.textForKeyCode(keyCode);
    // Three lookups and fifty more have been answered from one compiled keymap.
    EXPECT_EQ(layout.keymapCompilationCount(), 1);
    ASSERT_TRUE(setLayout("fr"));
    EXPECT_EQ(layout.textForKeyCode(12), QStringLiteral("a"));  // the Q position on AZERTY
    // The other half of the swap: codes stand for positions, so code 0 now gives q.
    EXPECT_EQ(layout.textForKeyCode(0), QStringLiteral("q"));
    for (std::uint16_t keyCode = 0; keyCode < 50; ++keyCode)
        layout.textForKeyCode(keyCode);
    EXPECT_EQ(layout.keymapCompilationCount(), 2);
    ASSERT_TRUE(GKX11KeyboardLayout::install());
    // The French layout is still set, so code 12 reads as A, not Q.
    EXPECT_EQ(GKStringForKeyCode(12, GKCommandKeyMask), QStringLiteral("Super+A"));
    // The translator is shared by the process; an empty one takes the X11 layout out again.
    GKSetKeyboardLayoutTranslator({});
    EXPECT_TRUE(setLayout("us"));
}

} // namespace
