/*
 * Checks that the shared hot key center turns key presses and releases from a grabber into the
 * right registered actions. The fixture gives the center a simulated grabber and keeps a plain
 * pointer to it; tests press and release keys there and compare the names that recorded actions
 * leave in m_calls. The center is one object shared by these tests, so its grabber, registrations
 * and suspension have to be reset around each of them. The HotKeyRecord tests at the end work on
 * single GKHotKey objects without the center.
 */
#include "HotKeys/GKHotKeyCenter.h"
#include "HotKeys/GKSimulatedHotKeyGrabber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Key codes stand for positions, not characters: 2 is where a US keyboard has D, 96 is F5.
constexpr std::uint16_t kD = 2;
constexpr std::uint16_t kF5 = 96;
constexpr std::uint64_t kSuperAlt = GKCommandKeyMask | GKAlternateKeyMask;

struct Call
{
    std::string what;
    GKHotKeyEvent event;
    std::any object;
};

class HotKeyCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto grabber = std::make_unique<GKSimulatedHotKeyGrabber>();
        // The pointer is taken before the move because the center owns the grabber afterwards;
        // m_grabber only borrows it and has to be repointed when a test installs another.
        m_grabber = grabber.get();
        center()->setGrabber(std::move(grabber));
    }
    // The center outlives the fixture while recorded actions hold a pointer to it, so the
    // registrations have to go first. Ending the suspension keeps a test that stopped at a failed
    // ASSERT from leaving the next one with a center that grabs nothing.
    void TearDown() override
    {
        center()->setSuspended(false);
        center()->unregisterAllHotKeys();
    }

    static GKHotKeyCenter *center() { return GKHotKeyCenter::sharedHotKeyCenter(); }

    // The name is copied into the action, so a temporary may be passed, but the fixture is
    // captured by pointer and must outlive the registration.
    GKHotKey::Action recorder(std::string what)
    {
        return [this, what](const GKHotKeyEvent &event, const std::any &object) {
            m_calls.push_back({what, event, object});
        };
    }
    std::vector<std::string> callNames() const
    {
        std::vector<std::string> names;
        for (const Call &call : m_calls)
            names.push_back(call.what);
        return names;
    }
    void type(std::uint16_t keyCode, std::uint64_t flags)
    {
        m_grabber->press(keyCode, flags);
        m_grabber->release(keyCode, flags);
    }

    GKSimulatedHotKeyGrabber *m_grabber = nullptr;
    std::vector<Call> m_calls;
    // Only the addresses of these two are used, as identities that tell one owner of registrations
    // from another.
    int m_targetA = 0;
    int m_targetB = 0;
};

// The release action and its name come before the press action in registerHotKey, so the recorded
// names also show that the two are not swapped.
TEST_F(HotKeyCenterTest, PressAndReleaseCallTheActionsWithTheEventAndObject)
{
    ASSERT_TRUE(center()->registerHotKey(kD, kSuperAlt, &m_targetA, recorder("release"), "stop",
                                         recorder("press"), std::string("effect")));

    m_grabber->press(kD, kSuperAlt);
    m_grabber->release(kD, kSuperAlt);

    ASSERT_EQ(callNames(), (std::vector<std::string>{"press", "release"}));
    EXPECT_TRUE(m_calls[0].event.pressed);
    EXPECT_FALSE(m_calls[1].event.pressed);
    for (const Call &call : m_calls) {
        EXPECT_EQ(call.event.keyCode, kD);
        EXPECT_EQ(call.event.modifierFlags, kSuperAlt);
        EXPECT_EQ(std::any_cast<std::string>(call.object), "effect");
    }
}

