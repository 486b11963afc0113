// The applicator's memory of what each display had before our profile: kept on disk, never one of
// our own profiles, and put back only where our profile still is.
#include "ProfileApplicator/TXOriginalProfiles.h"

#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileTags.h"

#include "TestProfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

#include <sys/stat.h>

namespace {

constexpr TXDisplayID kDisplay = 7;
const QString kOutput = QStringLiteral("output");
const QString kRoot = QStringLiteral("root _ICC_PROFILE");

// A display with the two places of an X11 output: its own property and the root window's atom.
class TwoPlaceDisplayServer : public TXDisplayServer
{
public:
    bool onlineDisplayList(std::vector<TXDisplayID> *displays) override
    {
        *displays = {kDisplay};
        return true;
    }
    int getDisplayTransferByTable(TXDisplayID, QVGammaTable *) override { return 1; }
    void setDisplayTransferByTable(TXDisplayID, const QVGammaTable &) override {}
    void restoreColorSyncSettings() override {}
    QString displayName(TXDisplayID) override { return QStringLiteral("TEST"); }
    std::uint32_t gammaSize(TXDisplayID) override { return 256; }
    QUuid displayUUID(TXDisplayID) override { return {}; }
    std::optional<QByteArray> currentProfileData(TXDisplayID) override { return places[kOutput]; }
    bool setCustomProfile(TXDisplayID, const std::optional<QByteArray> &) override { return false; }
    void hideCursor() override {}
    void showCursor() override {}

    QStringList customProfilePlaces(TXDisplayID display) override
    {
        return display == kDisplay && online ? QStringList{kOutput, kRoot} : QStringList{};
    }
    bool readProfilePlace(TXDisplayID display, const QString &place, std::optional<QByteArray> *data) override
    {
        if (!reachable(display, place))
            return false;
        *data = places[place];
        return true;
    }
    bool writeProfilePlace(TXDisplayID display, const QString &place, const std::optional<QByteArray> &data) override
    {
        if (!reachable(display, place) || failWrites)
            return false;
        places[place] = data;
        ++writes;
        return true;
    }

    // As on X11, the root window's atom outlasts the output when rootOutlastsDisplay is set.
    bool reachable(TXDisplayID display, const QString &place) const
    {
        return display == kDisplay && places.count(place) && (online || (rootOutlastsDisplay && place == kRoot));
    }

    std::map<QString, std::optional<QByteArray>> places{{kOutput, std::nullopt}, {kRoot, std::nullopt}};
    bool online = true;
    bool rootOutlastsDisplay = false;
    bool failWrites = false;
    int writes = 0;
};

// A profile as the application writes it: another profile with our base table tag added.
QByteArray profileOfOurs(float level)
{
    const auto profile = QVColorProfile::createWithData(testProfileData([level](int, float x) { return x * level; }));
    QVColorProfileSetBaseGammaTable(profile.get(), QVGammaTable::identity());
    return *profile->copyData();
}

class OriginalProfilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = TXOriginalProfiles::folderBesideProfilesFolder(m_dir.path()
                                                                   + QStringLiteral("/org.tenebrix.Tenebrix.Pro/Color Profiles"));
    }

    // A fresh object each time: the service may have ended and started again in between.
    bool setOurs(const QByteArray &profile)
    {
        QString reason;
        const bool ok = TXOriginalProfiles(m_folder).setOurProfile(m_server, kDisplay, profile, &reason);
        EXPECT_TRUE(ok || !reason.isEmpty());
        return ok;
    }
    bool giveBack()
    {
        QString reason;
        const bool ok = TXOriginalProfiles(m_folder).giveBack(m_server, kDisplay, &reason);
        EXPECT_TRUE(ok || !reason.isEmpty());
        return ok;
    }
    bool remembered() const { return QFile::exists(TXOriginalProfiles(m_folder).pathForDisplay(kDisplay)); }

    QTemporaryDir m_dir;
    QString m_folder;
    TwoPlaceDisplayServer m_server;
    const QByteArray m_calibration = testProfileData([](int c, float x) { return c == 0 ? x * 0.9f : x; });
    const QByteArray m_screenProfile = testProfileData([](int, float x) { return x * 0.95f; });
    const QByteArray m_ours = profileOfOurs(0.5f);
    const QByteArray m_oursLater = profileOfOurs(0.25f);
};

TEST_F(OriginalProfilesTest, WhatEachPlaceHeldComesBackByteForByteAfterAnyNumberOfOurs)
{
    m_server.places[kOutput] = m_calibration;
    ASSERT_TRUE(setOurs(m_ours));
    EXPECT_EQ(m_server.places[kOutput], m_ours);
    EXPECT_EQ(m_server.places[kRoot], m_ours);
    EXPECT_TRUE(remembered());
    ASSERT_TRUE(setOurs(m_oursLater));

    ASSERT_TRUE(giveBack());
    EXPECT_EQ(m_server.places[kOutput], m_calibration);
    EXPECT_EQ(m_server.places[kRoot], std::nullopt);
    EXPECT_FALSE(remembered());
    // Nothing of ours left: giving back again changes nothing.
    const int writes = m_server.writes;
    EXPECT_TRUE(giveBack());
    EXPECT_EQ(m_server.writes, writes);
}

