// The programs against the real compositors of a Debian desktop, where they run in the test
// session: weston (no gamma control for programs), sway (gamma control, which its headless
// outputs refuse) and mutter (GNOME's display service: on the test Xorg, nested in it, headless).
// Each test skips, saying why, when its compositor is not installed or does not start here; what
// the real ones cannot show (gamma on a Wayland output, hot-plug) the stand-ins' tests show.
#include "E2ESupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

using namespace e2e;

namespace {

const QString kDisplayConfig = QStringLiteral("org.gnome.Mutter.DisplayConfig");

class RealDesktops : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveTestSession() || simulatedDisplays() || gnomeDisplays())
            GTEST_SKIP() << "needs the test session (scripts/with-test-session)";
        if (!QFile::exists(binary("tenebrixctl")))
            GTEST_SKIP() << "tenebrixctl is not built";
        ASSERT_TRUE(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_home = std::make_unique<Home>();
    }

    void TearDown() override
    {
        if (m_compositor.state() != QProcess::NotRunning) {
            m_compositor.terminate();
            if (!m_compositor.waitForFinished(10000)) {
                m_compositor.kill();
                m_compositor.waitForFinished();
            }
        }
        waitFor([] { return !busNameOwned(kDisplayConfig); });
        // The test Xorg's own tables back for the tests after this one.
        if (m_home)
            ctl({QStringLiteral("reset")}, x11());
    }

    // The programs' environment in a Wayland session of the compositor at this socket.
    QProcessEnvironment wayland(const QString &socket) const
    {
        QProcessEnvironment environment = m_home->environment();
        environment.remove(QStringLiteral("TENEBRIX_DISPLAY_SERVER"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        return environment;
    }
    QProcessEnvironment gnome() const
    {
        QProcessEnvironment environment = m_home->environment();
        environment.insert(QStringLiteral("TENEBRIX_DISPLAY_SERVER"), QStringLiteral("gnome"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        return environment;
    }
    QProcessEnvironment x11() const { return m_home->environment(); }

    // Starts the compositor and waits for `ready`; false (the test then skips) with what it said.
    bool startCompositor(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                         const std::function<bool()> &ready, std::string *why)
    {
        // The compositor is the machine's, and so are its data (GSettings schemas and the like);
        // the tests' programs see only the build's.
        QProcessEnvironment own = environment;
        own.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
        m_compositor.setProcessEnvironment(own);
        m_compositor.setProcessChannelMode(QProcess::MergedChannels);
        m_compositor.start(program, arguments);
        if (!m_compositor.waitForStarted()) {
            *why = program.toStdString() + " did not start";
            return false;
        }
        if (waitFor([&] { return ready() || m_compositor.state() == QProcess::NotRunning; }) && ready())
            return true;
        *why = program.toStdString() + " did not come up: " + m_compositor.readAll().right(2000).toStdString();
        return false;
    }

    // A socket the compositor made in the runtime folder.
    QString waylandSocket() const
    {
        for (const QString &name : QDir(m_runtime.path()).entryList(QDir::System | QDir::Files)) {
            if (!name.endsWith(QLatin1String(".lock")) && !name.startsWith(QLatin1String("sway-ipc"))
                && QFile::exists(m_runtime.path() + QLatin1Char('/') + name + QStringLiteral(".lock")))
                return name;
        }
        return {};
    }

    // sway, headless, with one output; false (the test then skips) with the reason.
    bool startSway(std::string *why)
    {
        const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
        if (sway.isEmpty()) {
            *why = "sway is not installed (scripts/install-deps installs it)";
            return false;
        }
        QFile config(m_runtime.path() + QStringLiteral("/sway-config"));
        if (!config.open(QIODevice::WriteOnly)) {
            *why = "cannot write sway's configuration";
            return false;
        }
        config.close();
        // sway will not run as root: then it runs as nobody, in a runtime folder of nobody's.
        uid_t uid = ::getuid();
        gid_t gid = ::getgid();
        if (uid == 0) {
            const passwd *nobody = ::getpwnam("nobody");
            if (!nobody) {
                *why = "sway will not run as root, and there is no user nobody to run it as";
                return false;
            }
            uid = nobody->pw_uid;
            gid = nobody->pw_gid;
            const QByteArray path = QFile::encodeName(m_runtime.path());
            if (::chown(path.constData(), uid, gid) != 0) {
                *why = std::string("cannot give the runtime folder to nobody: ") + std::strerror(errno);
                return false;
            }
        }
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("HOME"), m_runtime.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        environment.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QStringLiteral("1"));
        environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        if (uid != ::getuid()) {
            m_compositor.setChildProcessModifier([uid, gid] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                    ::_exit(126);
            });
        }
        return startCompositor(sway, {QStringLiteral("-c"), config.fileName()}, environment,
                               [&] { return !waylandSocket().isEmpty(); }, why);
    }

    bool compositorRuns() { return m_compositor.state() == QProcess::Running; }

    // Mutter takes the test Xorg over (its window manager, its input focus), which the other tests
    // of a shared session would feel.
    static bool sessionOfItsOwn() { return qEnvironmentVariable("TENEBRIX_SESSION_OF_ITS_OWN") == QLatin1String("1"); }

    QTemporaryDir m_runtime;
    std::unique_ptr<Home> m_home;
    QProcess m_compositor;
};

QString installed(const char *program)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(program));
}

