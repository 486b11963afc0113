/*
 * Runs the built programs as child processes and checks their exit codes, their output and what
 * they leave behind. Where only the launcher's decision matters, it runs from a temporary folder
 * with a script in the application's place; the once-only test runs the real pair. The launch
 * tests share the session bus, so they first check for a session and then clear the bus of names
 * that would change the outcome.
 */
#include "E2ESupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

const QString kApplication = QStringLiteral("org.tenebrix.Tenebrix.Pro");

// A copy of the launcher with a stand-in tenebrix-pro beside it that only leaves a mark.
class LauncherCopy
{
public:
    LauncherCopy()
    {
        EXPECT_TRUE(QFile::copy(binary("tenebrix-launcher"), launcher()));
        QFile program(m_dir.path() + QStringLiteral("/tenebrix-pro"));
        EXPECT_TRUE(program.open(QIODevice::WriteOnly));
        // The script finds its folder from $0, so the mark lands in m_dir whatever the working
        // directory is.
        program.write("#!/bin/sh\necho started >> \"$(dirname \"$0\")/started\"\n");
        // Closed before anything runs it: this flushes the text, and Linux refuses to execute a
        // file still open for writing.
        program.close();
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    }
    QString launcher() const { return m_dir.path() + QStringLiteral("/tenebrix-launcher"); }
    QString program() const { return m_dir.path() + QStringLiteral("/tenebrix-pro"); }
    bool started() const { return QFile::exists(m_dir.path() + QStringLiteral("/started")); }

private:
    // The folder goes with the object, so a copy has to outlive the wait for its mark.
    QTemporaryDir m_dir;
};

bool haveBus()
{
    return QDBusConnection::sessionBus().isConnected();
}

// Programs of ours that earlier tests of this session left on the bus (an applicator waiting for
// its idle exit) would stop the launcher; they are ended first.
bool noProgramOfOursRuns()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // Asks the bus anew on each call, so the wait below sees names disappear.
    const auto ours = [bus] {
        QStringList names;
        for (const QString &name : bus->registeredServiceNames().value()) {
            // Without a dot at the end this also matches org.tenebrix.TenebrixOther, a wider net
            // than the launcher's own rule.
            if (name.startsWith(QStringLiteral("org.tenebrix.Tenebrix")))
                names.append(name);
        }
        return names;
    };
    for (const QString &name : ours()) {
        // A name can lose its owner after it was listed, and kill() with a pid of 0 or less would
        // signal whole process groups. A name held by this test process is left alone, so the wait
        // below then runs out and gives false.
        if (const qint64 pid = busNameOwnerPid(name); pid > 0 && pid != QCoreApplication::applicationPid())
            ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
    return waitFor([&] { return ours().isEmpty(); }, 20s);
}

