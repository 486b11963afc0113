// The applicator as users meet it: started by the session bus on the first call, changing the
// test X server's outputs, refusing what it must. Runs under scripts/with-test-session.
#include "ProfileManager/TXDBusProfileApplicatorConnection.h"
#include "ProfileManager/TXProfileManager.h"

#include "OutputProfiles.h"
#include "TestProfiles.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <set>

namespace {

const QString kService = QString::fromLatin1(TXProfileApplicatorProtocol::ServiceName);
// The build passes in the folder of the built programs. The tests start their own copies from
// there and not installed ones.
const QString kBin = QStringLiteral(TENEBRIX_TEST_BIN_DIR);

QString serviceProgram()
{
    // Links are resolved so that the path can be compared with the one programOf reads from the
    // kernel. The result is empty if there is no such file, which SetUp checks.
    return QFileInfo(kBin + QStringLiteral("/tenebrix-profile-applicator")).canonicalFilePath();
}

QDBusConnectionInterface *bus()
{
    // The object belongs to the connection, so callers must not delete it. SetUp makes sure of the
    // connection before the first use.
    return QDBusConnection::sessionBus().interface();
}

bool serviceRunning()
{
    // Asks the bus itself who owns the name. Unlike a call to the service, this does not start it.
    return bus()->isServiceRegistered(kService).value();
}

QString programOf(uint pid)
{
    // Follows the kernel's link to the running program. A process that has ended gives an empty
    // path, which matches no program.
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
}

// Stops a service left running by an earlier test (it lives on until idle), so that the next call
// activates a fresh one with this test's environment.
void stopService()
{
    if (!serviceRunning())
        return;
    const uint pid = bus()->servicePid(kService).value();
    // Checked before the signal is sent, so that a process which merely holds the same name is
    // never killed.
    ASSERT_EQ(programOf(pid), serviceProgram()) << "the bus name belongs to something else";
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // Waits until the name is free. A call made earlier could still go to the old service instead
    // of starting a new one.
    ASSERT_TRUE(waitFor([] { return !serviceRunning(); }));
}

// Changes what the bus hands to services it starts from now on. A service already running keeps
// its environment, and the bus keeps the new value after the test ends.
void setActivationEnvironment(const QString &name, const QString &value)
{
    // Qt has to know this map type before it can send it as a D-Bus argument.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("UpdateActivationEnvironment"));
    call << QVariant::fromValue(QMap<QString, QString>{{name, value}});
    // Waits for the reply, so the new value is in place before the next call can start a service.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
}

struct ProgramRun
{
    // Stays -1 if the program could not be started, took too long or crashed, so it cannot be
    // mistaken for an exit code that a test expects.
    int status = -1;
    QString out;
    QString err;
};

ProgramRun run(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun result;
    // False after a minute, but also at once if the program never started. Both end in the same
    // result.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("did not finish");
        return result;
    }
    // An exit code means something only after a normal exit, so a crash is reported as -1.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

ProgramRun ctl(const QStringList &arguments, const QProcessEnvironment &environment)
{
    return run(kBin + QStringLiteral("/tenebrixctl"), arguments, environment);
}

class ApplicatorSessionTest : public ::testing::Test
{
protected:
    // Leaves each test with no service running, an empty profiles folder, at least two displays
    // and no profile on any output. The order matters: an old service is stopped before
    // tenebrixctl is first run.
    void SetUp() override
    {
        // The second variable is a sign of the test session. Without it these tests could change
        // the profiles of a real desktop.
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("TENEBRIX_TEST_XORG"))
            GTEST_SKIP() << "needs the test session (scripts/with-test-session)";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        ASSERT_FALSE(serviceProgram().isEmpty());
        // A failed ASSERT inside stopService returns from that function only. This wrapper makes
        // it end the setup as well.
        ASSERT_NO_FATAL_FAILURE(stopService());

        ASSERT_TRUE(m_dir.isValid());
        m_cache = m_dir.path() + QStringLiteral("/cache");
        m_folder = m_cache + QStringLiteral("/org.tenebrix.Tenebrix.Pro/Color Profiles");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        // The service is started by the bus with the bus's environment, which knows nothing of
        // this test's cache folder: what counts is the caller's.
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_cache);
        m_profile = testProfileData();

