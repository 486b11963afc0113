// The GNOME back end, and the programs on it, against the stand-in for Mutter's display service.
#include "GammaBackEndTests.h"
#include "GuardProcesses.h"
#include "MutterStandIn.h"

#include "Foundation/QVNotificationCenter.h"
#include "Platform/Gnome/TXMutterDisplayServer.h"
#include "Platform/TXDisplayIdentity.h"
#include "Platform/TXDisplayServerFactory.h"
#include "Platform/TXOriginalTablesFile.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>

using namespace std::chrono_literals;

namespace {

// Counts the messages that hold the text, not how often it occurs. g_warnings is filled by the
// handler that SetUp installs and is emptied there for each test.
int warningsContaining(const char *text)
{
    return static_cast<int>(std::count_if(g_warnings.begin(), g_warnings.end(),
                                          [&](const QString &w) { return w.contains(QLatin1String(text)); }));
}

// Compares what a CRTC received with the ideal lines that lineValue describes, at whatever length
// the CRTC has. A failing ASSERT ends just this helper; the calling test goes on.
void expectLines(const MutterStandIn::Ramps &ramps, std::uint32_t size, const QString &what)
{
    for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(ramps.channel[c].size(), size) << qPrintable(what);
        for (std::uint32_t j = 0; j < size; ++j) {
            // Entry j stands at j / (size - 1), so entry 8 of 17 is the middle, 0.5. A single
            // entry is taken as position 0 to avoid dividing by zero. The tolerance of 2 out of
            // 65535 leaves room for rounding on the way there.
            const double expected = lineValue(c, size > 1 ? static_cast<double>(j) / (size - 1) : 0.0) * 65535.0;
            ASSERT_LE(std::abs(ramps.channel[c][j] - expected), 2.0)
                << qPrintable(what) << ": channel " << c << " entry " << j << " of " << size;
        }
    }
}

// A warm table such as Night Light leaves: the display's own before we came.
MutterStandIn::Ramps warm(std::uint32_t size)
{
    // Each channel is a straight line from 0 to its scale: the last entries are 65535, 52428 and
    // 36044. Being straight, the table can be brought to another length and still be compared with
    // warm() of that length. The size must be at least 2, as the step divides by size - 1.
    MutterStandIn::Ramps ramps;
    const double scale[3] = {1.0, 0.8, 0.55};
    for (int c = 0; c < 3; ++c)
        for (std::uint32_t j = 0; j < size; ++j)
            ramps.channel[c].push_back(static_cast<std::uint16_t>(std::lround(scale[c] * 65535.0 * j / (size - 1))));
    return ramps;
}

// Exact on purpose: a table given back must be the one that was there, without a rounding step.
// The setCount is left out, so setting the same values again does not make a difference.
bool sameRamps(const MutterStandIn::Ramps &a, const MutterStandIn::Ramps &b)
{
    return a.channel[0] == b.channel[0] && a.channel[1] == b.channel[1] && a.channel[2] == b.channel[2];
}

QString binary(const char *name)
{
    return QStringLiteral(TENEBRIX_BIN_DIR "/") + QString::fromLatin1(name);
}