// Suspending gives up the grabs but keeps the registrations and remembers which keys are down. A
// press before the pause and its release during it therefore make a full pair, while a press that
// starts during the pause calls nothing.
TEST_F(HotKeyCenterTest, WhileSuspendedNoKeyActsButOneHeldBeforeEnds)
{
    ASSERT_TRUE(center()->registerHotKey(kD, kSuperAlt, &m_targetA, recorder("release"), "stop",
                                         recorder("press"), {}));
    // Kept so that events can be handed to the center directly by id later, when the grabber
    // itself no longer accepts the key.
    const std::uint32_t id = center()->registeredHotKeys().front()->hotKeyID;
    // Held since before: its release still ends what its press began.
    m_grabber->press(kD, kSuperAlt);
    center()->setSuspended(true);
    m_grabber->release(kD, kSuperAlt);
    EXPECT_EQ(callNames(), (std::vector<std::string>{"press", "release"}));
    // Let go of meanwhile: the keys reach the focused window and nothing acts, even for events
    // the system had queued.
    EXPECT_FALSE(m_grabber->isGrabbed(kD, kSuperAlt));
    EXPECT_FALSE(m_grabber->press(kD, kSuperAlt));
    GKHotKeyEvent press;
    press.pressed = true;
    m_grabber->deliverEvent(id, press);
    m_grabber->deliverEvent(id, GKHotKeyEvent{});
    // Registrations still answer as before and are taken when the pause ends.
    EXPECT_TRUE(center()->registerHotKey(kF5, 0, &m_targetA, recorder("F5"), "f5", {}));
    // Duplicates are judged by the registrations, not the grabs: F5 is refused here although
    // nothing grabs it during the pause.
    EXPECT_FALSE(center()->registerHotKey(kF5, 0, &m_targetA, recorder("F5"), "f5", {}));
    EXPECT_FALSE(m_grabber->isGrabbed(kF5, 0));
    center()->setSuspended(false);
    EXPECT_TRUE(m_grabber->isGrabbed(kD, kSuperAlt));
    EXPECT_TRUE(m_grabber->isGrabbed(kF5, 0));
    type(kF5, 0);
    EXPECT_EQ(callNames(), (std::vector<std::string>{"press", "release", "F5"}));
}

// Auto-repeat shows up as further presses with no release between them. Five presses and one
// release must give one call of each action, so that whatever a held key starts is started once.
TEST_F(HotKeyCenterTest, HeldKeyIsOnePressAndOneRelease)
{
    ASSERT_TRUE(center()->registerHotKey(kD, kSuperAlt, &m_targetA, recorder("release"), "stop",
                                         recorder("press"), {}));
    for (int i = 0; i < 5; ++i)
        m_grabber->press(kD, kSuperAlt);
    m_grabber->release(kD, kSuperAlt);

    EXPECT_EQ(callNames(), (std::vector<std::string>{"press", "release"}));
}

TEST_F(HotKeyCenterTest, OneSidedRegistrationsIgnoreTheOtherEdge)
{
    ASSERT_TRUE(center()->registerHotKey(kD, kSuperAlt, &m_targetA, recorder("release only"), "stop", {}));
    ASSERT_TRUE(center()->registerHotKey(kF5, 0, &m_targetA, {}, {}, recorder("press only"), {}));
    int tasks = 0;
    // This form takes a single task instead of a pair of actions; it runs on the release only, so
    // one keystroke counts 1.
    ASSERT_TRUE(center()->registerHotKey(kD, GKControlKeyMask, [&](const GKHotKeyEvent &event) {
        EXPECT_FALSE(event.pressed);
        ++tasks;
    }));

    type(kD, kSuperAlt);
    type(kF5, 0);
    type(kD, GKControlKeyMask);

    EXPECT_EQ(callNames(), (std::vector<std::string>{"release only", "press only"}));
    EXPECT_EQ(tasks, 1);
}

// The same flag word is refused as a duplicate, and one that differs only in GKFunctionKeyMask is
// refused because its grab would be the same. "first" and "other" remain, hence the count of 2.
// Lookup compares the whole word, so the refused variant is not reported as registered.
TEST_F(HotKeyCenterTest, FirstRegistrationOfACombinationWins)
{
    ASSERT_TRUE(center()->registerHotKey(kD, kSuperAlt, &m_targetA, recorder("first"), "a", {}));
    EXPECT_FALSE(center()->registerHotKey(kD, kSuperAlt, &m_targetB, recorder("second"), "b", {}));
    // Only the grab modifiers reach the system, which refuses a second grab of the same keys.
    EXPECT_FALSE(center()->registerHotKey(kD, kSuperAlt | GKFunctionKeyMask, &m_targetB, recorder("third"), "c", {}));
    // Another modifier word is another combination.
    EXPECT_TRUE(center()->registerHotKey(kD, GKCommandKeyMask, &m_targetB, recorder("other"), "d", {}));

    type(kD, kSuperAlt);

    EXPECT_EQ(callNames(), (std::vector<std::string>{"first"}));
    EXPECT_EQ(center()->registeredHotKeys().size(), 2u);
    EXPECT_TRUE(center()->hasRegisteredHotKey(kD, kSuperAlt));
    EXPECT_FALSE(center()->hasRegisteredHotKey(kD, kSuperAlt | GKFunctionKeyMask));
}

