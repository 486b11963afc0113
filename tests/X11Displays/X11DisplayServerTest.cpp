/*
 * Drives the X11 display server against a live Xorg with dummy outputs: through its own methods,
 * through second connections and raw Xlib calls that act as other programs, and through xrandr for
 * layout changes. The fixture opens a new connection for a test and on teardown resets profile and
 * gamma table of DUMMY0 and DUMMY1; tests that switch an output off bring it back themselves,
 * before that teardown. Layout changes and notices arrive as X events, so the tests wait for them
 * with waitFor, or hold the waiting back where a call must meet the change first. The tests of a
 * lost connection start an Xorg of their own and end it while the connection is open.
 */
#include "Foundation/QVNotificationCenter.h"
#include "Platform/TXDisplayIdentity.h"
#include "Platform/TXDisplayServerFactory.h"
#include "Platform/X11/TXX11DisplayServer.h"
#include "TestProfiles.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <functional>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace std::chrono_literals;
// Xlib's macro would hide ::testing::Bool.
#undef Bool

namespace {

// A macro and not a function, because GTEST_SKIP returns from the function it stands in. DISPLAY
// alone is not enough: without TENEBRIX_TEST_XORG the tests skip, so they do not change profiles,
// ramps and modes of a desktop session they happen to be run in.
#define REQUIRE_XORG()                                                                                         \
    do {                                                                                                       \
        if (!qEnvironmentVariableIsSet("TENEBRIX_TEST_XORG") || !qEnvironmentVariableIsSet("DISPLAY")) {     \
            GTEST_SKIP() << "needs the test Xorg (scripts/with-test-session)";                                 \
        }                                                                                                      \
    } while (0)

// True only when the program ended normally with exit code 0 within 30 seconds; a program that
// could not be started gives false as well. The output is filled in even if the exit code is not
// 0, but is left untouched when the wait fails.
bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // On a timeout the QProcess goes out of scope with its child still running; its destructor
    // kills the child and waits for it.
    if (!process.waitForFinished(30000))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Fills the three channels from a curve that gets the channel number (0 is red) and the entry's
// position from 0 to 1. With 256 entries, entry 51 gets 51 / 255 = 0.2 and entry 255 exactly 1.
// The count must be at least 2: a single entry would divide zero by zero.
QVGammaTable shapedTable(std::uint32_t count, const std::function<float(int, float)> &curve)
{
    QVGammaTable table;
    table.sampleCount = count;
    for (int c = 0; c < 3; ++c)
        for (std::uint32_t i = 0; i < count; ++i)
            table.channel(c)[i] = curve(c, static_cast<float>(i) / static_cast<float>(count - 1));
    return table;
}

// The tolerance is in steps of a 16-bit ramp, so 8 steps allow a difference of 8 / 65535, about
// 0.00012. The first entry that is off ends the comparison, which keeps a wrong table from
// printing hundreds of failures; the calling test goes on after it.
void expectTablesNear(const QVGammaTable &actual, const QVGammaTable &expected, double steps, const char *what)
{
    // Comes first because the loop takes its bound from the expected table and indexes both with
    // it.
    ASSERT_EQ(actual.sampleCount, expected.sampleCount) << what;
    for (int c = 0; c < 3; ++c)
        for (std::uint32_t i = 0; i < expected.sampleCount; ++i)
            ASSERT_LE(std::abs(actual.channel(c)[i] - expected.channel(c)[i]) * 65535.0, steps)
                << what << " channel " << c << " entry " << i;
}

// Holds one connection for one test and the ids of the two session outputs in the order the server
// lists them, DUMMY0 first. Where SetUp skips or fails, googletest leaves out the test body but
// still calls TearDown, which therefore has to cope with a missing server.
class X11DisplayServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_XORG();
        QString error;
        m_server = TXX11DisplayServer::open(QString(), &error);
        ASSERT_TRUE(m_server) << error.toStdString();
        // The session connects DUMMY1 just before the tests start; give the server a moment.
        waitFor([this] { return m_server->onlineDisplayList(&m_displays) && m_displays.size() == 2; }, 5000ms);
        // The result of the wait above is dropped, so a session without its second output is
        // reported here. The two indexed reads below rely on this size.
        ASSERT_EQ(m_displays.size(), 2u) << "the test session connects DUMMY0 and DUMMY1";
        m_dummy0 = m_displays[0];
        m_dummy1 = m_displays[1];
    }
    void TearDown() override
    {
        if (!m_server)
            return;
        // Leave the session as the next test expects it.
        for (TXDisplayID id : {m_dummy0, m_dummy1}) {
            // An empty optional removes the profile. The results are ignored: an id is still 0 if
            // SetUp stopped before reading the list. Scope guards in the test body have run by
            // now, so an output they switched back on is there to be reset.
            m_server->setCustomProfile(id, std::nullopt);
            m_server->setDisplayTransferByTable(id, QVGammaTable::identity());
        }
    }

    std::unique_ptr<TXX11DisplayServer> m_server;
    // The list as it stood at the start of the test; later lists are compared with it to see that
    // ids and order came back unchanged.
    std::vector<TXDisplayID> m_displays;
    TXDisplayID m_dummy0 = 0;
    TXDisplayID m_dummy1 = 0;
};

