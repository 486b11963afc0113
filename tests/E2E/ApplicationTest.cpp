// tenebrix-pro end to end: launched on the test X server with a session bus and a fresh home,
// driven over the bus, by hot keys and by its schedule.
#include "AccessibleLookup.h"
#include "E2ESupport.h"
#include "GuardProcesses.h"
#include "NotificationStandIn.h"
#include "X11Properties.h"

#include "Effects/TXDimEffect.h"
#include "Effects/TXEffectGroup.h"
#include "Effects/TXInvertEffect.h"
#include "Foundation/QVDate.h"
#include "HotKeys/GKHotKey.h"
#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileTags.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <csignal>
#include <limits>
#include <thread>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

// The profile tests find the service process through this bus name: stopApplicator() asks who owns
// it, signals that process and then waits until the name has no owner.
const QString kApplicator = QStringLiteral("org.tenebrix.Tenebrix.ProfileApplicator.bypass");

// A test writes its settings first and launches afterwards, because the program reads them at
// start. It then checks up to three views of the result: the ramps on the displays, the settings
// file, and what tenebrixctl reports over the bus. All of them follow a change with some delay,
// fades included, so the checks mostly poll. quitAndCheckRestored() comes last, since it ends the
// process held in m_app.
class ApplicationTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        // A skip or a failed ASSERT in the base SetUp leaves just that function, so its outcome
        // has to be asked for here. Without this the rest would run on a half-built fixture. The
        // derived fixtures repeat the check for the same reason.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!QFile::exists(binary("tenebrix-pro")))
            GTEST_SKIP() << "tenebrix-pro is not built";
    }

    // An empty environment stands for env(), so a test passes its own only when it has to add
    // variables. The ASSERT records a fatal failure but returns from launch() alone; a caller that
    // must not go on wraps the call in ASSERT_NO_FATAL_FAILURE.
    void launch(const QStringList &arguments = {}, const QProcessEnvironment &environment = {})
    {
        m_app = std::make_unique<Application>(environment.isEmpty() ? env() : environment);
        std::string log;
        ASSERT_TRUE(m_app->start(&log, arguments)) << log;
    }

    // Effect name -> how many effects carry it, from `tenebrixctl list --format json`.
    std::map<std::string, int> listedNames()
    {
        std::map<std::string, int> names;
        const Result result = ctl({QStringLiteral("list"), QStringLiteral("--format"), QStringLiteral("json")}, env());
        // The last argument turns exceptions off: text that does not parse gives a discarded
        // value, for which is_array() is false. A failed command or bad output thus ends in an
        // empty map, and the comparison in the test reports it.
        const auto json = nlohmann::json::parse(result.out.toStdString(), nullptr, false);
        // Counting instead of collecting names keeps duplicates visible: two effects called
        // "Imported" would give {"Imported", 2}, where a map of name to state would quietly merge
        // them.
        if (result.exitCode == 0 && json.is_array())
            for (const auto &effect : json)
                ++names[effect.value("name", "")];
        return names;
    }

    // The title may be "Preferences" alone or carry the program's name after a dash. The pattern
    // is anchored at both ends, so a window that merely mentions preferences in its title does not
    // count.
    bool preferencesWindowShown()
    {
        return !visibleWindows({QStringLiteral("--name"), QStringLiteral("^Preferences( — Tenebrix Pro)?$")}, env()).empty();
    }

    // Returns an empty path if the file cannot be opened or takes fewer bytes than given. The data
    // may still sit in QFile's buffer at the return statement; the destructor of the local file
    // writes it out before the caller gets to hand the path to another process.
    QString writeDocument(const QString &name, const QByteArray &contents)
    {
        const QString path = m_documents.path() + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return {};
        return path;
    }

    // The folder goes with the fixture object, and GoogleTest makes a new fixture for each test,
    // so documents of the same name in two tests cannot meet.
    QTemporaryDir m_documents;

    // Both displays show these tables (within the X ramps' precision) before the deadline.
    bool displaysShow(const QVGammaTable &first, const QVGammaTable &second, std::chrono::seconds seconds = 20s)
    {
        // Both displays are read within one poll, so they have to match together and not one after
        // the other. The time is an upper bound: tests pass 1 s where the tables should already be
        // right, and more where a fade or a timer comes first.
        return waitFor(
            [&] {
                return tableDistance(shownTable(m_displays[0], env()), first) < kTableTolerance
                    && tableDistance(shownTable(m_displays[1], env()), second) < kTableTolerance;
            },
            seconds);
    }

    // Reads the settings file anew on each call and builds fresh objects from it, so a poll sees
    // what the application last wrote, and changing a returned effect changes nothing in the
    // application. The order is that of the stored array. The result is empty as long as no
    // library has been stored.
    std::vector<std::shared_ptr<TXEffectGroup>> storedEffects() const
    {
        std::vector<std::shared_ptr<TXEffectGroup>> effects;
        // Held in a variable: the array is a reference into the value and must outlive the loop.
        const QVPlistValue library = m_home->readSettings().value(QStringLiteral("TXEffectGroups"));
        for (const QVPlistValue &value : library.toArray())
            effects.push_back(std::make_shared<TXEffectGroup>(value.toDictionary(), false));
        return effects;
    }

    // Name -> combined state, from `tenebrixctl list --format json`.
    std::map<std::string, int> listedStates()
    {
        std::map<std::string, int> states;
        const Result result = ctl({QStringLiteral("list"), QStringLiteral("--format"), QStringLiteral("json")}, env());
        const auto json = nlohmann::json::parse(result.out.toStdString(), nullptr, false);
        // An empty map means that the application could not be asked or gave no list. The crash
        // test relies on this to find out when a new run has begun to answer.
        if (result.exitCode != 0 || !json.is_array())
            return states;
        // The tests expect 1 for an effect that is on, 0 for one that is off and -1 for one that
        // another effect has displaced on part of its displays. 99 is none of these, so an entry
        // without a state fails the comparison instead of passing for "off".
        for (const auto &effect : json)
            states[effect.value("name", "")] = effect.value("state", 99);
        return states;
    }

    // Quits with SIGTERM: the quit sequence must give every display its own table back.
    void quitAndCheckRestored()
    {
        ASSERT_TRUE(m_app->terminate()) << m_app->output().toStdString();
        // The tables must be back by the time the process has ended, hence the short wait. Both
        // displays are expected at m_identity, so a test that starts from another curve cannot use
        // this function and checks for itself.
        EXPECT_TRUE(displaysShow(m_identity, m_identity, 1s));
        // Profile files may exist only while the application runs. QDir lists nothing for a folder
        // that does not exist, so the check also holds for tests in which no profile was ever
        // written.
        const QStringList left = QDir(m_home->profilesFolder()).entryList(QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    }

    // Null until launch() or the test itself creates it. The crash tests reset it by hand once the
    // process has been killed, before they check what was left behind or launch again.
    std::unique_ptr<Application> m_app;
};

TEST_F(ApplicationTest, FirstLaunchMakesAndShowsTheDefaultEffect)
{
    // The settings hold no library at all, which is what makes the program create its own first
    // effect. Profiles are switched off, so this test is about the tables alone.
    m_home->writeSettings({{QStringLiteral("ApplyToColorProfile"), false}});
    launch();
    // The library is stored only once it changes; the global switch is stored at once.
    ASSERT_TRUE(waitFor([&] { return m_home->readSettings().value(QStringLiteral("EffectActive")).toBool(); }))
        << m_app->output().toStdString();
    // The whole map is compared, so a second effect created by mistake would fail here as surely
    // as a wrong name or state.
    EXPECT_EQ(listedStates(), (std::map<std::string, int>{{"Default Effect", 1}}));
    const Result status = ctl({QStringLiteral("status")}, env());
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_NE(status.out.indexOf("effects are on"), -1) << status.text();

    // The default effect is on for both displays, so they show its table.
    const QVGammaTable expected = [] {
        // The expected table is computed from a default-constructed group and not written down as
        // numbers, so it follows the defaults of the effect classes. Clamping comes last, because
        // an effect may push samples out of the range a ramp can hold.
        QVGammaTable table = QVGammaTable::identity();
        TXEffectGroup().applyEffectOnGammaCurve(&table);
        QVGammaTableClamp(&table);
        return table;
    }();
    EXPECT_TRUE(displaysShow(expected, expected));
    quitAndCheckRestored();
}

TEST_F(ApplicationTest, RememberedEffectComesBackAtLaunch)
{
    const auto night = makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
    const auto other = makeEffect(QStringLiteral("Other"), [](TXEffectGroup &g) { g.dimEffect()->setLevel(-0.5f); });
    // Night stands second in the library on purpose: a program that simply switched on the first
    // effect would show Other's dimming and list Other as 1.
    m_home->writeSettings(settings({other, night}, night));
    launch();
    const QVGammaTable inverted = effectTable({QStringLiteral("--invert")}, env());
    EXPECT_TRUE(displaysShow(inverted, inverted)) << m_app->output().toStdString();
    EXPECT_EQ(listedStates(), (std::map<std::string, int>{{"Night", 1}, {"Other", 0}}));
    quitAndCheckRestored();
}

// Settings edited by hand (or by an older or foreign program): a dim level below the lowest one
// turned both displays black at every start.
TEST_F(ApplicationTest, StoredValuesOutOfRangeAreShownWithinRange)
{
    // The values are written under their stored key names and not through setters such as
    // setLevel(), which is how a hand-edited file would bring them in. Not-a-number needs its own
    // cases because every ordered comparison with it is false, so a plain "below the minimum" test
    // lets it through.
    const auto night = makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) {
        g.setBool(true, QStringLiteral("Dim"));
        g.setFloat(-5.0f, QStringLiteral("DimLevel"));
        g.setBool(true, QStringLiteral("ColorFilter"));
        g.setFloat(std::numeric_limits<float>::quiet_NaN(), QStringLiteral("ColorFilterVividness"));
        g.setFloat(std::numeric_limits<float>::quiet_NaN(), QStringLiteral("TXManualTransitionDuration"));
    });
    m_home->writeSettings(settings({night}, night));
    launch();
    // The stored level of -5 has to come out as -0.8, the same table as a plain --dim -0.8. The
    // expected table has no tint, so the colour filter that is switched on with an unusable
    // vividness must not alter the curve either.
    const QVGammaTable darkest = effectTable({QStringLiteral("--dim"), QStringLiteral("-0.8")}, env());
    EXPECT_TRUE(displaysShow(darkest, darkest)) << m_app->output().toStdString();
    // This tests the reference and not the application: if the reference itself were black, the
    // comparison above would accept two black displays as correct.
    EXPECT_GT(darkest.redTable[255], 0.19f);
    quitAndCheckRestored();
}