// A grab takes the keys from every other program: a bare letter or arrow would stop working
// everywhere else. Control, Alt or Super make a combination; F-keys stand alone.
TEST_F(HotKeyCenterTest, CombinationsWithoutAGrabModifierAreNotGrabbed)
{
    constexpr std::uint16_t kDown = 125;
    constexpr std::uint16_t kSpace = 49;
    // The grabbed field is the expected answer for registration, grab, lookup and action call
    // alike. Shift, function and numeric pad flags do not make D, Down or Space grabbable, while
    // F5 passes with no flags at all.
    const struct
    {
        std::uint16_t keyCode;
        std::uint64_t flags;
        bool grabbed;
    } cases[] = {
        {kD, 0, false},
        {kD, GKShiftKeyMask, false},
        {kDown, 0, false},
        {kDown, GKShiftKeyMask | GKFunctionKeyMask | GKNumericPadKeyMask, false},
        {kSpace, GKShiftKeyMask, false},
        {kF5, 0, true},
        {kF5, GKShiftKeyMask, true},
        {kD, GKControlKeyMask, true},
        {kD, GKAlternateKeyMask, true},
        {kD, GKCommandKeyMask, true},
        {kDown, GKShiftKeyMask | GKControlKeyMask, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.keyCode << " flags 0x" << std::hex << c.flags);
        // Starting from nothing makes the counts below exactly 1 or 0 for this case alone.
        center()->unregisterAllHotKeys();
        m_calls.clear();
        EXPECT_EQ(center()->registerHotKey(c.keyCode, c.flags, &m_targetA, recorder("key"), "key", {}), c.grabbed);
        EXPECT_EQ(m_grabber->grabCount(), c.grabbed ? 1u : 0u);
        EXPECT_EQ(center()->hasRegisteredHotKey(c.keyCode, c.flags), c.grabbed);
        type(c.keyCode, c.flags);
        EXPECT_EQ(m_calls.size(), c.grabbed ? 1u : 0u);
    }
}

// A failed grab must leave no record behind, or the later attempt would be taken for a duplicate
// and refused even after the other program has let go.
TEST_F(HotKeyCenterTest, CombinationTakenElsewhereIsRefusedAndNothingKept)
{
    m_grabber->setTakenElsewhere(kD, kSuperAlt);
    EXPECT_FALSE(center()->registerHotKey(kD, kSuperAlt, &m_targetA, recorder("x"), "x", {}));
    EXPECT_FALSE(center()->hasRegisteredHotKey(kD, kSuperAlt));
    EXPECT_TRUE(center()->registeredHotKeys().empty());
    EXPECT_EQ(m_grabber->grabCount(), 0u);

    // The reason stays until the combination is taken after all.
    EXPECT_TRUE(center()->refusalReason(kD, kSuperAlt).endsWith(QStringLiteral("is not set: another program uses it")));
    m_grabber->setTakenElsewhere(kD, kSuperAlt, false);
    ASSERT_TRUE(center()->registerHotKey(kD, kSuperAlt, &m_targetA, recorder("x"), "x", {}));
    EXPECT_TRUE(center()->refusalReason(kD, kSuperAlt).isEmpty());
}