TEST_F(X11DisplayServer, ListsTheOutputsWithStableIdsNamesAndUuids)
{
    EXPECT_EQ(m_server->displayName(m_dummy0), QStringLiteral("DUMMY0"));
    EXPECT_EQ(m_server->displayName(m_dummy1), QStringLiteral("DUMMY1"));
    // The dummy outputs have no EDID: their identity is that of their connectors.
    EXPECT_EQ(m_dummy0, TXDisplayIdentitiesMake({{QStringLiteral("output:DUMMY0"), QStringLiteral("DUMMY0")}}).at(0).id);
    // Both expected ids are made from a list of one output, so they can depend neither on the
    // other output nor on its place in the list.
    EXPECT_EQ(m_dummy1, TXDisplayIdentitiesMake({{QStringLiteral("output:DUMMY1"), QStringLiteral("DUMMY1")}}).at(0).id);
    EXPECT_NE(m_dummy0, 0u);
    EXPECT_NE(m_dummy0, m_dummy1);
    EXPECT_FALSE(m_server->displayUUID(m_dummy0).isNull());
    EXPECT_NE(m_server->displayUUID(m_dummy0), m_server->displayUUID(m_dummy1));
    EXPECT_GE(m_server->gammaSize(m_dummy0), 2u);

    // Another connection (another program) sees the same facts.
    QString error;
    auto other = TXX11DisplayServer::open(QString(), &error);
    ASSERT_TRUE(other) << error.toStdString();
    std::vector<TXDisplayID> again;
    ASSERT_TRUE(other->onlineDisplayList(&again));
    EXPECT_EQ(again, m_displays);
    EXPECT_EQ(other->displayUUID(m_dummy1), m_server->displayUUID(m_dummy1));

    // Unknown IDs have nothing.
    QVGammaTable table;
    // The read returns an error number, where 0 means success; an id that names no display has to
    // give something else.
    EXPECT_NE(m_server->getDisplayTransferByTable(12345, &table), 0);
    EXPECT_TRUE(m_server->displayName(12345).isEmpty());
    EXPECT_TRUE(m_server->displayUUID(12345).isNull());
    EXPECT_EQ(m_server->gammaSize(12345), 0u);
    // The write has no result to look at; the check is that it returns for an unknown id.
    m_server->setDisplayTransferByTable(12345, QVGammaTable::identity());
}

TEST_F(X11DisplayServer, TablesWrittenOnEachOutputReadBackThroughAnyConnection)
{
    // The channels top out at 0.3, 0.5 and 0.7, so swapped channels would show, and the second
    // output gets a falling ramp, so swapped outputs would show too.
    const QVGammaTable dim = shapedTable(256, [](int c, float x) { return x * (0.3f + 0.2f * static_cast<float>(c)); });
    const QVGammaTable inverted = shapedTable(256, [](int, float x) { return 1.0f - x; });
    m_server->setDisplayTransferByTable(m_dummy0, dim);
    m_server->setDisplayTransferByTable(m_dummy1, inverted);

    QString error;
    auto other = TXX11DisplayServer::open(QString(), &error);
    ASSERT_TRUE(other) << error.toStdString();
    // Reading through a connection opened after the writes shows that the tables reached the X
    // server and are not just remembered by the object that wrote them. What is read must have 256
    // entries too, as expectTablesNear compares the sizes first.
    for (TXX11DisplayServer *server : {m_server.get(), other.get()}) {
        QVGammaTable read;
        ASSERT_EQ(server->getDisplayTransferByTable(m_dummy0, &read), 0);
        expectTablesNear(read, dim, 1.0, "DUMMY0");
        ASSERT_EQ(server->getDisplayTransferByTable(m_dummy1, &read), 0);
        expectTablesNear(read, inverted, 1.0, "DUMMY1");
    }

    // Shorter tables are spread over the whole ramp; what comes back follows the same line.
    m_server->setDisplayTransferByTable(m_dummy0, shapedTable(2, [](int, float x) { return 0.2f + 0.6f * x; }));
    QVGammaTable read;
    ASSERT_EQ(m_server->getDisplayTransferByTable(m_dummy0, &read), 0);
    EXPECT_NEAR(read.redTable[0], 0.2f, 1.0 / 65535);
    EXPECT_NEAR(read.greenTable[read.sampleCount - 1], 0.8f, 1.0 / 65535);
    // The two given entries are the ends of a line from 0.2 to 0.8. In a ramp of 256 entries,
    // entry 128 lies at 0.2 + 0.6 * 128 / 255, about 0.5012. An entry between the ends may be off
    // by two steps, where the ends get one.
    EXPECT_NEAR(read.blueTable[read.sampleCount / 2],
                0.2f + 0.6f * static_cast<float>(read.sampleCount / 2) / static_cast<float>(read.sampleCount - 1), 2.0 / 65535);

    // Out-of-range entries are clamped, not wrapped.
    m_server->setDisplayTransferByTable(m_dummy1, shapedTable(256, [](int c, float x) { return c == 0 ? 2.0f : -1.0f; }));
    ASSERT_EQ(m_server->getDisplayTransferByTable(m_dummy1, &read), 0);
    // Red was written as 2.0 and green as -1.0. The limits 1 and 0 are the ends of the 16-bit
    // range and come back without rounding, so they are compared exactly. The table is flat, so
    // one entry speaks for the rest.
    EXPECT_EQ(read.redTable[17], 1.0f);
    EXPECT_EQ(read.greenTable[17], 0.0f);
}

