/*
 * Checks who may call the profile applicator, which profile files it takes, and how it applies
 * them. The fixture lays out a temporary profiles folder, and its tests ask the policy to read
 * requested URLs, looking at the return value, the optional profile and the reason together. Other
 * tests feed the policy a caller's environment, or use real processes, this test program among
 * them, as callers. The last test joins policy and applicator over a recording display server, so
 * that a refused request can be shown never to reach the display.
 */
#include "ProfileApplicator/TXApplicatorPolicy.h"
#include "ProfileApplicator/TXProfileApplicator.h"

#include "StubDisplayServer.h"
#include "TestProfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The ASSERT macros return from this helper only, so a failed write marks the test as failed but
// the calling function runs on. The file is flushed and closed when it goes out of scope at the
// end.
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
        // One mkpath makes every level at once: the cache, the bundle folder, the profiles folder
        // and the folder inside it.
        ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("/sub")));
        m_profile = testProfileData();
        writeFile(in("Tenebrix Pro Profile 2b.icc"), m_profile);
        writeFile(in("sub/nested.icc"), m_profile);
        writeFile(in("text.icc"), QByteArrayLiteral("not a profile at all"));
        writeFile(in("empty.icc"), QByteArray());
        // 300 bytes hold the whole 128-byte ICC header but not all the data, so the refusal
        // expected for this file is "cut short" and not "not an ICC profile".
        writeFile(in("cut.icc"), m_profile.left(300));
        writeFile(m_dir.path() + QStringLiteral("/outside.icc"), m_profile);
        // The target is a good profile, so the link itself is what the policy must object to.
        QFile::link(m_dir.path() + QStringLiteral("/outside.icc"), in("link-out.icc"));
        QFile::link(in("Tenebrix Pro Profile 2b.icc"), in("link-in.icc"));
        // Nothing ever writes to this pipe: a plain blocking open for reading would wait forever,
        // so the policy has to turn it down without getting stuck.
        ASSERT_EQ(::mkfifo(QFile::encodeName(in("pipe.icc")).constData(), 0600), 0);
        // Larger than any profile may be (sparse: costs nothing on disk).
        QFile big(in("big.icc"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(m_profile);
        // One byte over the limit, the smallest size that must be refused. The file starts with a
        // real profile, so its content gives no other reason for refusal.
        ASSERT_TRUE(big.resize(TXApplicatorPolicy::MaxProfileSize + 1));
    }

    // The name is joined on as it stands, without tidying the path, so that a name with ".." in it
    // reaches the policy unchanged.
    QString in(const char *name) const { return m_folder + QLatin1Char('/') + QLatin1String(name); }
    // Full encoding turns the spaces in the names into %20, as in "Color%20Profiles".
    static QString url(const QString &path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }
    // Gives a new policy on each call, for the current user and the fixture's folder. The program
    // folder and names stay empty because the tests that use it only read profiles and never ask
    // about a caller.
    TXApplicatorPolicy policy() const { return TXApplicatorPolicy(::getuid(), QString(), {}, m_folder); }

    QTemporaryDir m_dir;
    QString m_folder;
    QByteArray m_profile;
};

TEST_F(RequestedProfileTest, TakesProfilesFromTheFolderAndTheEmptyStringForRemoval)
{
    struct Case
    {
        // An empty request succeeds without data, which stands for removing the profile. So
        // success alone does not mean that there are bytes to apply.
        QString url;
        bool hasData;
    };
    // The last case builds its URL by hand, replacing spaces only, so that accepting a file does
    // not hang on how QUrl happens to write it.
    const Case cases[] = {
        {QString(), false},
        {url(in("Tenebrix Pro Profile 2b.icc")), true},
        {QStringLiteral("file://") + in("Tenebrix Pro Profile 2b.icc").replace(QLatin1Char(' '), QStringLiteral("%20")),
         true},
    };
    for (const Case &c : cases) {
        std::optional<QByteArray> profile;
        QString reason;
        EXPECT_TRUE(policy().readRequestedProfile(c.url, &profile, &reason))
            << c.url.toStdString() << ": " << reason.toStdString();
        EXPECT_EQ(profile.has_value(), c.hasData) << c.url.toStdString();
        // The EXPECT above does not stop the test, so the optional is looked at again before it is
        // dereferenced.
        if (c.hasData && profile) {
            EXPECT_EQ(*profile, m_profile);
        }
    }
}

