/*
 * Tests the colour profile functions of the library: the bytes of the gamma table, name and
 * location tags, reading them back, files and background writes, and giving a profile to a
 * display. Expected tags are put together by hand from big-endian pieces, so that writers and
 * readers are checked against the layout and not just against each other. The fixture points
 * XDG_CACHE_HOME into the test's folder and finishes background writes before it restores the
 * variable. Display tests use a fake server that records what it is asked to set. The last group
 * feeds cut and altered input to the loaders and readers.
 */
#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileFiles.h"
#include "ScreenGamma/QVColorProfileTags.h"

#include "StubDisplayServer.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sys/stat.h>

namespace {

// "vcgt" holds the table a display loads, "TX^b" the base table beneath it and "TX^u" the location
// of the base profile. "desc" is the profile's name, and "dscm" a localized form of it that
// setting a name removes.
constexpr std::uint32_t kVcgt = QVTagSignature("vcgt");
constexpr std::uint32_t kBase = QVTagSignature("TX^b");
constexpr std::uint32_t kURL = QVTagSignature("TX^u");
constexpr std::uint32_t kDesc = QVTagSignature("desc");
constexpr std::uint32_t kDscm = QVTagSignature("dscm");

QByteArray be16(std::uint16_t v)
{
    QByteArray bytes;
    bytes.append(char(v >> 8)).append(char(v));
    return bytes;
}

QByteArray be32(std::uint32_t v)
{
    return be16(std::uint16_t(v >> 16)) + be16(std::uint16_t(v));
}

// The table form by hand: signature, reserved, gamma type, channels, count, entry size, entries.
QByteArray tableTag(std::uint16_t channels, std::uint16_t count, std::uint16_t size, const QByteArray &entries,
                    const char *signature = "vcgt", std::uint32_t gammaType = 0)
{
    // The header takes 4 + 4 + 4 + 2 + 2 + 2 = 18 bytes, and the entries follow channel by
    // channel. Nothing checks that they match the declared numbers, which lets the tests build
    // damaged tags.
    return QByteArray(signature, 4) + be32(0) + be32(gammaType) + be16(channels) + be16(count) + be16(size) + entries;
}

QVGammaTable sampleTable(std::uint32_t n)
{
    QVGammaTable table;
    table.sampleCount = n;
    for (std::uint32_t i = 0; i < n; ++i) {
        // One entry has no span to divide by, so it takes x = 0.5, giving 0.5, 0.25 and 0.5. Red
        // falls while green and blue rise along different curves, so a swapped channel or a
        // reversed order shows. n may be at most 256, the room in a table.
        const float x = n > 1 ? float(i) / float(n - 1) : 0.5f;
        table.redTable[i] = 1.0f - x;
        table.greenTable[i] = x * x;
        table.blueTable[i] = 0.2f + 0.6f * x;
    }
    return table;
}

std::unique_ptr<QVColorProfile> sRGB()
{
    auto profile = QVColorProfile::createDisplaySRGB();
    EXPECT_NE(profile, nullptr);
    return profile;
}

// A profile the way the screen controller builds one.
std::unique_ptr<QVColorProfile> taggedProfile()
{
    auto profile = sRGB();
    QVColorProfileSetName(profile.get(), "Tenebrix Pro");
    QVColorProfileSetBaseProfileURL(profile.get(), QUrl(QStringLiteral("file:///usr/share/color/icc/base profile.icc")));
    QVColorProfileSetBaseGammaTable(profile.get(), QVGammaTable::identity());
    QVColorProfileSetGammaTable(profile.get(), sampleTable(256));
    return profile;
}

std::unique_ptr<QVColorProfile> reread(const QVColorProfile &profile)
{
    const std::optional<QByteArray> data = profile.copyData();
    EXPECT_TRUE(data.has_value());
    return data ? QVColorProfile::createWithData(*data) : nullptr;
}

// Runs the event loop until the flag is set; the deadline only stops a broken test from hanging.
void pumpUntil(const bool &done)
{
    // Completions arrive through this thread's event loop, so a plain sleep would wait for
    // nothing. The flag is a reference because a callback changes it during processEvents.
    QDeadlineTimer deadline(30000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

class ColorProfileTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // qgetenv gives an empty value for an unset variable. TearDown then sets an empty one,
        // which the profiles folder treats as no setting.
        m_savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", (m_dir.path() + QStringLiteral("/cache")).toUtf8());
    }
    void TearDown() override
    {
        // Writes still running use the test's cache folder, so they finish first. Processing
        // events then delivers their completions while the fixture exists, and the variable
        // changes after that.
        QVColorProfileWaitForPendingWrites();
        QCoreApplication::processEvents();
        qputenv("XDG_CACHE_HOME", m_savedCache);
        EngineTest::TearDown();
    }
    QByteArray m_savedCache;
};

// --- Table tags -------------------------------------------------------------------------------

TEST_F(ColorProfileTest, TableTagHasTheExactLayoutLengthAndRounding)
{
    auto profile = sRGB();
    QVGammaTable table = QVGammaTable::identity();
    // Halves round away from zero; out-of-range and NaN entries are held in the 16-bit range.
    table.redTable[0] = 0.5f;          // 32767.5
    table.redTable[1] = 0.25f;         // 16383.75
    table.redTable[2] = 1.5f;
    table.redTable[3] = -0.25f;
    table.redTable[4] = std::nanf("");
    table.redTable[5] = 1.0f;
    QVColorProfileSetGammaTable(profile.get(), table);
    const QByteArray tag = profile->copyTag(kVcgt).value();
    // 1554 is the 18-byte header and 3 * 256 entries of 2 bytes.
    ASSERT_EQ(tag.size(), 1554);
    EXPECT_EQ(tag.left(18), tableTag(3, 256, 2, {}));
    const auto entry = [&](int channel, int i) {
        // Channel blocks are 512 bytes long, so entry 0 of channel 1 starts at 18 + 512 = 530. The
        // unsigned type matters: a signed byte above 127 would spread its sign over the joined
        // value.
        const auto *p = reinterpret_cast<const unsigned char *>(tag.constData()) + 18 + 512 * channel + 2 * i;
        return (p[0] << 8) | p[1];
    };
    EXPECT_EQ(entry(0, 0), 32768);
    EXPECT_EQ(entry(0, 1), 16384);
    EXPECT_EQ(entry(0, 2), 65535);
    EXPECT_EQ(entry(0, 3), 0);
    EXPECT_EQ(entry(0, 4), 0);
    EXPECT_EQ(entry(0, 5), 65535);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(entry(1, i), int(std::lround(double(float(i) / 255.0f) * 65535.0))) << i;
        EXPECT_EQ(entry(2, i), entry(1, i));
    }

