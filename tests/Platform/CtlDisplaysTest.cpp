/*
 * Runs the command-line program at TENEBRIX_CTL_PATH as a separate process and checks its exit
 * status, standard output and standard error. The fixture selects the simulated display server
 * through environment variables and gives it a JSON state file in a temporary directory. A test
 * writes that file, runs the program, then looks at the output or loads the file again to see what
 * the displays show. Without the macro there is no program to run, and nothing here is compiled.
 */
#ifdef TENEBRIX_CTL_PATH

#include "Platform/Simulated/TXSimulatedDisplayServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The two streams are kept apart because the tests care which one a message goes to: results
// belong on standard output, explanations on standard error.
struct CtlRun
{
    int status;
    QByteArray out;
    QByteArray err;
};

CtlRun runCtl(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TENEBRIX_CTL_PATH), arguments);
    // A fatal assertion cannot be used in a function that returns a value, so this only records
    // the failure. It fails both when the program cannot be started and when it takes longer than
    // 60 seconds, and the caller then still gets a result to compare.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

class CtlDisplays : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps the run independent of any X display on the machine that runs the tests.
        m_environment.remove(QStringLiteral("DISPLAY"));
        m_environment.insert(QStringLiteral("TENEBRIX_DISPLAY_SERVER"), QStringLiteral("simulated"));
        m_environment.insert(QLatin1String(TXSimulatedDisplayServer::StateFileVariable), statePath());
    }
    QString statePath() const { return m_dir.path() + QStringLiteral("/state.json"); }

    QTemporaryDir m_dir;
    // A copy of the real environment, passed on to the child alone. Changing it in a test does not
    // affect the test process or later tests.
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(CtlDisplays, JsonListsTheDisplaysOfTheStateFileInOrder)
{
    QFile file(statePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The id 4000000001 is above 2147483647, so it would break if held as a signed 32-bit number.
    // The quotes in the name test the escaping, and the second display gives only its id, so the
    // rest has to be filled in.
    file.write(R"({"displays": [{"id": 4000000001, "name": "Wide \"one\"", "gammaSize": 1024}, {"id": 12}]})");
    // Closing flushes the text to disk before the other process reads it.
    file.close();

    const CtlRun run = runCtl({"displays", "--format", "json"}, m_environment);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonArray list = QJsonDocument::fromJson(run.out).array();
    ASSERT_EQ(list.size(), 2) << run.out.toStdString();
    const QJsonObject first = list[0].toObject();
    EXPECT_EQ(first.keys(), (QStringList{"gammaSize", "id", "name", "uuid"}));
    // Keys in the documented order, for people reading it.
    const auto at = [&](const char *key) { return run.out.indexOf(QByteArray("\"") + key + "\":"); };
    EXPECT_LT(at("id"), at("name"));
    EXPECT_LT(at("name"), at("gammaSize"));
    EXPECT_LT(at("gammaSize"), at("uuid"));
    // Read as a double because toInt returns its default for a number that does not fit an int.
    EXPECT_EQ(first.value(QStringLiteral("id")).toDouble(), 4000000001.0);
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), QStringLiteral("Wide \"one\""));
    EXPECT_EQ(first.value(QStringLiteral("gammaSize")).toInt(), 1024);
    EXPECT_FALSE(QUuid::fromString(first.value(QStringLiteral("uuid")).toString()).isNull());
    EXPECT_EQ(list[1].toObject().value(QStringLiteral("id")).toInt(), 12);

    // Text for people: the back end, then one line per display under a header, with the same facts.
    const CtlRun text = runCtl({"displays"}, m_environment);
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    const QList<QByteArray> lines = text.out.trimmed().split('\n');
    // The back end, the header and two displays make four lines, so the first display is at index
    // 2.
    ASSERT_EQ(lines.size(), 4) << text.out.toStdString();
    EXPECT_EQ(lines[0], "Back end: simulated displays");
    // The id is shown in decimal and in hexadecimal: 4000000001 is 0xee6b2801.
    EXPECT_TRUE(lines[2].startsWith("4000000001  0xee6b2801  1024")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith("Wide \"one\"")) << lines[2].toStdString();
}

