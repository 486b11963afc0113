/*
 * Runs the built programs as child processes in a throwaway home and reads back what the displays
 * show, so that tests can compare gamma tables. Home supplies the environment; most helpers hand
 * it to run() and parse the text the child printed. A failed child shows up as a value (exit code
 * -1, an empty list, an empty table, false) for the test to assert on. DisplayTest builds on this:
 * SetUp makes the home, resets the displays and records their plain table; TearDown resets them
 * again. Bus names are looked up over the test process's own session connection, so tests and
 * programs must share one bus.
 */
#include "E2ESupport.h"

#include "AccessibleLookup.h"

#include "Effects/TXEffectGroup.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusReply>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <nlohmann/json.hpp>

#include <cmath>
#include <csignal>
#include <limits>
#include <map>

namespace e2e {

// The folder is fixed at compile time and the file may not exist; callers that can do without a
// program check with QFile::exists and skip.
QString binary(const char *name)
{
    return QStringLiteral(TENEBRIX_BIN_DIR "/") + QString::fromLatin1(name);
}

bool simulatedDisplays()
{
    return qEnvironmentVariable("TENEBRIX_E2E_DISPLAY_SERVER") == QLatin1String("simulated");
}

bool gnomeDisplays()
{
    return qEnvironmentVariable("TENEBRIX_E2E_DISPLAY_SERVER") == QLatin1String("gnome");
}

bool haveTestSession()
{
    // Simulated and GNOME displays need only a session bus.
    if (simulatedDisplays() || gnomeDisplays())
        return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    // DISPLAY alone is not enough: an ordinary desktop sets it too, and these tests change and
    // reset the gamma tables of whatever displays they reach.
    return !qEnvironmentVariableIsEmpty("TENEBRIX_TEST_XORG") && !qEnvironmentVariableIsEmpty("DISPLAY");
}

Home::Home()
{
    QDir dir(m_dir.path());
    for (const char *sub : {"config", "cache", "data", "runtime"})
        dir.mkpath(QString::fromLatin1(sub));
    // Owner-only access (0700) is what the XDG rules demand of a folder used as XDG_RUNTIME_DIR.
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment Home::environment() const
{
    // Starting from the inherited environment keeps DISPLAY, PATH and the session bus address,
    // which the programs need to reach the test session.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    // The programs speak English, whatever language the machine's user has chosen.
    for (const char *variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME"})
        environment.remove(QString::fromLatin1(variable));
    // LANG has the lowest rank of the locale variables, so it decides only because the ones above
    // were removed first.
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // The test session is an X11 session, whatever the machine's own is.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    if (gnomeDisplays()) {
        // The stand-in for GNOME's display service that DisplayTest starts; the file of the
        // displays' own tables in a runtime folder of this home.
        environment.insert(QStringLiteral("TENEBRIX_DISPLAY_SERVER"), QStringLiteral("gnome"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path() + QStringLiteral("/runtime"));
        // A value inherited from the caller's shell must not reach the programs in this mode.
        environment.remove(QStringLiteral("TENEBRIX_SIMULATED_STATE"));
    } else if (simulatedDisplays()) {
        // Displays of one test shared by its programs through a state file in its home.
        environment.insert(QStringLiteral("TENEBRIX_DISPLAY_SERVER"), QStringLiteral("simulated"));
        // Each Home has its own folder, so simulated displays start afresh with every test, while
        // all programs started from one Home see the same state.
        environment.insert(QStringLiteral("TENEBRIX_SIMULATED_STATE"), m_dir.path() + QStringLiteral("/displays"));
    } else {
        environment.insert(QStringLiteral("TENEBRIX_DISPLAY_SERVER"), QStringLiteral("x11"));
        environment.remove(QStringLiteral("TENEBRIX_SIMULATED_STATE"));
        // The file of the displays' own tables, too, in a runtime folder of this home.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path() + QStringLiteral("/runtime"));
    }
    return environment;
}

QString Home::settingsPath() const
{
    return configHome() + QStringLiteral("/tenebrix/org.tenebrix.Tenebrix.Pro.plist");
}

QString Home::profilesFolder() const
{
    return cacheHome() + QStringLiteral("/org.tenebrix.Tenebrix.Pro/Color Profiles");
}

// A missing file, a failed open and data that does not parse give the same empty dictionary, so a
// test cannot tell these cases apart from the result.
QVPlistDictionary Home::readSettings() const
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const std::optional<QVPlistValue> value = QVPlistValue::fromPlistData(file.readAll());
    return value ? value->toDictionary() : QVPlistDictionary();
}

void Home::writeSettings(const QVPlistDictionary &settings) const
{
    // The constructor creates only the top folders, and QSaveFile does not create missing ones.
    QDir().mkpath(QFileInfo(settingsPath()).path());
    // QSaveFile writes to a temporary file and renames it in commit(), so a running program sees
    // the old settings or the new ones, but not half a file.
    QSaveFile file(settingsPath());
    // A failed ASSERT leaves only this function; the calling test runs on unless it checks
    // HasFatalFailure().
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QVPlistValue(settings).toXMLPlistData());
    ASSERT_TRUE(file.commit());
}

// Blocks until the child ends or the timeout passes. exitCode keeps its initial -1 unless the
// child ended normally, so comparing it with 0 also covers a failed start, a crash and a timeout.
Result run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
           int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Result result;
    if (!process.waitForStarted())
        return result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed child to be gone; what it printed before that is still collected
        // below and can explain the timeout.
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

Result ctl(const QStringList &arguments, const QProcessEnvironment &environment, int timeoutMs)
{
    return run(binary("tenebrixctl"), arguments, environment, timeoutMs);
}

double now()
{
    // 978307200 is the Unix time of 2001-01-01 00:00 UTC. One minute after that, the clock gives
    // 978307260000 ms, and the result is 60.0.
    return QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() / 1000.0 - 978307200.0;
}

std::shared_ptr<TXEffectGroup> makeEffect(const QString &name, const std::function<void(TXEffectGroup &)> &setup)
{
    auto group = std::make_shared<TXEffectGroup>();
    group->setName(name);
    group->setManualTransitionDuration(0.2);
    group->setTimerTransitionDuration(0.2);
    // The setup runs last, so it can replace the name and the durations set above.
    setup(*group);
    return group;
}

// The active effect is stored only by its identifier and is not added to the library, so it should
// also be in `effects`. Without one, ScreenState is left out altogether.
QVPlistDictionary settings(const std::vector<std::shared_ptr<TXEffectGroup>> &effects,
                           const std::shared_ptr<TXEffectGroup> &active)
{
    QVPlistArray library;
    for (const auto &effect : effects)
        library.append(effect->dictionary());
    QVPlistDictionary result{{QStringLiteral("TXEffectGroups"), library},
                             {QStringLiteral("EffectActive"), true},
                             {QStringLiteral("ApplyToColorProfile"), false}};
    if (active) {
        // The date lies a minute back, so it is already past when a program started next reads it.
        result.insert(QStringLiteral("ScreenState"),
                      QVPlistDictionary{{QStringLiteral("AllScreens"),
                                         QVPlistDictionary{{QStringLiteral("GroupIdentifier"), active->identifier()},
                                                           {QStringLiteral("Active"), true},
                                                           {QStringLiteral("Date"), QVPlistValue::fromDate(now() - 60)}}}});
    }
    return result;
}

std::vector<std::uint32_t> displays(const QProcessEnvironment &environment)
{
    const Result result = ctl({QStringLiteral("displays"), QStringLiteral("--format"), QStringLiteral("json")},
                              environment);
    std::vector<std::uint32_t> list;
    if (result.exitCode != 0)
        return list;
    // With false as the third argument a parse error gives a discarded value instead of an
    // exception; that value is no array, so the list stays empty.
    const auto json = nlohmann::json::parse(result.out.toStdString(), nullptr, false);
    if (!json.is_array())
        return list;
    for (const auto &display : json)
        list.push_back(display.value("id", 0u));
    return list;
}

namespace {
// All or nothing: text that fails a check gives an empty table rather than one filled in part.
QVGammaTable tableFromJSON(const QByteArray &text)
{
    QVGammaTable table;
    const auto json = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!json.is_object())
        return table;
    const auto count = json.value("sampleCount", 0u);
    const char *names[3] = {"red", "green", "blue"};
    // The count comes from another program's output and bounds the writes below, so it is checked
    // before a channel is touched.
    if (count == 0 || count > QVGammaTable::MaxSamples)
        return table;
    for (int c = 0; c < 3; ++c) {
        const auto &entries = json[names[c]];
        // The length must match exactly: with a sampleCount of 256, an array of 255 entries
        // rejects the whole table.
        if (!entries.is_array() || entries.size() != count)
            return QVGammaTable();
        // JSON has no NaN, and nlohmann writes one as null. Turning an entry that is no number
        // back into NaN lets tableDistance() report it instead of taking it for 0.
        for (std::uint32_t i = 0; i < count; ++i)
            table.channel(c)[i] = entries[i].is_number() ? entries[i].get<float>() : NAN;
    }
    table.sampleCount = count;
    return table;
}
} // namespace