TEST_F(X11DisplayServer, CustomProfileIsTheOutputsIccProfileProperty)
{
    // Holds only if earlier tests left no profile behind, neither on the output nor on the root
    // window, whose atoms serve an output that has none of its own.
    EXPECT_FALSE(m_server->currentProfileData(m_dummy0));
    const QByteArray profile = testProfileData([](int, float x) { return x * 0.5f; });
    ASSERT_TRUE(m_server->setCustomProfile(m_dummy0, profile));
    // The data comes back as an optional; an empty one equals no byte array, so a failed read
    // fails this check as well.
    EXPECT_EQ(m_server->currentProfileData(m_dummy0), profile);
    EXPECT_FALSE(m_server->currentProfileData(m_dummy1));

    // Another connection (another program) sees it too.
    QString error;
    auto other = TXX11DisplayServer::open(QString(), &error);
    ASSERT_TRUE(other) << error.toStdString();
    EXPECT_EQ(other->currentProfileData(m_dummy0), profile);

    ASSERT_TRUE(m_server->setCustomProfile(m_dummy0, std::nullopt));
    EXPECT_FALSE(m_server->currentProfileData(m_dummy0));
    // Removing what is not there is no failure; unknown displays are.
    EXPECT_TRUE(m_server->setCustomProfile(m_dummy0, std::nullopt));
    EXPECT_FALSE(m_server->setCustomProfile(12345, profile));
}

// The applicator reads and writes each place of a custom profile exactly, so that it can put back
// what was there: the output's property and the root window's atom for the output's position.
TEST_F(X11DisplayServer, CustomProfilePlacesAreReadAndWrittenByteForByte)
{
    // A root place is named by the word root, a space and the atom's name. The atom goes by the
    // display's position: the first has no suffix, the second ends in _1.
    EXPECT_EQ(m_server->customProfilePlaces(m_dummy0),
              (QStringList{QStringLiteral("output"), QStringLiteral("root _ICC_PROFILE")}));
    EXPECT_EQ(m_server->customProfilePlaces(m_dummy1),
              (QStringList{QStringLiteral("output"), QStringLiteral("root _ICC_PROFILE_1")}));
    EXPECT_TRUE(m_server->customProfilePlaces(12345).isEmpty());

    // setCustomProfile publishes in every place; another program sees the root atom.
    const QByteArray profile = testProfileData([](int, float x) { return x * 0.5f; });
    ASSERT_TRUE(m_server->setCustomProfile(m_dummy1, profile));
    std::optional<QByteArray> read;
    ASSERT_TRUE(m_server->readProfilePlace(m_dummy1, QStringLiteral("root _ICC_PROFILE_1"), &read));
    EXPECT_EQ(read, profile);
    ASSERT_TRUE(m_server->readProfilePlace(m_dummy1, QStringLiteral("output"), &read));
    EXPECT_EQ(read, profile);
    // DUMMY1 was given the profile, so DUMMY0's own property must still be absent. The read itself
    // succeeds: true with an empty optional means the place can be reached and holds nothing.
    ASSERT_TRUE(m_server->readProfilePlace(m_dummy0, QStringLiteral("output"), &read));
    EXPECT_EQ(read, std::nullopt);

    // Any bytes go back as they were, an empty property included.
    for (const QByteArray &bytes : {QByteArray("not a profile \0 with a zero", 28), QByteArray()}) {
        // The length is given because the bytes contain a zero: taken as a C string they would end
        // after 14 bytes, while 28 takes in the literal's closing zero too. The second value, an
        // empty array, must come back as a property with no bytes, which differs from the empty
        // optional for no property at all.
        ASSERT_TRUE(m_server->writeProfilePlace(m_dummy0, QStringLiteral("output"), bytes));
        ASSERT_TRUE(m_server->readProfilePlace(m_dummy0, QStringLiteral("output"), &read));
        EXPECT_EQ(read, std::optional<QByteArray>(bytes));
    }
    ASSERT_TRUE(m_server->writeProfilePlace(m_dummy0, QStringLiteral("output"), std::nullopt));
    ASSERT_TRUE(m_server->readProfilePlace(m_dummy0, QStringLiteral("output"), &read));
    EXPECT_EQ(read, std::nullopt);

    // Only the atoms of "ICC Profiles in X" are places.
    for (const char *other : {"root WM_NAME", "root _ICC_PROFILE_X", "root _ICC_PROFILE_", "screen"}) {
        // The names cover another root property, a suffix that is no number, an underscore with no
        // number after it, and a word that is no place. Refusing them keeps a caller from
        // overwriting root properties that have nothing to do with profiles.
        EXPECT_FALSE(m_server->writeProfilePlace(m_dummy0, QLatin1String(other), profile)) << other;
        EXPECT_FALSE(m_server->readProfilePlace(m_dummy0, QLatin1String(other), &read)) << other;
    }
    ASSERT_TRUE(m_server->setCustomProfile(m_dummy1, std::nullopt));
    ASSERT_TRUE(m_server->readProfilePlace(m_dummy1, QStringLiteral("root _ICC_PROFILE_1"), &read));
    EXPECT_EQ(read, std::nullopt);
}

