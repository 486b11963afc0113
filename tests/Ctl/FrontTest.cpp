// tenebrixctl's front: the control commands against a stand-in for the running application on a
// private bus, their errors, usage mistakes, and the hand-off of every other command to the engine.
#include "CtlRun.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The tests start the built tenebrixctl as a child process and check its exit status, its output
// and the calls it made. The fixture owns a private dbus-daemon, and the object that answers for
// the application lives in the test process itself, so the test's event loop must turn while the
// child runs. Answers go out from that object's fields through the D-Bus operators below, and each
// incoming call is noted as text in `calls`. A test that wants answers calls startStandIn() before
// run().
const QString kEngine = QFileInfo(QStringLiteral(TENEBRIXCTL_PATH)).absolutePath() + QStringLiteral("/tenebrixctl-engine");

// One entry of the ListEffects() answer. On the bus it is the structure (ssis), in the order of
// the fields.
struct StandInEffect
{
    QString identifier;
    QString name;
    // 1 is on, 0 is off and -1 is mixed, as the expected output of `list` spells out.
    int state = 0;
    // Left empty, it is expected as "-" in the table and as null in JSON.
    QString hotKey;
};

// One entry of the Displays() answer, the structure (usss) on the bus. `effect` holds an effect's
// identifier, not its name, so the client has to look the name up in the ListEffects() answer.
struct StandInDisplay
{
    uint id = 0;
    QString name;
    QString effect;
    // When set, the display did not take `effect`: it then counts under refusedBy instead of
    // shownOn.
    QString refusal;
};

} // namespace

// Qt's macro has to stand outside any namespace, which is why the unnamed one is closed before it
// and opened again further down.
Q_DECLARE_METATYPE(StandInEffect)
Q_DECLARE_METATYPE(StandInDisplay)

QDBusArgument &operator<<(QDBusArgument &argument, const StandInDisplay &display)
{
    argument.beginStructure();
    // The order written here is the signature the client sees. Swapping two fields of different
    // types, or leaving one out, changes (usss) and the client no longer gets the structure it
    // expects.
    argument << display.id << display.name << display.effect << display.refusal;
    argument.endStructure();
    return argument;
}

// Qt registers a type for D-Bus with both directions, so the reading operator is needed although
// these tests only send the structure. It must read in the order the other one writes.
const QDBusArgument &operator>>(const QDBusArgument &argument, StandInDisplay &display)
{
    argument.beginStructure();
    argument >> display.id >> display.name >> display.effect >> display.refusal;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const StandInEffect &effect)
{
    argument.beginStructure();
    // Gives (ssis); the int between the strings is what carries the -1 of a mixed effect.
    argument << effect.identifier << effect.name << effect.state << effect.hotKey;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, StandInEffect &effect)
{
    argument.beginStructure();
    argument >> effect.identifier >> effect.name >> effect.state >> effect.hotKey;
    argument.endStructure();
    return argument;
}

// The application's control interface as tenebrixctl sees it: it notes every call and answers
// from what the test set.
class ControlStandIn : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tenebrix.Tenebrix.Control")

public:
    // Calls in the order they arrived, each as "Method(argument)". Tests compare the whole list,
    // so an extra, missing or reordered call fails them.
    QStringList calls;
    bool effectActive = true;
    QList<StandInEffect> effects;
    QString backEnd = QStringLiteral("Wayland, wlroots gamma control");
    QList<StandInDisplay> displays;
    // What Adjust() answers: the identifier of the adjusted effect, Night by default. Empty means
    // that nothing was adjusted, which tenebrixctl reports as an error.
    QString adjusted = QStringLiteral("6F1C2A10-0000-4000-8000-000000000001");
    // Stays set until a test resets it, so a case that sets it affects the cases after it.
    bool listAnswersWrongly = false;