// The program and its guard both end at once (the whole session killed): only the next start can
// repair the displays then.
void killWithItsGuard(qint64 pid)
{
    // The guard is looked up by its program and by the argument that names its owner, so guards of
    // other programs that run at the same time are left alone. It may start a little after the
    // table is set, hence the wait.
    std::vector<qint64> guards;
    EXPECT_TRUE(waitFor([&] {
        guards = guardProcesses(binary("tenebrix-guard"), guardOwnerArgument(pid));
        return !guards.empty();
    })) << "a table of ours is kept, so a guard watches";
    // The guards go first. If the program went first, a guard could see its owner end and give the
    // tables back before it was killed itself, and nothing would be left for the next start to
    // repair.
    for (qint64 guard : guards)
        ::kill(static_cast<pid_t>(guard), SIGKILL);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

class GnomeDisplays : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a session bus (scripts/with-test-session)";
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral("runtime"));
        QDir(home.path()).mkpath(QStringLiteral("bin"));
        // The XDG rules want the runtime directory open to its user alone.
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Kept before they are overwritten below; TearDown puts them back, and programEnvironment
        // builds its own PATH from the saved one.
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_savedPath = qgetenv("PATH");
        qputenv("XDG_RUNTIME_DIR", runtimeDir().toUtf8());
        // Our own gsettings: what the machine's would say about Night Light is not the test's.
        fakeNightLightSetting(false);
        // The test's directory stands in front, so its gsettings is found before an installed one,
        // while all other programs are still found.
        qputenv("PATH", (home.path() + QStringLiteral("/bin:")).toUtf8() + m_savedPath);
        g_warnings.clear();
        g_previousHandler = qInstallMessageHandler(keepWarnings);
    }

    void TearDown() override
    {
        server.reset();
        standIn.stop();
        if (g_previousHandler || !g_warnings.isEmpty())
            qInstallMessageHandler(g_previousHandler);
        g_previousHandler = nullptr;
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
        qputenv("PATH", m_savedPath);
    }

    QString runtimeDir() const { return home.path() + QStringLiteral("/runtime"); }
    QString stateFile() const { return TXMutterDisplayServer::defaultStateFile(); }

    // Writes a shell script that answers the one question about the Night Light switch with true
    // or false and fails on every other one. A test may call it again to change the answer, since
    // the file is truncated first.
    void fakeNightLightSetting(bool on)
    {
        const QString path = home.path() + QStringLiteral("/bin/gsettings");
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "[ \"$*\" = \"get org.gnome.settings-daemon.plugins.color night-light-enabled\" ] "
                                    "&& echo %1 && exit 0\nexit 1\n")
                         .arg(on ? QStringLiteral("true") : QStringLiteral("false"))
                         .toUtf8());
        // Closed before anything can run it, so that the buffered text is in the file.
        script.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void startStandIn(const QStringList &arguments)
    {
        QString error;
        ASSERT_TRUE(standIn.start(arguments, &error)) << qPrintable(error);
    }

    // Stores the new server in the fixture. The assignment destroys an earlier server after the
    // new one was made, so tests that open a second time reset it first and do not have two at
    // once.
    void open()
    {
        QString error;
        server = TXMutterDisplayServer::open(QDBusConnection::sessionBus(), &error);
        ASSERT_TRUE(server) << qPrintable(error);
    }

    std::vector<TXDisplayID> online()
    {
        std::vector<TXDisplayID> displays;
        EXPECT_TRUE(server->onlineDisplayList(&displays));
        return displays;
    }

    // Gives 0 when no display has this connector. IDs differ from run to run of the tests only if
    // the described monitors do, so tests name displays by connector and look the ID up here.
    TXDisplayID idOf(const char *connector)
    {
        for (TXDisplayID display : online())
            if (server->outputName(display) == QLatin1String(connector))
                return display;
        return 0;
    }

    // The environment for programs started by a test: settings, cache, data and state land in the
    // temporary home, the GNOME back end is chosen, and Qt needs no screen. PATH is built from the
    // saved one, so the test's directory stands in it once.
    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        environment.insert(QStringLiteral("TENEBRIX_DISPLAY_SERVER"), QStringLiteral("gnome"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("PATH"), home.path() + QStringLiteral("/bin:") + QString::fromUtf8(m_savedPath));
        return environment;
    }

    // An exit code of -1 stands for a run that did not end by itself, whether it timed out or
    // crashed.
    struct Run
    {
        int exitCode = -1;
        QString output;
    };
    // Runs tenebrixctl to its end and gives back both output channels as one text. On a timeout it
    // returns early with exitCode still -1 and no output, and the QProcess destructor kills the
    // program.
    Run ctl(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(programEnvironment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(binary("tenebrixctl"), arguments);
        Run run;
        if (!process.waitForFinished(60000))
            return run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.output = QString::fromLocal8Bit(process.readAll());
        return run;
    }

    QTemporaryDir home;
    MutterStandIn standIn;
    std::unique_ptr<TXMutterDisplayServer> server;

private:
    QByteArray m_savedRuntime;
    QByteArray m_savedPath;
};

TEST_F(GnomeDisplays, DisplaysAreTheOutputsThatDriveACrtc)
{
    struct Case
    {
        const char *setup;
        const char *connector, *vendor, *product, *serial;
        std::uint32_t gammaSize;
    };
    // Mutter says "unknown" where a monitor tells no serial: the connector names it instead.
    const Case cases[] = {
        {"DP-1,vendor=DEL,product=DELL U2720Q,serial=ABC123,gamma=1024", "DP-1", "DEL", "DELL U2720Q", "ABC123", 1024},
        {"HDMI-1,vendor=GSM,product=LG HDR 4K,gamma=256", "HDMI-1", "GSM", "LG HDR 4K", "", 256},
        {"eDP-1,vendor=BOE,product=0x0a1c,serial=42,gamma=17", "eDP-1", "BOE", "0x0a1c", "42", 17},
    };
    QStringList arguments;
    for (const Case &c : cases)
        arguments << QStringLiteral("--output") << QString::fromLatin1(c.setup);
    arguments << QStringLiteral("--output") << QStringLiteral("DP-2,off");
    startStandIn(arguments);
    open();

    const std::vector<TXDisplayID> displays = online();
    ASSERT_EQ(displays.size(), 3u) << "an output without a CRTC is no display";
    std::vector<TXDisplayID> earlier;
    for (std::size_t i = 0; i < 3; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.connector);
        const TXDisplayIdentity identity = TXDisplayIdentityMakeFromDescription(
            QString::fromLatin1(c.vendor), QString::fromLatin1(c.product), QString::fromLatin1(c.serial),
            QString::fromLatin1(c.connector), earlier);
        earlier.push_back(identity.id);
        EXPECT_EQ(displays[i], identity.id);
        EXPECT_EQ(server->displayUUID(displays[i]), identity.uuid);
        EXPECT_EQ(server->gammaSize(displays[i]), c.gammaSize);
        EXPECT_TRUE(server->displayName(displays[i]).startsWith(QLatin1String(c.connector)));
        // No profiles here.
        EXPECT_FALSE(server->currentProfileData(displays[i]));
        EXPECT_FALSE(server->setCustomProfile(displays[i], QByteArray("x")));
    }

    // The same monitors in another order, after a restart: the same IDs.
    server.reset();
    standIn.stop();
    QStringList reordered;
    for (int i = 2; i >= 0; --i)
        reordered << QStringLiteral("--output") << QString::fromLatin1(cases[i].setup);
    startStandIn(reordered);
    open();
    std::vector<TXDisplayID> again = online();
    // The displays are now listed in reverse, so both lists are sorted before they are compared;
    // what must stay the same is the set of IDs.
    std::sort(again.begin(), again.end());
    std::vector<TXDisplayID> before = displays;
    std::sort(before.begin(), before.end());
    EXPECT_EQ(again, before);
}