        // The service works on the X server; a build without that back end has nothing to test here.
        const ProgramRun displays = ::ctl({QStringLiteral("displays"), QStringLiteral("--format"), QStringLiteral("json")},
                                        m_environment);
        // Only this one message counts as a reason to skip. Any other failure of the program fails
        // the test below.
        if (displays.status != 0 && displays.err.contains(QLatin1String("no X11 display server")))
            GTEST_SKIP() << displays.err.toStdString();
        ASSERT_EQ(displays.status, 0) << displays.err.toStdString();
        // The numbers come from JSON and are kept as text, because they are mostly passed on as
        // command line arguments.
        for (const QJsonValue &display : QJsonDocument::fromJson(displays.out.toUtf8()).array())
            m_displays.push_back(QString::number(display.toObject().value(QStringLiteral("id")).toInteger()));
        // Two displays are needed to show that changing one leaves the other alone.
        ASSERT_GE(m_displays.size(), 2u) << displays.out.toStdString();
        // Takes off whatever an earlier test or the session left behind, so the tests can compare
        // the full set of profiles.
        ASSERT_TRUE(clearOutputProfiles());
        ASSERT_TRUE(outputProfiles().empty());
    }

    void TearDown() override
    {
        // GoogleTest calls this even when SetUp was skipped or failed. An empty folder name means
        // that it stopped before there was anything to undo.
        if (!m_folder.isEmpty()) {
            for (const QString &display : m_displays)
                ::ctl({QStringLiteral("custom-profile"), QStringLiteral("remove"), QStringLiteral("--display"),
                       display},
                      m_environment);
            // Comes after the removals, because each of those calls may have started the service
            // again.
            stopService();
            // The bus would keep the changed values for the tests that follow. DISPLAY and HOME go
            // back to what this process itself has.
            if (m_changedActivation) {
                setActivationEnvironment(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
                setActivationEnvironment(QStringLiteral("XDG_CACHE_HOME"), m_cache);
                setActivationEnvironment(QStringLiteral("HOME"), qEnvironmentVariable("HOME"));
            }
        }
    }

    // Gives the path back so that it can be used right inside another call. It uses EXPECT because
    // ASSERT does not work in a function that returns a value.
    QString writeProfile(const QString &path, const QByteArray &data)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    QString inFolder(const char *name) const { return m_folder + QLatin1Char('/') + QLatin1String(name); }
    ProgramRun setProfile(const QString &file, const QString &display)
    {
        return setProfile(file, display, m_environment);
    }
    // The environment decides which caller tenebrixctl plays: its cache folder, home and display
    // are what the service goes by.
    ProgramRun setProfile(const QString &file, const QString &display, const QProcessEnvironment &environment)
    {
        return ::ctl({QStringLiteral("custom-profile"), QStringLiteral("set"), file, QStringLiteral("--display"),
                      display},
                     environment);
    }
    // Hides the free function of the same name inside the class, which is why the calls with an
    // environment are written with "::".
    ProgramRun ctl(const QStringList &arguments) { return ::ctl(arguments, m_environment); }

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    // Set by a test before it touches the bus's environment, so that TearDown knows to put it
    // back.
    bool m_changedActivation = false;
    QString m_cache;
    QString m_folder;
    QByteArray m_profile;
    std::vector<QString> m_displays;
};

TEST_F(ApplicatorSessionTest, SetsAndRemovesOutputProfilesThroughTheActivatedService)
{
    // The bytes must differ, or the two outputs could not be told apart in the comparisons below.
    const QByteArray second = m_profile + QByteArray(16, '\0');  // still a valid profile, other bytes
    const QString first = writeProfile(inFolder("Tenebrix Pro Profile 1.icc"), m_profile);
    const QString other = writeProfile(inFolder("Tenebrix Pro Profile 2.icc"), second);

    ProgramRun result = setProfile(first, m_displays[0]);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    // Nobody started it but the bus.
    ASSERT_TRUE(serviceRunning());
    EXPECT_EQ(programOf(bus()->servicePid(kService).value()), serviceProgram());
    // A multiset, because the order of the outputs does not matter but the number of times a
    // profile occurs does.
    EXPECT_EQ(outputProfiles(), (std::multiset<QByteArray>{m_profile}));

    result = setProfile(other, m_displays[1]);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(outputProfiles(), (std::multiset<QByteArray>{m_profile, second}));

    result = ctl({QStringLiteral("custom-profile"), QStringLiteral("remove"), QStringLiteral("--display"),
                  m_displays[0]});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    // Removing the first display's profile leaves the second one's in place.
    EXPECT_EQ(outputProfiles(), (std::multiset<QByteArray>{second}));
}