TEST_F(RealDesktops, WestonIsSaidToLetNoProgramChangeGamma)
{
    const QString weston = installed("weston");
    if (weston.isEmpty())
        GTEST_SKIP() << "weston is not installed (scripts/install-deps installs it)";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    std::string why;
    if (!startCompositor(weston,
                         {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=tenebrix-weston"),
                          QStringLiteral("--idle-time=0")},
                         environment, [&] { return !waylandSocket().isEmpty(); }, &why))
        GTEST_SKIP() << why;

    for (const QStringList &command : {QStringList{QStringLiteral("displays")},
                                       QStringList{QStringLiteral("apply"), QStringLiteral("--invert"), QStringLiteral("--hold")}}) {
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        const Result result = ctl(command, wayland(QStringLiteral("tenebrix-weston")), 30000);
        EXPECT_EQ(result.exitCode, 1) << result.text();
        EXPECT_TRUE(result.err.contains("does not let programs change display gamma tables")) << result.text();
    }
    EXPECT_TRUE(compositorRuns());
}

TEST_F(RealDesktops, SwaysHeadlessOutputsRefuseAndSaySo)
{
    std::string why;
    if (!startSway(&why))
        GTEST_SKIP() << why;
    const QProcessEnvironment session = wayland(waylandSocket());

    const Result listed = ctl({QStringLiteral("displays")}, session, 30000);
    EXPECT_EQ(listed.exitCode, 0) << listed.text();
    EXPECT_TRUE(listed.out.startsWith("Back end: Wayland, wlroots gamma control\n")) << listed.text();
    EXPECT_TRUE(listed.out.contains("\nHEADLESS-1 (headless headless) refuses gamma tables: the compositor refused "
                                    "gamma control"))
        << listed.text();

    // Nothing took the effect: a failure, naming the output, and no hold.
    const Result applied = ctl({QStringLiteral("apply"), QStringLiteral("--invert"), QStringLiteral("--hold")}, session, 30000);
    EXPECT_EQ(applied.exitCode, 1) << applied.text();
    EXPECT_TRUE(applied.err.contains("HEADLESS-1 (headless headless) refused the effect")) << applied.text();
    EXPECT_TRUE(applied.err.contains("did not take the effect")) << applied.text();
    EXPECT_TRUE(compositorRuns());
}