TEST_F(ApplicationTest, EffectsChangedOverTheBusChangeTheDisplays)
{
    // Night covers both displays and Dimmer just the second. The overlap lets the test see an
    // effect lose one display while it keeps the other.
    const auto night = makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
    const auto dimmer = makeEffect(QStringLiteral("Dimmer"), [&](TXEffectGroup &g) {
        g.dimEffect()->setLevel(-0.5f);
        g.setAffectedScreenIDs({m_displays[1]});
    });
    // No effect is named as the active one, so the displays have to keep their own tables until
    // the bus commands below switch something on.
    m_home->writeSettings(settings({night, dimmer}));
    launch();
    const QVGammaTable inverted = effectTable({QStringLiteral("--invert")}, env());
    const QVGammaTable dimmed = effectTable({QStringLiteral("--dim"), QStringLiteral("-0.5")}, env());
    EXPECT_TRUE(displaysShow(m_identity, m_identity));

    Result result = ctl({QStringLiteral("toggle"), QStringLiteral("Night")}, env());
    ASSERT_EQ(result.exitCode, 0) << result.text();
    EXPECT_TRUE(displaysShow(inverted, inverted));

    // By identifier; the effect takes its one display over from the other.
    result = ctl({QStringLiteral("activate"), dimmer->identifier()}, env());
    ASSERT_EQ(result.exitCode, 0) << result.text();
    EXPECT_TRUE(displaysShow(inverted, dimmed));
    // Night still holds the first display but lost the second to Dimmer, hence -1, the state
    // between on and off. Dimmer holds the one display it asks for, which counts as fully on.
    EXPECT_EQ(listedStates(), (std::map<std::string, int>{{"Night", -1}, {"Dimmer", 1}}));

    // The global switch, remembered in the settings.
    ASSERT_EQ(ctl({QStringLiteral("off")}, env()).exitCode, 0);
    EXPECT_TRUE(displaysShow(m_identity, m_identity));
    EXPECT_TRUE(waitFor([&] { return !m_home->readSettings().value(QStringLiteral("EffectActive")).toBool(); }));
    EXPECT_NE(ctl({QStringLiteral("status")}, env()).out.indexOf("effects are off"), -1);
    ASSERT_EQ(ctl({QStringLiteral("on")}, env()).exitCode, 0);
    // Switching everything off must not forget which effect belongs to which display: the same
    // mixed picture returns, inverted on the first and dimmed on the second, without activating
    // either effect again.
    EXPECT_TRUE(displaysShow(inverted, dimmed));

    result = ctl({QStringLiteral("deactivate"), QStringLiteral("Dimmer")}, env());
    ASSERT_EQ(result.exitCode, 0) << result.text();
    EXPECT_EQ(listedStates()["Dimmer"], 0);

    result = ctl({QStringLiteral("toggle"), QStringLiteral("No Such Effect")}, env());
    // An unknown name has to give a non-zero exit code and be repeated in the message, so that a
    // script can notice the failure and a user can spot the typing mistake.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.indexOf("No Such Effect"), -1) << result.text();

    // The control commands that change displays stay away while the application runs.
    EXPECT_EQ(ctl({QStringLiteral("apply"), QStringLiteral("--invert")}, env()).exitCode, 1);
    quitAndCheckRestored();
}

TEST_F(ApplicationTest, DimHotKeyStepsTheActiveEffect)
{
    const auto dim = makeEffect(QStringLiteral("Dim"), [](TXEffectGroup &g) { g.dimEffect()->setLevel(-0.2f); });
    QVPlistDictionary stored = settings({dim}, dim);
    stored.insert(QStringLiteral("TXDimDarkerHotKeyCode"), 2);              // D
    stored.insert(QStringLiteral("TXDimDarkerHotKeyModififers"), 0x180000);  // command | option
    m_home->writeSettings(stored);
    launch();
    const QVGammaTable start = effectTable({QStringLiteral("--dim"), QStringLiteral("-0.2")}, env());
    // The key is pressed only after the starting level is on both displays. Otherwise a change
    // seen later could be the application still fading in and not the effect of the hot key.
    ASSERT_TRUE(displaysShow(start, start)) << m_app->output().toStdString();

    // The stored modifiers, command and option, correspond to Super and Alt on this keyboard, so
    // super+alt+d has to reach the hot key stored above. The key event goes through the X server,
    // which means the application's grab is tested as well.
    const Result key = run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("super+alt+d")}, env());
    ASSERT_EQ(key.exitCode, 0) << key.text();
    // The overlay comes up centred on a display the effect covers.
    const auto monitors = monitorRects(env());
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_TRUE(waitFor(
        [&] {
            for (const auto &window : visibleWindows({QStringLiteral("--name"), QStringLiteral("^Tenebrix Pro Overlay$")}, env())) {
                for (const auto &monitor : monitors) {
                    // A rectangle is x, y, width, height. Twice the centre is 2x + width, which
                    // avoids halves in integers; a difference of 2 is therefore one pixel. A
                    // monitor at x 1024 and 1024 wide gives 3072; a 301 pixel wide window at x
                    // 1385 gives 2770 + 301 = 3071, which is accepted.
                    if (std::abs(2 * window[0] + window[2] - (2 * monitor[0] + monitor[2])) <= 2
                        && std::abs(2 * window[1] + window[3] - (2 * monitor[1] + monitor[3])) <= 2)
                        return true;
                }
            }
            return false;
        }, 5s))
        << "no overlay centred on a display";
    // Declared outside the poll so that the failure message can show the last level that was read.
    float level = 0;
    EXPECT_TRUE(waitFor([&] {
        const auto effects = storedEffects();
        level = effects.empty() ? 0 : effects.front()->dimEffect()->level();
        // The margin of 0.01 demands a real step. A level that merely changed in its last digits
        // by being stored and read again would not pass.
        return level < -0.2f - 0.01f;
    })) << "stored level " << level << "\n" << m_app->output().toStdString();
    // The displays follow the stored level.
    QVGammaTable darker = QVGammaTable::identity();
    // The expected table is built from the stored level and not from a fixed -0.25, so this holds
    // for whatever number of steps the key press made. What it checks is that the file and the
    // displays agree.
    storedEffects().front()->applyEffectOnGammaCurve(&darker);
    QVGammaTableClamp(&darker);
    EXPECT_TRUE(displaysShow(darker, darker));
    quitAndCheckRestored();
}