// A display that does not take the effect is named; when none takes it, apply fails and leaves
// every display as it was.
TEST_F(CtlDisplays, RefusalsAreNamedAndNoTakerIsAFailure)
{
    // Left refuses in each state written here; the flag decides only about Right, and so whether
    // any display can take the effect.
    const auto writeState = [&](bool secondRefuses) {
        QFile file(statePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(R"({"displays": [{"id": 11, "name": "Left", "refuses": "another program controls it"},)")
                   + (secondRefuses ? R"({"id": 12, "name": "Right", "refuses": "it has no gamma table"}]})"
                                    : R"({"id": 12, "name": "Right"}]})"));
    };
    struct Case
    {
        bool secondRefuses;
        QStringList arguments;
        int status;
        QList<QByteArray> said;  // on stderr, each
        bool rightInverted;      // what Right shows afterwards
    };
    // One display that accepts is enough for status 0, although the refusal is still reported. In
    // the last case Right could accept, but "--display 11" limits the command to Left, so it fails
    // and Right must stay untouched.
    const Case cases[] = {
        {false, {"apply", "--invert"}, 0, {"Left refused the effect: another program controls it"}, true},
        {true, {"apply", "--invert"}, 1,
         {"Left refused the effect: another program controls it", "Right refused the effect: it has no gamma table",
          "no display took the effect"},
         false},
        {false, {"apply", "--invert", "--hold", "--display", "11"}, 1, {"the display did not take the effect"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // Written anew each time, so a table left by the previous command cannot pass for the
        // result of this one.
        writeState(c.secondRefuses);
        const CtlRun run = runCtl(c.arguments, m_environment);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        for (const QByteArray &line : c.said)
            EXPECT_TRUE(run.err.contains(line)) << run.err.toStdString();
        QString error;
        // The program has ended by now, so its effect is read from the state file it left behind.
        const auto displays = TXSimulatedDisplayServer::createWithStateFile(statePath(), &error);
        ASSERT_TRUE(displays) << error.toStdString();
        // The first entry of the table is the output for black: 1 when inverted and 0 when left
        // alone.
        EXPECT_EQ(displays->shownTable(12).redTable[0], c.rightInverted ? 1.0f : 0.0f);
    }

    // The listing names them too.
    writeState(false);
    const CtlRun text = runCtl({"displays"}, m_environment);
    EXPECT_TRUE(text.out.contains("Left refuses gamma tables: another program controls it\n")) << text.out.toStdString();
    EXPECT_FALSE(text.out.contains("Right refuses")) << text.out.toStdString();
    const CtlRun json = runCtl({"displays", "--format", "json"}, m_environment);
    const QJsonArray list = QJsonDocument::fromJson(json.out).array();
    ASSERT_EQ(list.size(), 2) << json.out.toStdString();
    EXPECT_EQ(list[0].toObject().value(QStringLiteral("refusal")).toString(), QStringLiteral("another program controls it"));
    // A display that refuses nothing has no such key at all, so a reader can test for its
    // presence.
    EXPECT_FALSE(list[1].toObject().contains(QStringLiteral("refusal")));
}

TEST_F(CtlDisplays, TheGlobalOptionWinsOverTheEnvironment)
{
    // An invalid value makes the precedence visible: if the environment were consulted despite the
    // option, the run would fail.
    m_environment.insert(QStringLiteral("TENEBRIX_DISPLAY_SERVER"), QStringLiteral("nonsense"));
    const CtlRun run = runCtl({"--display-server", "simulated", "displays", "--format", "json"}, m_environment);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // No state file is written in this test; the simulated server then offers two displays of its
    // own.
    EXPECT_EQ(QJsonDocument::fromJson(run.out).array().size(), 2);
}

TEST_F(CtlDisplays, FailuresAreExplainedWithAStatus)
{
    struct Case
    {
        QStringList arguments;
        QByteArray state;  // empty: no file
        int status;
        const char *message;
    };
    // Status 2 goes with a bad value for an option of a subcommand, while an unknown display
    // server or a damaged state file gives 1. The message is only a fragment to look for, so the
    // wording around it may change.
    const Case cases[] = {
        {{"--display-server", "nonsense", "displays"}, {}, 1, "unknown display server"},
        {{"displays", "--format", "xml"}, {}, 2, "--format"},
        {{"displays"}, "{broken", 1, "damaged"},
        // A range check alone lets NaN through, and a NaN fade never ended.
        {{"apply", "--invert", "--fade", "nan"}, {}, 2, "finite"},
        {{"apply", "--invert", "--fade", "inf"}, {}, 2, "finite"},
        {{"apply", "--invert", "--fade", "3601"}, {}, 2, "3601"},
    };
    for (const Case &c : cases) {
        // Removes what the previous case left, because an empty state here means that there must
        // be no file.
        QFile::remove(statePath());
        if (!c.state.isEmpty()) {
            QFile file(statePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.state);
        }
        const CtlRun run = runCtl(c.arguments, m_environment);
        EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // A failed command prints nothing on standard output, so a script reading it does not take
        // an error message for data.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

} // namespace

#endif