public slots:
    // The slots are exported under their C++ names, so these names and their capitals are the
    // D-Bus method names.
    QList<StandInEffect> ListEffects()
    {
        calls << QStringLiteral("ListEffects()");
        if (listAnswersWrongly) {
            // Tells Qt not to send the return value as the reply. Without it the caller would be
            // sent a second reply besides the string sent by hand on the next line.
            setDelayedReply(true);
            connection().send(message().createReply(QStringLiteral("not a list")));
        }
        return effects;
    }
    // Qt D-Bus turns the non-const reference parameters into output arguments, so one reply
    // carries the list, then the back end's name, then the reason for an empty list.
    QList<StandInDisplay> Displays(QString &backEndName, QString &emptyReason)
    {
        calls << QStringLiteral("Displays()");
        backEndName = backEnd;
        // The reason is filled in only for an empty list; `status` prints it after "No display
        // shows anything:".
        if (displays.isEmpty())
            emptyReason = QStringLiteral("the compositor lists no output");
        return displays;
    }
    bool IsEffectActive()
    {
        calls << QStringLiteral("IsEffectActive()");
        return effectActive;
    }
    void SetEffectActive(bool active) { calls << QStringLiteral("SetEffectActive(%1)").arg(active ? "true" : "false"); }
    void ToggleEffect(const QString &effect) { changeEffect(QStringLiteral("ToggleEffect"), effect); }
    void ActivateEffect(const QString &effect) { changeEffect(QStringLiteral("ActivateEffect"), effect); }
    void DeactivateEffect(const QString &effect) { changeEffect(QStringLiteral("DeactivateEffect"), effect); }
    void Quit() { calls << QStringLiteral("Quit()"); }
    QString Adjust(const QString &adjustment)
    {
        calls << QStringLiteral("Adjust(%1)").arg(adjustment);
        return adjusted;
    }

private:
    // Not a slot, so it is not exported. The call is noted before the name is checked, so a
    // refused call is recorded too. For "Missing" the error reply takes the place of the normal
    // empty one, and its text is what tenebrixctl is expected to print.
    void changeEffect(const QString &method, const QString &effect)
    {
        calls << method + QStringLiteral("(%1)").arg(effect);
        if (effect == QLatin1String("Missing"))
            sendErrorReply(QStringLiteral("org.tenebrix.Tenebrix.Error.UnknownEffect"),
                           QStringLiteral("No effect is named or identified \"%1\".").arg(effect));
    }
};

namespace {

// A session bus of the test's own, so that nothing else on it answers for the application.
class PrivateBus
{
public:
    PrivateBus()
    {
        // --nofork keeps the daemon as the direct child, so that terminate() reaches it, and
        // --print-address=1 writes the address to standard output, where it is read back. If the
        // start or the 10 second wait fails, the address stays empty and SetUp() stops the test.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Qt keeps connections by name for the whole process, and every PrivateBus uses the same
        // name. Without this, the next test would be handed the connection to this test's ended
        // daemon.
        QDBusConnection::disconnectFromBus(QStringLiteral("front-test"));
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
    const QString &address() const { return m_address; }
    QDBusConnection connection() const
    {
        // The first call opens the connection; later calls with the same name return that one.
        return QDBusConnection::connectToBus(m_address, QStringLiteral("front-test"));
    }

private:
    QProcess m_daemon;
    QString m_address;
};

// GoogleTest builds a new fixture for each test, so the bus, the home folder and the answers start
// afresh, while changes made in one case of a table last for the rest of that test. The bus is
// declared first and so goes last, after the object registered on it.
class FrontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both the structures and their lists must be registered before a call comes in, since the
        // slots return the lists.
        qDBusRegisterMetaType<StandInEffect>();
        qDBusRegisterMetaType<QList<StandInEffect>>();
        qDBusRegisterMetaType<StandInDisplay>();
        qDBusRegisterMetaType<QList<StandInDisplay>>();
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // a bus.
        ASSERT_FALSE(m_bus.address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(m_home.isValid());
        // One effect for each state. Only Night has a hot key, and "Dim Ünter" checks that a
        // non-ASCII name survives the arguments, the bus and the output.
        m_standIn.effects = {{QStringLiteral("6F1C2A10-0000-4000-8000-000000000001"), QStringLiteral("Night"), 1,
                              QStringLiteral("Ctrl+Alt+N")},
                             {QStringLiteral("6F1C2A10-0000-4000-8000-000000000002"), QStringLiteral("Dim Ünter"), -1},
                             {QStringLiteral("6F1C2A10-0000-4000-8000-000000000003"), QStringLiteral("Reading"), 0}};
        // One display shows Night, one refused it, one shows nothing.
        m_standIn.displays = {{1, QStringLiteral("DP-1"), QStringLiteral("6F1C2A10-0000-4000-8000-000000000001"), {}},
                              {2, QStringLiteral("HDMI-A-1"), QStringLiteral("6F1C2A10-0000-4000-8000-000000000001"),
                               QStringLiteral("another program controls it")},
                              {3, QStringLiteral("eDP-1"), {}, {}}};
    }