TEST_F(GnomeDisplays, TablesReachEachCrtcAtItsOwnLength)
{
    startStandIn({QStringLiteral("--output"), QStringLiteral("DP-1,gamma=1024,serial=1"), QStringLiteral("--output"),
                  QStringLiteral("HDMI-1,gamma=256,serial=2"), QStringLiteral("--output"),
                  QStringLiteral("eDP-1,gamma=17,serial=3")});
    open();
    const std::pair<const char *, std::uint32_t> outputs[] = {{"DP-1", 1024u}, {"HDMI-1", 256u}, {"eDP-1", 17u}};
    for (const auto &[connector, size] : outputs) {
        const TXDisplayID display = idOf(connector);
        ASSERT_NE(display, 0u);
        // Each display is given the same 256 entries, and the back end has to stretch or shrink
        // them: to 1024 for DP-1 and to 17 for eDP-1.
        server->setDisplayTransferByTable(display, lines(256));
        expectLines(standIn.ramps(QString::fromLatin1(connector)), size, QString::fromLatin1(connector));

        // Read back: what the CRTC has, at our length.
        QVGammaTable read;
        ASSERT_EQ(server->getDisplayTransferByTable(display, &read), 0);
        // A longer ramp is read back at 256 entries, a shorter one at its own length: 1024 gives
        // 256, and 17 gives 17.
        ASSERT_EQ(read.sampleCount, std::min(size, 256u));
        for (int c = 0; c < 3; ++c)
            for (std::uint32_t i = 0; i < read.sampleCount; ++i)
                ASSERT_NEAR(read.channel(c)[i], lineValue(c, static_cast<double>(i) / (read.sampleCount - 1)), 1e-3)
                    << connector << " channel " << c << " entry " << i;
    }
}

TEST_F(GnomeDisplays, RestoreGivesBackTheTableFirstSeenAndTheFileGoes)
{
    startStandIn({QStringLiteral("--output"), QStringLiteral("DP-1,gamma=1024,serial=1"), QStringLiteral("--output"),
                  QStringLiteral("HDMI-1,gamma=256,serial=2")});
    // A table that is not the identity, so that a give-back which merely writes a plain table
    // would be noticed.
    const MutterStandIn::Ramps own = warm(1024);
    ASSERT_TRUE(standIn.setRamps(QStringLiteral("DP-1"), own));
    open();
    EXPECT_FALSE(QFile::exists(stateFile())) << "nothing of ours is shown yet";

    server->setDisplayTransferByTable(idOf("DP-1"), lines(256));
    ASSERT_FALSE(sameRamps(standIn.ramps(QStringLiteral("DP-1")), own));
    // While the effect shows, the display's own table is on disk, for the user alone.
    ASSERT_TRUE(QFile::exists(stateFile()));
    // These bits are the rights of the group and of others in QFile's permissions; none of them
    // may be set.
    EXPECT_EQ(QFileInfo(stateFile()).permissions() & 0x0077, QFile::Permissions());
    // Qt reports the owner's rights a second time as those of the current user, so both sets are
    // expected for a directory of mode 0700.
    EXPECT_EQ(QFile::permissions(QFileInfo(stateFile()).path()),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                  | QFile::ExeUser);
    // Starts as true so that read() has to clear it: the owner noted in the file is this process,
    // which is still running.
    bool ownerGone = true;
    const auto kept = TXOriginalTablesFile(stateFile()).read(&ownerGone);
    EXPECT_FALSE(ownerGone);
    // HDMI-1 was not given a table, so the file has no record of it.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.begin()->second.connector, QStringLiteral("DP-1"));

    // A later table is not what the display had.
    server->setDisplayTransferByTable(idOf("DP-1"), QVGammaTable::identity(256));
    // Must go back to the table from before the first change, although the identity table was set
    // in between.
    server->restoreColorSyncSettings();
    EXPECT_TRUE(sameRamps(standIn.ramps(QStringLiteral("DP-1")), own));
    EXPECT_FALSE(QFile::exists(stateFile()));
}