// What a compositor key binding runs: each adjustment acts on the selected effect as its hot key
// does, the displays follow, and one tap is one step.
TEST_F(ApplicationTest, AdjustmentsFromTheCommandLineActAsTheirHotKeys)
{
    // Asked before launch() on purpose: with nothing on the bus the command has to fail with a
    // clear message and must not start the application.
    Result result = ctl({QStringLiteral("adjust"), QStringLiteral("dim-darker")}, env());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.indexOf("Tenebrix Pro is not running"), -1) << result.text();

    const auto left = makeEffect(QStringLiteral("Left"), [&](TXEffectGroup &g) {
        g.dimEffect()->setLevel(-0.2f);
        g.setAffectedScreenIDs({m_displays[0]});
    });
    const auto right = makeEffect(QStringLiteral("Right"), [&](TXEffectGroup &g) {
        g.dimEffect()->setLevel(-0.4f);
        g.setAffectedScreenIDs({m_displays[1]});
    });
    QVPlistDictionary stored = settings({left, right});
    // One effect per display cannot be expressed by naming a single active effect, so the state is
    // written out by hand. Each entry is keyed by the display's identifier as text and names the
    // effect, that it is on, and a date before the launch.
    stored.insert(QStringLiteral("ScreenState"),
                  QVPlistDictionary{{QString::number(m_displays[0]),
                                     QVPlistDictionary{{QStringLiteral("GroupIdentifier"), left->identifier()},
                                                       {QStringLiteral("Active"), true},
                                                       {QStringLiteral("Date"), QVPlistValue::fromDate(now() - 60)}}},
                                    {QString::number(m_displays[1]),
                                     QVPlistDictionary{{QStringLiteral("GroupIdentifier"), right->identifier()},
                                                       {QStringLiteral("Active"), true},
                                                       {QStringLiteral("Date"), QVPlistValue::fromDate(now() - 60)}}}});
    m_home->writeSettings(stored);
    launch();
    // Works out what a display shows for an effect, by the same three steps as in the other tests:
    // identity table, effect, clamp.
    const auto shows = [](const TXEffectGroup &effect) {
        QVGammaTable table = QVGammaTable::identity();
        effect.applyEffectOnGammaCurve(&table);
        QVGammaTableClamp(&table);
        return table;
    };
    ASSERT_TRUE(displaysShow(shows(*left), shows(*right))) << m_app->output().toStdString();

    // The settings each adjustment should leave, worked out on copies of the effects.
    const auto describe = [](const TXEffectGroup &g) {
        // Comparing text makes a failure readable and gives a tolerance at once: numbers are
        // rounded to four decimals, so small float differences from storing and reading back do
        // not matter. It covers the settings the cases below change; a case for another setting
        // would need it added here.
        return QStringLiteral("dim %1 %2, tint %3 %4 at %5, invert %6, overexposure %7, hdtv %8")
            .arg(g.dimEffect()->isSelected())
            .arg(g.dimEffect()->level(), 0, 'f', 4)
            .arg(g.colorFilterEffect()->isSelected())
            .arg(g.colorFilterEffect()->vividness(), 0, 'f', 4)
            .arg(g.colorFilterEffect()->hue(), 0, 'f', 4)
            .arg(g.invertEffect()->isSelected())
            .arg(g.overexposureEffect()->isSelected())
            .arg(g.hdtvLuminanceEffect()->isSelected())
            .toStdString();
    };
    // The copies are made through the dictionary form, the form in which effects are stored. The
    // cases change these copies step by step, so they carry the sum of all adjustments so far.
    const auto expectLeft = std::make_shared<TXEffectGroup>(left->dictionary(), false);
    const auto expectRight = std::make_shared<TXEffectGroup>(right->dictionary(), false);
    // Adds in double and rounds to float once at the end, so the steps of 0.05 are not rounded to
    // float before the addition: -0.2 becomes -0.25.
    const auto step = [](float value, double by) { return static_cast<float>(static_cast<double>(value) + by); };
    struct Case
    {
        const char *adjustment;
        std::function<void(TXEffectGroup &)> change;  // on the effect it should act on
        // Tells which effect is selected at this point of the sequence. For "cycle" the flag makes
        // no difference, because the change does nothing.
        bool onRight = false;
    };
    // The order matters, since the cases share one running application and build on each other.
    // Left starts at -0.2, goes to -0.25 and returns; tint and hue move away and back the same
    // way. The toggles then stay on, so the last "invert" after two cycles must switch Left's
    // inversion off again, which proves that the selection returned to Left.
    const Case cases[] = {
        {"dim-darker", [&](TXEffectGroup &g) { g.dimEffect()->setLevel(step(g.dimEffect()->level(), -0.05)); }},
        {"dim-brighter", [&](TXEffectGroup &g) { g.dimEffect()->setLevel(step(g.dimEffect()->level(), 0.05)); }},
        {"tint-more", [&](TXEffectGroup &g) { g.colorFilterEffect()->setVividness(step(g.colorFilterEffect()->vividness(), 0.05)); }},
        {"hue-right", [](TXEffectGroup &g) { g.colorFilterEffect()->setHue(g.colorFilterEffect()->hue() + 2.0f); }},
        {"hue-left", [](TXEffectGroup &g) { g.colorFilterEffect()->setHue(g.colorFilterEffect()->hue() - 2.0f); }},
        {"tint-less", [&](TXEffectGroup &g) { g.colorFilterEffect()->setVividness(step(g.colorFilterEffect()->vividness(), -0.05)); }},
        {"invert", [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); }},
        {"overexposure", [](TXEffectGroup &g) { g.overexposureEffect()->setSelected(true); }},
        {"hdtv", [](TXEffectGroup &g) { g.hdtvLuminanceEffect()->setSelected(true); }},
        // The adjustments move on to the other active effect.
        {"cycle", [](TXEffectGroup &) {}},
        {"invert", [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); }, true},
        {"cycle", [](TXEffectGroup &) {}, true},
        {"invert", [](TXEffectGroup &g) { g.invertEffect()->setSelected(false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.adjustment);
        // The expected copy is changed before the command is sent, so the poll that follows
        // compares against the state after this tap.
        c.change(c.onRight ? *expectRight : *expectLeft);
        result = ctl({QStringLiteral("adjust"), QString::fromLatin1(c.adjustment)}, env());
        ASSERT_EQ(result.exitCode, 0) << result.text();
        EXPECT_TRUE(waitFor([&] {
            const auto effects = storedEffects();
            // Both effects are compared on every tap, so an adjustment that reached the wrong one
            // is noticed. The size is tested first because the other two conditions index the
            // list. A "cycle" changes no stored value, so it passes at once; the "invert" after it
            // shows where the selection went.
            return effects.size() == 2 && describe(*effects[0]) == describe(*expectLeft)
                && describe(*effects[1]) == describe(*expectRight);
        })) << "stored: " << describe(*storedEffects().at(0)) << " / " << describe(*storedEffects().at(1))
            << "\nwanted: " << describe(*expectLeft) << " / " << describe(*expectRight);
        EXPECT_TRUE(displaysShow(shows(*expectLeft), shows(*expectRight)));
    }
    // Nothing kept repeating after the last tap.
    EXPECT_EQ(describe(*storedEffects().at(0)), describe(*expectLeft));

    // With the global switch off no effect is selected, so an adjustment has to be refused with a
    // reason and must not change a level nobody can see.
    ASSERT_EQ(ctl({QStringLiteral("off")}, env()).exitCode, 0);
    result = ctl({QStringLiteral("adjust"), QStringLiteral("dim-darker")}, env());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.indexOf("no effect is on"), -1) << result.text();
    quitAndCheckRestored();
}

// Where no panel can be put over the displays (here: simulated displays that take no windows, as
// a Wayland compositor's), the overlay is one notification that each adjustment replaces.
TEST_F(ApplicationTest, OverlayBecomesANotificationWhereItCannotBePlaced)
{
    NotificationStandIn notifications;
    ASSERT_TRUE(notifications.registerOnSessionBus());
    const auto night = makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) { g.dimEffect()->setLevel(-0.2f); });
    m_home->writeSettings(settings({night}, night));
    // The simulated displays are chosen by environment variables, so the same environment must go
    // to the application and to each tenebrixctl call below. The state lives under the test's own
    // home, where no other test can find it.
    QProcessEnvironment environment = env();
    environment.insert(QStringLiteral("TENEBRIX_DISPLAY_SERVER"), QStringLiteral("simulated"));
    environment.insert(QStringLiteral("TENEBRIX_SIMULATED_STATE"), m_home->cacheHome() + QStringLiteral("/displays"));
    environment.insert(QStringLiteral("TENEBRIX_SIMULATED_OVERLAY"), QStringLiteral("none"));
    launch({}, environment);

    struct Case
    {
        const char *adjustment;
        const char *body;
        // Empty means that the notification must carry no "value" hint at all. A hint of 0 would
        // be something else: a level drawn as an empty bar.
        std::optional<int> value;
    };
    // The steps add up: from -0.2 the first goes to -0.25 and is shown as 1 - 0.3125 = 0.6875, so
    // 69. The third returns to -0.2, which gives 1 - 0.25 = 0.75, so 75. Changing the order or the
    // starting level changes these numbers.
    const Case cases[] = {
        {"dim-darker", "Dimming", 69},  // 1 + 1.25 x -0.25
        {"invert", "Invert Screen On", std::nullopt},
        {"dim-brighter", "Dimming", 75},
        // The cycle's panel names each display it shows on: one notification says both.
        {"cycle", "Screen 1\nScreen 2", std::nullopt},
    };
    // The index serves as a count too: before round i there have been i notifications, so more
    // than i means that the one for this adjustment has arrived.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.adjustment);
        const Result result = ctl({QStringLiteral("adjust"), QString::fromLatin1(c.adjustment)}, environment);
        ASSERT_EQ(result.exitCode, 0) << result.text();
        // One notification per adjustment, though both displays show the effect.
        ASSERT_TRUE(waitFor([&] { return notifications.shown().size() > i; }, 10s)) << m_app->output().toStdString();
        const NotificationStandIn::Shown &shown = notifications.shown()[i];
        EXPECT_EQ(shown.application.toStdString(), "Tenebrix Pro");
        EXPECT_EQ(shown.summary.toStdString(), "Night");
        EXPECT_EQ(shown.body.toStdString(), c.body);
        EXPECT_EQ(shown.hints.contains(QStringLiteral("value")), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(shown.hints.value(QStringLiteral("value")).toInt(), *c.value);
        }
        // In the desktop notification protocol a timeout of 0 means "stay until closed" and -1
        // leaves it to the service. Neither suits a brief overlay, so the value has to be positive
        // and at most five seconds.
        EXPECT_GT(shown.timeout, 0);
        EXPECT_LE(shown.timeout, 5000);
        // A replaced id of 0 asks for a new notification, which is right for the first one alone.
        // Later ones have to name the id of the one before; otherwise a series of key presses
        // would pile up on the screen.
        EXPECT_EQ(shown.replacesId, i == 0 ? 0u : notifications.shown()[i - 1].id);
    }
    // Counted again at the end: a second notification that came late, for example one for the
    // other display, would have slipped past the checks inside the loop.
    EXPECT_EQ(notifications.shown().size(), std::size(cases));
    EXPECT_TRUE(visibleWindows({QStringLiteral("--name"), QStringLiteral("^Tenebrix Pro Overlay$")}, env()).empty());
    // The effects went to simulated displays, so the tables of the X displays would say nothing
    // here. It is enough that the process ends in good order.
    EXPECT_TRUE(m_app->terminate()) << m_app->output().toStdString();
}

// Waits for the next whole minute at least 15 s away: the slowest test of the suite (up to 75 s).
TEST_F(ApplicationTest, ScheduledActivationFires)
{
    // Adding 75 s and cutting the seconds off gives a whole minute that is not too near. At
    // 10:00:50 the sum is 10:02:05, so the minute is 10:02, 70 s away; at 10:00:44 it is 10:01:59,
    // cut to 10:01, 16 s away. That leaves the launch time to finish before the moment comes.
    QDateTime at = QDateTime::currentDateTimeUtc().addSecs(75);
    at.setTime(QTime(at.time().hour(), at.time().minute()));
    const QDateTime off = at.addSecs(30 * 60);
    const auto evening = makeEffect(QStringLiteral("Evening"), [&](TXEffectGroup &g) {
        g.invertEffect()->setSelected(true);
        g.setActivationTimerKind(TXTimerKindTime);
        g.setActivationTime({at.time().hour(), at.time().minute()});
        // Without an end the last activation (yesterday) would already hold at launch.
        g.setDeactivationTimerKind(TXTimerKindTime);
        // Only hour and minute are passed on, so the end may come before the start on the clock:
        // an activation at 23:50 ends at 00:20. The schedule has to take that as the following
        // day.
        g.setDeactivationTime({off.time().hour(), off.time().minute()});
    });
    m_home->writeSettings(settings({evening}));
    launch();
    EXPECT_TRUE(displaysShow(m_identity, m_identity));
    const QVGammaTable inverted = effectTable({QStringLiteral("--invert")}, env());
    // The minute is at most 75 s away when it is chosen, so 90 s leaves room for the timer and for
    // the fade after it.
    EXPECT_TRUE(displaysShow(inverted, inverted, 90s)) << m_app->output().toStdString();
    // Guards the other direction: an effect that came on before its time would satisfy the wait
    // above just as well.
    EXPECT_GE(QDateTime::currentDateTimeUtc(), at);
    EXPECT_EQ(listedStates()["Evening"], 1);
    quitAndCheckRestored();
}