    // Takes the application's place on the bus.
    void startStandIn()
    {
        QDBusConnection bus = m_bus.connection();
        // Case tables call this repeatedly. Once the name is taken there is nothing to do, and
        // registering the object at the same path again would fail.
        if (bus.interface() && bus.interface()->isServiceRegistered(QStringLiteral("org.tenebrix.Tenebrix.Pro")))
            return;
        ASSERT_TRUE(bus.isConnected());
        // The object is registered before the name, so a client that sees the name also finds the
        // object.
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/tenebrix/Tenebrix/Pro"), &m_standIn,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.tenebrix.Tenebrix.Pro")));
    }

    // Runs tenebrixctl (or another program) on the private bus while the stand-in answers.
    CtlRun run(const QStringList &arguments, const QString &program = QStringLiteral(TENEBRIXCTL_PATH))
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        // The home, configuration and cache folders all lie in the temporary folder, so commands
        // that write settings leave the user's own alone.
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path() + QStringLiteral("/cache"));
        process.setProcessEnvironment(environment);
        // The child waits for answers that this very thread has to give. A blocking
        // waitForFinished() would keep the calls from being delivered, and both sides would wait
        // until the timeout.
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // A program that cannot be started emits errorOccurred but not finished, so both signals
        // end the loop.
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        process.start(program, arguments);
        loop.exec();
        CtlRun result;
        // Still running here means that the 30 seconds ran out. The child is killed and waited
        // for, and the result keeps its exit code of -1, which no test expects.
        if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << program.toStdString() << " did not finish normally";
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    PrivateBus m_bus;
    QTemporaryDir m_home;
    ControlStandIn m_standIn;
};