TEST_F(ApplicatorSessionTest, RefusesFilesThatAreNotProfilesInTheFolder)
{
    // A real profile, so that this file and the link to it are refused for where they are and not
    // for what they hold.
    const QString outside = writeProfile(m_dir.path() + QStringLiteral("/outside.icc"), m_profile);
    const QString text = writeProfile(inFolder("text.icc"), QByteArrayLiteral("hello"));
    const QString link = inFolder("link.icc");
    ASSERT_TRUE(QFile::link(outside, link));

    for (const QString &file : {outside, text, link, inFolder("missing.icc")}) {
        const ProgramRun result = setProfile(file, m_displays[0]);
        EXPECT_EQ(result.status, 1) << file.toStdString();
        // The message is checked along with the status, since a status of 1 alone could come from
        // some other failure.
        EXPECT_TRUE(result.err.contains(QLatin1String("did not change display"))) << result.err.toStdString();
    }
    // Looked at on the X server itself: a refusal must leave no trace there, whatever the program
    // reported.
    EXPECT_TRUE(outputProfiles().empty());
    // A display that is not there.
    const ProgramRun result = setProfile(writeProfile(inFolder("good.icc"), m_profile), QStringLiteral("0x7fffffff"));
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(outputProfiles().empty());
}

TEST_F(ApplicatorSessionTest, RefusesCallersThatAreNotTenebrixPrograms)
{
    const QString good = writeProfile(inFolder("good.icc"), m_profile);
    const QString url = QUrl::fromLocalFile(good).toString(QUrl::FullyEncoded);
    // Shared by both gdbus calls below, which differ only in the method and its arguments.
    const QStringList target{QStringLiteral("--session"), QStringLiteral("--dest"), kService,
                             QStringLiteral("--object-path"),
                             QString::fromLatin1(TXProfileApplicatorProtocol::ObjectPath)};
    const QString method = QString::fromLatin1(TXProfileApplicatorProtocol::InterfaceName) + QLatin1Char('.');

    // From the shell.
    ProgramRun result = run(QStringLiteral("gdbus"), QStringList{QStringLiteral("call")} + target
                                                  + QStringList{QStringLiteral("--method"),
                                                                method + QStringLiteral("applyProfileAtURL"), url,
                                                                m_displays[0]});
    // The call itself goes through and the refusal is its answer, so gdbus exits with 0 and prints
    // the one boolean as "(false,)".
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(result.out.trimmed(), QStringLiteral("(false,)"));
    result = run(QStringLiteral("gdbus"), QStringList{QStringLiteral("call")} + target
                                              + QStringList{QStringLiteral("--method"),
                                                            method + QStringLiteral("terminate")});
    // Here the refusal comes as a D-Bus error instead, which makes gdbus exit with a failure.
    EXPECT_NE(result.status, 0);
    EXPECT_TRUE(result.err.contains(QLatin1String("AccessDenied"))) << result.err.toStdString();
    // The caller was told no, and the service did not stop either.
    EXPECT_TRUE(serviceRunning());

    // The real tenebrixctl, copied elsewhere.
    const QString copy = m_dir.path() + QStringLiteral("/tenebrixctl");
    // Same name and same bytes, but the kernel reports a path outside the program folder. The copy
    // keeps its execute permission, so it can be run.
    ASSERT_TRUE(QFile::copy(kBin + QStringLiteral("/tenebrixctl"), copy));
    result = run(copy, {QStringLiteral("custom-profile"), QStringLiteral("set"), good, QStringLiteral("--display"),
                        m_displays[0]});
    EXPECT_EQ(result.status, 1);

    // This test program, through the profile manager's own connection.
    std::mutex mutex;
    // Empty until the answer arrives, which keeps "no answer yet" apart from a refusal.
    std::optional<bool> answer;
    TXDBusProfileApplicatorConnection connection;
    connection.resume();
    // The callbacks hold references to the mutex and the answer. Both are declared before the
    // connection, so they are still there while it is being destroyed.
    connection.applyProfileAtURL(
        QUrl::fromLocalFile(good), m_displays[0].toUInt(),
        [&](bool ok) {
            std::lock_guard lock(mutex);
            answer = ok;
        },
        [&](const QString &) {});
    // The second callback ignores its error, so a call that fails on the bus leaves the answer
    // empty and this wait fails the test.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(mutex);
        return answer.has_value();
    }));
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_TRUE(outputProfiles().empty());
}

