#include "ProfileApplicator/TXApplicatorPolicy.h"
#include "ProfileApplicator/TXProfileApplicator.h"

#include "StubDisplayServer.h"
#include "TestProfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

// A profiles folder with good and bad things in it, and good things beside it.
class RequestedProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path() + QStringLiteral("/cache/org.tenebrix.Tenebrix.Pro/Color Profiles");
        ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("/sub")));
        m_profile = testProfileData();
        writeFile(in("Tenebrix Pro Profile 2b.icc"), m_profile);
        writeFile(in("sub/nested.icc"), m_profile);
        writeFile(in("text.icc"), QByteArrayLiteral("not a profile at all"));
        writeFile(in("empty.icc"), QByteArray());
        writeFile(m_dir.path() + QStringLiteral("/outside.icc"), m_profile);
        QFile::link(m_dir.path() + QStringLiteral("/outside.icc"), in("link-out.icc"));
        QFile::link(in("Tenebrix Pro Profile 2b.icc"), in("link-in.icc"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(in("pipe.icc")).constData(), 0600), 0);
        // Larger than any profile may be (sparse: costs nothing on disk).
        QFile big(in("big.icc"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(m_profile);
        ASSERT_TRUE(big.resize(TXApplicatorPolicy::MaxProfileSize + 1));
    }

    QString in(const char *name) const { return m_folder + QLatin1Char('/') + QLatin1String(name); }
    static QString url(const QString &path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }
    TXApplicatorPolicy policy() const { return TXApplicatorPolicy(::getuid(), QString(), {}, m_folder); }

    QTemporaryDir m_dir;
    QString m_folder;
    QByteArray m_profile;
};

TEST_F(RequestedProfileTest, TakesProfilesFromTheFolderAndTheEmptyStringForRemoval)
{
    struct Case
    {
        QString url;
        bool hasData;
    };
    const Case cases[] = {
        {QString(), false},
        {url(in("Tenebrix Pro Profile 2b.icc")), true},
        {url(in("link-in.icc")), true},  // a link that stays inside
        {QStringLiteral("file://") + in("Tenebrix Pro Profile 2b.icc").replace(QLatin1Char(' '), QStringLiteral("%20")),
         true},
    };
    for (const Case &c : cases) {
        std::optional<QByteArray> profile;
        QString reason;
        EXPECT_TRUE(policy().readRequestedProfile(c.url, &profile, &reason))
            << c.url.toStdString() << ": " << reason.toStdString();
        EXPECT_EQ(profile.has_value(), c.hasData) << c.url.toStdString();
        if (c.hasData && profile) {
            EXPECT_EQ(*profile, m_profile);
        }
    }
}

TEST_F(RequestedProfileTest, RefusesEverythingElseWithAReason)
{
    const std::map<QString, QString> cases = {
        {url(m_dir.path() + QStringLiteral("/outside.icc")), QStringLiteral("not in the profiles folder")},
        {url(in("link-out.icc")), QStringLiteral("not in the profiles folder")},
        {url(in("../../../outside.icc")), QStringLiteral("not in the profiles folder")},
        {url(in("sub/nested.icc")), QStringLiteral("not in the profiles folder")},
        {url(in("text.icc")), QStringLiteral("not an ICC profile")},
        {url(in("empty.icc")), QStringLiteral("not an ICC profile")},
        {url(in("big.icc")), QStringLiteral("larger than")},
        {url(in("pipe.icc")), QStringLiteral("not a regular file")},
        {url(in("sub")), QStringLiteral("not a regular file")},
        {url(in("missing.icc")), QStringLiteral("no such file")},
        {in("Tenebrix Pro Profile 2b.icc"), QStringLiteral("not a file URL")},  // a path, not a URL
        {QStringLiteral("Tenebrix Pro Profile 2b.icc"), QStringLiteral("not a file URL")},
        {QStringLiteral("http://example.org/p.icc"), QStringLiteral("not a file URL")},
        {QStringLiteral("file://elsewhere") + in("Tenebrix Pro Profile 2b.icc"), QStringLiteral("not a file URL")},
        {url(in("Tenebrix Pro Profile 2b.icc")) + QStringLiteral("?x=1"), QStringLiteral("not a file URL")},
        {url(in("Tenebrix Pro Profile 2b.icc")) + QStringLiteral("#x"), QStringLiteral("not a file URL")},
        {QStringLiteral("file:relative.icc"), QStringLiteral("not an absolute path")},
    };
    for (const auto &[requested, expected] : cases) {
        std::optional<QByteArray> profile;
        QString reason;
        EXPECT_FALSE(policy().readRequestedProfile(requested, &profile, &reason)) << requested.toStdString();
        EXPECT_FALSE(profile.has_value()) << requested.toStdString();
        EXPECT_TRUE(reason.contains(expected)) << requested.toStdString() << ": " << reason.toStdString();
    }
}