TEST_F(GnomeDisplays, HotPlugAndLayoutChangesAreToldLikeRandRChanges)
{
    startStandIn({QStringLiteral("--output"), QStringLiteral("DP-1,gamma=256,serial=1")});
    open();
    std::vector<std::pair<TXDisplayID, std::uint32_t>> events;
    // Records each event in order. The list is cleared before each step below, so that a wait
    // cannot be satisfied by an event of the step before.
    server->addReconfigurationCallback([&](TXDisplayID display, std::uint32_t flags) { events.emplace_back(display, flags); });
    const TXDisplayID first = idOf("DP-1");

    ASSERT_TRUE(standIn.addOutput(QStringLiteral("HDMI-1,gamma=512,serial=2")));
    ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
    const TXDisplayID second = idOf("HDMI-1");
    ASSERT_NE(second, 0u);
    EXPECT_EQ(events.back(), std::make_pair(second, std::uint32_t(TXDisplayServer::Added | TXDisplayServer::Enabled)));
    EXPECT_EQ(server->gammaSize(second), 512u);
    // A display that came later must be usable straight away, at the length of its own CRTC.
    server->setDisplayTransferByTable(second, lines(256));
    expectLines(standIn.ramps(QStringLiteral("HDMI-1")), 512, QStringLiteral("the new display"));

    events.clear();
    ASSERT_TRUE(standIn.moveOutput(QStringLiteral("DP-1"), 4000));
    ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
    // A changed position alone is told as Moved, without Added or Enabled, and the display keeps
    // its ID.
    EXPECT_EQ(events.back(), std::make_pair(first, std::uint32_t(TXDisplayServer::Moved)));

    // A change whose signal has not come yet: the old serial is refused, the table still lands.
    ASSERT_TRUE(standIn.moveOutput(QStringLiteral("DP-1"), 8000, false));
    server->setDisplayTransferByTable(first, lines(256));
    expectLines(standIn.ramps(QStringLiteral("DP-1")), 256, QStringLiteral("after a silent change"));

    events.clear();
    ASSERT_TRUE(standIn.removeOutput(QStringLiteral("HDMI-1")));
    // Looks through the whole list instead of at its end, because the silent move of DP-1 may be
    // noticed in this step too and bring an event of its own.
    ASSERT_TRUE(waitFor([&] {
        return std::find(events.begin(), events.end(),
                         std::make_pair(second, std::uint32_t(TXDisplayServer::Removed | TXDisplayServer::Disabled)))
            != events.end();
    }));
    EXPECT_EQ(online(), std::vector<TXDisplayID>{first});
}

TEST_F(GnomeDisplays, ACrashIsRepairedAtTheNextStart)
{
    startStandIn({QStringLiteral("--output"), QStringLiteral("DP-1,gamma=1024,serial=1"), QStringLiteral("--output"),
                  QStringLiteral("HDMI-1,gamma=256,serial=2")});
    const MutterStandIn::Ramps own = warm(1024);
    ASSERT_TRUE(standIn.setRamps(QStringLiteral("DP-1"), own));

    // A long fade, killed half way: nothing of the program gets to give the tables back.
    QProcess apply;
    // The effect comes from a separate program, since a server in this process could not be killed
    // without ending the test.
    apply.setProcessEnvironment(programEnvironment());
    apply.setProcessChannelMode(QProcess::MergedChannels);
    apply.start(binary("tenebrixctl"), {QStringLiteral("apply"), QStringLiteral("--invert"), QStringLiteral("--fade"),
                                        QStringLiteral("60")});
    // Killed once both displays show more than a rounding's difference, and so are in the file.
    ASSERT_TRUE(waitFor([&] { return TXOriginalTablesFile(stateFile()).read(nullptr).size() == 2; }, 30000ms))
        << apply.readAll().constData();
    killWithItsGuard(apply.processId());
    apply.waitForFinished();
    // Makes sure that the kill really left a changed table and the file behind; without this the
    // checks after open() would pass with nothing repaired.
    ASSERT_FALSE(sameRamps(standIn.ramps(QStringLiteral("DP-1")), own));
    ASSERT_TRUE(QFile::exists(stateFile()));

    // Opening is what repairs: the records are found with their owner gone, and the tables in them
    // are set again before open() returns.
    open();
    EXPECT_TRUE(sameRamps(standIn.ramps(QStringLiteral("DP-1")), own));
    EXPECT_FALSE(QFile::exists(stateFile()));
    // One warning for each of the two displays.
    EXPECT_EQ(warningsContaining("did not end cleanly"), 2) << qPrintable(g_warnings.join(QLatin1Char('\n')));
}

TEST_F(GnomeDisplays, AnEffectLeftOnPurposeStaysUntilReset)
{
    startStandIn({QStringLiteral("--output"), QStringLiteral("DP-1,gamma=1024,serial=1")});
    const MutterStandIn::Ramps own = warm(1024);
    ASSERT_TRUE(standIn.setRamps(QStringLiteral("DP-1"), own));

    // Without --hold the program ends and leaves the effect on the display. Its record has to
    // outlive it, or the reset further down would have no table to give back.
    const Run applied = ctl({QStringLiteral("apply"), QStringLiteral("--invert")});
    ASSERT_EQ(applied.exitCode, 0) << qPrintable(applied.output);
    const MutterStandIn::Ramps inverted = standIn.ramps(QStringLiteral("DP-1"));
    ASSERT_FALSE(sameRamps(inverted, own));

    // Another start is no repair: the run ended cleanly.
    const Run listed = ctl({QStringLiteral("displays")});
    ASSERT_EQ(listed.exitCode, 0) << qPrintable(listed.output);
    EXPECT_TRUE(listed.output.contains(QLatin1String("DP-1"))) << qPrintable(listed.output);
    // Compared with the inverted table, not just with the own one: listing displays must not write
    // to them at all.
    EXPECT_TRUE(sameRamps(standIn.ramps(QStringLiteral("DP-1")), inverted));

    // A second effect on top still knows the display's own table.
    ASSERT_EQ(ctl({QStringLiteral("apply"), QStringLiteral("--dim"), QStringLiteral("-0.5")}).exitCode, 0);
    // If the second apply had recorded what it found on the display, this would bring back the
    // inverted table. The comparison with own shows that the first record was kept.
    const Run reset = ctl({QStringLiteral("reset")});
    ASSERT_EQ(reset.exitCode, 0) << qPrintable(reset.output);
    EXPECT_TRUE(sameRamps(standIn.ramps(QStringLiteral("DP-1")), own));
    EXPECT_FALSE(QFile::exists(stateFile()));
}

