/*
 * Tests the update check from the inside out: comparing versions, parsing a feed and picking its
 * newest release, then whole checks against the local server, and last the separate program that
 * does the fetching. A check ends in a result that either is ok and says whether the release is
 * newer, or carries an error text. The failure tests look for a fragment of that text, so each
 * failure has to be told apart from the others.
 */
#include "FeedServer.h"

#include "Updates/QVUpdateChecker.h"
#include "Updates/QVUpdateFeed.h"
#include "Updates/QVVersionComparator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <vector>

namespace {

TEST(VersionComparator, OrdersVersionsAsPeopleReadThem)
{
    const struct
    {
        const char *older;
        const char *newer;
    } cases[] = {
        {"1.9", "1.10"},       {"1.0", "1.0.1"},     {"1.0b1", "1.0"},     {"1.0a2", "1.0b1"},
        {"1.0-rc1", "1.0"},    {"1.0b9", "1.0b10"},  {"2", "10"},          {"0.9.9", "1.0"},
        {"1.2.3", "1.2.10"},   {"99999999999999999999", "100000000000000000000"},
    };
    for (const auto &c : cases) {
        const QString older = QString::fromLatin1(c.older);
        const QString newer = QString::fromLatin1(c.newer);
        EXPECT_LT(QVCompareVersions(older, newer), 0) << c.older << " < " << c.newer;
        // The reverse order is checked too, as a comparison used for sorting has to be
        // antisymmetric.
        EXPECT_GT(QVCompareVersions(newer, older), 0) << c.newer << " > " << c.older;
    }
    // Missing parts count as zero, and leading zeros and trailing spaces do not matter.
    for (const char *same : {"1.0", "1.0.0", "01.0", "1.0 "})
        EXPECT_EQ(QVCompareVersions(QStringLiteral("1.0"), QString::fromLatin1(same)), 0) << same;
}

QByteArray fixture(const char *name)
{
    // A file that cannot be opened gives empty data, which the parser then refuses.
    QFile file(QStringLiteral(FEED_FIXTURES "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(UpdateFeed, ReadsEveryReleaseAndPicksTheNewest)
{
    QString error;
    const auto items = QVUpdateFeed::parse(fixture("newer.xml"), &error);
    ASSERT_TRUE(items) << error.toStdString();
    ASSERT_EQ(items->size(), 2);
    const auto newest = QVUpdateFeed::newest(*items);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->shortVersion, QStringLiteral("1.10"));
    EXPECT_EQ(newest->version, QStringLiteral("1100"));
    EXPECT_EQ(newest->downloadURL, QUrl(QStringLiteral("https://tenebrix.org/download/1.10")));
    EXPECT_EQ(newest->notesURL, QUrl(QStringLiteral("https://tenebrix.org/notes/1.10.html")));
    EXPECT_TRUE(newest->notes.startsWith(QStringLiteral("<h2>Dimmer nights</h2>")));
    EXPECT_EQ(newest->publicationDate, QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
    // The readable version decides first. Against 2.0 with build 1 the release is not newer,
    // although its own build number 1100 is higher than 1.
    EXPECT_TRUE(QVUpdateFeed::isNewer(*newest, QStringLiteral("1.9.5"), QStringLiteral("1")));
    EXPECT_FALSE(QVUpdateFeed::isNewer(*newest, QStringLiteral("1.10"), QStringLiteral("1100")));
    EXPECT_FALSE(QVUpdateFeed::isNewer(*newest, QStringLiteral("2.0"), QStringLiteral("1")));
}

TEST(UpdateFeed, VersionsOnTheEnclosureCount)
{
    QString error;
    const auto items = QVUpdateFeed::parse(fixture("same.xml"), &error);
    ASSERT_TRUE(items) << error.toStdString();
    EXPECT_EQ(items->front().shortVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(items->front().version, QStringLiteral("1"));
    EXPECT_FALSE(QVUpdateFeed::isNewer(items->front(), QStringLiteral("1.0.0"), QStringLiteral("1")));
}

TEST(UpdateFeed, BadFeedsAreRefusedWithAReason)
{
    const struct
    {
        // The reason is a fragment of the expected message; for empty data just "not" is asked
        // for, which leaves the wording open.
        QByteArray data;
        const char *reason;
    } cases[] = {
        {fixture("malformed.xml"), "not valid XML"},
        {fixture("page.xml"), "not an RSS feed"},
        {"", "not"},
        {"{\"version\": \"2.0\"}", "not valid XML"},
        {"<rss><channel><item><title>no version</title></item></channel></rss>", "no release with a version"},
        {fixture("script-link.xml"), "not a web address"},
        {"<rss><item><sparkle:version xmlns:sparkle='x'>2</sparkle:version></item></rss>", "with a channel"},
    };
    for (const auto &c : cases) {
        // A new string for each row, so a message left from the row before cannot satisfy the
        // check.
        QString error;
        EXPECT_FALSE(QVUpdateFeed::parse(c.data, &error)) << c.data.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << error.toStdString();
    }
}

class UpdateCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FeedServer::shared().running()) << "the test feed server did not start"; }
    // Checks as an installed 1.0.0 with build 1 and blocks until the result is there.
    static QVUpdateCheckResult check(const QUrl &url, int timeoutMs = 20000)
    {
        return QVUpdateChecker::checkNow(url, QStringLiteral("1.0.0"), QStringLiteral("1"), timeoutMs);
    }
    FeedServer &server = FeedServer::shared();
};

TEST_F(UpdateCheckerTest, ANewerReleaseOnTheFeedIsFound)
{
    TrustedCA ca(server.caFile());
    // A redirect that stays on HTTPS is followed to the same release.
    for (const char *path : {"/newer.xml", "/redirect-https"}) {
        const QVUpdateCheckResult result = check(server.url(QString::fromLatin1(path)));
        ASSERT_TRUE(result.ok) << path << ": " << result.error.toStdString();
        EXPECT_TRUE(result.newer);
        EXPECT_EQ(result.latest->displayVersion(), QStringLiteral("1.10"));
    }
    // A feed with nothing newer is still a successful check: ok is true and newer is false.
    const QVUpdateCheckResult same = check(server.url(QStringLiteral("/same.xml")));
    ASSERT_TRUE(same.ok) << same.error.toStdString();
    EXPECT_FALSE(same.newer);
}

TEST_F(UpdateCheckerTest, EveryBadAnswerEndsAsAClearFailure)
{
    TrustedCA ca(server.caFile());
    // The localhost row reaches the same server with the right CA, so only the name in the
    // certificate can make it fail.
    const struct
    {
        QUrl url;
        const char *reason;
    } cases[] = {
        {server.url(QStringLiteral("/redirect-http")), "which is not HTTPS"},
        {server.url(QStringLiteral("/huge")), "larger than"},
        {server.url(QStringLiteral("/huge-declared")), "larger than"},
        {server.url(QStringLiteral("/malformed.xml")), "not valid XML"},
        {server.url(QStringLiteral("/page.xml")), "not an RSS feed"},
        {server.url(QStringLiteral("/missing.xml")), "answered HTTP 404 (Not Found)"},
        {server.url(QStringLiteral("/server-error")), "answered HTTP 500"},
        {server.url(QStringLiteral("/redirect-loop")), "redirects too many times"},
        // The certificate names 127.0.0.1, not localhost.
        {server.url(QStringLiteral("/newer.xml"), QStringLiteral("localhost")), "cannot read the update feed"},
        {QUrl(QStringLiteral("http://127.0.0.1:1/newer.xml")), "not HTTPS"},
        {QUrl(QStringLiteral("file:///etc/passwd")), "not a web address"},
    };
    for (const auto &c : cases) {
        const QVUpdateCheckResult result = check(c.url);
        EXPECT_FALSE(result.ok) << c.url.toString().toStdString();
        EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.reason))) << result.error.toStdString();
    }
}