// Switched off (or unplugged) before the quit, a display had no places, and our profile stayed
// on its output and on the root window's atom for its position.
TEST_F(X11DisplayServer, ProfilePlacesOfADisplaySwitchedOffCanStillBeReached)
{
    const QByteArray profile = testProfileData([](int, float x) { return x * 0.5f; });
    ASSERT_TRUE(m_server->setCustomProfile(m_dummy1, profile));
    // Set up before the output goes off, so that a failing ASSERT, which returns from the test at
    // once, still brings DUMMY1 back. Placing it right of DUMMY0 gives it the second position
    // again, on which its root atom depends.
    const auto reconnect = qScopeGuard([&] {
        run(QStringLiteral("xrandr"), {"--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"});
    });
    ASSERT_TRUE(run(QStringLiteral("xrandr"), {"--output", "DUMMY1", "--off"}));
    ASSERT_TRUE(waitFor([&] {
        std::vector<TXDisplayID> displays;
        return m_server->onlineDisplayList(&displays) && displays.size() == 1;
    }));
    EXPECT_TRUE(m_server->customProfilePlaces(m_dummy1).isEmpty());
    // The names are spelled out because customProfilePlaces no longer gives any for this display:
    // whoever wants to clean up later has to keep the names from the time it was on.
    for (const char *place : {"output", "root _ICC_PROFILE_1"}) {
        std::optional<QByteArray> read;
        ASSERT_TRUE(m_server->readProfilePlace(m_dummy1, QLatin1String(place), &read)) << place;
        EXPECT_EQ(read, profile) << place;
        ASSERT_TRUE(m_server->writeProfilePlace(m_dummy1, QLatin1String(place), std::nullopt)) << place;
        ASSERT_TRUE(m_server->readProfilePlace(m_dummy1, QLatin1String(place), &read)) << place;
        EXPECT_EQ(read, std::nullopt) << place;
    }
    // A display never seen reaches only the root window's atoms, which no output takes along.
    std::optional<QByteArray> read;
    EXPECT_FALSE(m_server->readProfilePlace(12345, QStringLiteral("output"), &read));
    // True says just that the place could be read; the loop above has already emptied it.
    EXPECT_TRUE(m_server->readProfilePlace(12345, QStringLiteral("root _ICC_PROFILE_1"), &read));
}

TEST_F(X11DisplayServer, RootWindowProfilesServeOutputsWithoutTheirOwn)
{
    // A plain Xlib connection takes the part of another program, one that sets profiles on the
    // root window and leaves the outputs' own properties alone.
    Display *display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const QByteArray first = testProfileData([](int, float x) { return x * 0.25f; });
    const QByteArray second = testProfileData([](int, float x) { return x * 0.75f; });
    const Atom atom0 = XInternAtom(display, "_ICC_PROFILE", False);
    const Atom atom1 = XInternAtom(display, "_ICC_PROFILE_1", False);
    const Window root = DefaultRootWindow(display);
    XChangeProperty(display, root, atom0, XA_CARDINAL, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(first.constData()), static_cast<int>(first.size()));
    XChangeProperty(display, root, atom1, XA_CARDINAL, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(second.constData()), static_cast<int>(second.size()));
    // Xlib buffers requests. XSync sends them and waits until the server has handled them; without
    // it the reads below, which use another connection, could come before the properties exist.
    XSync(display, False);

    EXPECT_EQ(m_server->currentProfileData(m_dummy0), first);
    EXPECT_EQ(m_server->currentProfileData(m_dummy1), second);
    // The output's own property comes first.
    const QByteArray own = testProfileData();
    ASSERT_TRUE(m_server->setCustomProfile(m_dummy1, own));
    EXPECT_EQ(m_server->currentProfileData(m_dummy1), own);

    // The root window outlives this connection, so its atoms have to be removed here.
    // XCloseDisplay sends what is still buffered, which is why no XSync follows.
    XDeleteProperty(display, root, atom0);
    XDeleteProperty(display, root, atom1);
    XCloseDisplay(display);
}

