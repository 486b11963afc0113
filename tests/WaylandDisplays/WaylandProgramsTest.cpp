// tenebrixctl and the back-end choice in a Wayland session: the programs run against the tests'
// compositor, found through WAYLAND_DISPLAY as in a real session.
#include "Platform/TXDisplayServerFactory.h"
#include "TestCompositor.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// Runs the built programs as child processes, so a test sees only their exit code, their output
// and what the compositor received. Each test gets its own runtime and home directories, which
// keeps sockets and settings apart from the user's session.
class WaylandPrograms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtimeDir.isValid() && home.isValid());
        QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        oldRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        // Set in the test's own process as well, because the compositor opens its socket in this
        // directory.
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
    }

    void TearDown() override
    {
        // The compositor ends while the variable still names the directory that its socket is in.
        compositor.reset();
        qputenv("XDG_RUNTIME_DIR", oldRuntimeDir);
    }

    // The order and the two sizes matter to the tests: DP-1 with 1024 entries is listed first,
    // HDMI-A-1 with 256 second.
    void startCompositor(bool gammaControl = true)
    {
        compositor = std::make_unique<TestCompositor>();
        QString error;
        ASSERT_TRUE(compositor->start(&error, gammaControl)) << qPrintable(error);
        TestCompositor::OutputSpec first;
        first.name = QStringLiteral("DP-1");
        first.gammaSize = 1024;
        TestCompositor::OutputSpec second;
        second.name = QStringLiteral("HDMI-A-1");
        second.gammaSize = 256;
        compositor->addOutput(first);
        compositor->addOutput(second);
    }

    // A Wayland session's environment: no X display, no back end named.
    QProcessEnvironment session() const
    {
        // Starts from the real environment so that the rest, such as the session bus address,
        // still reaches the programs. Needs a running compositor, whose socket name goes in below.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("TENEBRIX_DISPLAY_SERVER"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), compositor->socketName());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
        return environment;
    }

    struct Result
    {
        // Stays -1 for a program that crashed or was killed, which no normal exit code on this
        // platform can be.
        int exitCode = -1;
        QString out, err;
    };

    // Runs the command to its end and blocks for up to 30 seconds. While it waits, QProcess keeps
    // taking in both output channels, so a talkative program does not stall on a full pipe.
    Result ctl(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(session());
        process.start(QStringLiteral(TENEBRIX_CTL_PATH), arguments);
        Result result;
        // The compositor answers from its own thread; nothing here has to run for it.
        if (!process.waitForFinished(30000)) {
            process.kill();
            // Waits for the kill to take effect, so that the exit status below is final and the
            // process is not destroyed while running.
            process.waitForFinished();
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QTemporaryDir runtimeDir;
    QTemporaryDir home;
    QByteArray oldRuntimeDir;
    std::unique_ptr<TestCompositor> compositor;
};

TEST_F(WaylandPrograms, TheSessionChoosesWaylandAndAStaleSocketX11)
{
    startCompositor();
    const QByteArray old = qgetenv("WAYLAND_DISPLAY");
    const QByteArray oldChoice = qgetenv(TXDisplayServerFactory::EnvironmentVariable);
    // With this unset, the answers below can come only from WAYLAND_DISPLAY and the arguments.
    // chosenName() runs in this process, so the real environment is changed here, not the copy
    // from session().
    qunsetenv(TXDisplayServerFactory::EnvironmentVariable);
    qputenv("WAYLAND_DISPLAY", compositor->socketName().toUtf8());
    EXPECT_EQ(TXDisplayServerFactory::chosenName({QStringLiteral("prog")}), QStringLiteral("wayland"));
    // The argument wins even though a live Wayland socket is there.
    EXPECT_EQ(TXDisplayServerFactory::chosenName({QStringLiteral("prog"), QStringLiteral("--display-server=x11")}),
              QStringLiteral("x11"));
    // No socket of this name exists in the fresh runtime directory, so the variable alone is not
    // enough to choose Wayland.
    qputenv("WAYLAND_DISPLAY", "tenebrix-gone-0");
    EXPECT_EQ(TXDisplayServerFactory::chosenName({QStringLiteral("prog")}), QStringLiteral("x11"));
    qputenv("WAYLAND_DISPLAY", old);
    // A null array means the variable was not set before, and then it stays unset.
    if (!oldChoice.isNull())
        qputenv(TXDisplayServerFactory::EnvironmentVariable, oldChoice);
}

TEST_F(WaylandPrograms, DisplaysListsTheOutputs)
{
    startCompositor();
    const Result result = ctl({QStringLiteral("displays"), QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(result.exitCode, 0) << qPrintable(result.err);
    const QJsonArray list = QJsonDocument::fromJson(result.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 2) << qPrintable(result.out);
    EXPECT_EQ(list[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("DP-1 (Tenebrix Test Monitor)"));
    EXPECT_EQ(list[0].toObject()[QStringLiteral("gammaSize")].toInt(), 1024);
    EXPECT_EQ(list[1].toObject()[QStringLiteral("gammaSize")].toInt(), 256);
}

TEST_F(WaylandPrograms, ACompositorWithoutGammaControlIsSaidPlainlyAndNothingElseIsTouched)
{
    startCompositor(false);
    // apply is given --hold because without it the command is refused for another reason, and the
    // message about gamma tables would not be tested. Both commands must end by themselves here,
    // or ctl() runs into its time limit.
    for (const QStringList &arguments : {QStringList{QStringLiteral("displays")},
                                         QStringList{QStringLiteral("apply"), QStringLiteral("--invert"),
                                                     QStringLiteral("--hold")}}) {
        const Result result = ctl(arguments);
        EXPECT_NE(result.exitCode, 0) << qPrintable(arguments.join(QLatin1Char(' ')));
        EXPECT_TRUE(result.err.contains(QLatin1String("does not let programs change display gamma tables")))
            << qPrintable(result.err);
        EXPECT_TRUE(result.err.contains(QLatin1String("GNOME"))) << qPrintable(result.err);
    }
}

// The application says so and ends; meanwhile its bus name is taken, and a control command gets
// the same reason, never a bare bus error.
TEST_F(WaylandPrograms, TheApplicationsReasonIsTheAnswerToControlCommandsWhileItShows)
{
    // The application is expected beside tenebrixctl in the build directory. Both conditions for
    // skipping are checked before anything is started.
    const QString application = QFileInfo(QStringLiteral(TENEBRIX_CTL_PATH)).absolutePath() + QStringLiteral("/tenebrix-pro");
    if (!QFile::exists(application))
        GTEST_SKIP() << "tenebrix-pro is not built";
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs a session bus (scripts/with-test-session)";
    startCompositor(false);
    QProcess app;
    QProcessEnvironment environment = session();
    // The test bus has no notification service: the reason shows in a window, which waits.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(environment);
    // Nothing here reads the application's error output, so it goes straight to that of the test.
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(application, {});
    ASSERT_TRUE(app.waitForStarted());
    Result status;
    // The first tries may come before the application has its bus name, so the command is
    // repeated. status keeps the last result, and the checks below look at that same run.
    EXPECT_TRUE(waitFor([&] {
        status = ctl({QStringLiteral("status")});
        return status.err.contains(QLatin1String("cannot change your displays"));
    })) << qPrintable(status.err);
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_TRUE(status.err.contains(QLatin1String("does not let programs change display gamma tables")))
        << qPrintable(status.err);
    EXPECT_FALSE(status.err.contains(QLatin1String("org.freedesktop.DBus"))) << qPrintable(status.err);
    // The window waits for someone to close it, so the application has to be killed.
    app.kill();
    app.waitForFinished();
}

TEST_F(WaylandPrograms, AOneShotApplyIsRefusedWithTheWayThatWorks)
{
    startCompositor();
    const Result result = ctl({QStringLiteral("apply"), QStringLiteral("--invert")});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.err.contains(QLatin1String("apply --hold"))) << qPrintable(result.err);
    // The refusal comes before any table is sent. An output gets its own table back when its
    // control ends, so the effect of a program that exits at once would not last.
    EXPECT_TRUE(compositor->tables().empty());
}

TEST_F(WaylandPrograms, AHeldApplyKeepsTheEffectUntilInterruptedOrKilled)
{
    startCompositor();
    // One compositor serves all three rounds, so each round must leave both outputs free for the
    // next; the wait at the end of the loop sees to that.
    for (int signal : {SIGTERM, SIGINT, SIGKILL}) {
        QProcess process;
        process.setProcessEnvironment(session());
        process.start(QStringLiteral(TENEBRIX_CTL_PATH),
                      {QStringLiteral("apply"), QStringLiteral("--invert"), QStringLiteral("--hold")});
        ASSERT_TRUE(process.waitForStarted());
        // Inverted: the first red entry at the top.
        const auto inverted = [&](const char *name) {
            const auto ramps = compositor->currentRamps(QString::fromUtf8(name));
            // The red block is the first third: 1024 entries per channel make 3072 values, so its
            // last entry is at 3072 / 3 - 1 = 1023. An output without a table counts as not
            // inverted, and the ramp is then not touched.
            return ramps && ramps->front() == 65535 && ramps->at(ramps->size() / 3 - 1) == 0;
        };
        ASSERT_TRUE(waitFor([&] { return inverted("DP-1") && inverted("HDMI-A-1"); }))
            << "signal " << signal << ": " << process.readAllStandardError().toStdString();
        // It holds: nothing changes while it waits.
        QThread::msleep(200);
        EXPECT_TRUE(inverted("DP-1") && inverted("HDMI-A-1"));

        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(10000));
        // SIGKILL cannot be caught, so a normal exit with code 0 is asked only of the other two
        // signals.
        if (signal != SIGKILL) {
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        }
        // Interrupted or killed, the compositor shows each output's own table again.
        EXPECT_TRUE(waitFor([&] {
            // Polled, because the compositor notices the closed connection in its own thread,
            // perhaps after the process has ended. After SIGKILL the program can restore nothing
            // itself; the end of its connection has to be enough.
            return !compositor->currentRamps(QStringLiteral("DP-1")) && !compositor->currentRamps(QStringLiteral("HDMI-A-1"))
                && compositor->connectedClients() == 0;
        })) << "signal " << signal;
    }
}

} // namespace