TEST_F(RequestedProfileTest, RefusesEverythingElseWithAReason)
{
    // Keyed by the requested URL, so two cases with the same URL would fold into one. In the
    // "../../../" case the steps lead from the profiles folder to the bundle folder, to the cache,
    // to the temporary folder: the path ends at the same outside.icc as the first case.
    const std::map<QString, QString> cases = {
        {url(m_dir.path() + QStringLiteral("/outside.icc")), QStringLiteral("not in the profiles folder")},
        {url(in("link-out.icc")), QStringLiteral("it is a symbolic link")},
        {url(in("link-in.icc")), QStringLiteral("it is a symbolic link")},  // even one that stays inside
        {url(in("../../../outside.icc")), QStringLiteral("not in the profiles folder")},
        {url(in("sub/nested.icc")), QStringLiteral("not in the profiles folder")},
        {url(in("text.icc")), QStringLiteral("not an ICC profile")},
        {url(in("empty.icc")), QStringLiteral("not an ICC profile")},
        {url(in("big.icc")), QStringLiteral("larger than")},
        {url(in("pipe.icc")), QStringLiteral("not a regular file")},
        {url(in("sub")), QStringLiteral("not a regular file")},
        {url(in("missing.icc")), QStringLiteral("No such file")},
        {url(in("cut.icc")), QStringLiteral("cut short")},
        {in("Tenebrix Pro Profile 2b.icc"), QStringLiteral("not a file URL")},  // a path, not a URL
        {QStringLiteral("Tenebrix Pro Profile 2b.icc"), QStringLiteral("not a file URL")},
        {QStringLiteral("http://example.org/p.icc"), QStringLiteral("not a file URL")},
        {QStringLiteral("file://elsewhere") + in("Tenebrix Pro Profile 2b.icc"), QStringLiteral("not a file URL")},
        {url(in("Tenebrix Pro Profile 2b.icc")) + QStringLiteral("?x=1"), QStringLiteral("not a file URL")},
        {url(in("Tenebrix Pro Profile 2b.icc")) + QStringLiteral("#x"), QStringLiteral("not a file URL")},
        {QStringLiteral("file:relative.icc"), QStringLiteral("not an absolute path")},
    };
    for (const auto &[requested, expected] : cases) {
        // Fresh for each case, so neither a profile nor a reason can carry over from the one
        // before.
        std::optional<QByteArray> profile;
        QString reason;
        EXPECT_FALSE(policy().readRequestedProfile(requested, &profile, &reason)) << requested.toStdString();
        EXPECT_FALSE(profile.has_value()) << requested.toStdString();
        // Only a part of the text is compared, which leaves the wording around it free to change.
        // It still proves that the request failed for the expected cause and not for another.
        EXPECT_TRUE(reason.contains(expected)) << requested.toStdString() << ": " << reason.toStdString();
    }
}

TEST_F(RequestedProfileTest, RefusesAllFilesWhenTheFolderIsMissing)
{
    // The file asked for below exists and is good. Only the folder that the policy is given does
    // not exist, and the reason has to say so.
    const TXApplicatorPolicy missing(::getuid(), QString(), {}, m_dir.path() + QStringLiteral("/nowhere"));
    std::optional<QByteArray> profile;
    QString reason;
    EXPECT_FALSE(missing.readRequestedProfile(url(in("Tenebrix Pro Profile 2b.icc")), &profile, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("does not exist"))) << reason.toStdString();
}