TEST_F(X11DisplayServer, ProfileChangesByAnyProgramAreAnnounced)
{
    int notices = 0;
    // Its address is the key under which the callback is registered and later removed. The
    // callback counts into a local by reference, so it has to be removed before the test ends.
    int observer = 0;
    QVNotificationCenter::defaultCenter().addObserver(&observer, TXDisplayColorSpaceDidChangeNotification, nullptr,
                                                      [&](const QVNotification &) { ++notices; });
    // Waits for at least one notice, then sets the count back to 0 so that the next check starts
    // afresh. The number is not checked: one setCustomProfile writes both the output's property
    // and a root atom.
    const auto noticed = [&](std::chrono::milliseconds milliseconds = 5000ms) {
        const bool seen = waitFor([&] { return notices > 0; }, milliseconds);
        notices = 0;
        return seen;
    };

    // Another program sets an output's profile.
    QString error;
    auto other = TXX11DisplayServer::open(QString(), &error);
    ASSERT_TRUE(other) << error.toStdString();
    ASSERT_TRUE(other->setCustomProfile(m_dummy1, testProfileData()));
    EXPECT_TRUE(noticed()) << "output property";

    Display *display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const Window root = DefaultRootWindow(display);
    const QByteArray profile = testProfileData();
    const Atom second = XInternAtom(display, "_ICC_PROFILE_1", False);
    XChangeProperty(display, root, second, XA_CARDINAL, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(profile.constData()), static_cast<int>(profile.size()));
    XSync(display, False);
    EXPECT_TRUE(noticed()) << "root window profile";

    // Root properties come and go all the time (the window manager's focus, for one).
    const Atom unrelated = XInternAtom(display, "_TENEBRIX_TEST_UNRELATED", False);
    const unsigned char byte = 1;
    XChangeProperty(display, root, unrelated, XA_CARDINAL, 8, PropModeReplace, &byte, 1);
    XSync(display, False);
    // When nothing is announced, this wait runs for its full second; the shorter limit keeps the
    // passing case from taking the default five.
    EXPECT_FALSE(noticed(1000ms)) << "unrelated property";

    XDeleteProperty(display, root, second);
    XDeleteProperty(display, root, unrelated);
    XCloseDisplay(display);
    QVNotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(X11DisplayServer, RestorePutsBackEachOutputsProfileTable)
{
    ASSERT_TRUE(m_server->setCustomProfile(m_dummy0, testProfileData([](int c, float x) { return c == 1 ? x * 0.5f : x; })));
    ASSERT_TRUE(m_server->setCustomProfile(m_dummy1, QByteArray("not a profile")));
    // A flat 0.4 is unlike either expected result, so an output that was not restored cannot pass
    // for one that was.
    const QVGammaTable flat = shapedTable(256, [](int, float) { return 0.4f; });
    m_server->setDisplayTransferByTable(m_dummy0, flat);
    m_server->setDisplayTransferByTable(m_dummy1, flat);

    m_server->restoreColorSyncSettings();

    QVGammaTable read;
    ASSERT_EQ(m_server->getDisplayTransferByTable(m_dummy0, &read), 0);
    // DUMMY0's profile halves the green channel, and just that must come back. Eight steps are
    // allowed here, as the values come by way of the profile data and not straight from a table.
    expectTablesNear(read, shapedTable(256, [](int c, float x) { return c == 1 ? x * 0.5f : x; }), 8.0, "DUMMY0");
    // A damaged profile counts as none: the identity.
    ASSERT_EQ(m_server->getDisplayTransferByTable(m_dummy1, &read), 0);
    expectTablesNear(read, QVGammaTable::identity(), 1.0, "DUMMY1");
}

TEST_F(X11DisplayServer, ModeChangesAndReconnectsReachTheCallbacks)
{
    std::vector<std::pair<TXDisplayID, std::uint32_t>> events;
    const int id = m_server->addReconfigurationCallback(
        [&](TXDisplayID display, std::uint32_t flags) { events.emplace_back(display, flags); });
    // The flags are a bit set and one event may carry several, so a single bit is tested instead
    // of comparing the whole value.
    const auto sawEvent = [&](TXDisplayID display, std::uint32_t flag) {
        return std::any_of(events.begin(), events.end(),
                           [&](const auto &e) { return e.first == display && (e.second & flag); });
    };

    // xrandr refuses a mode the output does not list, so 800x600 is added to DUMMY1 first. It is
    // used again further down.
    ASSERT_TRUE(run(QStringLiteral("xrandr"), {"--addmode", "DUMMY1", "800x600"}));
    ASSERT_TRUE(run(QStringLiteral("xrandr"), {"--output", "DUMMY1", "--mode", "800x600"}));
    EXPECT_TRUE(waitFor([&] { return sawEvent(m_dummy1, TXDisplayServer::SetMode); }));
    EXPECT_FALSE(sawEvent(m_dummy0, TXDisplayServer::SetMode));

    // Events gathered so far must not satisfy the next wait; the same is done again before the
    // last check.
    events.clear();
    ASSERT_TRUE(run(QStringLiteral("xrandr"), {"--output", "DUMMY1", "--off"}));
    EXPECT_TRUE(waitFor([&] { return sawEvent(m_dummy1, TXDisplayServer::Removed); }));
    std::vector<TXDisplayID> displays;
    ASSERT_TRUE(m_server->onlineDisplayList(&displays));
    EXPECT_EQ(displays, std::vector<TXDisplayID>{m_dummy0});
    // A display that went away ignores writes and cannot be read.
    m_server->setDisplayTransferByTable(m_dummy1, QVGammaTable::identity());
    QVGammaTable table;
    EXPECT_NE(m_server->getDisplayTransferByTable(m_dummy1, &table), 0);

    ASSERT_TRUE(run(QStringLiteral("xrandr"), {"--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"}));
    EXPECT_TRUE(waitFor([&] { return sawEvent(m_dummy1, TXDisplayServer::Added); }));
    ASSERT_TRUE(m_server->onlineDisplayList(&displays));
    EXPECT_EQ(displays, m_displays) << "the same IDs after reconnecting";

    m_server->removeReconfigurationCallback(id);
    events.clear();
    ASSERT_TRUE(run(QStringLiteral("xrandr"), {"--output", "DUMMY1", "--mode", "800x600"}));
    ASSERT_TRUE(run(QStringLiteral("xrandr"), {"--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"}));
    // The condition is never true, so this just gives events 300 ms to be handled. Without it the
    // list would be empty simply because nothing had been handled yet, whether or not the callback
    // was removed.
    waitFor([] { return false; }, 300ms);
    EXPECT_TRUE(events.empty());
}

// The server says "disconnected" of an output driven for the first time until a client probes
// every output: such a monitor went unnoticed, and had no effect.
TEST_F(X11DisplayServer, AnOutputDrivenBeforeAnyProbeIsADisplay)
{
    std::vector<std::pair<TXDisplayID, std::uint32_t>> events;
    const int id = m_server->addReconfigurationCallback(
        [&](TXDisplayID display, std::uint32_t flags) { events.emplace_back(display, flags); });
    const TXDisplayID third = TXDisplayIdentitiesMake({{QStringLiteral("output:DUMMY2"), QStringLiteral("DUMMY2")}}).at(0).id;
    // The fixture knows nothing of DUMMY2, so its table is reset here, and before it is switched
    // off, since a display that is off ignores writes. The callback goes first because it writes
    // into a local of this test.
    const auto off = qScopeGuard([&] {
        m_server->removeReconfigurationCallback(id);
        m_server->setDisplayTransferByTable(third, QVGammaTable::identity());
        run(QStringLiteral("xrandr"), {"--output", "DUMMY2", "--off"});
    });
    ASSERT_TRUE(run(QStringLiteral("xrandr"), {"--addmode", "DUMMY2", "1024x768"}));
    ASSERT_TRUE(run(QStringLiteral("xrandr"), {"--output", "DUMMY2", "--mode", "1024x768", "--right-of", "DUMMY1"}));
    EXPECT_TRUE(waitFor([&] {
        return std::any_of(events.begin(), events.end(), [&](const auto &e) {
            return e.first == third && (e.second & TXDisplayServer::Added);
        });
    }));
    std::vector<TXDisplayID> displays;
    ASSERT_TRUE(m_server->onlineDisplayList(&displays));
    EXPECT_EQ(displays, (std::vector<TXDisplayID>{m_dummy0, m_dummy1, third}));
    m_server->setDisplayTransferByTable(third, shapedTable(256, [](int, float x) { return x * 0.5f; }));
    QVGammaTable table;
    ASSERT_EQ(m_server->getDisplayTransferByTable(third, &table), 0);
    EXPECT_NEAR(table.redTable[255], 0.5f, 0.01f);
}

// Other calls read the layout too (the display list; a write to a display that just appeared);
// the change still reaches the callbacks once the events are handled.
TEST_F(X11DisplayServer, ReconfigurationsReachTheCallbacksWhateverReadTheLayoutFirst)
{
    const QStringList secondOn{"--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"};
    const auto reconnect = qScopeGuard([&] { run(QStringLiteral("xrandr"), secondOn); });
    std::vector<std::pair<TXDisplayID, std::uint32_t>> events;
    const int id = m_server->addReconfigurationCallback(
        [&](TXDisplayID display, std::uint32_t flags) { events.emplace_back(display, flags); });
    const auto sawEvent = [&](TXDisplayID display, std::uint32_t flag) {
        return std::any_of(events.begin(), events.end(),
                           [&](const auto &e) { return e.first == display && (e.second & flag); });
    };
    // Each entry touches the layout by another kind of call: listing the displays, writing to one
    // of them, asking for a name.
    const std::vector<std::pair<const char *, std::function<void()>>> readers{
        {"the display list", [&] {
             std::vector<TXDisplayID> displays;
             m_server->onlineDisplayList(&displays);
         }},
        {"a table write", [&] { m_server->setDisplayTransferByTable(m_dummy1, QVGammaTable::identity()); }},
        {"a name", [&] { m_server->displayName(m_dummy1); }},
    };
    for (const auto &[what, read] : readers) {
        events.clear();
        ASSERT_TRUE(run(QStringLiteral("xrandr"), {"--output", "DUMMY1", "--off"}));
        // Runs after xrandr has finished but before this test handles any events, so the call may
        // be the first to meet the new layout. If it took the layout over without a trace, the
        // later event would find no difference and the callbacks would miss the change.
        read();
        EXPECT_TRUE(waitFor([&] { return sawEvent(m_dummy1, TXDisplayServer::Removed); })) << what;
        events.clear();
        ASSERT_TRUE(run(QStringLiteral("xrandr"), secondOn));
        read();
        EXPECT_TRUE(waitFor([&] { return sawEvent(m_dummy1, TXDisplayServer::Added); })) << what;
    }
    m_server->removeReconfigurationCallback(id);
}

// During a fade every step writes every display: one that has gone must not make each write read
// the whole layout (every output, CRTC and EDID) again.
TEST_F(X11DisplayServer, WritesToAGoneDisplayDoNotReadTheLayoutAgain)
{
    const QStringList secondOn{"--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"};
    const auto reconnect = qScopeGuard([&] { run(QStringLiteral("xrandr"), secondOn); });
    ASSERT_TRUE(run(QStringLiteral("xrandr"), {"--output", "DUMMY1", "--off"}));
    std::vector<TXDisplayID> displays;
    ASSERT_TRUE(waitFor([&] { return m_server->onlineDisplayList(&displays) && displays.size() == 1; }));
    waitFor([] { return false; }, 200ms);  // the events of the change are handled

    // Taken after the pause above, so that a layout read caused by switching the output off is not
    // counted against the loop.
    const int before = m_server->layoutReadCount();
    QVGammaTable read;
    for (int step = 0; step < 256; ++step) {
        m_server->setDisplayTransferByTable(m_dummy1, QVGammaTable::identity());
        EXPECT_NE(m_server->getDisplayTransferByTable(m_dummy1, &read), 0);
    }
    // The loop makes 512 calls, a write and a read in each of 256 steps. One layout read is
    // allowed for all of them together, not one for each call.
    EXPECT_LE(m_server->layoutReadCount() - before, 1);

    // Back again: the first write reaches it, even before its events are handled.
    ASSERT_TRUE(run(QStringLiteral("xrandr"), secondOn));
    // A plain sleep and not waitFor: it leaves the server time to send its events but does not
    // handle them, so the write below has to find the returned display by itself.
    QThread::msleep(100);
    const QVGammaTable dimmed = shapedTable(256, [](int, float x) { return 0.5f * x; });
    m_server->setDisplayTransferByTable(m_dummy1, dimmed);
    ASSERT_EQ(m_server->getDisplayTransferByTable(m_dummy1, &read), 0);
    expectTablesNear(read, dimmed, 2.0, "DUMMY1");
}

// Every catch-up, menu and fade start lists the displays: the layout is read again only once the
// server has told of a change, and then at once, before anything handled the events.
TEST_F(X11DisplayServer, TheDisplayListIsReadAgainOnlyAfterTheLayoutChanged)
{
    const QStringList secondOn{"--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"};
    const auto reconnect = qScopeGuard([&] { run(QStringLiteral("xrandr"), secondOn); });
    std::vector<TXDisplayID> displays;
    ASSERT_TRUE(m_server->onlineDisplayList(&displays));
    // The listing just before has taken in what earlier tests changed, so from here on the count
    // may not move until the layout does.
    const int before = m_server->layoutReadCount();
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(m_server->onlineDisplayList(&displays));
        EXPECT_EQ(displays.size(), 2u);
    }
    EXPECT_EQ(m_server->layoutReadCount(), before);

    ASSERT_TRUE(run(QStringLiteral("xrandr"), {"--output", "DUMMY1", "--off"}));
    // Called straight after xrandr with no wait between, so the listing itself has to notice the
    // change instead of answering from the layout it remembers.
    ASSERT_TRUE(m_server->onlineDisplayList(&displays));
    EXPECT_EQ(displays, std::vector<TXDisplayID>{m_dummy0});
    ASSERT_TRUE(run(QStringLiteral("xrandr"), secondOn));
    ASSERT_TRUE(m_server->onlineDisplayList(&displays));
    EXPECT_EQ(displays, (std::vector<TXDisplayID>{m_dummy0, m_dummy1}));
}