TEST_F(ApplicatorSessionTest, ManagerTakesTheErrorPathWhenTheServiceIsMissing)
{
    std::mutex mutex;
    QStringList errors;
    // Qt takes a plain function as its message handler, and a lambda that captures cannot be one.
    // The handler therefore reaches the local list and mutex through static pointers.
    static std::mutex *s_mutex;
    static QStringList *s_errors;
    s_mutex = &mutex;
    s_errors = &errors;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        // Qt calls the handler on whichever thread logs the message, so the list needs the lock.
        std::lock_guard lock(*s_mutex);
        s_errors->push_back(text);
    });
    {
        // The inner block destroys the manager before the old handler comes back, so messages
        // logged during its shutdown are caught too.
        TXProfileManager manager(
            std::make_unique<TXDBusProfileApplicatorConnection>(QStringLiteral("org.tenebrix.Tenebrix.NoSuchService")),
            std::make_unique<TXSerialQueue>(QStringLiteral("ProfileApplyQueue")), [](double) {});
        manager.setApplyEnabled(true);
        manager.setProfileURL(std::nullopt, m_displays[0].toUInt());
        manager.waitUntilNoPendingProfile();  // returns: the failure counts as the answer
    }
    qInstallMessageHandler(previous);
    // One request must log exactly one message. This also stops the test before errors[0] is read
    // from an empty list.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QLatin1String("Failed to get proxy to ProfilApplicator bypass: "
                                                    "org.freedesktop.DBus.Error.ServiceUnknown")))
        << errors[0].toStdString();
}