QVGammaTable shownTable(std::uint32_t display, const QProcessEnvironment &environment)
{
    const Result result = ctl({QStringLiteral("gamma"), QStringLiteral("--display"), QString::number(display),
                               QStringLiteral("--format"), QStringLiteral("json")},
                              environment);
    return result.exitCode == 0 ? tableFromJSON(result.out) : QVGammaTable();
}

// The options go between the command and its format. An empty list gives the table without any
// effect, which SetUp keeps as m_identity.
QVGammaTable effectTable(const QStringList &effectOptions, const QProcessEnvironment &environment)
{
    const Result result =
        ctl(QStringList{QStringLiteral("table")} + effectOptions + QStringList{QStringLiteral("--format"),
                                                                              QStringLiteral("json")},
            environment);
    return result.exitCode == 0 ? tableFromJSON(result.out) : QVGammaTable();
}

double tableDistance(const QVGammaTable &a, const QVGammaTable &b)
{
    // Two empty tables are also infinitely far apart; otherwise two failed reads would pass as a
    // perfect match.
    if (a.sampleCount != b.sampleCount || a.sampleCount == 0)
        return std::numeric_limits<double>::infinity();
    double distance = 0;
    for (int c = 0; c < 3; ++c) {
        for (std::uint32_t i = 0; i < a.sampleCount; ++i) {
            const double d = std::fabs(double(a.channel(c)[i]) - double(b.channel(c)[i]));
            // Written as a negation because every comparison with NaN is false: the branch is
            // taken for a larger difference and for NaN alike. With a distance of 0.002, a d of
            // 0.01 raises it to 0.01, a d of 0.001 changes nothing, and NaN makes it infinite for
            // good.
            if (!(d <= distance))
                distance = std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
        }
    }
    return distance;
}