// A Wayland session without Xwayland, as sway can run: no X server to draw on, so the application
// runs on Qt's Wayland platform, says which back end it uses, and ends cleanly when asked.
TEST_F(RealDesktops, WithoutXwaylandTheApplicationRunsOnWayland)
{
    std::string why;
    if (!startSway(&why))
        GTEST_SKIP() << why;
    const QProcessEnvironment session = wayland(waylandSocket());
    ASSERT_FALSE(session.contains(QStringLiteral("DISPLAY")));
    Application app(session);
    std::string log;
    ASSERT_TRUE(app.start(&log)) << log;
    const Result status = ctl({QStringLiteral("status")}, session, 30000);
    EXPECT_EQ(status.exitCode, 0) << status.text();
    EXPECT_TRUE(status.out.contains("Wayland, wlroots gamma control")) << status.text();
    EXPECT_EQ(ctl({QStringLiteral("quit")}, session, 30000).exitCode, 0);
    EXPECT_TRUE(waitFor([&] { return !busNameOwned(QStringLiteral("org.tenebrix.Tenebrix.Pro")); }))
        << app.output().toStdString();
    EXPECT_TRUE(compositorRuns());
}

// GNOME's display service on the test Xorg, where Mutter sets the X server's tables. What X11
// showed before our first table is each display's own (a calibration, here a dim table set behind
// Mutter's back), and it comes back whatever ends the command.
TEST_F(RealDesktops, MutterOnXorgGetsEachDisplaysOwnTableBack)
{
    if (!sessionOfItsOwn())
        GTEST_SKIP() << "runs in a test session of its own: E2E.RealDesktops.MutterInASessionOfItsOwn";
    const QString mutter = installed("mutter");
    if (mutter.isEmpty())
        GTEST_SKIP() << "mutter is not installed (scripts/install-deps installs it)";
    std::string why;
    if (!startCompositor(mutter, {QStringLiteral("--x11"), QStringLiteral("--replace")},
                         QProcessEnvironment::systemEnvironment(), [] { return busNameOwned(kDisplayConfig); }, &why))
        GTEST_SKIP() << why;
    const std::vector<std::uint32_t> outputs = displays(x11());
    ASSERT_EQ(outputs.size(), 2u);
    const QStringList calibration{QStringLiteral("--dim"), QStringLiteral("-0.3")};
    ASSERT_EQ(ctl(QStringList{QStringLiteral("apply")} + calibration, x11()).exitCode, 0);
    const QVGammaTable own = effectTable(calibration, x11());
    const auto allOwn = [&] {
        return std::all_of(outputs.begin(), outputs.end(),
                           [&](std::uint32_t d) { return tableDistance(shownTable(d, x11()), own) < kTableTolerance; });
    };
    ASSERT_TRUE(allOwn());

    const Result listed = ctl({QStringLiteral("displays")}, gnome());
    EXPECT_TRUE(listed.out.startsWith("Back end: GNOME, Mutter display configuration\n")) << listed.text();
    EXPECT_TRUE(listed.out.contains("DUMMY0") && listed.out.contains("DUMMY1")) << listed.text();

    // Ended by each signal, more of them arriving during the give-back; then killed and repaired.
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        QProcess apply;
        apply.setProcessEnvironment(gnome());
        apply.start(binary("tenebrixctl"), {QStringLiteral("apply"), QStringLiteral("--invert"), QStringLiteral("--hold")});
        QByteArray said;
        ASSERT_TRUE(waitFor([&] {
            said += apply.readAllStandardError();
            return said.contains("holding the effect") || apply.state() == QProcess::NotRunning;
        })) << said.toStdString();
        ASSERT_TRUE(said.contains("holding the effect")) << said.toStdString();
        ASSERT_GT(tableDistance(shownTable(outputs[0], x11()), own), 0.3);
        const pid_t pid = static_cast<pid_t>(apply.processId());
        ::kill(pid, signal);
        if (signal != SIGKILL) {
            ::kill(pid, SIGHUP);
            ::kill(pid, SIGTERM);
        }
        ASSERT_TRUE(apply.waitForFinished(30000));
        if (signal == SIGKILL) {
            const Result reset = ctl({QStringLiteral("reset")}, gnome());
            EXPECT_EQ(reset.exitCode, 0) << reset.text();
        } else {
            EXPECT_EQ(apply.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(apply.exitCode(), 0) << (said + apply.readAllStandardError()).toStdString();
        }
        EXPECT_TRUE(allOwn());
    }

    // The application names the back end and what each display shows, and gives both back at its end.
    if (!QFile::exists(binary("tenebrix-pro")))
        return;
    Application app(gnome());
    std::string log;
    ASSERT_TRUE(app.start(&log)) << log;
    EXPECT_TRUE(waitFor([&] { return tableDistance(shownTable(outputs[0], x11()), own) > kTableTolerance; }));
    const Result status = ctl({QStringLiteral("status")}, gnome());
    EXPECT_TRUE(status.out.contains("running on GNOME, Mutter display configuration; effects are on")) << status.text();
    EXPECT_EQ(status.out.count(": shows Default Effect\n"), 2) << status.text();
    EXPECT_TRUE(app.terminate()) << app.output().toStdString();
    EXPECT_TRUE(allOwn());
}