TEST_F(GnomeDisplays, AHeldApplyGivesBackTheOwnTableWhateverSignalsArrive)
{
    startStandIn({QStringLiteral("--output"), QStringLiteral("DP-1,gamma=1024,serial=1")});
    const MutterStandIn::Ramps own = warm(1024);
    ASSERT_TRUE(standIn.setRamps(QStringLiteral("DP-1"), own));

    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        QProcess apply;
        apply.setProcessEnvironment(programEnvironment());
        apply.setProcessChannelMode(QProcess::MergedChannels);
        apply.start(binary("tenebrixctl"), {QStringLiteral("apply"), QStringLiteral("--invert"), QStringLiteral("--hold")});
        // The signal must not come before the program is ready for it, so the test waits for the
        // line it prints once the effect is held.
        ASSERT_TRUE(waitFor([&] { return apply.readAll().contains("holding the effect"); }, 30000ms));
        ASSERT_FALSE(sameRamps(standIn.ramps(QStringLiteral("DP-1")), own));
        // Counts how often the table was set. Taken while the effect stands still, so a higher
        // number later means that the give-back has begun.
        const int written = standIn.ramps(QStringLiteral("DP-1")).setCount;

        ::kill(static_cast<pid_t>(apply.processId()), signal);
        // More signals once the give-back has begun, as a closing terminal or `timeout` sends them.
        waitFor([&] { return standIn.ramps(QStringLiteral("DP-1")).setCount > written; }, 10000ms);
        ::kill(static_cast<pid_t>(apply.processId()), SIGHUP);
        ::kill(static_cast<pid_t>(apply.processId()), SIGTERM);
        ASSERT_TRUE(apply.waitForFinished(30000));
        // A normal exit with code 0 shows that the signal was handled; a program ended by the
        // signal itself would be reported as a crash.
        EXPECT_EQ(apply.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(apply.exitCode(), 0) << apply.readAll().constData();
        // Its own table, not the plain one: the calibration it had is back.
        EXPECT_TRUE(sameRamps(standIn.ramps(QStringLiteral("DP-1")), own));
        EXPECT_FALSE(QFile::exists(stateFile()));
    }
}

TEST_F(GnomeDisplays, RefusalsAreSaidAndCrtcsWithoutGammaAreNotAsked)
{
    // Mutter's made-up monitor of a nested session has no gamma, and asking ends the stand-in as
    // it crashes Mutter 43; DP-1 refuses every table.
    startStandIn({QStringLiteral("--output"),
                  QStringLiteral("LVDS1,vendor=MetaProducts Inc.,product=MetaMonitor,serial=0xC0FFEE-1,gamma=0"),
                  QStringLiteral("--output"), QStringLiteral("DP-1,gamma=256,serial=1,refuse"), QStringLiteral("--output"),
                  QStringLiteral("HDMI-1,gamma=256,serial=2")});
    open();
    const TXDisplayID nested = idOf("LVDS1"), refusing = idOf("DP-1"), taking = idOf("HDMI-1");
    // idOf gives 0 for a missing display, so this checks that all three are listed, including the
    // one without gamma.
    ASSERT_TRUE(nested && refusing && taking);
    EXPECT_EQ(server->gammaSize(nested), 0u);
    EXPECT_FALSE(server->refusal(nested).isEmpty());
    EXPECT_TRUE(server->refusal(refusing).isEmpty()) << "nothing was refused yet";

    int told = 0;
    // Limited to this server as the sender, so that notifications of others are not counted.
    QVNotificationCenter::defaultCenter().addObserver(&told, TXDisplayRefusalDidChangeNotification, server.get(),
                                                      [&](const QVNotification &) { ++told; });
    QVGammaTable table = QVGammaTable::identity(256);
    for (TXDisplayID display : online())
        server->setDisplayTransferByTable(display, table);
    // The handler refers to a local variable, so it has to be gone before the test function ends.
    QVNotificationCenter::defaultCenter().removeObserver(&told);
    // Just DP-1 changes its state here. LVDS1 was known to refuse from the start, and HDMI-1 takes
    // its table.
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(server->refusal(refusing).contains(QLatin1String("Failed to set gamma"))) << qPrintable(server->refusal(refusing));
    EXPECT_TRUE(server->refusal(taking).isEmpty());
    // Closed before the program runs, so that from here on only tenebrixctl works on the displays.
    server.reset();

    // The command line: the displays that refused are named; with none taking it, it fails.
    const Run some = ctl({QStringLiteral("apply"), QStringLiteral("--invert")});
    // One display taking the effect is enough for success; the others are named in the output.
    EXPECT_EQ(some.exitCode, 0) << qPrintable(some.output);
    EXPECT_TRUE(some.output.contains(QLatin1String("DP-1 (")) && some.output.contains(QLatin1String("LVDS1 (")))
        << qPrintable(some.output);
    EXPECT_FALSE(some.output.contains(QLatin1String("HDMI-1"))) << qPrintable(some.output);
    // An inverted ramp begins at full brightness, so the first entry shows that the effect arrived
    // at the display that takes it.
    EXPECT_EQ(standIn.ramps(QStringLiteral("HDMI-1")).channel[0].front(), 65535);
    const Run none = ctl({QStringLiteral("apply"), QStringLiteral("--invert"), QStringLiteral("--hold"),
                          QStringLiteral("--display"), QString::number(refusing)});
    // With no display left to hold, the program must end by itself in spite of --hold; if it
    // stayed, ctl() would give up and report -1.
    EXPECT_EQ(none.exitCode, 1) << qPrintable(none.output);
    EXPECT_TRUE(none.output.contains(QLatin1String("did not take the effect"))) << qPrintable(none.output);
    const Run listed = ctl({QStringLiteral("displays")});
    EXPECT_TRUE(listed.output.startsWith(QLatin1String("Back end: GNOME, Mutter display configuration\n")))
        << qPrintable(listed.output);
    EXPECT_TRUE(listed.output.contains(QLatin1String("LVDS1 (MetaProducts Inc. MetaMonitor) refuses gamma tables")))
        << qPrintable(listed.output);
    EXPECT_TRUE(busNameOwned(QStringLiteral("org.gnome.Mutter.DisplayConfig"))) << "the stand-in was asked for no gamma";

    // A session whose displays drive no CRTC (headless, virtual) says so.
    standIn.stop();
    startStandIn({});
    const Run empty = ctl({QStringLiteral("displays")});
    EXPECT_EQ(empty.exitCode, 0) << qPrintable(empty.output);
    EXPECT_TRUE(empty.output.contains(QLatin1String("No display is listed: GNOME's display service lists no display")))
        << qPrintable(empty.output);
}