bool busNameOwned(const QString &name)
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // There is no interface when the test process has no connection to the session bus.
    if (!bus)
        return false;
    const QDBusReply<bool> owned = bus->isServiceRegistered(name);
    return owned.isValid() && owned.value();
}

bool rootPropertySet(const QString &property, const QProcessEnvironment &environment)
{
    const Result result = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"), property},
                              environment);
    // The text decides, not only the exit status: xprop prints "NAME = value" for a property that
    // is set and a line without " = " for one that is not.
    return result.exitCode == 0 && result.out.contains(" = ");
}

bool outputPropertySet(const QString &output, const QString &property, const QProcessEnvironment &environment)
{
    const Result result = run(QStringLiteral("xrandr"), {QStringLiteral("--prop")}, environment);
    bool inOutput = false;
    for (const QByteArray &line : result.out.split('\n')) {
        // Unindented lines begin a new section, such as "DUMMY0 connected ..."; the indented lines
        // after it belong to that output. The added space keeps "DUMMY1" from matching "DUMMY10",
        // as the colon below keeps "_ICC_PROFILE" from matching "_ICC_PROFILE_1".
        if (!line.startsWith('\t') && !line.startsWith(' '))
            inOutput = line.startsWith(output.toLatin1() + ' ');
        else if (inOutput && line.trimmed().startsWith(property.toLatin1() + ':'))
            return true;
    }
    return false;
}