TEST_F(FrontTest, ControlCommandsCallTheApplicationAndSayWhatItAnswered)
{
    startStandIn();
    struct Case
    {
        QStringList arguments;
        QStringList calls;
        const char *out;
    };
    // In the `list` case, DP-1 and HDMI-A-1 both name Night's identifier. DP-1 has no refusal and
    // goes to shownOn; HDMI-A-1 has one and goes to refusedBy in JSON and to the "Not shown on"
    // line in the table.
    const Case cases[] = {
        {{"on"}, {"SetEffectActive(true)"}, ""},
        {{"off"}, {"SetEffectActive(false)"}, ""},
        {{"toggle", "Night"}, {"ToggleEffect(Night)"}, ""},
        {{"activate", "6F1C2A10-0000-4000-8000-000000000003"},
         {"ActivateEffect(6F1C2A10-0000-4000-8000-000000000003)"},
         ""},
        {{"deactivate", "Dim Ünter"}, {"DeactivateEffect(Dim Ünter)"}, ""},
        {{"adjust", "dim-darker"}, {"Adjust(dim-darker)"}, ""},
        {{"--display-server", "x11", "adjust", "cycle"}, {"Adjust(cycle)"}, ""},
        {{"quit"}, {"Quit()"}, ""},
        {{"list"},
         {"ListEffects()", "Displays()"},
         "STATE  IDENTIFIER                            HOT KEY         NAME\n"
         "on     6F1C2A10-0000-4000-8000-000000000001  Ctrl+Alt+N      Night\n"
         "mixed  6F1C2A10-0000-4000-8000-000000000002  -               Dim Ünter\n"
         "off    6F1C2A10-0000-4000-8000-000000000003  -               Reading\n"
         "Not shown on HDMI-A-1: another program controls it\n"},
        {{"list", "--format", "json"},
         {"ListEffects()", "Displays()"},
         "[\n"
         "  {\n"
         "    \"identifier\": \"6F1C2A10-0000-4000-8000-000000000001\",\n"
         "    \"name\": \"Night\",\n"
         "    \"state\": 1,\n"
         "    \"stateName\": \"on\",\n"
         "    \"shownOn\": [\n"
         "      \"DP-1\"\n"
         "    ],\n"
         "    \"refusedBy\": [\n"
         "      {\n"
         "        \"display\": \"HDMI-A-1\",\n"
         "        \"reason\": \"another program controls it\"\n"
         "      }\n"
         "    ],\n"
         "    \"hotKey\": \"Ctrl+Alt+N\"\n"
         "  },\n"
         "  {\n"
         "    \"identifier\": \"6F1C2A10-0000-4000-8000-000000000002\",\n"
         "    \"name\": \"Dim Ünter\",\n"
         "    \"state\": -1,\n"
         "    \"stateName\": \"mixed\",\n"
         "    \"shownOn\": [],\n"
         "    \"refusedBy\": [],\n"
         "    \"hotKey\": null\n"
         "  },\n"
         "  {\n"
         "    \"identifier\": \"6F1C2A10-0000-4000-8000-000000000003\",\n"
         "    \"name\": \"Reading\",\n"
         "    \"state\": 0,\n"
         "    \"stateName\": \"off\",\n"
         "    \"shownOn\": [],\n"
         "    \"refusedBy\": [],\n"
         "    \"hotKey\": null\n"
         "  }\n"
         "]\n"},
        {{"status"},
         {"IsEffectActive()", "ListEffects()", "Displays()"},
         "Tenebrix Pro is running on Wayland, wlroots gamma control; effects are on.\n"
         "  on: Night\n"
         "  mixed: Dim Ünter\n"
         "Displays:\n"
         "  DP-1: shows Night\n"
         "  HDMI-A-1: refused Night: another program controls it\n"
         "  eDP-1: shows no effect\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // The same object serves all cases, so calls of the previous one must go first.
        m_standIn.calls.clear();
        const CtlRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(m_standIn.calls, c.calls);
        EXPECT_EQ(result.out.toStdString(), c.out);
        EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    }

    // No effect at all, the effects switched off, and no display.
    m_standIn.effects.clear();
    m_standIn.displays.clear();
    m_standIn.effectActive = false;
    EXPECT_EQ(run({"status"}).out.toStdString(),
              "Tenebrix Pro is running on Wayland, wlroots gamma control; effects are off.\n"
              "No display shows anything: the compositor lists no output.\n");
    // With no effects the table keeps its heading, and JSON is still a valid empty array.
    EXPECT_EQ(run({"list"}).out.toStdString(), "STATE  IDENTIFIER                            HOT KEY         NAME\n");
    EXPECT_EQ(run({"list", "--format", "json"}).out.toStdString(), "[]\n");
}

TEST_F(FrontTest, FailuresAreSaidWithExitStatusOne)
{
    struct Case
    {
        const char *name;
        bool running; // whether the stand-in is on the bus (from the first case that says so on)
        std::function<void(ControlStandIn &)> arrange;
        QStringList arguments;
        const char *said; // the whole of stderr
    };
    const auto asIs = [](ControlStandIn &) {};
    const Case cases[] = {
        {"not running: status", false, asIs, {"status"}, "tenebrixctl: Tenebrix Pro is not running\n"},
        {"not running: adjust", false, asIs, {"adjust", "dim-darker"}, "tenebrixctl: Tenebrix Pro is not running\n"},
        {"not running: quit", false, asIs, {"quit"}, "tenebrixctl: Tenebrix Pro is not running\n"},
        {"the application's own error", true, asIs, {"toggle", "Missing"},
         "tenebrixctl: No effect is named or identified \"Missing\".\n"},
        {"nothing to adjust", true, [](ControlStandIn &s) { s.adjusted.clear(); }, {"adjust", "invert"},
         "tenebrixctl: no effect is on, so there is nothing to adjust\n"},
        {"an answer of the wrong kind", true, [](ControlStandIn &s) { s.listAnswersWrongly = true; }, {"list"},
         "tenebrixctl: Tenebrix Pro answered with something other than a list of effects\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.running)
            startStandIn();
        c.arrange(m_standIn);
        const CtlRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.toStdString(), c.said);
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }
}

TEST_F(FrontTest, WithoutASessionBusTheControlCommandsSaySo)
{
    for (const QString &address : {QStringLiteral("unix:path=") + m_home.path() + QStringLiteral("/no-bus"), QString()}) {
        SCOPED_TRACE(address.toStdString());
        // run() would set the private bus's address, so the process is set up here. Nothing in
        // this test has to answer it, so a blocking wait will do.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        if (address.isEmpty()) {
            environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
            // With no address set, a client may still look for a socket named "bus" in the runtime
            // folder. Pointing that at the temporary folder keeps the user's real session bus from
            // being found.
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        }
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TENEBRIXCTL_PATH), {QStringLiteral("status")});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 1);
        // Only the start is compared, because the reason after the colon comes from the failed
        // connection and may differ between the two addresses.
        EXPECT_TRUE(process.readAllStandardError().startsWith(
            "tenebrixctl: cannot reach the session bus, so Tenebrix Pro cannot be asked: "));
    }
}

// A mistake on the command line is said before anything is asked, and exits 2.
TEST_F(FrontTest, UsageMistakesAskNothing)
{
    startStandIn();
    // In turn: a missing effect, one effect too many, a stray word, an unknown format, an unknown
    // adjustment, an unknown option and an option without its value.
    const QStringList cases[] = {
        {"toggle"}, {"activate", "Night", "Reading"}, {"on", "now"}, {"list", "--format", "xml"},
        {"adjust", "darker"}, {"status", "--verbose"}, {"quit", "--display-server"},
    };
    for (const QStringList &arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const CtlRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.endsWith(QStringLiteral("Run 'tenebrixctl --help' for the commands and their options.\n")))
            << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
    // The list is never cleared in the loop, so this one check covers all the cases.
    EXPECT_TRUE(m_standIn.calls.isEmpty()) << m_standIn.calls.join(QLatin1Char(' ')).toStdString();
}