TEST_F(X11DisplayServer, CursorHideAndShowPair)
{
    // Nothing to observe but that the calls pair up and a hidden cursor comes back at the end.
    m_server->hideCursor();
    m_server->showCursor();
    // One show more than there were hides, followed by a hide that nothing matches, so the
    // connection is closed while the cursor is hidden.
    m_server->showCursor();
    m_server->hideCursor();
    m_server.reset();
}

TEST(X11DisplayServerOpen, FailsClearlyWithoutAnXServer)
{
    QString error;
    EXPECT_FALSE(TXX11DisplayServer::open(QStringLiteral(":4999"), &error));
    EXPECT_TRUE(error.contains(QLatin1String(":4999"))) << error.toStdString();

    // The environment belongs to the whole process: left unset, DISPLAY would make later tests
    // skip in REQUIRE_XORG. An empty result can also mean it was not set, and then it stays unset.
    const QByteArray saved = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    EXPECT_FALSE(TXDisplayServerFactory::create(QStringLiteral("x11"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("DISPLAY"))) << error.toStdString();
    if (!saved.isEmpty())
        qputenv("DISPLAY", saved);
}

// A private X server that the test can end.
class PrivateXorg
{
public:
    // Takes the first display number from 140 to 199 that has neither a socket nor a lock file,
    // starts Xorg on it and waits until a connection can be opened. False if no number is free,
    // the server does not start or ends early, or 20 seconds pass.
    bool start()
    {
        for (int n = 140; n < 200; ++n) {
            if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
                m_name = QStringLiteral(":%1").arg(n);
                break;
            }
        }
        if (m_name.isEmpty())
            return false;
        // An X server resets once its last client leaves, and the probe below connects and leaves
        // again; -noreset keeps it running through that. Log and configuration directory lie in
        // the temporary directory, away from those of other servers.
        m_process.start(QStringLiteral("Xorg"),
                        {m_name, "-config", TENEBRIX_DUMMY_XORG_CONF, "-noreset", "-nolisten", "tcp", "-logfile",
                         m_dir.path() + "/Xorg.log", "-configdir", m_dir.path() + "/conf.d"});
        if (!m_process.waitForStarted(10000))
            return false;
        // The wait also ends when the process has died, instead of using up the 20 seconds; the
        // state check after it tells that case from a server that answers. It also rules out
        // success through some other server on the same number.
        return waitFor([this] {
            Display *display = XOpenDisplay(m_name.toLocal8Bit().constData());
            if (display)
                XCloseDisplay(display);
            return display != nullptr || m_process.state() == QProcess::NotRunning;
        }, 20000ms) && m_process.state() == QProcess::Running;
    }
    // Returns once the process has ended, so the connection is already broken when a test makes
    // its next call. Asks first, kills after ten seconds, then collects the process. A second
    // call, as from the destructor, does nothing.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ~PrivateXorg() { stop(); }
    QString name() const { return m_name; }

private:
    // Declared before the process, so it is destroyed after it: the directory is removed once the
    // server that logs into it is gone.
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_name;
};