TEST_F(GnomeDisplays, TheTablesComeBackAtQuitAndAfterTheApplicationCrashed)
{
    if (!QFile::exists(binary("tenebrix-pro")))
        GTEST_SKIP() << "tenebrix-pro is not built";
    startStandIn({QStringLiteral("--output"), QStringLiteral("DP-1,gamma=1024,serial=1"), QStringLiteral("--output"),
                  QStringLiteral("HDMI-1,gamma=256,serial=2")});
    const MutterStandIn::Ramps own = warm(1024);
    ASSERT_TRUE(standIn.setRamps(QStringLiteral("DP-1"), own));

    // The quit comes first and has to leave the own table behind, because the second round waits
    // for a table that differs from it.
    for (const bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "crash" : "quit");
        QProcess app;
        app.setProcessEnvironment(programEnvironment());
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(binary("tenebrix-pro"), {});
        // The first launch switches the first effect on.
        ASSERT_TRUE(waitFor([&] { return standIn.ramps(QStringLiteral("DP-1")).setCount > 0
                                         && !sameRamps(standIn.ramps(QStringLiteral("DP-1")), own); },
                            30000ms))
            << app.readAll().constData();
        if (crash) {
            // Its guard gives the tables back, with no new start.
            ASSERT_EQ(guardProcesses(binary("tenebrix-guard"), guardOwnerArgument(app.processId())).size(), 1u);
            ::kill(static_cast<pid_t>(app.processId()), SIGKILL);
            app.waitForFinished();
            // The guard works in its own process and needs a moment after the application's end,
            // so this waits. After a normal quit the tables are already back when the process has
            // ended, and the check below needs no wait.
            EXPECT_TRUE(waitFor([&] { return sameRamps(standIn.ramps(QStringLiteral("DP-1")), own); }))
                << app.readAll().constData();
        } else {
            ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
            ASSERT_TRUE(app.waitForFinished(30000));
            EXPECT_EQ(app.exitCode(), 0) << app.readAll().constData();
        }
        EXPECT_TRUE(sameRamps(standIn.ramps(QStringLiteral("DP-1")), own));
        EXPECT_FALSE(QFile::exists(stateFile()));
    }
}