qint64 busNameOwnerPid(const QString &name)
{
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().interface()->servicePid(name);
    return reply.isValid() ? reply.value() : 0;
}

bool xdotool(const QStringList &arguments, const QProcessEnvironment &environment)
{
    return run(QStringLiteral("xdotool"), arguments, environment).exitCode == 0;
}

QProcessEnvironment accessibleEnvironment(QProcessEnvironment environment)
{
    // The parameter is a copy, so the caller's own environment stays unchanged.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    return environment;
}

std::optional<std::array<int, 4>> accessibleExtents(const QString &name)
{
    return tenebrixAccessibleExtents(name);
}

std::vector<std::array<int, 4>> visibleWindows(const QStringList &criteria, const QProcessEnvironment &environment)
{
    std::vector<std::array<int, 4>> rects;
    // The exit code is not looked at: a search without a match prints no ids and gives an empty
    // list.
    const Result found = run(QStringLiteral("xdotool"),
                             QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} + criteria,
                             environment);
    for (const QByteArray &id : found.out.split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        const Result shape = run(QStringLiteral("xdotool"),
                                 {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                  QString::fromLatin1(id.trimmed())},
                                 environment);
        // Filled from lines such as "WIDTH=640". Reading a missing key gives 0, so a window that
        // closes between the search and this query appears as {0, 0, 0, 0}.
        std::map<QByteArray, int> values;
        for (const QByteArray &line : shape.out.split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                values[line.left(equals)] = line.mid(equals + 1).toInt();
        }
        rects.push_back({values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]});
    }
    return rects;
}

std::vector<std::array<int, 4>> monitorRects(const QProcessEnvironment &environment)
{
    // " 0: +*DUMMY0 1024/271x768/203+0+0  DUMMY0"
    static const QRegularExpression geometry(QStringLiteral(R"((\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+))"));
    std::vector<std::array<int, 4>> rects;
    const Result listed = run(QStringLiteral("xrandr"), {QStringLiteral("--listactivemonitors")}, environment);
    for (const QByteArray &line : listed.out.split('\n')) {
        // The pattern captures width, height, x, y, while the result wants x, y first. The sample
        // line above gives {0, 0, 1024, 768}; the heading line with the number of monitors does
        // not match.
        const QRegularExpressionMatch match = geometry.match(QString::fromLatin1(line));
        if (match.hasMatch())
            rects.push_back({match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                             match.captured(2).toInt()});
    }
    return rects;
}