TEST_F(OriginalProfilesTest, AProfileOfOursIsNeverTakenForTheDisplaysOwn)
{
    // Left by a run whose memory is gone (a cleared cache): nothing to put back, ours goes.
    m_server.places[kOutput] = m_ours;
    m_server.places[kRoot] = m_screenProfile;
    ASSERT_TRUE(setOurs(m_oursLater));
    ASSERT_TRUE(giveBack());
    EXPECT_EQ(m_server.places[kOutput], std::nullopt);
    EXPECT_EQ(m_server.places[kRoot], m_screenProfile);

    // Without any memory, a removal takes away ours and leaves everything else.
    m_server.places[kOutput] = m_ours;
    m_server.places[kRoot] = m_calibration;
    ASSERT_TRUE(giveBack());
    EXPECT_EQ(m_server.places[kOutput], std::nullopt);
    EXPECT_EQ(m_server.places[kRoot], m_calibration);
}

TEST_F(OriginalProfilesTest, WhatAnotherProgramPutThereSinceStays)
{
    m_server.places[kOutput] = m_calibration;
    ASSERT_TRUE(setOurs(m_ours));
    // A calibration loader loads a new calibration while ours is on.
    const QByteArray newer = testProfileData([](int, float x) { return x * 0.7f; });
    m_server.places[kOutput] = newer;
    ASSERT_TRUE(giveBack());
    EXPECT_EQ(m_server.places[kOutput], newer);
    EXPECT_EQ(m_server.places[kRoot], std::nullopt) << "ours is still there: it goes";

    // The next profile of ours remembers the newer one.
    ASSERT_TRUE(setOurs(m_ours));
    ASSERT_TRUE(giveBack());
    EXPECT_EQ(m_server.places[kOutput], newer);
}

TEST_F(OriginalProfilesTest, FailuresLoseNothing)
{
    m_server.places[kOutput] = m_calibration;

    // What cannot be remembered is not replaced.
    QFile blocker(m_folder);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(m_folder).absolutePath()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(setOurs(m_ours));
    EXPECT_EQ(m_server.places[kOutput], m_calibration);
    ASSERT_TRUE(QFile::remove(m_folder));

    // A display that is gone keeps its memory for later.
    ASSERT_TRUE(setOurs(m_ours));
    m_server.online = false;
    EXPECT_FALSE(giveBack());
    EXPECT_TRUE(remembered());
    m_server.online = true;
    m_server.failWrites = true;
    EXPECT_FALSE(giveBack());
    EXPECT_TRUE(remembered());
    m_server.failWrites = false;
    ASSERT_TRUE(giveBack());
    EXPECT_EQ(m_server.places[kOutput], m_calibration);
}

// Unplugged before the quit: the give-back found no places and left ours on the root window.
TEST_F(OriginalProfilesTest, AGoneDisplayGetsBackWhatCanStillBeReached)
{
    m_server.places[kOutput] = m_calibration;
    m_server.places[kRoot] = m_screenProfile;
    ASSERT_TRUE(setOurs(m_ours));
    m_server.online = false;
    m_server.rootOutlastsDisplay = true;
    EXPECT_FALSE(giveBack()) << "the output's own place is out of reach";
    EXPECT_EQ(m_server.places[kRoot], m_screenProfile);
    EXPECT_TRUE(remembered());

    m_server.online = true;
    ASSERT_TRUE(giveBack());
    EXPECT_EQ(m_server.places[kOutput], m_calibration);
    EXPECT_EQ(m_server.places[kRoot], m_screenProfile);
    EXPECT_FALSE(remembered());
}

TEST_F(OriginalProfilesTest, ADamagedMemoryIsSetAsideAndOursStillGoes)
{
    m_server.places[kOutput] = m_calibration;
    ASSERT_TRUE(setOurs(m_ours));
    const QString path = TXOriginalProfiles(m_folder).pathForDisplay(kDisplay);
    for (const QByteArray &damage : {QByteArray("{\"places\": {\"output\": {\"original\": 12}}}"), QByteArray("\x01garbage")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damage);
        file.close();
        ASSERT_TRUE(giveBack());
        EXPECT_EQ(m_server.places[kOutput], std::nullopt) << "ours is not left behind";
        EXPECT_TRUE(QFile::exists(path + QStringLiteral(".damaged")));
        EXPECT_FALSE(QFile::exists(path));
        m_server.places[kOutput] = m_ours;
    }
}

// Something other than a plain file where the memory goes is not followed or waited on: it is set
// aside like a damaged one.
TEST_F(OriginalProfilesTest, AMemoryThatIsNoPlainFileIsSetAsideWithoutWaitingOnIt)
{
    m_server.places[kOutput] = m_calibration;
    ASSERT_TRUE(setOurs(m_ours));
    const QString path = TXOriginalProfiles(m_folder).pathForDisplay(kDisplay);
    const QString elsewhere = m_dir.path() + QStringLiteral("/elsewhere.json");
    ASSERT_TRUE(QFile::rename(path, elsewhere));
    const QByteArray kept = [&] {
        QFile file(elsewhere);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    const std::pair<const char *, std::function<bool()>> cases[] = {
        {"pipe", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"link", [&] { return QFile::link(elsewhere, path); }},
    };
    for (const auto &[kind, make] : cases) {
        QFile::remove(path + QStringLiteral(".damaged"));
        m_server.places[kOutput] = m_ours;
        ASSERT_TRUE(make()) << kind;
        ASSERT_TRUE(giveBack()) << kind;
        EXPECT_EQ(m_server.places[kOutput], std::nullopt) << kind << ": ours is not left behind";
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".damaged")) || QFileInfo(path + QStringLiteral(".damaged")).isSymLink())
            << kind;
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << kind;
    }
    QFile file(elsewhere);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kept) << "what the link led to is left alone";
}

} // namespace