TEST_F(GnomeDisplays, NightLightIsNamedOnceWhenItIsOn)
{
    struct Case
    {
        const char *name;
        QStringList arguments;
        bool setting;
        bool atStart;
    };
    // Two sources are asked: the display service's word on whether Night Light is active now, and
    // the gsettings switch. Either one is enough for a warning, so the second case warns although
    // the service was not told that it is on.
    const Case cases[] = {
        {"active now", {QStringLiteral("--night-light"), QStringLiteral("on")}, false, true},
        {"switched on, waiting for the evening", {}, true, true},
        {"off", {QStringLiteral("--night-light"), QStringLiteral("off")}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The old server and service go first; the new setting is then in place before open()
        // looks at it.
        server.reset();
        standIn.stop();
        g_warnings.clear();
        fakeNightLightSetting(c.setting);
        startStandIn(QStringList{QStringLiteral("--output"), QStringLiteral("DP-1")} + c.arguments);
        open();
        EXPECT_EQ(!server->nightLightWarning().isEmpty(), c.atStart);
        // The programs say it where it matters; the back end itself logs nothing.
        EXPECT_EQ(warningsContaining("Night Light"), 0);
    }

    // Off at start, then the evening comes: said then, and only once.
    QStringList found;
    // The server of the last case is still open, and that case is the one without a warning at
    // start, so this signal can only come from the change below. Another case put last would break
    // this part.
    QObject::connect(server.get(), &TXMutterDisplayServer::nightLightFound,
                     [&found](const QString &warning) { found << warning; });
    ASSERT_TRUE(standIn.setNightLightActive(true));
    ASSERT_TRUE(waitFor([&] { return !found.isEmpty(); }));
    ASSERT_TRUE(standIn.setNightLightActive(false));
    // Switched off and on again: the second time must not bring a second message.
    ASSERT_TRUE(standIn.setNightLightActive(true));
    // The condition cannot become true, so this just lets 300 ms pass in which a wrong second
    // signal could still arrive.
    waitFor([] { return false; }, 300ms);
    EXPECT_EQ(found.size(), 1);
    EXPECT_TRUE(found.value(0).contains(QLatin1String("switch Night Light off"), Qt::CaseInsensitive));

    // tenebrixctl says it once where the tables are looked at or changed, and nowhere else.
    server.reset();
    // The fake switch still says false from the last case, so the warning in the runs below comes
    // from the service's own state.
    standIn.stop();
    startStandIn({QStringLiteral("--output"), QStringLiteral("DP-1"), QStringLiteral("--night-light"),
                  QStringLiteral("on")});
    // The number is how often the sentence must occur in the output, so a program that says it
    // twice fails as well.
    const std::pair<QStringList, int> commands[] = {
        {{QStringLiteral("displays")}, 1},
        {{QStringLiteral("apply"), QStringLiteral("--invert")}, 1},
        {{QStringLiteral("reset")}, 0},
        {{QStringLiteral("location"), QStringLiteral("show")}, 0},
    };
    for (const auto &[arguments, times] : commands) {
        const Run run = ctl(arguments);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(arguments.join(QLatin1Char(' '))) << ": " << qPrintable(run.output);
        EXPECT_EQ(run.output.count(QLatin1String("Night Light is on")), times)
            << qPrintable(arguments.join(QLatin1Char(' '))) << ": " << qPrintable(run.output);
    }
}

TEST_F(GnomeDisplays, WithoutSetCrtcGammaTheDesktopCannotBeChanged)
{
    startStandIn({QStringLiteral("--output"), QStringLiteral("DP-1"), QStringLiteral("--no-gamma-calls")});
    // The service is there but lacks the gamma calls, which probe() has to tell apart from a
    // missing service, as checked at the end of this test.
    EXPECT_EQ(TXMutterDisplayServer::probe(QDBusConnection::sessionBus()), TXMutterDisplayServer::Offer::NoGammaCalls);
    QString error;
    // Opening must fail with a reason for the user that also names the missing call, rather than
    // give a server whose tables go nowhere.
    EXPECT_FALSE(TXMutterDisplayServer::open(QDBusConnection::sessionBus(), &error));
    EXPECT_TRUE(error.contains(QLatin1String("does not let programs change display gamma tables"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QLatin1String("SetCrtcGamma"))) << qPrintable(error);

    const Run listed = ctl({QStringLiteral("--display-server"), QStringLiteral("gnome"), QStringLiteral("displays")});
    // Naming the back end explicitly does not get round the missing calls; the program fails with
    // the same reason.
    EXPECT_NE(listed.exitCode, 0);
    EXPECT_TRUE(listed.output.contains(QLatin1String("does not let programs change display gamma tables")))
        << qPrintable(listed.output);

    standIn.stop();
    EXPECT_EQ(TXMutterDisplayServer::probe(QDBusConnection::sessionBus()), TXMutterDisplayServer::Offer::NoService);
}

// The display's own table goes back at the length its CRTC has now, also where that changed since
// it was kept (plugged in again, on another CRTC): at the end of a run and when a crash is repaired.
TEST_F(GnomeDisplays, AnOwnTableKeptAtAnotherLengthGoesBackAtTheNewOne)
{
    // Both ways of giving back are run through the same change of length: restoring from the
    // running server, and repairing from the file at the next start.
    for (const bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "crash" : "clean end");
        server.reset();
        standIn.stop();
        startStandIn({QStringLiteral("--output"), QStringLiteral("DP-1,gamma=1024,serial=1")});
        ASSERT_TRUE(standIn.setRamps(QStringLiteral("DP-1"), warm(1024)));
        if (crash) {
            QProcess apply;
            apply.setProcessEnvironment(programEnvironment());
            apply.setProcessChannelMode(QProcess::MergedChannels);
            apply.start(binary("tenebrixctl"), {QStringLiteral("apply"), QStringLiteral("--invert"),
                                                QStringLiteral("--fade"), QStringLiteral("60")});
            // One display is connected here, so a single record means the fade has begun to change
            // it.
            ASSERT_TRUE(waitFor([&] { return TXOriginalTablesFile(stateFile()).read(nullptr).size() == 1; }, 30000ms))
                << apply.readAll().constData();
            killWithItsGuard(apply.processId());
            apply.waitForFinished();
        } else {
            open();
            server->setDisplayTransferByTable(idOf("DP-1"), lines(256));
        }
        // The same monitor by its serial, back with 256 entries where 1024 were kept. The kept
        // table no longer fits and has to be converted before it can be set.
        ASSERT_TRUE(standIn.removeOutput(QStringLiteral("DP-1")));
        ASSERT_TRUE(standIn.addOutput(QStringLiteral("DP-1,gamma=256,serial=1")));
        if (crash) {
            // No server was open in this round, so this is the next start that finds the record of
            // the killed program.
            open();
        } else {
            // Nothing waits for the service's signal here, so the server is made to look at the
            // displays again first; the restore must work with the new length.
            server->refreshNow();
            server->restoreColorSyncSettings();
        }
        const MutterStandIn::Ramps now = standIn.ramps(QStringLiteral("DP-1"));
        // The kept table is a straight line, so shortening it from 1024 to 256 entries gives the
        // same line as warm(256). Rounding may move an entry by one step, which is the tolerance
        // below.
        const MutterStandIn::Ramps own = warm(256);
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(now.channel[c].size(), 256u);
            for (std::size_t j = 0; j < 256; ++j)
                ASSERT_LE(std::abs(now.channel[c][j] - own.channel[c][j]), 1) << "channel " << c << " entry " << j;
        }
        EXPECT_FALSE(QFile::exists(stateFile()));
    }
}