    // Short tables take 18 + 6 n bytes, and the base table uses the same form.
    for (std::uint32_t n : {0u, 1u, 17u}) {
        QVColorProfileSetBaseGammaTable(profile.get(), sampleTable(n));
        const QByteArray base = profile->copyTag(kBase).value();
        // An empty table is the bare header of 18 bytes, and 17 entries make 18 + 102 = 120.
        EXPECT_EQ(base.size(), 18 + 6 * int(n));
        EXPECT_EQ(base.left(18), tableTag(3, std::uint16_t(n), 2, {}));
    }
}

TEST_F(ColorProfileTest, BaseTableRoundTripsToTheNearestMultipleOf1Over65535)
{
    const QVGammaTable table = sampleTable(256);
    auto written = sRGB();
    QVColorProfileSetBaseGammaTable(written.get(), table);
    auto copy = reread(*written);
    // The profile in memory and the reread one must agree, because the setter already stores
    // 16-bit entries. Green's entry 1 is (1 / 255)^2, about 1.008 of 65535, and reads back as 1 /
    // 65535.
    for (const QVColorProfile *p : {written.get(), copy.get()}) {
        const QVGammaTable read = QVColorProfileGetBaseGammaTable(*p);
        ASSERT_EQ(read.sampleCount, 256u);
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < 256; ++i) {
                const float expected = float(std::lround(double(table.channel(c)[i]) * 65535.0)) / 65535.0f;
                EXPECT_EQ(read.channel(c)[i], expected) << c << " " << i;
            }
        }
    }
}