TEST_F(UpdateCheckerTest, ACertificateFromAnotherAuthorityIsRefused)
{
    // The server is the same as in the tests that succeed; only the trusted CA differs.
    TrustedCA other(server.otherCAFile());
    const QVUpdateCheckResult result = check(server.url(QStringLiteral("/newer.xml")));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("cannot read the update feed"))) << result.error.toStdString();
}

TEST_F(UpdateCheckerTest, AServerThatDoesNotAnswerTimesOut)
{
    TrustedCA ca(server.caFile());
    // 500 milliseconds are reported as 0.5 seconds.
    const QVUpdateCheckResult result = check(server.url(QStringLiteral("/slow")), 500);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("did not answer within 0.5 seconds"))) << result.error.toStdString();
}

TEST_F(UpdateCheckerTest, TheLimitsReachTheFetchProgram)
{
    TrustedCA ca(server.caFile());
    QVUpdateChecker checker;
    // Smaller than the feed, so even a good answer is refused, and the message repeats the limit
    // that was set.
    checker.setMaxBodySize(100);
    QVUpdateCheckResult result;
    QEventLoop loop;
    QObject::connect(&checker, &QVUpdateChecker::finished, &loop, [&](const QVUpdateCheckResult &r) {
        result = r;
        loop.quit();
    });
    checker.check(server.url(QStringLiteral("/newer.xml")), QStringLiteral("1.0.0"), QStringLiteral("1"));
    // quit() has no effect before exec(), so this relies on finished being sent after check() has
    // returned, not from within it.
    loop.exec();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("larger than 100 bytes"))) << result.error.toStdString();
}