TEST_F(RequestedProfileTest, RefusesAllFilesWhenTheFolderIsMissing)
{
    const TXApplicatorPolicy missing(::getuid(), QString(), {}, m_dir.path() + QStringLiteral("/nowhere"));
    std::optional<QByteArray> profile;
    QString reason;
    EXPECT_FALSE(missing.readRequestedProfile(url(in("Tenebrix Pro Profile 2b.icc")), &profile, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("does not exist"))) << reason.toStdString();
}

TEST(ApplicatorPolicy, AcceptsOnlyTheNamedProgramsOfTheSameUserAndFolder)
{
    // This test program plays the allowed caller: the check looks at what the kernel says it runs.
    const QFileInfo self(QCoreApplication::applicationFilePath());
    const QString folder = QFileInfo(self.canonicalFilePath()).absolutePath();
    const QStringList names{self.fileName()};
    const pid_t me = ::getpid();
    QString reason;

    EXPECT_TRUE(TXApplicatorPolicy(::getuid(), folder, names, {}).allowsCaller(::getuid(), me, &reason))
        << reason.toStdString();

    struct Case
    {
        const char *what;
        TXApplicatorPolicy policy;
        uid_t uid;
        pid_t pid;
        const char *reason;
    };
    const Case cases[] = {
        {"other user", TXApplicatorPolicy(::getuid(), folder, names, {}), ::getuid() + 1, me, "caller runs as user"},
        {"other program", TXApplicatorPolicy(::getuid(), folder, TXApplicatorPolicy::allowedProgramNames(), {}),
         ::getuid(), me, "is not a Tenebrix Pro program"},
        {"other folder", TXApplicatorPolicy(::getuid(), QStringLiteral("/usr/bin"), names, {}), ::getuid(), me,
         "is not a Tenebrix Pro program"},
        {"unknown process", TXApplicatorPolicy(::getuid(), folder, names, {}), ::getuid(), 0,
         "does not know the caller's process"},
        {"gone process", TXApplicatorPolicy(::getuid(), folder, names, {}), ::getuid(), 0x3ffffff,
         "cannot tell which program"},
        {"service folder unknown", TXApplicatorPolicy(::getuid(), QString(), names, {}), ::getuid(), me,
         "is not a Tenebrix Pro program"},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(c.policy.allowsCaller(c.uid, c.pid, &reason)) << c.what;
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << c.what << ": " << reason.toStdString();
    }
}

// Records what the applicator asks of the display server.
class RecordingDisplayServer : public StubDisplayServer
{
public:
    bool onlineDisplayList(std::vector<TXDisplayID> *displays) override
    {
        *displays = {7};
        return true;
    }
    QString displayName(TXDisplayID) override { return QStringLiteral("TEST"); }
    QUuid displayUUID(TXDisplayID display) override
    {
        return display == 7 ? QUuid(QStringLiteral("{0b2a2a1e-8d1c-4b5e-9f1e-2a6b7c8d9e0f}")) : QUuid();
    }
    std::optional<QByteArray> currentProfileData(TXDisplayID) override { return custom; }
    bool setCustomProfile(TXDisplayID display, const std::optional<QByteArray> &iccData) override
    {
        ++setCalls;
        if (failSetting)
            return false;
        custom = iccData;
        return true;
    }
    void hideCursor() override { ++cursorFlashes; }

    std::optional<QByteArray> custom;
    bool failSetting = false;
    int setCalls = 0;
    int cursorFlashes = 0;
};

TEST_F(RequestedProfileTest, AppliesAndRemovesTheCustomProfileOfAKnownDisplayOnly)
{
    RecordingDisplayServer server;
    TXProfileApplicator applicator(&server, policy());

    EXPECT_TRUE(applicator.applyProfileAtURL(url(in("Tenebrix Pro Profile 2b.icc")), 7));
    EXPECT_EQ(server.custom, std::optional<QByteArray>(m_profile));
    EXPECT_EQ(server.cursorFlashes, 1);

    // Refused requests leave the display alone.
    EXPECT_FALSE(applicator.applyProfileAtURL(url(in("text.icc")), 7));
    EXPECT_FALSE(applicator.applyProfileAtURL(url(in("Tenebrix Pro Profile 2b.icc")), 8));
    EXPECT_EQ(server.setCalls, 1);
    EXPECT_EQ(server.custom, std::optional<QByteArray>(m_profile));

    server.failSetting = true;
    EXPECT_FALSE(applicator.applyProfileAtURL(QString(), 7));
    server.failSetting = false;
    EXPECT_TRUE(applicator.applyProfileAtURL(QString(), 7));
    EXPECT_EQ(server.custom, std::nullopt);
}

} // namespace