// A display that goes away and comes back (with its own ramp, as real drivers bring it), changes
// mode, or has its ramp reset by another program, shows the effect again.
TEST_F(ApplicationTest, DisplaysGetTheEffectBack)
{
    const auto xrandr = [&](const QStringList &arguments) {
        return run(QStringLiteral("xrandr"), arguments, env()).exitCode == 0;
    };
    const QStringList secondOn{QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--mode"),
                               QStringLiteral("1024x768"), QStringLiteral("--right-of"), QStringLiteral("DUMMY0")};
    // With --gamma, xrandr writes a plain ramp to the output and so wipes out whatever the
    // application had put there. That is the situation each step below needs, because a ramp left
    // untouched would look right without any work by the application.
    const QStringList ownRamp{QStringLiteral("--gamma"), QStringLiteral("1:1:1")};
    // Whatever happens below, later tests need both outputs.
    const auto restoreLayout = qScopeGuard([&] { xrandr(secondOn); });

    const auto night = makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
    m_home->writeSettings(settings({night}, night));
    launch();
    const QVGammaTable inverted = effectTable({QStringLiteral("--invert")}, env());
    ASSERT_TRUE(displaysShow(inverted, inverted));

    ASSERT_TRUE(xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--off")}));
    // The display must really be gone from the list before it is switched on again. Otherwise the
    // two changes could merge into one and the test would not cover a display that went away.
    ASSERT_TRUE(waitFor([&] { return displays(env()).size() == 1; }, 5s));
    ASSERT_TRUE(xrandr(secondOn + ownRamp));
    EXPECT_TRUE(displaysShow(inverted, inverted)) << m_app->output().toStdString();

    // Here the output stays connected and changes only its mode and ramp, so the application
    // cannot rely on a new display appearing.
    ASSERT_TRUE(xrandr(QStringList{QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--mode"),
                                   QStringLiteral("800x600")}
                       + ownRamp));
    EXPECT_TRUE(displaysShow(inverted, inverted)) << m_app->output().toStdString();

    // Neither layout nor mode changes this time, just the ramp of the first display, as when
    // another program loads its own curve.
    ASSERT_TRUE(xrandr(QStringList{QStringLiteral("--output"), QStringLiteral("DUMMY0")} + ownRamp));
    EXPECT_TRUE(displaysShow(inverted, inverted)) << m_app->output().toStdString();
    // The usual mode is set again while the application still runs, so that the quit is checked on
    // the layout the other tests use.
    ASSERT_TRUE(xrandr(secondOn));
    quitAndCheckRestored();
}

// Displays connected after the start show what they should as soon as they are there, not at the
// next periodic redraw (switched off here).
class ApplicationHotPlugTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Both expected tables and the identifier used by Reading are taken here, while both
        // outputs are connected. Later the second display may be away.
        m_inverted = effectTable({QStringLiteral("--invert")}, env());
        m_dimmed = effectTable({QStringLiteral("--dim"), QStringLiteral("-0.5")}, env());
        m_night = makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
        // Reading names the second display alone. The tests use it to see whether an effect can be
        // assigned to a display that is not there at the moment.
        m_reading = makeEffect(QStringLiteral("Reading"), [&](TXEffectGroup &g) {
            g.dimEffect()->setLevel(-0.5f);
            g.setAffectedScreenIDs({m_displays[1]});
        });
        m_secondConnected = true;
    }
    // Runs after failed tests as well, which is why the flag is kept instead of relying on the
    // test to reconnect. The output comes back before the base class takes the fixture down. After
    // a skipped SetUp the flag still has its initial true, so xrandr is not run.
    void TearDown() override
    {
        if (!m_secondConnected)
            xrandr(kSecondOn);  // later tests need both outputs
        ApplicationTest::TearDown();
    }

    bool xrandr(const QStringList &arguments)
    {
        return run(QStringLiteral("xrandr"), arguments, env()).exitCode == 0;
    }
    void connectSecond(bool on)
    {
        ASSERT_TRUE(xrandr(on ? kSecondOn : kSecondOff));
        // Set as soon as xrandr has succeeded and before the wait, so that TearDown repairs the
        // layout even when the display list does not follow in time.
        m_secondConnected = on;
        ASSERT_TRUE(waitFor([&] { return displays(env()).size() == (on ? 2u : 1u); }, 5s));
    }
    // Night on for every display; the second output away when the application starts.
    void launchWithSecondAway()
    {
        QVPlistDictionary stored = settings({m_night, m_reading}, m_night);
        // With the periodic redraw off, a display connected later can get its effect only through
        // the application's reaction to the connection itself, which is what these tests are
        // about.
        stored.insert(QStringLiteral("ContinuouslyApply"), false);
        m_home->writeSettings(stored);
        // The output goes away before the launch, so the application starts without having seen
        // the second display. The wait at the end looks at the first display alone, as the other
        // one has no table to read.
        connectSecond(false);
        launch();
        ASSERT_TRUE(waitFor([&] { return tableDistance(shownTable(m_displays[0], env()), m_inverted) < kTableTolerance; }))
            << m_app->output().toStdString();
    }

    const QStringList kSecondOn{QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--mode"),
                                QStringLiteral("1024x768"), QStringLiteral("--right-of"), QStringLiteral("DUMMY0")};
    const QStringList kSecondOff{QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--off")};
    QVGammaTable m_inverted, m_dimmed;
    std::shared_ptr<TXEffectGroup> m_night, m_reading;
    // Mirrors the real state of the output: connectSecond() updates it and TearDown reads it. A
    // direct call of xrandr() for DUMMY1 would leave it out of date.
    bool m_secondConnected = true;
};

TEST_F(ApplicationHotPlugTest, DisplayConnectedAfterTheStartShowsTheEffectOfEveryDisplay)
{
    launchWithSecondAway();
    connectSecond(true);
    EXPECT_TRUE(displaysShow(m_inverted, m_inverted, 10s)) << m_app->output().toStdString();
    EXPECT_EQ(listedStates()["Night"], 1);
    quitAndCheckRestored();
}

// An output never connected before in this X session, while the effect shows: it went without
// the effect, even at the periodic redraw.
TEST_F(ApplicationHotPlugTest, MonitorSeenForTheFirstTimeGetsTheEffectAtOnce)
{
    m_home->writeSettings(settings({m_night}, m_night));
    launch();
    ASSERT_TRUE(displaysShow(m_inverted, m_inverted)) << m_app->output().toStdString();
    // Set up before the output is switched on, so that the third display goes away again however
    // the test ends. Other tests count displays and expect two.
    const auto third = qScopeGuard([&] { xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY2"), QStringLiteral("--off")}); });
    // The output knows no such mode until it is added, and xrandr refuses --mode with a mode the
    // output does not have.
    ASSERT_TRUE(xrandr({QStringLiteral("--addmode"), QStringLiteral("DUMMY2"), QStringLiteral("1024x768")}));
    ASSERT_TRUE(xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY2"), QStringLiteral("--mode"),
                        QStringLiteral("1024x768"), QStringLiteral("--right-of"), QStringLiteral("DUMMY1")}));
    std::vector<std::uint32_t> ids;
    // The assignment inside the condition keeps the last list read, which is used after the wait.
    // The new display is taken to be the third entry, since it is placed to the right of the other
    // two.
    ASSERT_TRUE(waitFor([&] { return (ids = displays(env())).size() == 3; }, 5s));
    EXPECT_TRUE(waitFor([&] { return tableDistance(shownTable(ids[2], env()), m_inverted) < kTableTolerance; }, 5s))
        << m_app->output().toStdString();
    quitAndCheckRestored();
    // quitAndCheckRestored() looks at the two usual displays, so the third one needs its own check
    // that the quit gave its table back.
    EXPECT_LT(tableDistance(shownTable(ids[2], env()), m_identity), kTableTolerance);
}

// The effect that names the display is switched on while the display is away.
TEST_F(ApplicationHotPlugTest, EffectForADisplayThatIsAwayShowsWhenItIsConnected)
{
    launchWithSecondAway();
    // The command has to succeed although no display shows the effect yet. The application must
    // remember the wish and carry it out when the display is connected.
    const Result result = ctl({QStringLiteral("activate"), QStringLiteral("Reading")}, env());
    ASSERT_EQ(result.exitCode, 0) << result.text();
    connectSecond(true);
    EXPECT_TRUE(displaysShow(m_inverted, m_dimmed, 10s)) << m_app->output().toStdString();

    // Goes through the same once more with the application already knowing the display: the
    // assignment has to survive a second disconnection and not just the first connection.
    connectSecond(false);
    connectSecond(true);
    EXPECT_TRUE(displaysShow(m_inverted, m_dimmed, 10s)) << m_app->output().toStdString();
    quitAndCheckRestored();
}

// With a tray host on the panel: the status item is there and its menu works.
class ApplicationTrayTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
            GTEST_SKIP() << "no trayer to host the tray icon";
        m_tray.setProcessEnvironment(env());
        m_tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"),
                                                QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                                                QStringLiteral("--width"), QStringLiteral("100"),
                                                QStringLiteral("--height"), QStringLiteral("24")});
        ASSERT_TRUE(m_tray.waitForStarted());
        // A running process is not yet a tray. Only when its window is visible can it take icons,
        // so the tests do not launch the application before that.
        ASSERT_TRUE(waitFor([&] { return !visibleWindows({QStringLiteral("--class"), QStringLiteral("^trayer$")}, env()).empty(); }, 10s));
    }

    void TearDown() override
    {
        // Also reached when SetUp skipped and the tray was never started; waiting for a process
        // that is not running returns at once. The wait keeps the old tray from lingering into the
        // next test, where its window could be taken for the new one.
        m_tray.kill();
        m_tray.waitForFinished(5000);
        ApplicationTest::TearDown();
    }

    // Matches all visible windows of the application by class name: the icon, the menu and any
    // dialog. The tests depend on that count, so a window opened unexpectedly makes them fail.
    std::vector<std::array<int, 4>> ourWindows()
    {
        return visibleWindows({QStringLiteral("--classname"), QStringLiteral("^tenebrix-pro$")}, env());
    }

    // Clicks the tray icon and waits for the menu to come up next to it.
    bool openStatusMenu()
    {
        // Exactly one window means the icon alone. On a second call this also waits for the
        // previous menu to close, since the click could otherwise fall on a menu that is still
        // open.
        if (!waitFor([&] { return ourWindows().size() == 1; }, 10s))
            return false;
        const auto icon = ourWindows().front();
        // Clicks the middle of the icon: at x 10, y 0 and 24 by 24 pixels that is 22, 12. The menu
        // is recognised as the second window of the application.
        return xdotool({QStringLiteral("mousemove"), QString::number(icon[0] + icon[2] / 2),
                        QString::number(icon[1] + icon[3] / 2), QStringLiteral("click"), QStringLiteral("1")},
                       env())
            && waitFor([&] { return ourWindows().size() == 2; }, 5s);
    }

    QProcess m_tray;
};