// Every program answers --version with its name and version, as tenebrixctl does, and does
// nothing else: the launcher starts nothing, the applicator takes no bus name.
TEST(ProgramsTest, VersionIsAnsweredWithTheProgramsNameAndNothingElseHappens)
{
    LauncherCopy copy;
    const struct
    {
        QString program;
        QByteArray name;
    } cases[] = {
        {copy.launcher(), "tenebrix-launcher"},
        {binary("tenebrix-profile-applicator"), "tenebrix-profile-applicator"},
        {binary("tenebrix-pro"), "tenebrix-pro"},
        {binary("tenebrixctl"), "tenebrixctl"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const Result result = run(c.program, {QStringLiteral("--version")}, QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(result.exitCode, 0) << result.text();
        // The whole output is compared, so an extra line fails too. TENEBRIX_VERSION has to be a
        // string literal to join its neighbours.
        EXPECT_EQ(result.out, c.name + " " TENEBRIX_VERSION "\n");
        EXPECT_EQ(result.err, QByteArray());
    }
    const Result help = run(copy.launcher(), {QStringLiteral("--help")}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: tenebrix-launcher")) << help.text();
    EXPECT_EQ(help.err, QByteArray());
}

TEST(LauncherTest, StartsTheProgramBesideItWhenNoneOfOursRuns)
{
    if (!haveBus())
        GTEST_SKIP() << "no session bus";
    ASSERT_TRUE(noProgramOfOursRuns());
    LauncherCopy copy;
    const Result result = run(copy.launcher(), {}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(result.exitCode, 0);
    // The path is that of the copy's folder, which shows that the launcher looks beside itself and
    // not in the build folder.
    EXPECT_NE(result.err.indexOf("tenebrix-launcher: Launching " + copy.program().toUtf8() + "...\n"), -1)
        << result.text();
    // The launcher may exit before the script has written its mark.
    EXPECT_TRUE(waitFor([&] { return copy.started(); }, 10s));
}

TEST(LauncherTest, AnyProgramOfOursOnTheBusStopsTheLaunch)
{
    if (!haveBus())
        GTEST_SKIP() << "no session bus";
    // The name itself or a name continued after a dot stops the launch; TenebrixOther shares the
    // letters but has no dot there, so it does not.
    const struct
    {
        const char *name;
        bool stops;
    } cases[] = {
        {"org.tenebrix.Tenebrix.Pro", true},
        {"org.tenebrix.Tenebrix.ProfileApplicator.bypass", true},
        {"org.tenebrix.Tenebrix", true},           // the earlier edition
        {"org.tenebrix.Tenebrix.Launcher", true},  // another launcher, started at the same login
        {"org.tenebrix.TenebrixOther", false},
        {"org.tenebrix.Other", false},
    };
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    for (const auto &c : cases) {
        ASSERT_TRUE(noProgramOfOursRuns());
        const QString name = QString::fromLatin1(c.name);
        ASSERT_TRUE(bus->registerService(name).isValid()) << c.name;
        LauncherCopy copy;
        const Result result = run(copy.launcher(), {}, QProcessEnvironment::systemEnvironment());
        // Released before the next round: noProgramOfOursRuns() does not signal this process, so a
        // name kept here would make it wait 20 seconds and fail.
        bus->unregisterService(name);
        EXPECT_EQ(result.exitCode, 0) << c.name;
        if (c.stops) {
            EXPECT_NE(result.err.indexOf("tenebrix-launcher: Not launching, found " + QByteArray(c.name) + " (pid "), -1)
                << result.text();
            EXPECT_EQ(result.err.indexOf("Launching"), -1) << result.text();
        } else {
            EXPECT_NE(result.err.indexOf("Launching " + copy.program().toUtf8()), -1) << c.name << result.text();
        }
    }
}

// The real launcher and application: a login starts it once, a second launcher finds it.
TEST(LauncherTest, StartsTheApplicationOnceAndNeverTwice)
{
    if (!haveTestSession())
        GTEST_SKIP() << "no test session";
    ASSERT_TRUE(noProgramOfOursRuns());
    Home home;
    const Result first = run(binary("tenebrix-launcher"), {}, home.environment());
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_NE(first.err.indexOf("Launching " + binary("tenebrix-pro").toUtf8() + "..."), -1) << first.text();
    // The second launcher can find the application only once it owns its name, which may come
    // after the first launcher's exit.
    ASSERT_TRUE(waitFor([] { return busNameOwned(kApplication); }));
    const qint64 pid = busNameOwnerPid(kApplication);

    const Result second = run(binary("tenebrix-launcher"), {}, home.environment());
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.err.indexOf("Not launching, found org.tenebrix.Tenebrix.Pro (pid " + QByteArray::number(pid) + ")."),
              -1)
        << second.text();
    // The same pid shows that the first instance still runs and was not replaced.
    EXPECT_EQ(busNameOwnerPid(kApplication), pid);

    EXPECT_EQ(ctl({QStringLiteral("quit")}, home.environment()).exitCode, 0);
    // Waits for the name to go, so that the application is not left on the bus for later tests.
    EXPECT_TRUE(waitFor([] { return !busNameOwned(kApplication); }));
}

TEST(LauncherTest, TheLoginEntryTenebrixctlWritesStartsTheBuiltLauncher)
{
    Home home;
    ASSERT_EQ(ctl({QStringLiteral("login"), QStringLiteral("on")}, home.environment()).exitCode, 0);
    QFile entry(home.configHome() + QStringLiteral("/autostart/org.tenebrix.Tenebrix.Launcher.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The line breaks on both sides pin the whole line: a TryExec= line or an argument after the
    // path would not match.
    EXPECT_NE(entry.readAll().indexOf("\nExec=" + binary("tenebrix-launcher").toUtf8() + "\n"), -1);
}

} // namespace