Application::Application(const QProcessEnvironment &environment)
    : m_environment(environment)
{
    m_process.setProcessEnvironment(environment);
    // Both streams go into one, so output() returns errors and normal output in the order they
    // arrived.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

Application::~Application()
{
    if (m_process.state() != QProcess::NotRunning) {
        // The polite way first, so the application can restore the displays itself; it is killed
        // only if it still runs after terminate() has given up.
        terminate();
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

// `log` must not be null; it is written only on failure. The wait looks at the bus name and not at
// who owns it, so an earlier instance must have released the name before this is called.
bool Application::start(std::string *log, const QStringList &arguments)
{
    m_process.start(binary("tenebrix-pro"), arguments);
    if (!m_process.waitForStarted()) {
        *log = "tenebrix-pro did not start: " + m_process.errorString().toStdString();
        return false;
    }
    // An early exit also ends the wait, so a crash at startup fails at once; the state check after
    // the wait then tells the two outcomes apart.
    const bool owned = waitFor([this] {
        return m_process.state() != QProcess::Running || busNameOwned(QStringLiteral("org.tenebrix.Tenebrix.Pro"));
    }) && m_process.state() == QProcess::Running;
    if (!owned)
        *log = "tenebrix-pro did not take its bus name; its output:\n" + output().toStdString();
    return owned;
}

bool Application::terminate()
{
    // An application that has already ended is judged by how it ended, so a crash before this call
    // gives false.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    // After 30 seconds this returns false with the process still running; the destructor does the
    // killing.
    if (!m_process.waitForFinished(30000))
        return false;
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

// Takes the text out of the buffer: a second call returns only what has arrived since the first.
QByteArray Application::output()
{
    return m_process.readAll();
}

// The skips and asserts here leave only this function. A derived SetUp must check IsSkipped() and
// HasFatalFailure() before it goes on, as it would otherwise use members that were not set.
void DisplayTest::SetUp()
{
    if (!haveTestSession())
        GTEST_SKIP() << "needs the test session (scripts/with-test-session)";
    if (!QFile::exists(binary("tenebrixctl")))
        GTEST_SKIP() << "tenebrixctl is not built";
    // Runs with the plain environment, since there is no home yet and env() would dereference a
    // null m_home.
    const QByteArray commands =
        run(binary("tenebrixctl"), {QStringLiteral("--help")}, QProcessEnvironment::systemEnvironment()).out;
    // The line break, indent and trailing space match a command's own entry in the help, not a
    // mention of the word elsewhere in the text.
    for (const char *command : {"\n  displays ", "\n  gamma ", "\n  apply ", "\n  reset "}) {
        if (!commands.contains(command))
            GTEST_SKIP() << "this tenebrixctl has no" << command + 2 << "command yet";
    }
    m_home = std::make_unique<Home>();
    if (gnomeDisplays()) {
#ifdef TENEBRIX_TEST_MUTTER_PATH
        // Two outputs of other gamma lengths than the X server's.
        m_mutter = std::make_unique<QProcess>();
        m_mutter->setProcessChannelMode(QProcess::ForwardedChannels);
        m_mutter->start(QStringLiteral(TENEBRIX_TEST_MUTTER_PATH),
                        {QStringLiteral("--output"), QStringLiteral("DP-1,gamma=1024,serial=1"), QStringLiteral("--output"),
                         QStringLiteral("HDMI-1,gamma=256,serial=2")});
        // The commands below talk to this service, so it has to own its name before the first of
        // them runs.
        ASSERT_TRUE(waitFor([] { return busNameOwned(QStringLiteral("org.gnome.Mutter.DisplayConfig")); }))
            << "the stand-in for GNOME's display service did not start";
#else
        GTEST_SKIP() << "the stand-in for GNOME's display service is not built";
#endif
    }
    const Result listed = ctl({QStringLiteral("displays")}, env());
    if (listed.err.contains("this build has no X11 display server"))
        GTEST_SKIP() << "this build has no X11 display server";
    ASSERT_EQ(listed.exitCode, 0) << listed.text();
    m_displays = displays(env());
    ASSERT_EQ(m_displays.size(), 2u) << "the test session connects DUMMY0 and DUMMY1";
    // An effect may be left over from an earlier test or a killed program; without this reset the
    // comparison at the end would fail for a reason that has nothing to do with this test.
    ASSERT_EQ(ctl({QStringLiteral("reset")}, env()).exitCode, 0);
    m_identity = effectTable({}, env());
    ASSERT_EQ(m_identity.sampleCount, 256u);
    // Proves the starting point, so a later difference from m_identity comes from the test itself.
    for (std::uint32_t display : m_displays)
        ASSERT_LT(tableDistance(shownTable(display, env()), m_identity), kTableTolerance);
}

void DisplayTest::TearDown()
{
    // TearDown also runs after a skipped SetUp, when there may be no home. The reset comes before
    // the display service is stopped, because it needs that service.
    if (m_home)
        ctl({QStringLiteral("reset")}, env());
    if (m_mutter) {
        m_mutter->kill();
        m_mutter->waitForFinished();
        // The bus may drop the name slightly after the process has ended. Without this wait the
        // next SetUp could take the old owner for its own new service.
        waitFor([] { return !busNameOwned(QStringLiteral("org.gnome.Mutter.DisplayConfig")); });
    }
}

} // namespace e2e
