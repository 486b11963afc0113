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
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

class CtlDisplays : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_environment.remove(QStringLiteral("DISPLAY"));
        m_environment.insert(QStringLiteral("TENEBRIX_DISPLAY_SERVER"), QStringLiteral("simulated"));
        m_environment.insert(QLatin1String(TXSimulatedDisplayServer::StateFileVariable), statePath());
    }
    QString statePath() const { return m_dir.path() + QStringLiteral("/state.json"); }

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(CtlDisplays, JsonListsTheDisplaysOfTheStateFileInOrder)
{
    QFile file(statePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"displays": [{"id": 4000000001, "name": "Wide \"one\"", "gammaSize": 1024}, {"id": 12}]})");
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
    EXPECT_EQ(first.value(QStringLiteral("id")).toDouble(), 4000000001.0);
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), QStringLiteral("Wide \"one\""));
    EXPECT_EQ(first.value(QStringLiteral("gammaSize")).toInt(), 1024);
    EXPECT_FALSE(QUuid::fromString(first.value(QStringLiteral("uuid")).toString()).isNull());
    EXPECT_EQ(list[1].toObject().value(QStringLiteral("id")).toInt(), 12);

    // Text for people: one line per display under a header, with the same facts.
    const CtlRun text = runCtl({"displays"}, m_environment);
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    const QList<QByteArray> lines = text.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << text.out.toStdString();
    EXPECT_TRUE(lines[1].startsWith("4000000001  0xee6b2801  1024")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith("Wide \"one\"")) << lines[1].toStdString();
}

TEST_F(CtlDisplays, TheGlobalOptionWinsOverTheEnvironment)
{
    m_environment.insert(QStringLiteral("TENEBRIX_DISPLAY_SERVER"), QStringLiteral("nonsense"));
    const CtlRun run = runCtl({"--display-server", "simulated", "displays", "--format", "json"}, m_environment);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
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
        QFile::remove(statePath());
        if (!c.state.isEmpty()) {
            QFile file(statePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.state);
        }
        const CtlRun run = runCtl(c.arguments, m_environment);
        EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

} // namespace

#endif