// Every other command is the engine's: what it prints and its exit status are the command's.
TEST_F(FrontTest, OtherCommandsAreTheEngines)
{
    const QStringList cases[] = {
        {"table", "--dim", "-0.5", "--format", "json"},
        {"--display-server", "simulated", "displays"},
        {"profile", "show", m_home.path() + QStringLiteral("/none.icc")},
        {"location", "set", "91", "0"},
    };
    for (const QStringList &arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        // Both programs run with the same arguments and environment, so a difference in the
        // results comes from the front.
        const CtlRun front = run(arguments);
        const CtlRun engine = run(arguments, kEngine);
        EXPECT_EQ(front.exitCode, engine.exitCode);
        EXPECT_EQ(front.out, engine.out);
        EXPECT_EQ(front.err, engine.err);
        // Two silent runs would compare equal, so at least one stream must hold something.
        EXPECT_FALSE(front.out.isEmpty() && front.err.isEmpty());
    }
    // The engine leaves what the front runs to it.
    const CtlRun engine = run({"status"}, kEngine);
    EXPECT_EQ(engine.exitCode, 2);
    EXPECT_EQ(engine.err.toStdString(), "tenebrixctl: 'status' is run by tenebrixctl itself\n");
}

// Installed, the engine lies in the package's private folder, and the commands it runs find the
// programs of the package's bin folder, not its own.
TEST_F(FrontTest, InstalledFrontFindsItsEngineInThePrivateFolder)
{
    const QString bin = m_home.path() + QStringLiteral("/usr/bin");
    // The macro is the engine folder's path relative to bin. cleanPath() resolves any ".." in it,
    // so that the path matches the one expected in the error message below.
    const QString privateFolder = QDir::cleanPath(bin + QStringLiteral("/" TENEBRIX_ENGINE_FROM_BIN));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(privateFolder));
    // QFile::copy() carries the permissions over, so the copy can be run.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TENEBRIXCTL_PATH), bin + QStringLiteral("/tenebrixctl")));
    QFile launcher(bin + QStringLiteral("/tenebrix-launcher"));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    // An empty file with the execute bit is enough, as the test only looks for its path in the
    // autostart entry.
    launcher.setPermissions(launcher.permissions() | QFile::ExeOwner);
    launcher.close();
    // The private folder exists but is still empty, so the front gets as far as starting the
    // engine and must name the full path it tried.
    const CtlRun withoutEngine = run({"login", "on"}, bin + QStringLiteral("/tenebrixctl"));
    EXPECT_EQ(withoutEngine.exitCode, 1);
    EXPECT_EQ(withoutEngine.err.toStdString(),
              "tenebrixctl: cannot start " + (privateFolder + QStringLiteral("/tenebrixctl-engine")).toStdString() +
                  ": No such file or directory\n");
    // What the front answers itself needs no engine.
    EXPECT_EQ(run({"--help"}, bin + QStringLiteral("/tenebrixctl")).exitCode, 0);
    EXPECT_EQ(run({"table", "--help"}, bin + QStringLiteral("/tenebrixctl")).exitCode, 0);
    // Status 2 and not 1, with no engine there: the front itself notices that --dim lacks its
    // value before it tries to start anything.
    EXPECT_EQ(run({"table", "--dim"}, bin + QStringLiteral("/tenebrixctl")).exitCode, 2);

    ASSERT_TRUE(QFile::copy(kEngine, privateFolder + QStringLiteral("/tenebrixctl-engine")));
    const CtlRun result = run({"login", "on"}, bin + QStringLiteral("/tenebrixctl"));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // run() sets XDG_CONFIG_HOME to "config" in the temporary home, so the autostart entry is
    // written here.
    QFile entry(m_home.path() + QStringLiteral("/config/autostart/org.tenebrix.Tenebrix.Launcher.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The engine runs from the private folder, yet the entry must name the launcher in bin; a path
    // built from the engine's own folder would fail here.
    EXPECT_TRUE(entry.readAll().contains("Exec=" + bin.toUtf8() + "/tenebrix-launcher"));
}

} // namespace

#include "FrontTest.moc"