// GNOME's compositor offers no wlroots gamma control: in its Wayland session the programs choose
// its display service by themselves, where that can set gamma, and say plainly otherwise.
TEST_F(GnomeDisplays, AWaylandSessionWithoutGammaControlUsesGnomeWhereItCanSetGamma)
{
    QProcess compositor;
    compositor.start(QStringLiteral(TENEBRIX_TEST_COMPOSITOR_PATH), {QStringLiteral("--no-gamma-control")});
    // Ends as soon as the compositor prints its line or has stopped, so a failed start is reported
    // at once by the check for an empty socket name.
    ASSERT_TRUE(waitFor([&] { return compositor.canReadLine() || compositor.state() == QProcess::NotRunning; }));
    // Everything after the first space of that line is the name of the socket.
    const QString socket = QString::fromUtf8(compositor.readLine()).trimmed().section(QLatin1Char(' '), 1);
    ASSERT_FALSE(socket.isEmpty()) << compositor.readAllStandardError().constData();

    // chosenName runs in this process and looks at its environment, so these two are changed here
    // as well as in the environment of the started program, and kept to be put back at the end.
    const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray savedChoice = qgetenv(TXDisplayServerFactory::EnvironmentVariable);
    qputenv("WAYLAND_DISPLAY", socket.toUtf8());
    qunsetenv(TXDisplayServerFactory::EnvironmentVariable);
    QProcessEnvironment session = programEnvironment();
    // programEnvironment asks for the GNOME back end, but here the program has to choose by
    // itself. Without DISPLAY it has no X server to turn to either.
    session.remove(QStringLiteral("TENEBRIX_DISPLAY_SERVER"));
    session.remove(QStringLiteral("DISPLAY"));
    session.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);

    struct Case
    {
        const char *desktop;
        QStringList standIn;  // empty: no GNOME display service at all
        const char *chosen;
        const char *says;
    };
    // The first case can set gamma, so GNOME's service is chosen. In the other two the choice
    // falls back to wayland, which cannot work with this compositor, and the output has to name
    // the reason or the desktop.
    const Case cases[] = {
        {"GNOME", {QStringLiteral("--output"), QStringLiteral("DP-1,serial=1")}, "gnome", "DP-1"},
        {"GNOME without SetCrtcGamma", {QStringLiteral("--output"), QStringLiteral("DP-1"), QStringLiteral("--no-gamma-calls")},
         "wayland", "SetCrtcGamma"},
        {"KDE Plasma", {}, "wayland", "KDE Plasma"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.desktop);
        // Stopped in each round, also where no new one is started, so that the last case really
        // meets a bus without the service.
        standIn.stop();
        if (!c.standIn.isEmpty())
            startStandIn(c.standIn);
        EXPECT_EQ(TXDisplayServerFactory::chosenName({QStringLiteral("prog")}), QLatin1String(c.chosen));
        // An option on the command line wins over what the session offers, in all three cases.
        EXPECT_EQ(TXDisplayServerFactory::chosenName({QStringLiteral("prog"), QStringLiteral("--display-server=x11")}),
                  QStringLiteral("x11"));

        QProcess listing;
        listing.setProcessEnvironment(session);
        listing.setProcessChannelMode(QProcess::MergedChannels);
        listing.start(binary("tenebrixctl"), {QStringLiteral("displays")});
        ASSERT_TRUE(listing.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(listing.readAll());
        const bool usable = QLatin1String(c.chosen) == QLatin1String("gnome");
        // Listing succeeds exactly when GNOME's service was chosen; the compositor without gamma
        // control makes the wayland back end fail.
        EXPECT_EQ(listing.exitCode() == 0, usable) << qPrintable(output);
        EXPECT_TRUE(output.contains(QLatin1String(c.says))) << qPrintable(output);
        if (!usable) {
            EXPECT_TRUE(output.contains(QLatin1String("does not let programs change display gamma tables")))
                << qPrintable(output);
        }
    }

    // Setting a null value leaves the variable present but empty, which is not the same as absent,
    // so it is removed again further down if it was not set before.
    qputenv("WAYLAND_DISPLAY", savedWayland);
    if (!savedChoice.isNull())
        qputenv(TXDisplayServerFactory::EnvironmentVariable, savedChoice);
    if (savedWayland.isNull())
        qunsetenv("WAYLAND_DISPLAY");
    // Closing its standard input lets the compositor end by itself; if it is still there after 5
    // seconds, the QProcess destructor kills it.
    compositor.closeWriteChannel();
    compositor.waitForFinished(5000);
}

} // namespace