// One service, started with an environment that fits none of its callers, serves each caller
// from that caller's own profiles folder and X display.
TEST_F(ApplicatorSessionTest, FollowsEachCallersFolderAndDisplayNotItsOwn)
{
    // Set before the first change, so that TearDown restores the values even if one of the next
    // lines ends the test.
    m_changedActivation = true;
    ASSERT_NO_FATAL_FAILURE(setActivationEnvironment(QStringLiteral("XDG_CACHE_HOME"), m_dir.path() + QStringLiteral("/bus-cache")));
    ASSERT_NO_FATAL_FAILURE(setActivationEnvironment(QStringLiteral("HOME"), m_dir.path() + QStringLiteral("/bus-home")));
    // No X server is expected at this number. A service that used its own display instead of the
    // caller's could not set any profile.
    ASSERT_NO_FATAL_FAILURE(setActivationEnvironment(QStringLiteral("DISPLAY"), QStringLiteral(":1999")));
    // The folder the service would find by its own environment exists but is empty, so looking
    // there would fail to find the caller's file.
    ASSERT_TRUE(QDir().mkpath(m_dir.path() + QStringLiteral("/bus-cache/org.tenebrix.Tenebrix.Pro/Color Profiles")));

    const QString first = writeProfile(inFolder("Tenebrix Pro Profile 1.icc"), m_profile);
    ProgramRun result = setProfile(first, m_displays[0]);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(outputProfiles(), (std::multiset<QByteArray>{m_profile}));
    // Compared further down, to show that one and the same process served both callers.
    const uint service = bus()->servicePid(kService).value();

    // Another caller, whose profiles lie under its home: the same service takes its file, and
    // not the first caller's.
    const QString home = m_dir.path() + QStringLiteral("/other-home");
    const QString otherFolder = home + QStringLiteral("/.cache/org.tenebrix.Tenebrix.Pro/Color Profiles");
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    const QByteArray second = m_profile + QByteArray(16, '\0');
    const QString other = writeProfile(otherFolder + QStringLiteral("/Tenebrix Pro Profile 2.icc"), second);
    QProcessEnvironment otherCaller = QProcessEnvironment::systemEnvironment();
    // With this variable gone the caller's folder follows from HOME: "/other-home" leads to
    // "/other-home/.cache" and the profiles folder below it.
    otherCaller.remove(QStringLiteral("XDG_CACHE_HOME"));
    otherCaller.insert(QStringLiteral("HOME"), home);
    result = setProfile(other, m_displays[1], otherCaller);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(outputProfiles(), (std::multiset<QByteArray>{m_profile, second}));
    // The file was accepted from the first caller a moment ago. Only the caller's environment is
    // different now.
    result = setProfile(first, m_displays[1], otherCaller);
    EXPECT_EQ(result.status, 1) << "a file outside this caller's folder";
    EXPECT_EQ(bus()->servicePid(kService).value(), service);

    // A caller on an X display that is not there changes nothing anywhere.
    QProcessEnvironment elsewhere = m_environment;
    elsewhere.insert(QStringLiteral("DISPLAY"), QStringLiteral(":1999"));
    result = ::ctl({QStringLiteral("custom-profile"), QStringLiteral("remove"), QStringLiteral("--display"),
                    m_displays[0]},
                   elsewhere);
    EXPECT_EQ(result.status, 1);
    // Unchanged from before: the first display keeps its profile although its removal was asked
    // for.
    EXPECT_EQ(outputProfiles(), (std::multiset<QByteArray>{m_profile, second}));

    // What the second display had before is remembered beside that caller's folder: taken off by
    // the same caller, even through a service started again with yet another environment, it
    // comes back from there, on the output and on the root window.
    ASSERT_NO_FATAL_FAILURE(stopService());
    // The new service gets a cache folder it has not seen before, so it cannot find the remembered
    // state by way of its own environment.
    ASSERT_NO_FATAL_FAILURE(setActivationEnvironment(QStringLiteral("XDG_CACHE_HOME"), m_dir.path() + QStringLiteral("/bus-cache-2")));
    result = ::ctl({QStringLiteral("custom-profile"), QStringLiteral("remove"), QStringLiteral("--display"),
                    m_displays[1]},
                   otherCaller);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    // SetUp left the second display without a profile, so taking this one off leaves just the
    // first display's.
    EXPECT_EQ(outputProfiles(), (std::multiset<QByteArray>{m_profile}));
    std::multiset<QByteArray> onRoot;
    // By convention the first monitor's profile is under the plain name and the second's under the
    // name ending in "_1". Both are collected, so the test need not know which display is which.
    for (const char *atom : {"_ICC_PROFILE", "_ICC_PROFILE_1"}) {
        if (const std::optional<QByteArray> profile = rootProfile(atom))
            onRoot.insert(*profile);
    }
    EXPECT_EQ(onRoot, (std::multiset<QByteArray>{m_profile}));
}

TEST_F(ApplicatorSessionTest, EndsByItselfWhenIdleAndRunsOnlyOnce)
{
    QProcess service;
    // Started directly and not by the bus, so that the idle time can be passed in and the exit
    // code read.
    service.start(serviceProgram(), {QStringLiteral("--idle-exit"), QStringLiteral("1")});
    // The first service must own the name before the second starts, or the second might get it.
    ASSERT_TRUE(waitFor([] { return serviceRunning(); }));

    const ProgramRun second = run(serviceProgram(), {});
    // A second service gives up with an error and does not wait for the name to become free.
    EXPECT_EQ(second.status, 1);
    EXPECT_TRUE(second.err.contains(QLatin1String("cannot own"))) << second.err.toStdString();

    // Nothing tells the service to stop, so ending within this time is its own doing. The checks
    // below ask for a normal exit with code 0 and a bus name that is free again.
    ASSERT_TRUE(service.waitForFinished(30000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_FALSE(serviceRunning());
}

} // namespace