// Events name a registration by id and can arrive after it is gone. If the second registration got
// the first one's id, the event sent to oldID would run "new".
TEST_F(HotKeyCenterTest, IdsAreNeverReused)
{
    ASSERT_TRUE(center()->registerHotKey(kD, kSuperAlt, &m_targetA, recorder("old"), "a", {}));
    const auto old = center()->registeredHotKeys().front();
    const std::uint32_t oldID = old->hotKeyID;
    center()->unregisterHotKey(old);
    EXPECT_EQ(old->hotKeyRef, 0u);
    ASSERT_TRUE(center()->registerHotKey(kD, kSuperAlt, &m_targetA, recorder("new"), "a", {}));
    const auto fresh = center()->registeredHotKeys().front();
    EXPECT_GT(fresh->hotKeyID, oldID);
    EXPECT_NE(fresh->hotKeyRef, 0u);

    // A late event for the old registration finds nothing.
    GKHotKeyEvent late;
    m_grabber->deliverEvent(oldID, late);
    m_grabber->deliverEvent(0xFFFFFFF0u, late);
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(HotKeyCenterTest, UnregisterForms)
{
    // Two targets share the action name "stop", so each way of unregistering below leaves a
    // different set of key codes. An ASSERT that fails in here leaves only this lambda, not the
    // test.
    const auto registerSet = [&] {
        center()->unregisterAllHotKeys();
        ASSERT_TRUE(center()->registerHotKey(0, GKCommandKeyMask, &m_targetA, recorder("a-stop"), "stop", {}));
        ASSERT_TRUE(center()->registerHotKey(1, GKCommandKeyMask, &m_targetA, recorder("a-toggle"), "toggle", {}));
        ASSERT_TRUE(center()->registerHotKey(2, GKCommandKeyMask, &m_targetB, recorder("b-stop"), "stop", {}));
    };
    const auto remainingCodes = [&] {
        std::vector<int> codes;
        for (const auto &hotKey : center()->registeredHotKeys())
            codes.push_back(hotKey->keyCode());
        return codes;
    };
    struct Case
    {
        const char *name;
        std::function<void()> unregister;
        std::vector<int> remaining;
    };
    // The calls are stored as functions because they must run after registerSet: at(1), for
    // example, is looked up only then, finds key code 1, and leaves 0 and 2. The remaining codes
    // are listed in order of registration.
    const std::vector<Case> cases = {
        {"target", [&] { center()->unregisterHotKeysWithTarget(&m_targetA); }, {2}},
        {"target and action", [&] { center()->unregisterHotKeysWithTarget(&m_targetA, "stop"); }, {1, 2}},
        {"combination", [&] { center()->unregisterHotKeyWithKeyCode(2, GKCommandKeyMask); }, {0, 1}},
        {"combination with other flags", [&] { center()->unregisterHotKeyWithKeyCode(2, GKShiftKeyMask); }, {0, 1, 2}},
        {"hot key", [&] { center()->unregisterHotKey(center()->registeredHotKeys().at(1)); }, {0, 2}},
        {"all", [&] { center()->unregisterAllHotKeys(); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        registerSet();
        c.unregister();
        EXPECT_EQ(remainingCodes(), c.remaining);
        EXPECT_EQ(m_grabber->grabCount(), c.remaining.size());
        for (int code : {0, 1, 2})
            EXPECT_EQ(m_grabber->isGrabbed(code, GKCommandKeyMask),
                      std::find(c.remaining.begin(), c.remaining.end(), code) != c.remaining.end());
    }
}

// Callers need not check first: a hot key that was never registered and a null one are both
// accepted without effect.
TEST_F(HotKeyCenterTest, UnregisteringWhenNothingIsRegisteredDoesNothing)
{
    center()->unregisterAllHotKeys();
    center()->unregisterHotKeysWithTarget(&m_targetA);
    center()->unregisterHotKey(GKHotKey::hotKeyWithKeyCode(kD, kSuperAlt));
    center()->unregisterHotKey(nullptr);
    EXPECT_TRUE(center()->registeredHotKeys().empty());
}

// The action removes the very registration it is being called from, so the center has to keep the
// hot key alive until the call returns.
TEST_F(HotKeyCenterTest, ActionMayRebuildTheRegistrations)
{
    // As a settings change during a press does: everything goes and comes back under new ids.
    std::function<void()> rebuild;
    int presses = 0;
    rebuild = [&] {
        center()->unregisterAllHotKeys();
        center()->registerHotKey(kD, kSuperAlt, &m_targetA, {}, {}, [&](const GKHotKeyEvent &, const std::any &) {
            ++presses;
            rebuild();
        }, {});
    };
    rebuild();
    type(kD, kSuperAlt);
    type(kD, kSuperAlt);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(center()->registeredHotKeys().size(), 1u);
}

// A held key is remembered across a rebuild by its combination. The repeated press after the
// rebuild is therefore no new press and "press new" is not called, but the release finds the
// registration now in place and calls "release new".
TEST_F(HotKeyCenterTest, ReleaseAfterRebuildWhileHeldReachesTheNewRegistration)
{
    const auto registerAll = [&](const char *suffix) {
        center()->unregisterAllHotKeys();
        center()->registerHotKey(kD, kSuperAlt, &m_targetA, recorder(std::string("release ") + suffix), "stop",
                                 recorder(std::string("press ") + suffix), {});
    };
    registerAll("old");
    m_grabber->press(kD, kSuperAlt);
    registerAll("new");  // the key is still down
    m_grabber->press(kD, kSuperAlt);  // auto-repeat
    m_grabber->release(kD, kSuperAlt);
    EXPECT_EQ(callNames(), (std::vector<std::string>{"press old", "release new"}));

    // Rebuilt without that combination: the release goes nowhere; and it is delivered once only.
    m_calls.clear();
    m_grabber->press(kD, kSuperAlt);
    center()->unregisterAllHotKeys();
    m_grabber->release(kD, kSuperAlt);
    registerAll("later");
    GKHotKeyEvent lateRelease;
    // Only "later" is registered, so the id just below its own names no live registration, and
    // this second release must not reach "release later".
    m_grabber->deliverEvent(center()->registeredHotKeys().front()->hotKeyID - 1, lateRelease);
    EXPECT_EQ(callNames(), (std::vector<std::string>{"press new"}));
}

// Registrations are not carried over to the new grabber; they have to be made again after a
// switch.
TEST_F(HotKeyCenterTest, InstallingAnotherGrabberReleasesTheOldGrabs)
{
    ASSERT_TRUE(center()->registerHotKey(kD, kSuperAlt, &m_targetA, recorder("x"), "x", {}));
    GKSimulatedHotKeyGrabber *old = m_grabber;
    // Keep the old grabber alive to look at it after the switch.
    auto replacement = std::make_unique<GKSimulatedHotKeyGrabber>();
    GKSimulatedHotKeyGrabber *fresh = replacement.get();
    EXPECT_EQ(old->grabCount(), 1u);
    center()->setGrabber(std::move(replacement));
    m_grabber = fresh;
    EXPECT_TRUE(center()->registeredHotKeys().empty());
    EXPECT_EQ(fresh->grabCount(), 0u);
}

// One hot key has a task, the other a target and a named action, yet they are equal because only
// key code and flags count. The hash is those two combined by exclusive or, so equal hot keys also
// hash alike.
TEST(HotKeyRecord, EqualityAndHashIgnoreEverythingButTheCombination)
{
    GKHotKey a(kD, kSuperAlt, [](const GKHotKeyEvent &) {});
    GKHotKey b(kD, kSuperAlt);
    int target = 0;
    b.setTarget(&target);
    b.setAction([](const GKHotKeyEvent &, const std::any &) {}, "act");
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.hash(), std::size_t(kD ^ kSuperAlt));
    EXPECT_FALSE(a == GKHotKey(kD, GKCommandKeyMask));
    EXPECT_FALSE(a == GKHotKey(kF5, kSuperAlt));
}

// The task answers invokeWithEvent but not invokePressedWithEvent, so the two calls raise tasks to
// 1. Once an action is set it takes the task's place: the next call raises actions to 1 and leaves
// tasks at 1.
TEST(HotKeyRecord, InvocationFallsBackToTheTask)
{
    GKHotKeyEvent event;
    const auto plain = GKHotKey::hotKeyWithKeyCode(kD, kSuperAlt);
    plain->invokePressedWithEvent(event);  // nothing to call, nothing happens
    plain->invokeWithEvent(event);

    int tasks = 0;
    int actions = 0;
    const auto withTask = GKHotKey::hotKeyWithKeyCode(kD, kSuperAlt, [&](const GKHotKeyEvent &) { ++tasks; });
    withTask->invokePressedWithEvent(event);
    withTask->invokeWithEvent(event);
    EXPECT_EQ(tasks, 1);

    withTask->setAction([&](const GKHotKeyEvent &, const std::any &) { ++actions; }, "act");
    withTask->invokeWithEvent(event);
    EXPECT_EQ(tasks, 1);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(withTask->actionString(), "act");
}

// A hot key without a named action is described as "(block)", even when, as here, it has neither
// action nor task.
TEST(HotKeyRecord, DescriptionNamesModifiersAndInvocation)
{
    const auto hotKey = GKHotKey::hotKeyWithKeyCode(kD, GKControlKeyMask | GKCommandKeyMask);
    const QString text = hotKey->description();
    EXPECT_TRUE(text.contains("(key: 2\n\tflags: NSControlKeyMask | NSCommandKeyMask\n\tinvokes: (block))"))
        << text.toStdString();
}

} // namespace