TEST_F(RequestedProfileTest, RefusesFoldersThatAreLinksOrNotTheUsersOwn)
{
    const QString good = QStringLiteral("Tenebrix Pro Profile 2b.icc");
    // The parent of the profiles folder, used below as the target of a link one level higher.
    const QString realBundle = m_dir.path() + QStringLiteral("/cache/org.tenebrix.Tenebrix.Pro");

    // The profiles folder itself a link to the real one.
    const QString linkedCache = m_dir.path() + QStringLiteral("/linked-cache/org.tenebrix.Tenebrix.Pro");
    // The bundle folder is a real one here, so the link made next is the last part of the path and
    // nothing above it is linked.
    ASSERT_TRUE(QDir().mkpath(linkedCache));
    ASSERT_TRUE(QFile::link(m_folder, linkedCache + QStringLiteral("/Color Profiles")));
    // The folder above it a link.
    const QString linkedBundle = m_dir.path() + QStringLiteral("/linked-bundle");
    ASSERT_TRUE(QDir().mkpath(linkedBundle));
    // Now the last part of the path is a real folder, reached through a linked parent. Looking at
    // the last part alone would miss this.
    ASSERT_TRUE(QFile::link(realBundle, linkedBundle + QStringLiteral("/org.tenebrix.Tenebrix.Pro")));
    // A cache folder that is a link is fine: many people keep theirs elsewhere.
    const QString cacheLink = m_dir.path() + QStringLiteral("/cache-link");
    ASSERT_TRUE(QFile::link(m_dir.path() + QStringLiteral("/cache"), cacheLink));

    struct Case
    {
        QString folder;
        // A null reason doubles as the expected result: the loop compares it with the answer, then
        // checks either the reason or the bytes.
        const char *reason;  // none: accepted
    };
    const Case cases[] = {
        {linkedCache + QStringLiteral("/Color Profiles"), "is a symbolic link or not a folder"},
        {linkedBundle + QStringLiteral("/org.tenebrix.Tenebrix.Pro/Color Profiles"), "is a symbolic link or not a folder"},
        {cacheLink + QStringLiteral("/org.tenebrix.Tenebrix.Pro/Color Profiles"), nullptr},
        {QStringLiteral("relative/Color Profiles"), "not an absolute path"},
    };
    for (const Case &c : cases) {
        std::optional<QByteArray> profile;
        QString reason;
        const QString requested = c.folder + QLatin1Char('/') + good;
        // This overload takes the profiles folder with the call, so one policy can be asked about
        // many folders.
        const bool accepted = policy().readRequestedProfile(url(requested), c.folder, &profile, &reason);
        EXPECT_EQ(accepted, c.reason == nullptr) << c.folder.toStdString() << ": " << reason.toStdString();
        if (c.reason)
            EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << c.folder.toStdString() << ": " << reason.toStdString();
        else
            EXPECT_EQ(profile, std::optional<QByteArray>(m_profile));
    }
    // A request for the real folder's file, checked against a folder it is not in.
    std::optional<QByteArray> profile;
    // The folder named below was never made, and the file lies elsewhere too. Either is cause
    // enough, so only the refusal is checked and not its wording.
    QString reason;
    EXPECT_FALSE(policy().readRequestedProfile(url(in("Tenebrix Pro Profile 2b.icc")),
                                               m_dir.path() + QStringLiteral("/home/.cache/org.tenebrix.Tenebrix.Pro/Color Profiles"),
                                               &profile, &reason));
}

