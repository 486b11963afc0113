/*
 * Runs the command-line tool as a separate process against the local feed server and checks what a
 * script would see: the exit status, JSON on standard output and the reason for a failure on
 * standard error. Each test passes its arguments and a CA file to ctl(), which waits for the end
 * and returns all three.
 */
#include "FeedServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

struct CtlResult
{
    // Stays -1 when the tool did not end normally, which matches none of the expected codes.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

CtlResult ctl(const QStringList &arguments, const QString &caFile)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set in the child's environment only; the test program's own variable is left alone.
    environment.insert(QStringLiteral("SSL_CERT_FILE"), caFile);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TENEBRIXCTL_PATH), arguments);
    CtlResult run;
    // A tool that fails to start, hangs for a minute or crashes is recorded as a failure here.
    // ASSERT cannot be used in a function that returns a value, so the caller goes on with the
    // empty result.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "tenebrixctl did not finish normally";
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

class CtlUpdateTest : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running without a server.
    void SetUp() override { ASSERT_TRUE(server.running()) << "the test feed server did not start"; }
    FeedServer &server = FeedServer::shared();
};

TEST_F(CtlUpdateTest, PrintsWhatTheFeedOffersAsJSON)
{
    const CtlResult run = ctl({QStringLiteral("update"), QStringLiteral("check"), QStringLiteral("--feed"),
                         server.url(QStringLiteral("/newer.xml")).toString()},
                        server.caFile());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(json.value(QStringLiteral("current")).toString(), QStringLiteral(TENEBRIX_VERSION));
    EXPECT_EQ(json.value(QStringLiteral("latest")).toString(), QStringLiteral("1.10"));
    EXPECT_EQ(json.value(QStringLiteral("newer")), QJsonValue(true));
    EXPECT_EQ(json.value(QStringLiteral("notesURL")).toString(), QStringLiteral("https://tenebrix.org/notes/1.10.html"));
    EXPECT_EQ(json.value(QStringLiteral("downloadURL")).toString(), QStringLiteral("https://tenebrix.org/download/1.10"));

    // Finding nothing newer is a check that worked.
    const CtlResult same = ctl({QStringLiteral("update"), QStringLiteral("check"), QStringLiteral("--feed"),
                          server.url(QStringLiteral("/same.xml")).toString()},
                         server.caFile());
    ASSERT_EQ(same.exitCode, 0) << same.err.toStdString();
    const QJsonObject sameJson = QJsonDocument::fromJson(same.out).object();
    EXPECT_EQ(sameJson.value(QStringLiteral("newer")), QJsonValue(false));
    // The key has to be present with a JSON null; a missing key would be undefined, for which
    // isNull() is false.
    EXPECT_TRUE(sameJson.value(QStringLiteral("notesURL")).isNull());
}

TEST_F(CtlUpdateTest, AFailedCheckSaysWhyAndEndsNonZero)
{
    // The second row uses a CA that did not sign the server's certificate. The last names a CA
    // file that does not exist, and the message has to name the variable at fault.
    const struct
    {
        QString feed;
        QString ca;
        const char *message;
    } cases[] = {
        {server.url(QStringLiteral("/redirect-http")).toString(), server.caFile(), "not HTTPS"},
        {server.url(QStringLiteral("/newer.xml")).toString(), server.otherCAFile(), "cannot read the update feed"},
        {server.url(QStringLiteral("/malformed.xml")).toString(), server.caFile(), "not valid XML"},
        {QStringLiteral("http://127.0.0.1:1/feed.xml"), server.caFile(), "only HTTPS feeds are read"},
        {server.url(QStringLiteral("/newer.xml")).toString(), QStringLiteral("/nonexistent/ca.pem"), "SSL_CERT_FILE"},
    };
    for (const auto &c : cases) {
        const CtlResult run = ctl({QStringLiteral("update"), QStringLiteral("check"), QStringLiteral("--feed"), c.feed}, c.ca);
        EXPECT_EQ(run.exitCode, 1) << c.feed.toStdString();
        // Nothing goes to standard output on failure, so a reader of the JSON never gets half an
        // answer.
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.startsWith("tenebrixctl: update check failed: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    // The option takes seconds and accepts fractions.
    const CtlResult timeout = ctl({QStringLiteral("update"), QStringLiteral("check"), QStringLiteral("--timeout"),
                             QStringLiteral("0.5"), QStringLiteral("--feed"), server.url(QStringLiteral("/slow")).toString()},
                            server.caFile());
    EXPECT_EQ(timeout.exitCode, 1);
    EXPECT_TRUE(timeout.err.contains("did not answer within 0.5 seconds")) << timeout.err.toStdString();
}

} // namespace