TEST_F(ApplicationTrayTest, StatusMenuSwitchesEffectsOffAndQuits)
{
    const auto night = makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
    m_home->writeSettings(settings({night}, night));
    launch();
    const QVGammaTable inverted = effectTable({QStringLiteral("--invert")}, env());
    ASSERT_TRUE(displaysShow(inverted, inverted));

    // The first item is the global switch.
    ASSERT_TRUE(openStatusMenu()) << m_app->output().toStdString();
    // Just after opening no item is selected, so Down goes to the first one and Return triggers
    // it.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")}, env()));
    EXPECT_TRUE(displaysShow(m_identity, m_identity));
    // The default of true matters: if the key were absent it would read as on, so this waits for a
    // false that was really stored.
    EXPECT_TRUE(waitFor([&] { return !m_home->readSettings().value(QStringLiteral("EffectActive")).toBool(true); }));

    // The last one quits, through the whole quit sequence.
    ASSERT_TRUE(openStatusMenu());
    // Up in a freshly opened menu wraps round to the last item, so the test need not know how many
    // items there are.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")}, env()));
    // The bus name is awaited before terminate() is called. That way its disappearance is due to
    // the menu item and not to the signal sent by the next line.
    EXPECT_TRUE(waitFor([&] { return !busNameOwned(QStringLiteral("org.tenebrix.Tenebrix.Pro")); }, 10s));
    EXPECT_TRUE(m_app->terminate()) << m_app->output().toStdString();
    EXPECT_TRUE(displaysShow(m_identity, m_identity, 1s));
}

// With a tray there is nothing to say: no notification once the tray had time to show up.
TEST_F(ApplicationTrayTest, TrayIconNeedsNoNotification)
{
    NotificationStandIn notifications;
    ASSERT_TRUE(notifications.registerOnSessionBus());
    // An effect that does something, so that no warning about an empty effect opens a window.
    const auto night = makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
    m_home->writeSettings(settings({night}, night));
    launch();
    ASSERT_TRUE(waitFor([&] { return ourWindows().size() == 1; }, 10s)) << m_app->output().toStdString();
    // The condition is never true, so this is a plain pause of seven seconds. That something does
    // not appear can only be shown by giving it time to appear.
    waitFor([] { return false; }, 7s);
    // The message after the comparison is evaluated only on failure, that is when the list has at
    // least one entry, so front() is valid there.
    EXPECT_TRUE(notifications.shown().empty()) << notifications.shown().front().summary.toStdString();
    EXPECT_EQ(ourWindows().size(), 1u);  // the icon, and no window opened for want of it
    quitAndCheckRestored();
}

// A desktop without a tray: once the panel has had time to come up, the window opens by itself.
TEST_F(ApplicationTest, WithoutATrayTheWindowOpens)
{
    const auto night = makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
    m_home->writeSettings(settings({night}, night));
    launch();
    const auto preferencesShown = [&] {
        return !visibleWindows({QStringLiteral("--name"), QStringLiteral("^Preferences( — Tenebrix Pro)?$")}, env()).empty();
    };
    // Right after the launch the window must still be closed: the program has to wait for a tray
    // that starts late. The next line then allows it up to 20 s to give up waiting and open the
    // window.
    EXPECT_FALSE(preferencesShown());
    EXPECT_TRUE(waitFor(preferencesShown, 20s)) << m_app->output().toStdString();
    quitAndCheckRestored();
}