TEST_F(RequestedProfileTest, RefusesAFolderOrFileOfAnotherUser)
{
    // Only a privileged process may give a file away, so an ordinary test run skips the ownership
    // checks.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to another user needs root";
    // Any number other than the current user's will do, and no such account has to exist. With a
    // real user id of 0 it is 4242, and the reason must read "belongs to user 4242".
    const uid_t other = ::getuid() + 4242;
    std::optional<QByteArray> profile;
    QString reason;

    ASSERT_EQ(::chown(QFile::encodeName(in("Tenebrix Pro Profile 2b.icc")).constData(), other, other), 0);
    EXPECT_FALSE(policy().readRequestedProfile(url(in("Tenebrix Pro Profile 2b.icc")), &profile, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("belongs to user %1").arg(other))) << reason.toStdString();

    // The first file now belongs to the other user, so a new one is written before the folder is
    // given away. A refusal of this one can then come only from the folder.
    writeFile(in("mine.icc"), m_profile);
    ASSERT_EQ(::chown(QFile::encodeName(m_folder).constData(), other, other), 0);
    EXPECT_FALSE(policy().readRequestedProfile(url(in("mine.icc")), &profile, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("belongs to user %1").arg(other))) << reason.toStdString();
    // Taken back before the next step, so that the parent folder is the only thing left with the
    // wrong owner.
    ASSERT_EQ(::chown(QFile::encodeName(m_folder).constData(), ::getuid(), ::getgid()), 0);

    // The parent counts as well: whoever owns it could rename the profiles folder and put another
    // in its place.
    ASSERT_EQ(::chown(QFile::encodeName(QFileInfo(m_folder).path()).constData(), other, other), 0);
    EXPECT_FALSE(policy().readRequestedProfile(url(in("mine.icc")), &profile, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("belongs to user %1").arg(other))) << reason.toStdString();
}

// NAME=value entries as /proc/<pid>/environ holds them, each ending with a zero byte.
QByteArray environBlock(std::initializer_list<const char *> entries)
{
    // The entries "A=1" and "B=2" give eight bytes, two times three characters and a zero.
    // Appending a C string stops before its own zero, so the zero is appended separately.
    QByteArray block;
    for (const char *entry : entries)
        block.append(entry).append('\0');
    return block;
}

// Works on plain bytes, without any process, so that odd blocks can be tried that a normal program
// start would hardly produce.
TEST(CallerEnvironment, GivesTheFolderAndDisplayTheCallerWouldUse)
{
    struct Case
    {
        QByteArray block;
        QString folder;
        QString display;
        QString xAuthority;
    };
    // Added to the cache folder in every case: "XDG_CACHE_HOME=/c" gives
    // "/c/org.tenebrix.Tenebrix.Pro/Color Profiles".
    const QString suffix = QStringLiteral("/org.tenebrix.Tenebrix.Pro/Color Profiles");
    // XDG_CACHE_HOME wins over HOME, and without it the folder is HOME plus "/.cache". XAUTHORITY
    // falls back to HOME plus "/.Xauthority" in the same way. With an empty block the home counts
    // as "/", hence the double slash in "//.cache", while the display and authority file stay
    // empty.
    const Case cases[] = {
        {environBlock({"XDG_CACHE_HOME=/c", "HOME=/h", "DISPLAY=:3", "XAUTHORITY=/a/x"}), QStringLiteral("/c") + suffix,
         QStringLiteral(":3"), QStringLiteral("/a/x")},
        {environBlock({"HOME=/home/u", "DISPLAY=:1.0"}), QStringLiteral("/home/u/.cache") + suffix, QStringLiteral(":1.0"),
         QStringLiteral("/home/u/.Xauthority")},
        // A relative cache folder counts as none; the first of repeated names counts.
        {environBlock({"XDG_CACHE_HOME=rel", "HOME=/h", "HOME=/other"}), QStringLiteral("/h/.cache") + suffix, QString(),
         QStringLiteral("/h/.Xauthority")},
        // Names are matched whole; entries without "=" are skipped; no final zero.
        {environBlock({"XHOME=/x", "junk", "HOME=/h"}).chopped(1), QStringLiteral("/h/.cache") + suffix, QString(),
         QStringLiteral("/h/.Xauthority")},
        {QByteArray(), QStringLiteral("//.cache") + suffix, QString(), QString()},
    };
    for (const Case &c : cases) {
        const TXCallerEnvironment environment = TXCallerEnvironment::fromEnvironBlock(c.block);
        EXPECT_EQ(environment.profilesFolder, c.folder) << c.block.toStdString();
        EXPECT_EQ(environment.x11Display, c.display) << c.block.toStdString();
        EXPECT_EQ(environment.xAuthority, c.xAuthority) << c.block.toStdString();
    }
}

