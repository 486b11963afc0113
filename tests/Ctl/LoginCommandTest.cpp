/*
 * Checks that the login subcommand creates and removes an autostart desktop entry in the
 * configuration folder, and that its status output follows. The tests that reach the file system
 * use a temporary folder in place of the user's own.
 */
#include "CtlRun.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(LoginCommand, SwitchesLaunchAtLoginOnAndOffAndSaysWhichItIs)
{
    QTemporaryDir dir;
    // The system-wide folders are redirected too, to a path that is not created here, so that
    // entries installed on the machine cannot affect the status.
    const std::map<QString, QString> env{{QStringLiteral("XDG_CONFIG_HOME"), dir.path()},
                                         {QStringLiteral("XDG_CONFIG_DIRS"), dir.path() + QStringLiteral("/xdg")}};
    const QString entry = dir.path() + QStringLiteral("/autostart/org.tenebrix.Tenebrix.Launcher.desktop");

    EXPECT_EQ(runCtl({QStringLiteral("login"), QStringLiteral("status")}, env).out, QStringLiteral("off\n"));
    const CtlRun on = runCtl({QStringLiteral("login"), QStringLiteral("on")}, env);
    EXPECT_EQ(on.exitCode, 0) << on.err.toStdString();
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_EQ(runCtl({QStringLiteral("login"), QStringLiteral("status")}, env).out, QStringLiteral("on\n"));
    EXPECT_EQ(runCtl({QStringLiteral("login"), QStringLiteral("off")}, env).exitCode, 0);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_EQ(runCtl({QStringLiteral("login"), QStringLiteral("status")}, env).out, QStringLiteral("off\n"));
}

TEST(LoginCommand, AFailureToWriteTheEntryIsReported)
{
    QTemporaryDir dir;
    // A plain file stands where the autostart folder is needed. The entry then cannot be written
    // whatever the user's privileges, which removing permissions would not ensure.
    QFile blocker(dir.path() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CtlRun run = runCtl({QStringLiteral("login"), QStringLiteral("on")}, {{QStringLiteral("XDG_CONFIG_HOME"), dir.path()}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("tenebrixctl: cannot switch launch at login on"))) << run.err.toStdString();
}

TEST(LoginCommand, RefusesAnUnknownState)
{
    // An unknown word and a missing one are both usage errors, with exit code 2 where a failed
    // write gives 1.
    EXPECT_EQ(runCtl({QStringLiteral("login"), QStringLiteral("maybe")}, {}).exitCode, 2);
    EXPECT_EQ(runCtl({QStringLiteral("login")}, {}).exitCode, 2);
}

} // namespace