// Opens the private server's displays; fails the test where it cannot.
void openWithDisplays(const PrivateXorg &xorg, std::unique_ptr<TXX11DisplayServer> *server,
                      std::vector<TXDisplayID> *displays)
{
    QString error;
    *server = TXX11DisplayServer::open(xorg.name(), &error);
    // An ASSERT leaves just the function it is in, and that function must return void. So the
    // results go out through pointers, and callers wrap the call in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_TRUE(*server) << error.toStdString();
    ASSERT_TRUE((*server)->onlineDisplayList(displays));
    ASSERT_FALSE(displays->empty());
}

// Global because a Qt message handler is a plain function pointer and cannot carry a reference to
// a test's local list.
QStringList g_messages;
void collectMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

// The parameter says who meets the lost connection first: true for the event loop, false for the
// next call.
class X11ServerGoingAway : public ::testing::TestWithParam<bool>
{
};

TEST_P(X11ServerGoingAway, IsLoggedOnceThenReadsFailAndWritesAreIgnored)
{
    REQUIRE_XORG();
    const bool noticedByTheEventLoop = GetParam();
    PrivateXorg xorg;
    ASSERT_TRUE(xorg.start()) << "cannot start a private Xorg";
    std::unique_ptr<TXX11DisplayServer> server;
    std::vector<TXDisplayID> displays;
    ASSERT_NO_FATAL_FAILURE(openWithDisplays(xorg, &server, &displays));
    // Copied because the list is expected to be emptied further down, while the id is still
    // needed.
    const TXDisplayID display = displays.front();

    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
    xorg.stop();
    // Without this wait nothing handles events between the server's end and the write below, so
    // the write itself runs into the dead connection. Xlib by default ends the process on such an
    // error, so getting past these calls is part of the test.
    if (noticedByTheEventLoop) {
        EXPECT_TRUE(waitFor([&] { return server->isDisconnected(); }));
    }
    // Either way, the next calls find the connection gone and carry on.
    server->setDisplayTransferByTable(display, QVGammaTable::identity());
    QVGammaTable table;
    EXPECT_NE(server->getDisplayTransferByTable(display, &table), 0);
    EXPECT_TRUE(server->isDisconnected());
    EXPECT_FALSE(server->onlineDisplayList(&displays));
    EXPECT_TRUE(displays.empty());
    EXPECT_FALSE(server->currentProfileData(display));
    EXPECT_FALSE(server->setCustomProfile(display, QByteArray("x")));
    server->restoreColorSyncSettings();
    server->hideCursor();
    server->showCursor();
    // Gives a late notice of the loss time to be handled, so that a second message would still be
    // counted. The handler stays in place until the connection object is gone, for the same
    // reason.
    waitFor([] { return false; }, 200ms);
    server.reset();
    qInstallMessageHandler(previous);

    const QStringList lost = g_messages.filter(QStringLiteral("connection lost"));
    EXPECT_EQ(lost.size(), 1) << g_messages.join(QLatin1Char('\n')).toStdString();
    // Damage to memory shows here rather than at some later free.
    malloc_trim(0);
}