// A cancelled check answers nothing, even where its failure was already on its way; a check that
// replaces it answers once, for itself.
TEST(UpdateChecker, ACancelledOrReplacedCheckIsNotAnswered)
{
    QVUpdateChecker checker;
    std::vector<QString> errors;
    QObject::connect(&checker, &QVUpdateChecker::finished, &checker,
                     [&](const QVUpdateCheckResult &r) { errors.push_back(r.error); });
    // Several passes, so that an answer posted while handling an earlier event is delivered as
    // well.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };

    // A plain HTTP address is refused without any fetch, so its failure is pending when cancel()
    // is called.
    checker.check(QUrl(QStringLiteral("http://127.0.0.1:1/feed.xml")), QStringLiteral("1.0.0"), QStringLiteral("1"));
    checker.cancel();
    settle();
    EXPECT_TRUE(errors.empty());

    checker.check(QUrl(QStringLiteral("http://127.0.0.1:1/feed.xml")), QStringLiteral("1.0.0"), QStringLiteral("1"));
    // The two addresses fail for different reasons, which shows that the one answer belongs to the
    // second check.
    checker.check(QUrl(QStringLiteral("file:///etc/passwd")), QStringLiteral("1.0.0"), QStringLiteral("1"));
    settle();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("not a web address"))) << errors[0].toStdString();
}

// The fetch runs in a program of its own: whatever that program does, a check ends once, as a
// failure that says why, and nothing it prints is taken for a feed.
TEST(UpdateFetchProgram, EveryWayItCanFailIsACheckThatFailed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes a small executable shell script to stand in for the fetch program. The file is closed
    // before it is run, because a system may refuse to execute a file that is still open for
    // writing. EXPECT is used since the lambda returns a value.
    const auto script = [&](const char *name, const char *body) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n") + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    // A line that begins with the fetch program's name is taken as the reason and the noise before
    // it is left out; other text is reported after "failed: ". The flooding script prints 1000000
    // bytes and then sleeps, so the size limit has to end the check, not the script's own exit.
    // With exec the sleep replaces the shell, so stopping the process stops the sleep too.
    const struct
    {
        QString program;
        const char *reason;
        // The default lets rows leave it out; only the hanging script sets a short limit.
        int timeoutMs = 20000;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing")), "could not be started"},
        {script("says-why", "echo 'qt: noise' >&2; echo 'tenebrix-update-fetch: the server is on fire' >&2; exit 1"),
         "the server is on fire"},
        {script("silent", "exit 3"), "ended with status 3 and gave no reason"},
        {script("foreign", "echo 'something broke' >&2; exit 1"), "failed: something broke"},
        {script("crashes", "kill -SEGV $$"), "crashed"},
        // Output and a failure: the output is not read as a feed.
        {script("half", "cat " FEED_FIXTURES "/newer.xml; exit 1"), "ended with status 1"},
        {script("floods", "head -c 1000000 /dev/zero; exec sleep 30"), "larger than 65536 bytes"},
        {script("no-feed", "echo 'not a feed'"), "not valid XML"},
        {script("hangs", "exec sleep 30"), "did not answer within 0.2 seconds", 200},
    };
    for (const auto &c : cases) {
        QVUpdateChecker checker;
        checker.setFetchProgram(c.program);
        checker.setMaxBodySize(65536);
        checker.setTimeout(c.timeoutMs);
        int answers = 0;
        QVUpdateCheckResult result;
        QEventLoop loop;
        QObject::connect(&checker, &QVUpdateChecker::finished, &loop, [&](const QVUpdateCheckResult &r) {
            ++answers;
            result = r;
            // A second answer would arrive while the loop still runs for a moment.
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
        });
        // The scripts ignore the address, so nothing is fetched from it.
        checker.check(QUrl(QStringLiteral("https://127.0.0.1:1/appcast.xml")), QStringLiteral("1.0.0"),
                      QStringLiteral("1"));
        // Ends the wait if no answer comes at all, which then shows as a count of 0. It is longer
        // than the 20 second limit, so a normal timeout is answered first.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(answers, 1) << c.program.toStdString();
        EXPECT_FALSE(result.ok) << c.program.toStdString();
        EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.reason))) << result.error.toStdString();
        // Once it has answered, the checker no longer counts as busy.
        EXPECT_FALSE(checker.isChecking());
    }
}

} // namespace