// The environment is the caller's own as the kernel keeps it, read from the process that passed
// the program check.
TEST(ApplicatorPolicy, ReadsTheEnvironmentOfTheCheckedCaller)
{
    // /bin/sh is often a link to another shell, while the kernel names the file that really runs.
    // The policy below must therefore get the resolved folder and name.
    const QString shell = QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath();
    ASSERT_FALSE(shell.isEmpty());
    QProcess caller;
    // Starts out empty, so the child sees just the two variables set here. Their values differ
    // from what this test process would have, which would show up if the wrong environment were
    // read.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("/callers/cache"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":42"));
    caller.setProcessEnvironment(environment);
    // Asked only once it says so: the kernel names the new program a moment before the new
    // environment is in place, and a caller on the bus is long past that.
    caller.start(shell, {QStringLiteral("-c"), QStringLiteral("echo ready; read line")});
    ASSERT_TRUE(caller.waitForStarted());
    ASSERT_TRUE(caller.waitForReadyRead(10000));

    const TXApplicatorPolicy policy(::getuid(), QFileInfo(shell).absolutePath(), {QFileInfo(shell).fileName()}, {});
    TXCallerEnvironment seen;
    QString reason;
    // The shell is still waiting in "read line", since its input stays open, so the process is
    // alive while the policy looks at it.
    EXPECT_TRUE(policy.allowsCaller(::getuid(), static_cast<pid_t>(caller.processId()), &reason, &seen))
        << reason.toStdString();
    EXPECT_EQ(seen.profilesFolder, QStringLiteral("/callers/cache/org.tenebrix.Tenebrix.Pro/Color Profiles"));
    EXPECT_EQ(seen.x11Display, QStringLiteral(":42"));
    // Kept before the kill, because QProcess gives 0 as the id of a process that has ended, and 0
    // is refused for a different reason.
    const auto pid = static_cast<pid_t>(caller.processId());
    caller.kill();
    // Also collects the dead child. Until then its entry in /proc would remain, and the check
    // below would not meet a process that is gone.
    caller.waitForFinished();

    // Gone: nothing is read, and the caller is refused.
    EXPECT_FALSE(policy.allowsCaller(::getuid(), pid, &reason, &seen));
}