INSTANTIATE_TEST_SUITE_P(Detection, X11ServerGoingAway, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             // This becomes part of the test's name, where googletest takes only
                             // letters, digits and underscores.
                             return std::string(info.param ? "ByTheEventLoop" : "ByTheNextCall");
                         });

// The session ending as the program quits: the server is gone before the connection is closed.
// Xlib must not be left to run into the closed connection, which damages its memory; the heap is
// walked afterwards so that damage shows here and not at some later free.
TEST(X11ServerGoneBeforeClosing, ClosingTheConnectionLeavesMemorySound)
{
    REQUIRE_XORG();
    for (int round = 0; round < 3; ++round) {
        PrivateXorg xorg;
        ASSERT_TRUE(xorg.start()) << "cannot start a private Xorg";
        std::unique_ptr<TXX11DisplayServer> server;
        std::vector<TXDisplayID> displays;
        ASSERT_NO_FATAL_FAILURE(openWithDisplays(xorg, &server, &displays));
        // Leaves the connection something to undo: the cursor is still hidden when it is closed.
        server->hideCursor();
        xorg.stop();
        // No call comes between the server's end and this, so closing is the first thing to meet
        // the broken connection.
        server.reset();
        // Allocates and frees 2000 blocks of seven sizes, from 16 bytes in steps of 24 up to 160,
        // which takes the allocator through its lists for small blocks, where damage makes it
        // abort.
        std::vector<std::unique_ptr<char[]>> churn;
        for (int i = 0; i < 2000; ++i)
            churn.emplace_back(new char[16 + (i % 7) * 24]);
        churn.clear();
        malloc_trim(0);
    }
}

TEST(TenebrixctlDisplays, ListsTheX11Outputs)
{
    REQUIRE_XORG();
    QProcess process;
    process.start(QStringLiteral(TENEBRIX_CTL_PATH), {"--display-server", "x11", "displays", "--format", "json"});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Text that is not JSON gives a null document, whose array is empty, so the size check below
    // fails before an entry is read.
    const QJsonArray list = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    ASSERT_EQ(list.size(), 2);
    QString error;
    auto server = TXX11DisplayServer::open(QString(), &error);
    ASSERT_TRUE(server);
    std::vector<TXDisplayID> displays;
    ASSERT_TRUE(server->onlineDisplayList(&displays));
    for (int i = 0; i < 2; ++i) {
        const QJsonObject entry = list[i].toObject();
        // Read as a double, which is exact for whole numbers up to 2^53; toInt would give 0 for an
        // id above 2147483647. Comparing by index also checks that the program lists the displays
        // in the server's order.
        EXPECT_EQ(static_cast<TXDisplayID>(entry.value(QStringLiteral("id")).toDouble()), displays[i]);
        EXPECT_EQ(entry.value(QStringLiteral("name")).toString(), server->displayName(displays[i]));
        EXPECT_EQ(static_cast<std::uint32_t>(entry.value(QStringLiteral("gammaSize")).toInt()), server->gammaSize(displays[i]));
        EXPECT_EQ(QUuid::fromString(entry.value(QStringLiteral("uuid")).toString()), server->displayUUID(displays[i]));
    }
}

} // namespace
