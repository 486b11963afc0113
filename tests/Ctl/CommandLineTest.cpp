/*
 * Runs the real tenebrixctl as a child process and checks its answers to command lines that are
 * wrong or ask only for the version or help. Each test uses a fresh temporary folder as HOME, so
 * the user's own settings play no part. Usage mistakes must exit with 2, while version and help
 * exit with 0.
 */
#include "CtlRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CommandLine, AWordThatIsNoCommandIsNamedWithAPointerToHelp)
{
    struct Case
    {
        QStringList arguments;
        const char *said;  // the first line of the error
    };
    // The second case shows that an option's value, simulated, is not mistaken for the command and
    // that the later --dim does not hide the unknown word. The third shows that case counts, since
    // table is a command and Table is not.
    const Case cases[] = {
        {{"frobnicate"}, "tenebrixctl: unknown command 'frobnicate'"},
        {{"--display-server", "simulated", "frobnicate", "--dim", "-0.5"}, "tenebrixctl: unknown command 'frobnicate'"},
        {{"--display-server=simulated", "Table"}, "tenebrixctl: unknown command 'Table'"},
        // Without any word there is nothing unknown to name.
        {{}, "tenebrixctl: A subcommand is required"},
        {{"--display-server", "simulated"}, "tenebrixctl: A subcommand is required"},
    };
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CtlRun result = runCtl(c.arguments, {{QStringLiteral("HOME"), home.path()},
                                                   {QStringLiteral("XDG_CONFIG_HOME"), home.path()}});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.isEmpty());
        // Trimming drops the final newline; otherwise the split would give a third, empty line and
        // the count below would fail.
        const QStringList lines = result.err.trimmed().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].toStdString(), c.said);
        EXPECT_EQ(lines[1].toStdString(), "Run 'tenebrixctl --help' for the commands and their options.");
    }
}

// --version is what people try first; it answers as the version command does, whatever else is given.
TEST(CommandLine, VersionOptionPrintsWhatTheVersionCommandPrints)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::map<QString, QString> variables{{QStringLiteral("HOME"), home.path()}};
    const CtlRun command = runCtl({"version"}, variables);
    ASSERT_EQ(command.exitCode, 0);
    ASSERT_TRUE(command.out.startsWith(QStringLiteral("tenebrixctl "))) << command.out.toStdString();
    // The option is tried alone, after another option and before a command, and none of these may
    // change the answer.
    for (const QStringList &arguments : {QStringList{"--version"}, QStringList{"--display-server", "simulated", "--version"},
                                         QStringList{"--version", "table"}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const CtlRun result = runCtl(arguments, variables);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, command.out);
        EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    }
    const CtlRun help = runCtl({"--help"}, variables);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--version"))) << help.out.toStdString();
}

// A mistyped adjustment is a usage mistake, said with the names there are, before the running
// application is asked anything.
TEST(CommandLine, AdjustNamesTheAdjustmentsThereAre)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The first word is only the beginning of dim-darker and the second differs from invert in
    // case, so neither abbreviations nor other spellings are accepted.
    for (const QStringList &arguments : {QStringList{"adjust", "dim-dark"}, QStringList{"adjust", "Invert"}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        // No socket exists at this bus address. Had the command tried the bus before checking the
        // word, it would have failed for that reason instead of with the usage error expected
        // here.
        const CtlRun result = runCtl(arguments, {{QStringLiteral("HOME"), home.path()},
                                                 {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                                  QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-bus")}});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.contains(QLatin1Char('\'') + arguments[1] + QLatin1Char('\''))) << result.err.toStdString();
        for (const char *name : {"dim-darker", "dim-brighter", "tint-less", "tint-more", "hue-left", "hue-right", "invert",
                                 "overexposure", "hdtv", "cycle"})
            EXPECT_TRUE(result.err.contains(QLatin1String(name))) << name;
    }
    const CtlRun missing = runCtl({"adjust"}, {{QStringLiteral("HOME"), home.path()}});
    EXPECT_EQ(missing.exitCode, 2);
}