TEST(ApplicatorPolicy, AcceptsOnlyTheNamedProgramsOfTheSameUserAndFolder)
{
    // This test program plays the allowed caller: the check looks at what the kernel says it runs.
    const QFileInfo self(QCoreApplication::applicationFilePath());
    // Links are resolved first, to match the path that the kernel reports for the running program.
    const QString folder = QFileInfo(self.canonicalFilePath()).absolutePath();
    const QStringList names{self.fileName()};
    const pid_t me = ::getpid();
    QString reason;

    // The accepted call comes first: the cases below each change one part of it, so each refusal
    // can be put down to that part.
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
    // The two ids differ in kind. 0 stands for a caller whose process is not known, while
    // 0x3ffffff is 67108863, above the highest id Linux hands out (4194304), so there is no
    // program to look up.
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

// A private program of ours (tenebrixctl's engine) calls from outside the program folder: by its
// full path only, and still only for the same user.
TEST(ApplicatorPolicy, AcceptsAPrivateProgramByItsFullPath)
{
    const QString self = QFileInfo(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()).absoluteFilePath();
    const pid_t me = ::getpid();
    QString reason;
    // Neither the program folder nor the names fit this test program, so only the full path in the
    // last argument can let it in.
    const TXApplicatorPolicy policy(::getuid(), QStringLiteral("/usr/bin"), TXApplicatorPolicy::allowedProgramNames(), {},
                                    {self});
    EXPECT_TRUE(policy.allowsCaller(::getuid(), me, &reason)) << reason.toStdString();
    EXPECT_FALSE(policy.allowsCaller(::getuid() + 1, me, &reason));

    // The listed path has the same file name in another folder, which shows that the whole path is
    // compared.
    const TXApplicatorPolicy elsewhere(::getuid(), QStringLiteral("/usr/bin"), TXApplicatorPolicy::allowedProgramNames(),
                                       {}, {QStringLiteral("/usr/libexec/tenebrix-pro/") + QFileInfo(self).fileName()});
    EXPECT_FALSE(elsewhere.allowsCaller(::getuid(), me, &reason));
    EXPECT_TRUE(reason.contains(QLatin1String("is not a Tenebrix Pro program"))) << reason.toStdString();
}

// Records what the applicator asks of the display server.
class RecordingDisplayServer : public StubDisplayServer
{
public:
    // There is one display, number 7. Any other number is unknown to the applicator.
    bool onlineDisplayList(std::vector<TXDisplayID> *displays) override
    {
        *displays = {7};
        return true;
    }
    QString displayName(TXDisplayID) override { return QStringLiteral("TEST"); }
    QUuid displayUUID(TXDisplayID display) override
    {
        // An unknown display gets a null UUID, in line with the list above.
        return display == 7 ? QUuid(QStringLiteral("{0b2a2a1e-8d1c-4b5e-9f1e-2a6b7c8d9e0f}")) : QUuid();
    }
    std::optional<QByteArray> currentProfileData(TXDisplayID) override { return custom; }
    // Counts the call before it can fail, so setCalls holds attempts and not successes. A failed
    // call leaves the stored profile as it was.
    bool setCustomProfile(TXDisplayID display, const std::optional<QByteArray> &iccData) override
    {
        ++setCalls;
        if (failSetting)
            return false;
        custom = iccData;
        return true;
    }
    void hideCursor() override { ++cursorFlashes; }

    // Stands for the display's state: no value means no custom profile, and currentProfileData
    // reads it back.
    std::optional<QByteArray> custom;
    bool failSetting = false;
    int setCalls = 0;
    int cursorFlashes = 0;
};

TEST_F(RequestedProfileTest, AppliesAndRemovesTheCustomProfileOfAKnownDisplayOnly)
{
    RecordingDisplayServer server;
    // The applicator works through the pointer to the server, so the server is declared first and
    // is destroyed last.
    TXProfileApplicator applicator(&server, policy());

    EXPECT_TRUE(applicator.applyProfileAtURL(url(in("Tenebrix Pro Profile 2b.icc")), 7));
    EXPECT_EQ(server.custom, std::optional<QByteArray>(m_profile));
    EXPECT_EQ(server.cursorFlashes, 1);

    // Refused requests leave the display alone.
    EXPECT_FALSE(applicator.applyProfileAtURL(url(in("text.icc")), 7));
    // The file is good here and only the display is unknown, while the call before has a known
    // display and a bad file.
    EXPECT_FALSE(applicator.applyProfileAtURL(url(in("Tenebrix Pro Profile 2b.icc")), 8));
    // Still the one call from the accepted request: both refusals came before anything was asked
    // of the display server.
    EXPECT_EQ(server.setCalls, 1);
    EXPECT_EQ(server.custom, std::optional<QByteArray>(m_profile));

    // The request itself is fine and the server fails it, so the failure has to come through as
    // the applicator's answer. The same removal succeeds once the server works again.
    server.failSetting = true;
    EXPECT_FALSE(applicator.applyProfileAtURL(QString(), 7));
    server.failSetting = false;
    EXPECT_TRUE(applicator.applyProfileAtURL(QString(), 7));
    EXPECT_EQ(server.custom, std::nullopt);
}

} // namespace