// Without a notification service, a notice comes in a small window of its own.
TEST_F(ApplicationTest, WithoutANotificationServiceTheNoticeIsAWindow)
{
    // A precondition: a notification service left on the session bus would take the notice, and no
    // window would appear for a reason that has nothing to do with the application.
    ASSERT_FALSE(busNameOwned(QStringLiteral("org.freedesktop.Notifications")));
    // The home is fresh, so the folder of the settings file may not exist yet, and opening a file
    // for writing does not create folders.
    QDir().mkpath(QFileInfo(m_home->settingsPath()).absolutePath());
    QFile file(m_home->settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a property list");
    file.close();
    launch();
    // The title is anchored at its start alone, so wording after this phrase may change. The
    // window must be found by title, as there is no notification to inspect here.
    EXPECT_TRUE(waitFor([&] {
        return !visibleWindows({QStringLiteral("--name"), QStringLiteral("^Tenebrix Pro could not read its settings")},
                               env())
                    .empty();
    }, 20s)) << m_app->output().toStdString();
    quitAndCheckRestored();
}

// A settings file that cannot be read: the program starts from its defaults, keeps the damaged
// file and says where.
TEST_F(ApplicationTest, DamagedSettingsAreReportedWithTheKeptCopy)
{
    NotificationStandIn notifications;
    ASSERT_TRUE(notifications.registerOnSessionBus());
    QDir().mkpath(QFileInfo(m_home->settingsPath()).absolutePath());
    QFile file(m_home->settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Starts like a real settings file and breaks off inside the library array, as after an
    // interrupted write. The content is kept in a variable because the saved copy is compared with
    // it below.
    const QByteArray damaged = "<?xml version=\"1.0\"?><plist><dict><key>TXEffectGroups</key><array>";
    file.write(damaged);
    file.close();
    launch();
    const auto settingsNotice = [&]() -> const NotificationStandIn::Shown * {
        for (const auto &shown : notifications.shown())
            if (shown.summary.contains(QStringLiteral("settings")))
                return &shown;
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return settingsNotice() != nullptr; }, 20s)) << m_app->output().toStdString();
    const QFileInfo settingsFile(m_home->settingsPath());
    // The name of the copy ends in a part the test cannot know, so it is found by pattern. Exactly
    // one is allowed: none would mean lost data, and several would mean that one damaged file was
    // put aside repeatedly.
    const QStringList kept =
        settingsFile.dir().entryList({settingsFile.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QString keptPath = settingsFile.dir().filePath(kept.front());
    EXPECT_TRUE(settingsNotice()->body.contains(keptPath)) << settingsNotice()->body.toStdString();
    QFile keptFile(keptPath);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    // The copy must be identical byte for byte. Parsing and writing it again would lose just those
    // parts a user might still rescue by hand.
    EXPECT_EQ(keptFile.readAll(), damaged);
    quitAndCheckRestored();
}

// A desktop in German (LANGUAGE=de): the first effect, the notices and the window are in German.
TEST_F(ApplicationTest, SpeaksTheDesktopsLanguage)
{
    NotificationStandIn notifications;
    ASSERT_TRUE(notifications.registerOnSessionBus());
    QDir().mkpath(QFileInfo(m_home->settingsPath()).absolutePath());
    QFile file(m_home->settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Damaged settings serve two purposes here: they provoke a notice whose wording can be
    // checked, and they make the program create its first effect, whose name has to be German.
    file.write("not a property list");
    file.close();
    QProcessEnvironment german = env();
    german.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
    launch({}, german);
    EXPECT_TRUE(waitFor([&] {
        for (const auto &shown : notifications.shown())
            if (shown.summary == QStringLiteral("Tenebrix Pro konnte seine Einstellungen nicht lesen"))
                return true;
        return false;
    }, 20s)) << m_app->output().toStdString();
    // The name of the first effect is fixed when the effect is made, so it shows the language in
    // use at that moment.
    EXPECT_EQ(listedNames(), (std::map<std::string, int>{{"Standardeffekt", 1}}));
    // The second start makes the running application open its preferences. It is given the German
    // environment too, though the window belongs to the first process.
    const Result second = run(binary("tenebrix-pro"), {}, german, 20000);
    EXPECT_EQ(second.exitCode, 0) << second.text();
    EXPECT_TRUE(waitFor([&] {
        return !visibleWindows({QStringLiteral("--name"), QStringLiteral("^Einstellungen( — Tenebrix Pro)?$")}, env()).empty();
    }, 10s)) << m_app->output().toStdString();
    quitAndCheckRestored();
}

// Under Wayland the X11 tables reach Xwayland only: said at start, on the terminal and to the user.
TEST_F(ApplicationTest, WaylandSessionIsToldDisplaysCannotChange)
{
    NotificationStandIn notifications;
    ASSERT_TRUE(notifications.registerOnSessionBus());
    m_home->writeSettings(settings({}));
    QProcessEnvironment wayland = env();
    // Only the session type changes; the X test server is still the one used. The application
    // therefore has to conclude from this variable that its tables will not reach the real
    // displays, while reading and writing them keeps working.
    wayland.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    m_app = std::make_unique<Application>(wayland);
    std::string log;
    ASSERT_TRUE(m_app->start(&log)) << log;
    const auto waylandNotice = [&]() -> const NotificationStandIn::Shown * {
        for (const auto &shown : notifications.shown())
            if (shown.body.contains(QStringLiteral("Wayland")))
                return &shown;
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return waylandNotice() != nullptr; }, 20s));
    EXPECT_TRUE(waylandNotice()->summary.contains(QStringLiteral("cannot change your displays")))
        << waylandNotice()->summary.toStdString();
    // The terminal is checked in addition to the notification, for a user who starts the program
    // from a shell or reads its log.
    EXPECT_TRUE(m_app->output().contains("Wayland"));
    quitAndCheckRestored();
}

TEST_F(ApplicationTest, CommandLineMistakesAreReportedWithoutStarting)
{
    struct Case
    {
        QStringList arguments;
        // When false, DISPLAY is removed from the environment. This is how the table shows that
        // --help and --version work without a display while a normal start fails.
        bool withDisplay;
        int exitCode;
        const char *says;
    };
    // The exit codes separate the causes: 2 for a command line that cannot be understood, 1 for a
    // valid one that cannot be carried out, 0 for plain information. The version text is joined by
    // the preprocessor from the build's version and must end with a newline.
    const Case cases[] = {
        {{QStringLiteral("--bogus")}, true, 2, "unknown option --bogus"},
        {{QStringLiteral("--display-server")}, true, 2, "needs a name"},
        {{QStringLiteral("--display-server"), QStringLiteral("nope")}, true, 1, "unknown display server"},
        {{}, false, 1, "no X display"},
        {{QStringLiteral("--help")}, false, 0, "Usage: tenebrix-pro"},
        {{QStringLiteral("--version")}, false, 0, "tenebrix-pro " TENEBRIX_VERSION "\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcessEnvironment environment = env();
        if (!c.withDisplay)
            environment.remove(QStringLiteral("DISPLAY"));
        const Result result = run(binary("tenebrix-pro"), c.arguments, environment, 20000);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.text();
        // Both streams are searched together, because help and version belong on standard output
        // while errors go to standard error, and the table does not tell the two apart.
        EXPECT_NE((result.out + result.err).indexOf(c.says), -1) << result.text();
        // No case may leave an application behind: one that owned the name would receive the
        // commands of the following cases and tests.
        EXPECT_FALSE(busNameOwned(QStringLiteral("org.tenebrix.Tenebrix.Pro")));
    }
    EXPECT_TRUE(displaysShow(m_identity, m_identity, 1s));
}

// A second start leaves the running application to it and ends at once.
TEST_F(ApplicationTest, SecondStartHandsOverToTheRunningOne)
{
    m_home->writeSettings(settings({}));
    launch();
    // Taken before the second start. Comparing the owner afterwards shows that the running
    // application kept the name and was not replaced by the newcomer.
    const qint64 first = busNameOwnerPid(QStringLiteral("org.tenebrix.Tenebrix.Pro"));
    const Result second = run(binary("tenebrix-pro"), {}, env(), 20000);
    EXPECT_EQ(second.exitCode, 0) << second.text();
    EXPECT_EQ(busNameOwnerPid(QStringLiteral("org.tenebrix.Tenebrix.Pro")), first);
    // Checks that the owner is the process this test launched; otherwise an application left over
    // from elsewhere would satisfy the comparison above.
    EXPECT_EQ(first, m_app->pid());
    quitAndCheckRestored();
}

class ApplicationProfileTest : public ApplicationTest
{
protected:
    // The bus starts the applicator with its own activation environment, here one of another
    // home: the service must use the application's profiles folder all the same.
    void SetUp() override
    {
        ApplicationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // An applicator that is already running would keep the environment it was started with. It
        // has to go first, so that the next request starts one with the variables set below.
        stopApplicator();
        const QString elsewhere = env().value(QStringLiteral("HOME")) + QStringLiteral("/elsewhere");
        const Result updated = run(QStringLiteral("dbus-update-activation-environment"),
                                   {QStringLiteral("HOME=") + elsewhere,
                                    QStringLiteral("XDG_CACHE_HOME=") + elsewhere + QStringLiteral("/cache")},
                                   env());
        ASSERT_EQ(updated.exitCode, 0) << updated.text();
    }

    void TearDown() override
    {
        // When the base SetUp skipped early there may be no home and no session to ask, so the
        // applicator is left alone. Otherwise it is stopped before the next test changes the
        // activation environment again.
        if (m_home)
            stopApplicator();
        ApplicationTest::TearDown();
    }

    // Only Tenebrix Pro's own programs may ask it to stop over the bus, so signal it instead.
    static void stopApplicator()
    {
        const qint64 pid = busNameOwnerPid(kApplicator);
        // Zero or less means that nobody owns the name. The return is essential, because kill()
        // gives such numbers another meaning: 0 signals the caller's whole process group and -1
        // every process it may signal.
        if (pid <= 0)
            return;
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        // The signal just asks the process to end. Waiting for the name to be released keeps a
        // request that follows at once from reaching the old process.
        EXPECT_TRUE(waitFor([] { return !busNameOwned(kApplicator); }, 10s));
    }
};

TEST_F(ApplicationProfileTest, ProfilesFollowTheEffectAndGoAtQuit)
{
    const auto night = makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
    QVPlistDictionary stored = settings({night}, night);
    stored.insert(QStringLiteral("ApplyToColorProfile"), true);
    m_home->writeSettings(stored);
    launch();
    const QVGammaTable inverted = effectTable({QStringLiteral("--invert")}, env());
    EXPECT_TRUE(displaysShow(inverted, inverted));

    // Once the fades have ended each output gets its profile (the application re-applies every
    // few seconds, so allow for that).
    const auto profilesSet = [&] {
        return outputPropertySet(QStringLiteral("DUMMY0"), QStringLiteral("_ICC_PROFILE"), env())
            && outputPropertySet(QStringLiteral("DUMMY1"), QStringLiteral("_ICC_PROFILE"), env());
    };
    EXPECT_TRUE(waitFor(
        [&] {
            // Property and files are checked in one poll, since they are set by different steps.
            // Two files are expected because there are two outputs, and a number above two would
            // mean that old files are not removed.
            return profilesSet()
                && QDir(m_home->profilesFolder()).entryList({QStringLiteral("*.icc")}, QDir::Files).size() == 2;
        }, 30s))
        << m_app->output().toStdString();
    // The files are ICC profiles our own reader takes.
    for (const QString &file : QDir(m_home->profilesFolder()).entryList({QStringLiteral("*.icc")}, QDir::Files)) {
        const Result shown = ctl({QStringLiteral("profile"), QStringLiteral("show"),
                                  m_home->profilesFolder() + QLatin1Char('/') + file},
                                 env());
        EXPECT_EQ(shown.exitCode, 0) << shown.text();
    }
    // The tables did not move while profiles were set.
    EXPECT_TRUE(displaysShow(inverted, inverted, 1s));

    // This also checks that the profile folder is empty. The two lines after it add that the
    // outputs do not still carry profiles whose files are gone.
    quitAndCheckRestored();
    EXPECT_FALSE(outputPropertySet(QStringLiteral("DUMMY0"), QStringLiteral("_ICC_PROFILE"), env()));
    EXPECT_FALSE(outputPropertySet(QStringLiteral("DUMMY1"), QStringLiteral("_ICC_PROFILE"), env()));
}

// What the outputs and the root window carry as display profiles.
struct ProfileProperties
{
    // An empty optional stands for a property that is not set, which differs from one that is set
    // but has no bytes. The defaulted comparison covers all four, so two snapshots are equal only
    // if the absent ones agree too.
    std::optional<QByteArray> dummy0, dummy1, root0, root1;
    bool operator==(const ProfileProperties &) const = default;
};

ProfileProperties profileProperties(const QProcessEnvironment &environment)
{
    const QString icc = QStringLiteral("_ICC_PROFILE");
    // The values are given in the order of the members, so reordering the struct would mix them up
    // without an error. An empty output name selects the root window, where the second display has
    // an atom with the suffix _1.
    return {xProperty(QStringLiteral("DUMMY0"), icc, environment), xProperty(QStringLiteral("DUMMY1"), icc, environment),
            xProperty(QString(), icc, environment), xProperty(QString(), QStringLiteral("_ICC_PROFILE_1"), environment)};
}

bool carriesOurProfile(const std::optional<QByteArray> &property)
{
    // Every profile of ours keeps the display's base table under this tag.
    return property && property->contains("TX^b");
}

// Our profile is on both outputs.
bool oursOnTheOutputs(const QProcessEnvironment &environment)
{
    // Both outputs are judged from one snapshot, so the answer does not combine readings from two
    // separate calls.
    const ProfileProperties now = profileProperties(environment);
    return carriesOurProfile(now.dummy0) && carriesOurProfile(now.dummy1);
}

// Programs that read only the root window's atoms of "ICC Profiles in X" see it too.
void expectOursOnTheRootWindow(const QProcessEnvironment &environment)
{
    const ProfileProperties now = profileProperties(environment);
    // Both halves are needed. Two absent properties compare equal, so equality alone would pass
    // with no profile anywhere; the first half alone would accept a root window that still shows
    // an older profile of ours.
    EXPECT_TRUE(carriesOurProfile(now.root0) && now.root0 == now.dummy0) << "_ICC_PROFILE";
    EXPECT_TRUE(carriesOurProfile(now.root1) && now.root1 == now.dummy1) << "_ICC_PROFILE_1";
}

TEST_F(ApplicationProfileTest, QuitDuringAFadeGivesEveryOutputItsOwnProfileBack)
{
    const auto night = makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
    const auto dim = makeEffect(QStringLiteral("Dim"), [](TXEffectGroup &g) {
        g.dimEffect()->setLevel(-0.5f);
        // A fade of six seconds is long enough for the quit to fall inside it: after the pause of
        // 1.5 s below, about a quarter of it is done.
        g.setManualTransitionDuration(6.0);
    });
    QVPlistDictionary stored = settings({night, dim}, night);
    stored.insert(QStringLiteral("ApplyToColorProfile"), true);
    m_home->writeSettings(stored);
    // Taken before the launch, so that it records what the outputs and the root window carried
    // without the application. The end of the test compares against exactly this.
    const ProfileProperties before = profileProperties(env());
    launch();
    ASSERT_TRUE(waitFor([&] { return oursOnTheOutputs(env()); }, 30s)) << m_app->output().toStdString();
    // No further wait is made: by the time our profile is on the outputs, the root window must
    // already carry the same one.
    expectOursOnTheRootWindow(env());

    const Result result = ctl({QStringLiteral("activate"), QStringLiteral("Dim")}, env());
    ASSERT_EQ(result.exitCode, 0) << result.text();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    quitAndCheckRestored();
    // Compares contents, not just presence. During a fade the application is busy with two
    // effects, and neither effect's profile may stay behind.
    EXPECT_TRUE(profileProperties(env()) == before) << m_app->output().toStdString();
}

// A calibration loader has put its profile on DUMMY0 and loaded its curve.
class ApplicationCalibrationTest : public ApplicationProfileTest
{
protected:
    void SetUp() override
    {
        ApplicationProfileTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The call without options supplies a table of the right size, whose samples are then
        // overwritten.
        m_curve = effectTable({}, env());
        for (int c = 0; c < 3; ++c) {
            // A straight line up to 0.9 for red and green and 0.8 for blue. With 256 samples,
            // number 51 is 51 / 255 = 0.2, so 0.18 and 0.16. The curve differs clearly from the
            // identity table, and blue differs from the rest, so a lost curve or a mix-up with the
            // blue channel shows.
            for (std::uint32_t i = 0; i < m_curve.sampleCount; ++i)
                m_curve.channel(c)[i] = float(i) / float(m_curve.sampleCount - 1) * (c == 2 ? 0.8f : 0.9f);
        }
        // A version 2 display profile, which Argyll's loader reads.
        const std::unique_ptr<QVColorProfile> profile = QVColorProfile::createDisplaySRGB();
        ASSERT_TRUE(profile);
        QVColorProfileSetGammaTable(profile.get(), m_curve);
        // These bytes are both the content of the file and the value of the property.
        // expectCalibrationBack() later demands exactly them, so they are kept and not generated a
        // second time.
        m_calibration = profile->copyData().value_or(QByteArray());
        m_calibrationFile = m_home->cacheHome() + QStringLiteral("/calibration.icc");
        QFile file(m_calibrationFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(m_calibration);
        file.close();
        ASSERT_TRUE(setXProperty(QStringLiteral("DUMMY0"), QStringLiteral("_ICC_PROFILE"), m_calibration, env()));
        // Argyll's loader numbers the displays from 1.
        const Result loaded = run(QStringLiteral("dispwin"), {QStringLiteral("-d"), QStringLiteral("1"), m_calibrationFile}, env());
        ASSERT_EQ(loaded.exitCode, 0) << loaded.text();
        // Makes sure that the loader has really put the curve on the display. Without it the tests
        // could not tell a restored calibration from one that was never loaded.
        ASSERT_LT(tableDistance(shownTable(m_displays[0], env()), m_curve), kTableTolerance);
    }

    // The property is removed before the base class takes down what env() depends on. It must also
    // happen after a failure, as a profile left on DUMMY0 would become the starting state of the
    // next test.
    void TearDown() override
    {
        // The next test starts from outputs without profiles.
        if (m_home)
            setXProperty(QStringLiteral("DUMMY0"), QStringLiteral("_ICC_PROFILE"), std::nullopt, env());
        ApplicationProfileTest::TearDown();
    }

    void launchWithProfiles()
    {
        const auto night = makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
        QVPlistDictionary stored = settings({night}, night);
        stored.insert(QStringLiteral("ApplyToColorProfile"), true);
        m_home->writeSettings(stored);
        launch();
        // Waiting for the profiles is more than waiting for the tables: profiles follow when the
        // fades have ended. Tests may therefore read the displays once, without polling, after
        // this function returns.
        ASSERT_TRUE(waitFor([&] { return oursOnTheOutputs(env()); }, 30s)) << m_app->output().toStdString();
        expectOursOnTheRootWindow(env());
    }

    // The calibration is back byte for byte, its curve on the display; the rest as before.
    void expectCalibrationBack()
    {
        const ProfileProperties now = profileProperties(env());
        EXPECT_TRUE(now.dummy0 == std::optional<QByteArray>(m_calibration))
            << (carriesOurProfile(now.dummy0) ? "our profile is left" : "the calibration is gone");
        // The setup put a profile on DUMMY0 alone. The second output and both atoms of the root
        // window had none, so giving back "the rest" means that these properties are gone, not
        // that they are empty.
        EXPECT_FALSE(now.dummy1);
        EXPECT_FALSE(now.root0);
        EXPECT_FALSE(now.root1);
        // The two displays differ here: the first returns to the calibration curve and the second
        // to the identity table. A restore that wrote one common table to both would fail.
        EXPECT_LT(tableDistance(shownTable(m_displays[0], env()), m_curve), kTableTolerance);
        EXPECT_LT(tableDistance(shownTable(m_displays[1], env()), m_identity), kTableTolerance);
    }

    QByteArray m_calibration;
    QString m_calibrationFile;
    QVGammaTable m_curve;
};

TEST_F(ApplicationCalibrationTest, TheLoadersProfileAndCurveComeBackAtQuit)
{
    // The ASSERTs inside the helper leave just the helper. This wrapper ends the test as well, so
    // that the checks below do not run against an application that never got ready.
    ASSERT_NO_FATAL_FAILURE(launchWithProfiles());
    // The effect is drawn over the calibration.
    QVGammaTable inverted = m_curve;
    TXEffectGroup invert;
    invert.invertEffect()->setSelected(true);
    invert.applyEffectOnGammaCurve(&inverted);
    QVGammaTableClamp(&inverted);
    EXPECT_LT(tableDistance(shownTable(m_displays[0], env()), inverted), kTableTolerance);

    // quitAndCheckRestored() would expect the identity table on both displays, which is wrong for
    // the calibrated one. So the process is ended directly and the calibration is checked instead.
    ASSERT_TRUE(m_app->terminate()) << m_app->output().toStdString();
    expectCalibrationBack();
}

TEST_F(ApplicationCalibrationTest, AfterACrashItsGuardGivesTheCalibrationBack)
{
    // SIGKILL cannot be caught, so the application gets no chance to run its quit sequence.
    // Whatever is restored afterwards is the work of other processes, its guard above all.
    ASSERT_NO_FATAL_FAILURE(launchWithProfiles());
    ::kill(static_cast<pid_t>(m_app->pid()), SIGKILL);
    // Tables at once, profiles through the applicator.
    EXPECT_TRUE(waitFor([&] {
        // All four places are read in one snapshot and have to be free of our profiles together.
        // The comparison with the calibration follows after that, when the repair is complete.
        const ProfileProperties now = profileProperties(env());
        return !carriesOurProfile(now.dummy0) && !carriesOurProfile(now.dummy1) && !carriesOurProfile(now.root0)
            && !carriesOurProfile(now.root1);
    }, 30s)) << m_app->output().toStdString();
    m_app.reset();
    expectCalibrationBack();
}

// The guard is killed before the application. In the other order it would notice the death of its
// owner and begin to repair, and the next run would find nothing left to do.
TEST_F(ApplicationCalibrationTest, AfterACrashTheNextRunStillGivesTheCalibrationBack)
{
    ASSERT_NO_FATAL_FAILURE(launchWithProfiles());
    // Its guard goes too (the whole session killed), so that only the next run can repair.
    for (qint64 guard : guardProcesses(binary("tenebrix-guard"), guardOwnerArgument(m_app->pid())))
        ::kill(static_cast<pid_t>(guard), SIGKILL);
    ::kill(static_cast<pid_t>(m_app->pid()), SIGKILL);
    // As long as the old name is still registered, a new start would take itself for a second one
    // and hand over. The launch below has to wait until the bus has noticed the death.
    ASSERT_TRUE(waitFor([&] { return !busNameOwned(QStringLiteral("org.tenebrix.Tenebrix.Pro")); }, 10s));
    m_app.reset();
    // Confirms the damage: our profile is still on the output. If something had already cleaned
    // up, the test would pass without the next run having repaired anything.
    EXPECT_TRUE(carriesOurProfile(profileProperties(env()).dummy0));

    launch();
    // Ours is still on the outputs from the run that was killed, so that says nothing of this
    // run: it has to answer first, or the signal would come before it handles signals at all.
    ASSERT_TRUE(waitFor([&] { return !listedStates().empty(); }, 30s)) << m_app->output().toStdString();
    ASSERT_TRUE(waitFor([&] { return oursOnTheOutputs(env()); }, 30s)) << m_app->output().toStdString();
    ASSERT_TRUE(m_app->terminate()) << m_app->output().toStdString();
    // The new run starts on outputs that carry our own profile. It must not mistake that for the
    // user's calibration, so the original has to come back from what the killed run left behind.
    expectCalibrationBack();
}

} // namespace

// --- The preferences window and effect documents -------------------------------------------------

TEST_F(ApplicationTest, SecondStartOpensThePreferencesWindow)
{
    const auto night = makeEffect(QStringLiteral("Night"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
    m_home->writeSettings(settings({night}, night));
    launch();
    EXPECT_FALSE(preferencesWindowShown());
    // The second process is waited for until it ends, with a limit of 20 s. What appears
    // afterwards therefore belongs to the application that was running before.
    const Result second = run(binary("tenebrix-pro"), {}, env(), 20000);
    EXPECT_EQ(second.exitCode, 0) << second.text();
    EXPECT_TRUE(waitFor([&] { return preferencesWindowShown(); }, 10s)) << m_app->output().toStdString();
    quitAndCheckRestored();
}

TEST_F(ApplicationTest, DocumentsGivenToASecondStartAreAddedAndSwitchedOn)
{
    const auto other = makeEffect(QStringLiteral("Other"), [](TXEffectGroup &g) { g.dimEffect()->setLevel(-0.5f); });
    m_home->writeSettings(settings({other}, other));
    launch();
    const auto imported = makeEffect(QStringLiteral("Imported"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
    // A document is an effect's dictionary as an XML property list, the same form in which the
    // library holds its effects.
    const QString document =
        writeDocument(QStringLiteral("Imported.tenebrixeffect"), QVPlistValue(imported->dictionary()).toXMLPlistData());
    const Result second = run(binary("tenebrix-pro"), {document}, env(), 20000);
    EXPECT_EQ(second.exitCode, 0) << second.text();
    // Importing switches the new effect on, which takes both displays from Other. The state 0 for
    // Other is thus a result of the import and not its starting state.
    EXPECT_TRUE(waitFor([&] { return listedStates() == std::map<std::string, int>{{"Imported", 1}, {"Other", 0}}; }))
        << m_app->output().toStdString();
    const QVGammaTable inverted = effectTable({QStringLiteral("--invert")}, env());
    EXPECT_TRUE(displaysShow(inverted, inverted));
    // A second start with a document only imports; the window stays closed.
    EXPECT_FALSE(preferencesWindowShown());

    // From scripts: export and import again; what is no effect document is refused and adds nothing.
    const QString exported = m_documents.path() + QStringLiteral("/exported.tenebrixeffect");
    Result result = ctl({QStringLiteral("export"), QStringLiteral("Imported"), exported}, env());
    EXPECT_EQ(result.exitCode, 0) << result.text();
    result = ctl({QStringLiteral("import"), exported}, env());
    EXPECT_EQ(result.exitCode, 0) << result.text();
    EXPECT_EQ(result.out.trimmed().size(), 36) << result.text();
    // The name has the right extension but the content is foreign, so the refusal must come from
    // reading the file and not from looking at its name.
    const QString text = writeDocument(QStringLiteral("notes.tenebrixeffect"), "shopping list\n");
    result = ctl({QStringLiteral("import"), text}, env());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.indexOf("not an effect document"), -1) << result.text();
    result = ctl({QStringLiteral("export"), QStringLiteral("Nobody"), exported}, env());
    EXPECT_EQ(result.exitCode, 1) << result.text();
    // The copy takes a free name: two rows of one name could not be told apart.
    EXPECT_EQ(listedNames(), (std::map<std::string, int>{{"Imported", 1}, {"Imported 2", 1}, {"Other", 1}}));

    // A second start with what is no effect says why and ends at once; the running one shows it.
    const Result refused = run(binary("tenebrix-pro"), {text}, env(), 20000);
    EXPECT_EQ(refused.exitCode, 1) << refused.text();
    EXPECT_NE(refused.err.indexOf("not an effect document"), -1) << refused.text();
    // Anchored at both ends, so that the preferences window, whose title can end in the same
    // words, is not mistaken for the message.
    EXPECT_TRUE(waitFor([&] { return !visibleWindows({QStringLiteral("--name"), QStringLiteral("^Tenebrix Pro$")}, env()).empty(); }))
        << m_app->output().toStdString();
    // The refused document must leave the library exactly as it was, without an empty or half-read
    // entry.
    EXPECT_EQ(listedNames(), (std::map<std::string, int>{{"Imported", 1}, {"Imported 2", 1}, {"Other", 1}}));
    quitAndCheckRestored();
}

TEST_F(ApplicationTest, DocumentGivenAtStartIsAddedToTheStartingOne)
{
    const auto other = makeEffect(QStringLiteral("Other"), [](TXEffectGroup &g) { g.dimEffect()->setLevel(-0.5f); });
    m_home->writeSettings(settings({other}, other));
    const auto bright = makeEffect(QStringLiteral("Bright"), [](TXEffectGroup &g) { g.overexposureEffect()->setSelected(true); });
    const QString document =
        writeDocument(QStringLiteral("Bright.tenebrixeffect"), QVPlistValue(bright->dictionary()).toXMLPlistData());
    launch({document});
    // The document is treated as it is with a running application: added, switched on, and taking
    // the place of the effect that was remembered as active.
    EXPECT_TRUE(waitFor([&] { return listedStates() == std::map<std::string, int>{{"Bright", 1}, {"Other", 0}}; }))
        << m_app->output().toStdString();
    // The states come from the running program; this makes sure that the addition reached the
    // settings file and would survive the next start.
    EXPECT_TRUE(waitFor([&] { return storedEffects().size() == 2; }));
    quitAndCheckRestored();
}

TEST_F(ApplicationTest, DraggingTheDimSliderReachesTheDisplays)
{
    const auto evening = makeEffect(QStringLiteral("Evening"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
    m_home->writeSettings(settings({evening}, evening));
    // The slider is found as a screen reader finds it: by its accessible name.
    const QProcessEnvironment accessible = accessibleEnvironment(env());
    launch({}, accessible);
    // The preferences window opens on a second start, which is the quickest way to get at the
    // slider.
    ASSERT_EQ(run(binary("tenebrix-pro"), {}, env(), 20000).exitCode, 0);
    ASSERT_TRUE(waitFor([&] { return preferencesWindowShown(); }, 10s)) << m_app->output().toStdString();
    std::optional<std::array<int, 4>> slider;
    // The window can be visible before its controls are on the accessibility bus, so this is
    // polled separately. The assignment keeps the rectangle for use after the wait.
    ASSERT_TRUE(waitFor([&] { return (slider = accessibleExtents(QStringLiteral("Dim level"))).has_value(); }, 15s))
        << "no accessible \"Dim level\" on the accessibility bus";
    const auto [x, y, width, height] = *slider;
    const int row = y + height / 2;
    // Level 0 sits at the left end; drag the handle past the right end in small moves.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(x + 5), QString::number(row),
                         QStringLiteral("mousedown"), QStringLiteral("1")}, env()));
    for (int step = 1; step <= 12; ++step) {
        // Multiplying before dividing keeps the integer steps even. For a width of 220 that is 240
        // * step / 12, so 20 pixels per move, ending at x + 245, which is 25 pixels past the right
        // end. The overshoot makes sure that the maximum is reached whatever the size of the
        // handle.
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(x + 5 + (width + 20) * step / 12),
                             QString::number(row)}, env()));
    }
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}, env()));
    // The right end stands for the lowest level, -0.8. The inversion is part of the expected table
    // because the drag must not change the effect's other settings.
    const QVGammaTable darkest = effectTable({QStringLiteral("--invert"), QStringLiteral("--dim"), QStringLiteral("-0.8")}, env());
    EXPECT_TRUE(displaysShow(darkest, darkest, 10s)) << m_app->output().toStdString();
    EXPECT_TRUE(waitFor([&] {
        const auto effects = storedEffects();
        // The level is negative, so adding 0.8 gives the distance from the end of the range. The
        // small tolerance allows for rounding in float but not for a slider that stopped one step
        // early.
        return effects.size() == 1 && std::abs(effects.front()->dimEffect()->level() + 0.8f) < 1e-4f;
    }));
    quitAndCheckRestored();
}

