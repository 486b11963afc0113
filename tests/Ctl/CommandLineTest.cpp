#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct UsageCase
{
    QStringList arguments;
    const char *said;  // what the first line of the error says
};

} // namespace

TEST(CommandLine, AWordThatIsNoCommandIsNamedWithAPointerToHelp)
{
    const UsageCase cases[] = {
        {{"frobnicate"}, "tenebrixctl: unknown command 'frobnicate'"},
        {{"--display-server", "simulated", "frobnicate", "--dim", "-0.5"}, "tenebrixctl: unknown command 'frobnicate'"},
        {{"--display-server=simulated", "Table"}, "tenebrixctl: unknown command 'Table'"},
        // Without any word there is nothing unknown to name.
        {{}, "tenebrixctl: A subcommand is required"},
        {{"--display-server", "simulated"}, "tenebrixctl: A subcommand is required"},
    };
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const UsageCase &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TENEBRIXCTL_PATH), c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].toStdString(), c.said);
        EXPECT_EQ(lines[1].toStdString(), "Run 'tenebrixctl --help' for the commands and their options.");
    }
}