TEST_F(ColorProfileTest, BaseTableReadsEntrySizesOneTwoAndFour)
{
    struct Case
    {
        std::uint16_t size;
        QByteArray entries;  // red, green, blue, one entry each... two entries per channel
        // Two values for red, then green, then blue. One-byte entries are divided by 255 and
        // two-byte ones by 65535, but four-byte ones by 2^32: 0x80000000 is exactly 0.5, and
        // 0xffffffff reaches 1.0 through rounding to float.
        float expected[6];
    };
    const Case cases[] = {
        {1, QByteArray("\x00\xff\x80\x01\x33\x66", 6), {0.0f, 1.0f, 128 / 255.0f, 1 / 255.0f, 51 / 255.0f, 102 / 255.0f}},
        {2, be16(0) + be16(65535) + be16(32768) + be16(1) + be16(1000) + be16(65534),
         {0.0f, 1.0f, 32768 / 65535.0f, 1 / 65535.0f, 1000 / 65535.0f, 65534 / 65535.0f}},
        {4, be32(0) + be32(0x80000000u) + be32(0x40000000u) + be32(0xffffffffu) + be32(1) + be32(0x12345678u),
         {0.0f, 0.5f, 0.25f, float(0xffffffffu * 0x1p-32), float(0x1p-32), float(0x12345678u * 0x1p-32)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        auto profile = sRGB();
        ASSERT_TRUE(profile->setTag(kBase, tableTag(3, 2, c.size, c.entries)));
        const QVGammaTable table = QVColorProfileGetBaseGammaTable(*profile);
        ASSERT_EQ(table.sampleCount, 2u);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(table.channel(ch)[0], c.expected[2 * ch]);
            EXPECT_EQ(table.channel(ch)[1], c.expected[2 * ch + 1]);
        }
    }
    // A fourth channel is ignored.
    auto profile = sRGB();
    profile->setTag(kBase, tableTag(4, 1, 1, QByteArray("\x10\x20\x30\x40", 4)));
    const QVGammaTable table = QVColorProfileGetBaseGammaTable(*profile);
    ASSERT_EQ(table.sampleCount, 1u);
    EXPECT_EQ(table.blueTable[0], 0x30 / 255.0f);
}

TEST_F(ColorProfileTest, BaseTableTagWinsAndAMalformedOneGivesNoTable)
{
    auto profile = sRGB();
    // A usable "vcgt" of 256 entries stays in the profile for the whole test, so a result of 0
    // entries shows that a damaged "TX^b" is not replaced by the "vcgt" or by the identity ramp.
    QVColorProfileSetGammaTable(profile.get(), sampleTable(256));
    QVColorProfileSetBaseGammaTable(profile.get(), QVGammaTable::identity(16));
    EXPECT_EQ(QVColorProfileGetBaseGammaTable(*profile).sampleCount, 16u);

    // Six bytes are right for three channels of one 2-byte entry, so a case differs from a valid
    // tag in what its note says. The last one declares 65535^3 bytes, about 2.8 * 10^14, more than
    // 32-bit arithmetic can hold.
    const QByteArray six = QByteArray(6, '\x40');
    const QByteArray malformed[] = {
        tableTag(3, 1, 2, six).left(17),                 // shorter than the header
        tableTag(3, 1, 2, six, "VCGT"),                  // wrong type signature
        tableTag(3, 1, 2, six, "vcgt", 1),               // a formula
        tableTag(0, 1, 2, six),                          // no channels
        tableTag(3, 0, 2, six),                          // no entries
        tableTag(3, 1, 2, six.left(5)),                  // entries cut short
        tableTag(3, 2, 3, QByteArray(18, '\x40')),       // 3-byte entries
        tableTag(2, 1, 2, six),                          // too few channels for a table
        tableTag(3, 257, 1, QByteArray(3 * 257, '\1')),  // longer than a display table
        tableTag(0xffff, 0xffff, 0xffff, six),           // huge counts
    };
    for (const QByteArray &tag : malformed) {
        SCOPED_TRACE(tag.toHex().left(48).toStdString());
        profile->setTag(kBase, tag);
        EXPECT_EQ(QVColorProfileGetBaseGammaTable(*profile).sampleCount, 0u);
        // A profile holding a damaged private tag still loads; the tag is judged when it is read.
        EXPECT_EQ(QVColorProfileGetBaseGammaTable(*reread(*profile)).sampleCount, 0u);
    }
    // The reserved bytes are not looked at.
    QByteArray reserved = tableTag(3, 1, 2, six);
    reserved[5] = 'x';
    profile->setTag(kBase, reserved);
    EXPECT_EQ(QVColorProfileGetBaseGammaTable(*profile).sampleCount, 1u);
}

TEST_F(ColorProfileTest, WithoutBaseTagTheTableComesFromVcgt)
{
    // No "vcgt" at all: the identity ramp.
    auto profile = sRGB();
    // The two getters part here: without a "vcgt" the base table is the identity ramp, while the
    // gamma table is reported as absent.
    EXPECT_FALSE(profile->hasTag(kVcgt));
    EXPECT_EQ(QVColorProfileGetBaseGammaTable(*profile), QVGammaTable::identity(256));
    EXPECT_FALSE(QVColorProfileGetGammaTable(*profile).has_value());

    // A table, as written.
    QVColorProfileSetGammaTable(profile.get(), sampleTable(64));
    QVGammaTable read = QVColorProfileGetBaseGammaTable(*profile);
    ASSERT_EQ(read.sampleCount, 64u);
    EXPECT_EQ(read.greenTable[32], float(std::lround(double(sampleTable(64).greenTable[32]) * 65535.0)) / 65535.0f);
    EXPECT_EQ(QVColorProfileGetGammaTable(*profile)->sampleCount, 64u);

    // A one-channel table drives all three; a long one is resampled to 256 entries.
    QByteArray ramp;
    for (int i = 0; i < 1024; ++i)
        ramp += be16(std::uint16_t(i * 64));
    // The ramp ends at 1023 * 64 = 65472, inside 16 bits. Resampled entry 128 lies at 128 * 1023 /
    // 255, about 513.51, and must be interpolated between entries 513 and 514; taking the nearer
    // one would miss by about 0.0005, far beyond the tolerance of 1e-6.
    profile->setTag(kVcgt, tableTag(1, 1024, 2, ramp));
    read = QVColorProfileGetBaseGammaTable(*profile);
    ASSERT_EQ(read.sampleCount, 256u);
    EXPECT_EQ(read.redTable[0], 0.0f);
    EXPECT_FLOAT_EQ(read.blueTable[255], 1023 * 64 / 65535.0f);
    EXPECT_NEAR(read.greenTable[128], 128 * 1023.0 / 255.0 * 64 / 65535.0, 1e-6);

    // A formula: minimum + (maximum - minimum) x^gamma per channel, in 256 entries.
    const QByteArray formula = QByteArray("vcgt", 4) + be32(0) + be32(1)
        + be32(2 << 16) + be32(0) + be32(1 << 16)          // red: x^2
        + be32(1 << 16) + be32(0x4000) + be32(0xC000)      // green: 0.25 + 0.5 x
        + be32(0x8000) + be32(0) + be32(0x8000);           // blue: 0.5 sqrt(x)
    // The numbers are 16.16 fixed point, in the order gamma, minimum, maximum: 1 << 16 is 1.0,
    // 0x4000 is 0.25 and 0xC000 is 0.75. Green therefore runs from 0.25 to 0.75, and blue has
    // gamma 0.5 from 0 to 0.5.
    profile->setTag(kVcgt, formula);
    read = QVColorProfileGetBaseGammaTable(*profile);
    ASSERT_EQ(read.sampleCount, 256u);
    for (int i = 0; i < 256; ++i) {
        const double x = double(float(i) / 255.0f);
        EXPECT_EQ(read.redTable[i], float(x * x));
        EXPECT_EQ(read.greenTable[i], float(0.25 + 0.5 * x));
        EXPECT_EQ(read.blueTable[i], float(0.5 * std::sqrt(x)));
    }

    // A "vcgt" that is neither gives the identity ramp, like no "vcgt".
    profile->setTag(kVcgt, tableTag(3, 300, 2, QByteArray(10, '\0')));
    // The tag declares 300 * 3 * 2 = 1800 bytes of entries and has 10. Unlike a damaged "TX^b",
    // which gives an empty table, a damaged "vcgt" counts as absent here.
    EXPECT_EQ(QVColorProfileGetBaseGammaTable(*profile), QVGammaTable::identity(256));
}

// --- Name ---------------------------------------------------------------------------------------

TEST_F(ColorProfileTest, NameGivesTheTextDescriptionLayout)
{
    auto profile = sRGB();
    profile->setTag(kDscm, QByteArray("mluc") + QByteArray(12, '\0'));
    QVColorProfileSetName(profile.get(), "Tenebrix Pro");
    EXPECT_FALSE(profile->hasTag(kDscm));
    const QByteArray tag = profile->copyTag(kDesc).value();
    // 12 bytes of header and count, 13 of ASCII, 8 of language code and count, 26 of UTF-16, 3 of
    // script code and length, and a fixed field of 67 make 129. The counts of 13 include the
    // terminating zero.
    ASSERT_EQ(tag.size(), 129);
    QByteArray expected = QByteArray("desc", 4) + be32(0) + be32(13) + QByteArray("Tenebrix Pro", 13) + be32(0) + be32(13);
    for (char c : QByteArray("Tenebrix Pro", 13))
        expected += be16(std::uint16_t(c));
    expected += be16(0) + QByteArray(1, char(13)) + QByteArray("Tenebrix Pro", 12) + QByteArray(67 - 12, '\0');
    EXPECT_EQ(tag.toHex(), expected.toHex());
    EXPECT_EQ(reread(*profile)->description(), QStringLiteral("Tenebrix Pro"));
    EXPECT_EQ(profile->description(), QStringLiteral("Tenebrix Pro"));

    // Bytes above 127 are sign-extended into the Unicode field.
    QVColorProfileSetName(profile.get(), "\xc3\xa9");
    const QByteArray accented = profile->copyTag(kDesc).value();
    // The Unicode text comes after the first 12 bytes, 3 ASCII bytes with their zero, and 8 bytes
    // of language code and count. 0xc3 as a signed byte is -61, which in 16 bits is 0xffc3.
    EXPECT_EQ(accented.mid(12 + 3 + 8, 6).toHex(), QByteArray("ffc3ffa90000"));
}

TEST_F(ColorProfileTest, NameStringUsesAsciiUtf16AndMacRoman)
{
    auto profile = sRGB();
    // The name is 9 characters but 10 UTF-16 units, since the last one is a surrogate pair. ASCII
    // drops the accent and replaces the other three special characters with question marks;
    // MacRoman has the accented e as 0x8e and pi as 0xb9, and replaces the snowman and the last
    // character.
    const QString name = QStringLiteral("Caf\u00e9 \u2603 \u03c0\U0001F600");
    QVColorProfileSetNameString(profile.get(), name);
    const QByteArray tag = profile->copyTag(kDesc).value();
    const QByteArray ascii("Cafe ? ??", 9);
    const QByteArray mac("Caf\x8e ? \xb9?", 9);
    int at = 8;
    EXPECT_EQ(tag.mid(at, 4), be32(10));
    at += 4;
    EXPECT_EQ(tag.mid(at, 10), ascii + '\0');
    at += 10;
    // Counts include the terminator: 10 ASCII bytes, 11 UTF-16 units and 10 MacRoman bytes.
    EXPECT_EQ(tag.mid(at, 8), be32(0) + be32(std::uint32_t(name.size() + 1)));
    at += 8;
    QByteArray units;
    for (QChar u : name)
        units += be16(u.unicode());
    EXPECT_EQ(tag.mid(at, units.size() + 2).toHex(), (units + be16(0)).toHex());
    at += units.size() + 2;
    EXPECT_EQ(tag.mid(at, 3).toHex(), (be16(0) + QByteArray(1, 10)).toHex());
    at += 3;
    EXPECT_EQ(tag.mid(at).toHex(), (mac + QByteArray(67 - 9, '\0')).toHex());
    EXPECT_EQ(tag.size(), at + 67);
    // Only the Unicode field can hold the snowman, so getting the whole name back shows that it is
    // the one read.
    EXPECT_EQ(reread(*profile)->description(), name);
}

TEST_F(ColorProfileTest, LongNamesAreCutInTheMacintoshFieldOnly)
{
    auto profile = sRGB();
    const QByteArray longName(100, 'x');
    QVColorProfileSetName(profile.get(), longName.constData());
    const QByteArray tag = profile->copyTag(kDesc).value();
    const int n = 101;
    ASSERT_EQ(tag.size(), 12 + n + 8 + 2 * n + 3 + 67);
    EXPECT_EQ(tag.mid(12, n), longName + '\0');
    // With n = 101 the length byte is at 22 + 303 = 325, just before the fixed field. It is 67: 66
    // characters and a zero are what fits there, while the ASCII and Unicode parts keep the 100
    // characters.
    EXPECT_EQ(std::uint8_t(tag[22 + 3 * n - 1 + 1]), 67);
    EXPECT_EQ(tag.mid(23 + 3 * n), QByteArray(66, 'x') + '\0');
}

// --- Base profile location ---------------------------------------------------------------------

TEST_F(ColorProfileTest, BaseProfileURLIsStoredAsBareUtf8)
{
    auto profile = sRGB();
    EXPECT_FALSE(QVColorProfileGetBaseProfileURL(*profile).has_value());

    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/home/u/.local/share/icc/My Display \u00e9.icc"));
    QVColorProfileSetBaseProfileURL(profile.get(), url);
    // The tag has no type signature, length or terminator, just the encoded URL, in which the
    // space is %20 and the accented letter %C3%A9.
    EXPECT_EQ(profile->copyTag(kURL).value(), url.toEncoded());
    EXPECT_EQ(profile->copyTag(kURL)->left(8), QByteArray("file:///"));
    EXPECT_EQ(QVColorProfileGetBaseProfileURL(*reread(*profile)), url);

    QVColorProfileSetBaseProfileURL(profile.get(), std::nullopt);
    EXPECT_FALSE(profile->hasTag(kURL));
    EXPECT_FALSE(reread(*profile)->hasTag(kURL));

    // Without the tag, a profile read from a file names that file.
    const QString path = m_dir.path() + QStringLiteral("/own.icc");
    // The location was removed above, so the written file has no "TX^u" and the reader has to fall
    // back on the path.
    ASSERT_TRUE(QVColorProfileWriteToURL(*profile, QUrl::fromLocalFile(path)));
    auto fromFile = QVColorProfile::createWithContentsOfFile(path);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(QVColorProfileGetBaseProfileURL(*fromFile), QUrl::fromLocalFile(path));

    // Bytes that are not UTF-8 or no URL give none; the file is not used then.
    for (const QByteArray &bad : {QByteArray("\xff\xfe"), QByteArray(), QByteArray("http://a b")}) {
        fromFile->setTag(kURL, bad);
        EXPECT_FALSE(QVColorProfileGetBaseProfileURL(*fromFile).has_value()) << bad.toStdString();
    }
}

// --- Files ------------------------------------------------------------------------------------

TEST_F(ColorProfileTest, ProfilesFolderFollowsXdgCacheHome)
{
    const QString home = QDir::homePath();
    struct Case
    {
        QByteArray cacheHome;
        QString folder;
    };
    const Case cases[] = {
        {"/tmp/xdg cache", QStringLiteral("/tmp/xdg cache/org.tenebrix.Tenebrix.Pro/Color Profiles")},
        {"", home + QStringLiteral("/.cache/org.tenebrix.Tenebrix.Pro/Color Profiles")},
        {"relative/cache", home + QStringLiteral("/.cache/org.tenebrix.Tenebrix.Pro/Color Profiles")},
    };
    for (const Case &c : cases) {
        // The folder is worked out at the call, so a changed variable takes effect at once. An
        // empty or relative value is ignored in favour of ~/.cache.
        qputenv("XDG_CACHE_HOME", c.cacheHome);
        EXPECT_EQ(QVColorProfilesFolderPath(), c.folder);
    }
    qputenv("XDG_CACHE_HOME", "/c");
    EXPECT_EQ(QVColorProfilePathForDisplay(0x2b),
              QStringLiteral("/c/org.tenebrix.Tenebrix.Pro/Color Profiles/Tenebrix Pro Profile 2b.icc"));
    EXPECT_EQ(QVColorProfilePathForDisplay(0xDEADBEEF),
              QStringLiteral("/c/org.tenebrix.Tenebrix.Pro/Color Profiles/Tenebrix Pro Profile deadbeef.icc"));
}

TEST_F(ColorProfileTest, WrittenFilesAreVersionTwoProfilesThatReadBack)
{
    auto profile = taggedProfile();
    const QString path = m_dir.path() + QStringLiteral("/out.icc");
    QString error;
    ASSERT_TRUE(QVColorProfileWriteToURL(*profile, QUrl::fromLocalFile(path), &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.mid(36, 4), QByteArray("acsp"));
    EXPECT_EQ(bytes.mid(12, 4), QByteArray("mntr"));
    EXPECT_EQ(int(bytes[8]), 2);
    EXPECT_EQ(bytes.mid(84, 16), QByteArray(16, '\0'));
    auto back = QVColorProfile::createWithContentsOfFile(path, &error);
    ASSERT_NE(back, nullptr) << error.toStdString();
    for (std::uint32_t tag : {kVcgt, kBase, kURL, kDesc})
        EXPECT_EQ(back->copyTag(tag), profile->copyTag(tag));
    EXPECT_EQ(back->description(), QStringLiteral("Tenebrix Pro"));

    // No half-written file when the folder is not there; the error says why.
    error.clear();
    EXPECT_FALSE(QVColorProfileWriteToURL(*profile, QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/no/x.icc")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QVColorProfileWriteToURL(*profile, QUrl(QStringLiteral("https://example.org/x.icc")), &error));
}

TEST_F(ColorProfileTest, BackgroundWriteCompletesOnTheMainThreadInOrder)
{
    auto first = taggedProfile();
    auto second = taggedProfile();
    // Eight entries instead of 256 mark the second profile, so the file shows which write came
    // last.
    QVColorProfileSetGammaTable(second.get(), QVGammaTable::identity(8));
    std::vector<std::optional<QUrl>> results;
    bool done = false;
    for (QVColorProfile *profile : {first.get(), second.get()}) {
        // The loop variable is captured by value, because the callbacks run after the loop. The
        // flag is set by the second write's callback; finding two results then shows that the
        // first had completed before it.
        QVColorProfileWrite(profile, 0x2b, [&, profile](const std::optional<QUrl> &url) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            results.push_back(url);
            done = profile == second.get();
        });
    }
    EXPECT_TRUE(results.empty());  // never called before returning
    pumpUntil(done);
    ASSERT_EQ(results.size(), 2u);
    const QString path = QVColorProfilePathForDisplay(0x2b);
    for (const auto &url : results)
        EXPECT_EQ(url, QUrl::fromLocalFile(path));
    auto written = QVColorProfile::createWithContentsOfFile(path);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(QVColorProfileGetGammaTable(*written)->sampleCount, 8u);  // the later write wins

    QVColorProfileDelete(0x2b);
    EXPECT_FALSE(QFile::exists(path));
    QVColorProfileDelete(0x2b);  // nothing there: no complaint

    done = false;
    QVColorProfileWrite(first.get(), 7, [&](const std::optional<QUrl> &) { done = true; });
    QVColorProfileDeleteAll();  // waits for the write, so nothing is left behind
    EXPECT_FALSE(QDir(QVColorProfilesFolderPath()).exists());
    // The deletion has waited for the write, but the completion is still to be delivered. The
    // callback refers to the local flag, so it has to run before the test returns, and running it
    // must not bring the folder back.
    pumpUntil(done);
    EXPECT_FALSE(QDir(QVColorProfilesFolderPath()).exists());
}

TEST_F(ColorProfileTest, BackgroundWriteWithoutAFolderCompletesWithNone)
{
    // The cache home is a file, so the profiles folder cannot be made.
    const QString blocker = m_dir.path() + QStringLiteral("/blocker");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_CACHE_HOME", blocker.toUtf8());
    auto profile = taggedProfile();
    bool done = false;
    // Starts with a value, so that an empty result can come from nowhere but the callback.
    std::optional<QUrl> result = QUrl(QStringLiteral("file:///sentinel"));
    QVColorProfileWrite(profile.get(), 1, [&](const std::optional<QUrl> &url) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        result = url;
        done = true;
    });
    pumpUntil(done);
    ASSERT_TRUE(done);
    EXPECT_FALSE(result.has_value());
}

TEST_F(ColorProfileTest, TaggingWhileAWriteRunsIsSafe)
{
    // The screen controller retags its profile for the next write while the previous one may
    // still be serializing it.
    auto profile = taggedProfile();
    int completions = 0;
    for (int i = 0; i < 20; ++i) {
        QVColorProfileWrite(profile.get(), 3, [&](const std::optional<QUrl> &url) {
            EXPECT_TRUE(url.has_value());
            ++completions;
        });
        // Sizes go from 1 to 1 + 19 * 10 = 191 entries. Tables and names change right after a
        // write is queued, while an earlier one may be reading the tags, so the contents of the
        // first 20 files are left open.
        QVColorProfileSetGammaTable(profile.get(), sampleTable(std::uint32_t(1 + i * 10)));
        QVColorProfileSetName(profile.get(), i % 2 ? "Tenebrix Pro" : "Another name");
    }
    bool done = false;
    // Queued after the last change, so its file must have the 191 entries. Completions come in
    // order, so its callback also means the other 20 have run.
    QVColorProfileWrite(profile.get(), 3, [&](const std::optional<QUrl> &) { done = true; });
    pumpUntil(done);
    EXPECT_EQ(completions, 20);
    auto written = QVColorProfile::createWithContentsOfFile(QVColorProfilePathForDisplay(3));
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(QVColorProfileGetGammaTable(*written)->sampleCount, 191u);
}

// --- Display profiles and applying ------------------------------------------------------------

namespace {

// Two displays, 1 and 2, are online. Profile data comes from a map the test fills; requests to set
// a profile are recorded, and acceptProfiles decides how they are answered.
class FakeDisplayServer : public StubDisplayServer
{
public:
    bool onlineDisplayList(std::vector<TXDisplayID> *displays) override
    {
        *displays = online;
        return true;
    }
    QUuid displayUUID(TXDisplayID display) override
    {
        // Version 5 UUIDs are computed from the name, so a display keeps the same one from call to
        // call. Other IDs get a null UUID, which QVColorProfileApply refuses.
        return display == 1 || display == 2 ? QUuid::createUuidV5(QUuid(), QString::number(display)) : QUuid();
    }
    std::optional<QByteArray> currentProfileData(TXDisplayID display) override
    {
        auto it = profiles.find(display);
        return it == profiles.end() ? std::nullopt : std::optional<QByteArray>(it->second);
    }
    bool setCustomProfile(TXDisplayID display, const std::optional<QByteArray> &iccData) override
    {
        // Recorded before answering, so a refused request is counted as well.
        calls.emplace_back(display, iccData);
        return acceptProfiles;
    }
    void hideCursor() override { ++cursorToggles; }
    void showCursor() override { ++cursorToggles; }

    std::vector<TXDisplayID> online{1, 2};
    std::map<TXDisplayID, QByteArray> profiles;
    std::vector<std::pair<TXDisplayID, std::optional<QByteArray>>> calls;
    bool acceptProfiles = true;
    int cursorToggles = 0;
};

// Installs the server for QVColorProfileApply, which takes no server argument, and removes it at
// the end of the scope. Declare it after the server: it is then destroyed first, and the shared
// pointer does not outlive its target.
struct SharedServer
{
    explicit SharedServer(TXDisplayServer *server) { TXDisplayServer::setShared(server); }
    ~SharedServer() { TXDisplayServer::setShared(nullptr); }
};

} // namespace

TEST_F(ColorProfileTest, DisplayProfileIsItsOwnElseGeneratedSRGB)
{
    FakeDisplayServer server;
    auto own = taggedProfile();
    server.profiles[2] = own->copyData().value();

    auto generated = QVColorProfile::createWithDisplayID(&server, 1);
    ASSERT_NE(generated, nullptr);
    EXPECT_FALSE(generated->hasTag(kVcgt));
    EXPECT_EQ(QVColorProfileGetBaseGammaTable(*generated), QVGammaTable::identity(256));
    EXPECT_EQ(generated->copyData()->at(8), 2);

    auto fromDisplay = QVColorProfile::createWithDisplayID(&server, 2);
    ASSERT_NE(fromDisplay, nullptr);
    EXPECT_EQ(QVColorProfileGetBaseGammaTable(*fromDisplay), QVGammaTable::identity(256));  // from "TX^b"
    EXPECT_EQ(QVColorProfileGetGammaTable(*fromDisplay)->sampleCount, 256u);

    server.profiles[2] = QByteArray("not a profile");
    auto damaged = QVColorProfile::createWithDisplayID(&server, 2);
    ASSERT_NE(damaged, nullptr);
    EXPECT_FALSE(damaged->hasTag(kVcgt));

    EXPECT_EQ(QVColorProfile::createWithDisplayID(&server, 9), nullptr);  // not online
    EXPECT_EQ(QVColorProfile::createWithDisplayID(nullptr, 1), nullptr);
}

TEST_F(ColorProfileTest, ApplySetsOrRemovesTheCustomProfile)
{
    FakeDisplayServer server;
    SharedServer shared(&server);
    auto profile = taggedProfile();
    const QString path = m_dir.path() + QStringLiteral("/apply.icc");
    ASSERT_TRUE(QVColorProfileWriteToURL(*profile, QUrl::fromLocalFile(path)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    EXPECT_TRUE(QVColorProfileApply(QUrl::fromLocalFile(path), 1));
    EXPECT_TRUE(QVColorProfileApply(std::nullopt, 2));
    ASSERT_EQ(server.calls.size(), 2u);
    // The server gets the bytes of the file as they are; removing a profile is the same call with
    // no data.
    EXPECT_EQ(server.calls[0], std::make_pair(TXDisplayID(1), std::optional<QByteArray>(bytes)));
    EXPECT_EQ(server.calls[1], std::make_pair(TXDisplayID(2), std::optional<QByteArray>()));
    // Two calls, with one hide and one show each.
    EXPECT_EQ(server.cursorToggles, 4);

    // No UUID, a missing file, a file that is no profile, a remote URL: refused, nothing changed.
    const QString junk = m_dir.path() + QStringLiteral("/junk.icc");
    QFile junkFile(junk);
    ASSERT_TRUE(junkFile.open(QIODevice::WriteOnly));
    junkFile.write(QByteArray(500, 'j'));
    junkFile.close();
    EXPECT_FALSE(QVColorProfileApply(QUrl::fromLocalFile(path), 9));
    EXPECT_FALSE(QVColorProfileApply(QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/none.icc")), 1));
    EXPECT_FALSE(QVColorProfileApply(QUrl::fromLocalFile(junk), 1));
    EXPECT_FALSE(QVColorProfileApply(QUrl(QStringLiteral("https://example.org/p.icc")), 1));
    // Still the two calls from before: these refusals happen before the server is asked to set
    // anything.
    EXPECT_EQ(server.calls.size(), 2u);

    server.acceptProfiles = false;
    EXPECT_FALSE(QVColorProfileApply(std::nullopt, 1));
}

// --- Damaged input ----------------------------------------------------------------------------

QByteArray withBE32(QByteArray bytes, qsizetype at, std::uint32_t value)
{
    // The bytes are taken by value, so the caller's profile stays whole and a case can stack two
    // changes.
    bytes.replace(at, 4, be32(value));
    return bytes;
}

// lcms2 by itself takes a profile cut short and reads it as one without tags, so that a damaged
// file would pass for a display without calibration: every such profile is refused, saying why.
TEST_F(ColorProfileTest, CutOrInconsistentProfilesAreRefusedWithTheReason)
{
    const QByteArray good = taggedProfile()->copyData().value();
    ASSERT_GT(good.size(), 1000);
    const auto size = std::uint32_t(good.size());
    const std::uint32_t tags = qFromBigEndian<std::uint32_t>(good.constData() + 128);
    // The header is 128 bytes, followed by the number of tags. Entries of 12 bytes start at 132:
    // signature, then offset at + 4 and size at + 8.
    const qsizetype firstTag = 132;
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *reason;
    };
    // In the overflowing case offset 0xfffffff0 plus size 0x20 wraps to 0x10 in 32 bits, so a
    // check of that sum alone would pass. The offset size - 4 leaves 4 bytes, too few for the
    // first tag, and 131 bytes are one short of header and tag count.
    const Case cases[] = {
        {"cut to 300 bytes", good.left(300), "cut short: its header gives"},
        {"cut by one byte", good.chopped(1), "cut short"},
        {"header size too small", withBE32(good, 0, 100), "impossible size"},
        {"tag table past the end", withBE32(good, 128, 100000), "tag table (100000 tags) runs past the end"},
        {"tag past the end", withBE32(good, firstTag + 4, size - 4), "lies outside the profile"},
        {"tag size past the end", withBE32(good, firstTag + 8, size), "lies outside the profile"},
        {"tag size overflowing", withBE32(withBE32(good, firstTag + 4, 0xfffffff0u), firstTag + 8, 0x20),
         "lies outside the profile"},
        {"tag inside the tag table", withBE32(good, firstTag + 4, 132), "lies outside the profile"},
        {"no signature", withBE32(good, 36, 0), "no \"acsp\" signature"},
        {"header only", good.left(131), "too short"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(QVColorProfile::createWithData(c.bytes, {}, &error), nullptr) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.what << ": " << error.toStdString();
    }
    EXPECT_GT(tags, 3u);
    // Bytes after the profile's end are not part of it; the profile itself is whole.
    EXPECT_NE(QVColorProfile::createWithData(good + QByteArray(64, '\0')), nullptr);
}

// A path on the command line may lead anywhere: a FIFO without a writer would block, a device
// read without end.
TEST_F(ColorProfileTest, ReadingAFileRefusesPipesDevicesAndFoldersAtOnce)
{
    const QString pipe = m_dir.path() + QStringLiteral("/pipe.icc");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case
    {
        QString path;
        const char *reason;
    };
    const Case cases[] = {
        {pipe, "it is a pipe"},
        {QStringLiteral("/dev/zero"), "it is a device"},
        {m_dir.path(), "it is a folder"},
        {m_dir.path() + QStringLiteral("/missing.icc"), "No such file"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(QVColorProfile::createWithContentsOfFile(c.path, &error), nullptr) << c.path.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.path.toStdString() << ": " << error.toStdString();
    }
}

// Every reader on truncated and mutated profiles and tags: no crash, no read out of bounds (run
// under the sanitizers to see the latter), and a damaged "TX^b" never reads as a table it is not.
TEST_F(ColorProfileTest, DamagedProfilesAndTagsNeverCrashTheReaders)
{
    const QByteArray good = taggedProfile()->copyData().value();
    const QByteArray goodBaseTag = taggedProfile()->copyTag(kBase).value();
    // A fixed seed makes the damage the same in each run, so a failure can be repeated.
    std::mt19937 random(20261216);
    // Values are not compared, as damage may leave a valid but different table. The bound of 256
    // is the room in a table; a larger count would send later loops past its arrays.
    auto readEverything = [](const QVColorProfile &profile) {
        const QVGammaTable base = QVColorProfileGetBaseGammaTable(profile);
        EXPECT_LE(base.sampleCount, 256u);
        const auto table = QVColorProfileGetGammaTable(profile);
        if (table) {
            EXPECT_LE(table->sampleCount, 256u);
        }
        (void)QVColorProfileGetBaseProfileURL(profile);
        (void)profile.description();
        if (auto copy = profile.createMutableCopy())
            (void)QVColorProfileGetBaseGammaTable(*copy);
    };

    for (qsizetype length = 0; length < good.size(); length += 7) {
        if (auto profile = QVColorProfile::createWithData(good.left(length)))
            readEverything(*profile);
    }
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = good;
        const int flips = 1 + int(random() % 8);
        for (int i = 0; i < flips; ++i) {
            // Bias towards the header and tag table, where damage changes the most.
            const qsizetype at = random() % 2 ? random() % std::min<qsizetype>(bytes.size(), 400) : random() % bytes.size();
            bytes[at] = char(random());
        }
        if (auto profile = QVColorProfile::createWithData(bytes))
            readEverything(*profile);
    }

    // Damaged tags go into a whole profile here, so the loader's checks cannot reject them before
    // the readers see them.
    auto profile = sRGB();
    for (int round = 0; round < 400; ++round) {
        QByteArray tag = goodBaseTag.left(qsizetype(random() % (goodBaseTag.size() + 1)));
        // An empty tag is left alone, because the index would be taken modulo zero. The changes
        // fall in the first 20 bytes, which are the 18-byte header and the first entry.
        for (int i = 0; i < 3 && !tag.isEmpty(); ++i)
            tag[random() % std::min<qsizetype>(tag.size(), 20)] = char(random());
        // The same bytes serve as both tables and as the URL, so the location reader also meets
        // input that was made as a table.
        profile->setTag(kBase, tag);
        profile->setTag(kVcgt, tag);
        profile->setTag(kURL, tag);
        readEverything(*profile);
    }
}