TEST_F(ApplicationTest, AScreenReaderGetsNamesRolesStatesAndValues)
{
    const auto night = makeEffect(QStringLiteral("Night Reading"), [](TXEffectGroup &g) {
        g.dimEffect()->setLevel(-0.5f);
        g.setHotKey(GKHotKey::hotKeyWithKeyCode(45, GKControlKeyMask | GKAlternateKeyMask));  // N
    });
    const auto day = makeEffect(QStringLiteral("Day"), [](TXEffectGroup &g) { g.invertEffect()->setSelected(true); });
    m_home->writeSettings(settings({night, day}, night));
    launch({}, accessibleEnvironment(env()));
    ASSERT_EQ(run(binary("tenebrix-pro"), {}, env(), 20000).exitCode, 0);
    ASSERT_TRUE(waitFor([&] { return preferencesWindowShown(); }, 10s)) << m_app->output().toStdString();

    // Everything as a screen reader reads it, over the accessibility bus.
    std::vector<TXAccessibleNode> nodes;
    // Returns the first node with this role and name, or null. The pointers lead into nodes, so
    // they stay valid only until that list is read again.
    const auto find = [&](const QString &role, const QString &name) -> const TXAccessibleNode * {
        for (const TXAccessibleNode &node : nodes)
            if (node.role == role && node.name == name)
                return &node;
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] {
        // Each poll replaces the whole list, and the last reading is the one all checks below work
        // on. The row of the second effect is the sign that the list has been filled.
        nodes = tenebrixAccessibleNodes();
        return find(QStringLiteral("list item"), QStringLiteral("Day")) != nullptr;
    }, 15s)) << "no effect rows on the accessibility bus";

    // The rows: the effect's name, its lines, whether it is on, and a toggle.
    const TXAccessibleNode *row = find(QStringLiteral("list item"), QStringLiteral("Night Reading"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->description.contains(QStringLiteral("Ctrl+Alt+N"))) << row->description.toStdString();
    EXPECT_TRUE(row->description.contains(QStringLiteral("Dim"))) << row->description.toStdString();
    EXPECT_TRUE(row->hasState(TXAccessibleNode::Checked));
    const TXAccessibleNode *dayRow = find(QStringLiteral("list item"), QStringLiteral("Day"));
    // dayRow needs no null check, because the wait above ended only when this very row had been
    // found in the same list.
    EXPECT_FALSE(dayRow->hasState(TXAccessibleNode::Checked));
    EXPECT_TRUE(dayRow->actions.contains(QStringLiteral("Toggle"))) << dayRow->actions.join(", ").toStdString();

    // Controls by what they show; values in what the user reads.
    const std::pair<const char *, const char *> controls[] = {
        {"push button", "Hot Keys…"},
        {"push button", "Updates…"}, {"check box", "Invert colors"}, {"slider", "Dim level"},
    };
    // The names are written in UTF-8, as "Hot Keys…" ends in an ellipsis character and not in
    // three dots; a Latin-1 conversion would never match it.
    for (const auto &[role, name] : controls)
        EXPECT_TRUE(find(QString::fromUtf8(role), QString::fromUtf8(name))) << role << " \"" << name << "\"";
    const TXAccessibleNode *dim = find(QStringLiteral("slider"), QStringLiteral("Dim level"));
    ASSERT_TRUE(dim && dim->value);
    // The slider speaks in the user's terms: the stored level of -0.5 is read as 50, and the
    // lowest level of -0.8 as a maximum of 80. The sign and the factor of 100 stay inside the
    // program.
    EXPECT_EQ(*dim->value, 50.0);
    EXPECT_EQ(*dim->maximum, 80.0);
    const TXAccessibleNode *hue = find(QStringLiteral("slider"), QStringLiteral("Hue"));
    ASSERT_TRUE(hue && hue->value);
    EXPECT_EQ(*hue->minimum, -180.0);
    EXPECT_EQ(*hue->value, 30.0);
    // No nameless push buttons or check boxes.
    for (const TXAccessibleNode &node : nodes) {
        // A button without a name is announced by its role alone and cannot be told from its
        // neighbours. Looking at the whole list catches controls that the table above does not
        // name.
        if (node.role == QLatin1String("push button") || node.role == QLatin1String("check box"))
            EXPECT_FALSE(node.name.isEmpty()) << node.role.toStdString() << " " << node.path.toStdString();
    }

    // A screen reader's toggle switches the effect.
    ASSERT_TRUE(tenebrixAccessibleDoAction(*dayRow, QStringLiteral("Toggle")));
    EXPECT_TRUE(waitFor([&] { return listedStates()["Day"] == 1; })) << m_app->output().toStdString();
    quitAndCheckRestored();
}