// Mutter nested in the test Xorg makes up a monitor without gamma, and asking for it crashes
// Mutter 43; headless, it lists no CRTC at all. Both are said, and Mutter lives on.
TEST_F(RealDesktops, MutterNestedAndHeadlessAreSaidAndSurvive)
{
    if (!sessionOfItsOwn())
        GTEST_SKIP() << "runs in a test session of its own: E2E.RealDesktops.MutterInASessionOfItsOwn";
    const QString mutter = installed("mutter");
    if (mutter.isEmpty())
        GTEST_SKIP() << "mutter is not installed (scripts/install-deps installs it)";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    std::string why;
    if (!startCompositor(mutter,
                         {QStringLiteral("--nested"), QStringLiteral("--wayland"), QStringLiteral("--no-x11"),
                          QStringLiteral("--wayland-display=tenebrix-mutter")},
                         environment, [] { return busNameOwned(kDisplayConfig); }, &why))
        GTEST_SKIP() << why;
    const Result listed = ctl({QStringLiteral("displays")}, gnome());
    EXPECT_EQ(listed.exitCode, 0) << listed.text();
    EXPECT_TRUE(listed.out.contains("refuses gamma tables: GNOME gives it no gamma table")) << listed.text();
    const Result applied = ctl({QStringLiteral("apply"), QStringLiteral("--invert"), QStringLiteral("--hold")}, gnome());
    EXPECT_EQ(applied.exitCode, 1) << applied.text();
    EXPECT_TRUE(applied.err.contains("did not take the effect")) << applied.text();
    EXPECT_TRUE(compositorRuns()) << "Mutter crashed: " << m_compositor.readAll().right(2000).toStdString();
    m_compositor.terminate();
    m_compositor.waitForFinished(10000);
    ASSERT_TRUE(waitFor([] { return !busNameOwned(kDisplayConfig); }));

    environment.remove(QStringLiteral("DISPLAY"));
    if (!startCompositor(mutter,
                         {QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--no-x11"),
                          QStringLiteral("--virtual-monitor"), QStringLiteral("800x600"),
                          QStringLiteral("--wayland-display=tenebrix-mutter-headless")},
                         environment, [] { return busNameOwned(kDisplayConfig); }, &why))
        GTEST_SKIP() << why;
    const Result empty = ctl({QStringLiteral("displays")}, gnome());
    EXPECT_EQ(empty.exitCode, 0) << empty.text();
    EXPECT_TRUE(empty.out.contains("No display is listed: GNOME's display service lists no display that drives a CRTC"))
        << empty.text();
    const Result none = ctl({QStringLiteral("apply"), QStringLiteral("--invert"), QStringLiteral("--hold")}, gnome());
    EXPECT_EQ(none.exitCode, 1) << none.text();
    EXPECT_TRUE(compositorRuns());
}

} // namespace
