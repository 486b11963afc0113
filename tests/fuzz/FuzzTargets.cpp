#include "FuzzTargets.h"

#include "Effects/TXEffectDocument.h"
#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVPlistValue.h"
#include "Foundation/QVUserDefaults.h"
#include "Platform/TXProfileGammaTable.h"
#include "ProfileApplicator/TXApplicatorPolicy.h"
#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileTags.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A broken promise of a reader: reported like a crash, so that the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
}

// --- Effects ----------------------------------------------------------------------------------

// Everything the application reads from an effect: the table it draws, its screens, hot key,
// fades and schedule.
void readEffect(const TXEffectGroup &group)
{
    (void)group.name();
    (void)group.identifier();
    (void)group.hasEffectSelected();
    QVGammaTable table = QVGammaTable::identity();
    group.applyEffectOnGammaCurve(&table);
    QVGammaTableClamp(&table);
    for (std::uint32_t i = 0; i < table.sampleCount; ++i) {
        for (int c = 0; c < 3; ++c)
            FUZZ_CHECK(table.channel(c)[i] >= 0.0f && table.channel(c)[i] <= 1.0f);
    }
    (void)group.hotKey();
    (void)group.hotKeyEnabled();
    (void)group.manualTransitionDuration();
    (void)group.timerTransitionDuration();
    (void)group.affectedScreenSet();
    (void)group.affectedScreenIDs();
    (void)group.clearEffectOnOtherScreens();
    (void)group.activationTime();
    (void)group.deactivationTime();
    const QVDate now = 740620800.0;  // 2024-06-21
    (void)group.upcommingActivationDateAfterDate(now);
    (void)group.upcommingDeactivationDateAfterDate(now);
    (void)group.pastActivationDateBeforeDate(now);
    (void)group.pastDeactivationDateBeforeDate(now);
}

// --- Profiles ---------------------------------------------------------------------------------

void readProfile(const QVColorProfile &profile)
{
    const QVGammaTable base = QVColorProfileGetBaseGammaTable(profile);
    FUZZ_CHECK(base.sampleCount <= QVGammaTable::MaxSamples);
    if (profile.hasTag(QVTagSignature("TX^b"))) {
        // Decoded from integers: nothing outside 0…1.
        for (std::uint32_t i = 0; i < base.sampleCount; ++i) {
            for (int c = 0; c < 3; ++c)
                FUZZ_CHECK(base.channel(c)[i] >= 0.0f && base.channel(c)[i] <= 1.0f);
        }
    }
    if (const std::optional<QVGammaTable> table = QVColorProfileGetGammaTable(profile))
        FUZZ_CHECK(table->sampleCount <= QVGammaTable::MaxSamples);
    (void)QVColorProfileGetBaseProfileURL(profile);
    (void)profile.description();
}

// Our own tags over whatever profile came in, as the screen controller writes them: written and
// read back, they must give what was written.
void retagProfile(const QVColorProfile &profile)
{
    const std::unique_ptr<QVColorProfile> copy = profile.createMutableCopy();
    if (!copy)
        return;
    QVGammaTable table = QVGammaTable::identity(17);
    for (std::uint32_t i = 0; i < table.sampleCount; ++i)
        table.greenTable[i] = 1.0f - table.greenTable[i];
    const QUrl url(QStringLiteral("file:///usr/share/color/icc/base.icc"));
    QVColorProfileSetName(copy.get(), "Tenebrix Pro");
    QVColorProfileSetBaseProfileURL(copy.get(), url);
    QVColorProfileSetBaseGammaTable(copy.get(), table);
    QVColorProfileSetGammaTable(copy.get(), table);
    const std::optional<QByteArray> written = copy->copyData();
    if (!written)
        return;
    QString error;
    const std::unique_ptr<QVColorProfile> reread = QVColorProfile::createWithData(*written, {}, &error);
    if (!reread) {
        std::fprintf(stderr, "our own profile does not read back: %s\n", qPrintable(error));
        std::abort();
    }
    // Stored as 16-bit entries: each value comes back as the nearest multiple of 1/65535.
    QVGammaTable stored = table;
    for (int c = 0; c < 3; ++c) {
        for (std::uint32_t i = 0; i < stored.sampleCount; ++i)
            stored.channel(c)[i] = float(std::round(double(table.channel(c)[i]) * 65535.0)) / 65535.0f;
    }
    FUZZ_CHECK(QVColorProfileGetBaseGammaTable(*reread) == stored);
    FUZZ_CHECK(QVColorProfileGetBaseProfileURL(*reread) == std::optional<QUrl>(url));
    FUZZ_CHECK(reread->description() == QStringLiteral("Tenebrix Pro"));
}

// --- Applicator -------------------------------------------------------------------------------

struct ApplicatorFixture
{
    QString root;
    QByteArray profile;
};

// A home with a profiles folder holding good and bad things, one reached through a link, and
// things beside it.
const ApplicatorFixture &applicatorFixture()
{
    static const ApplicatorFixture fixture = [] {
        ApplicatorFixture f;
        f.root = scratch().path() + QStringLiteral("/applicator");
        const QString folder = f.root + QStringLiteral("/cache/org.tenebrix.Tenebrix.Pro/Color Profiles");
        QDir().mkpath(folder + QStringLiteral("/sub"));
        QDir().mkpath(f.root + QStringLiteral("/home/.cache/org.tenebrix.Tenebrix.Pro/Color Profiles"));
        QDir().mkpath(f.root + QStringLiteral("/linked"));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(srgb, nullptr, &size);
        f.profile.resize(static_cast<qsizetype>(size));
        cmsSaveProfileToMem(srgb, f.profile.data(), &size);
        cmsCloseProfile(srgb);
        writeFile(folder + QStringLiteral("/Tenebrix Pro Profile 1.icc"), f.profile);
        writeFile(f.root + QStringLiteral("/home/.cache/org.tenebrix.Tenebrix.Pro/Color Profiles/p.icc"), f.profile);
        writeFile(folder + QStringLiteral("/cut.icc"), f.profile.left(300));
        writeFile(folder + QStringLiteral("/text.icc"), QByteArrayLiteral("not a profile"));
        writeFile(folder + QStringLiteral("/sub/nested.icc"), f.profile);
        writeFile(f.root + QStringLiteral("/outside.icc"), f.profile);
        QFile::link(f.root + QStringLiteral("/outside.icc"), folder + QStringLiteral("/link.icc"));
        QFile::link(f.root + QStringLiteral("/cache/org.tenebrix.Tenebrix.Pro"),
                    f.root + QStringLiteral("/linked/org.tenebrix.Tenebrix.Pro"));
        ::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.icc")).constData(), 0600);
        return f;
    }();
    return fixture;
}

} // namespace

void TXFuzzInitialize()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    cmsSetLogErrorHandler(nullptr);
    // Nothing a target does may reach the real user's files.
    const QString home = scratch().path() + QStringLiteral("/home");
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    (void)applicatorFixture();
}

const std::vector<TXFuzzTarget> &TXFuzzTargets()
{
    static const std::vector<TXFuzzTarget> targets = {
        {"settings-plist", TXFuzzSettingsPlist},
        {"effect-document", TXFuzzEffectDocument},
        {"icc-profile", TXFuzzICCProfile},
        {"applicator-request", TXFuzzApplicatorRequest},
    };
    return targets;
}

// The settings file as the application reads it at start: the store, every key through the
// typed readers, then the effect library and the location kept there.
int TXFuzzSettingsPlist(const std::uint8_t *data, std::size_t size)
{
    const QString folder = scratch().path() + QStringLiteral("/settings");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/org.tenebrix.Tenebrix.Pro.plist");
    const QByteArray contents = bytesOf(data, size);
    writeFile(path, contents);
    {
        QVUserDefaults defaults(path);
        if (!defaults.loadProblem().isEmpty()) {
            // Damaged: kept aside whole, under another name.
            const QStringList aside = QDir(folder).entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
            FUZZ_CHECK(aside.size() == 1);
            QFile kept(folder + QLatin1Char('/') + aside.first());
            FUZZ_CHECK(kept.open(QIODevice::ReadOnly) && kept.readAll() == contents);
            FUZZ_CHECK(!QFile::exists(path));
        }
        const QVPlistDictionary all = defaults.dictionaryRepresentation();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            (void)defaults.objectForKey(it.key());
            (void)defaults.boolForKey(it.key());
            (void)defaults.integerForKey(it.key());
            (void)defaults.doubleForKey(it.key());
            (void)defaults.floatForKey(it.key());
            (void)defaults.stringForKey(it.key());
            (void)defaults.arrayForKey(it.key());
            (void)defaults.dictionaryForKey(it.key());
        }
        QVUserDefaults::setStandardUserDefaults(&defaults);
        {
            TXEffectManager library;
            for (const auto &group : library.groups())
                readEffect(*group);
            TXSunriseSunsetCalculator calculator;
            (void)calculator.nextSunriseAfterDate(740620800.0);
            (void)calculator.previousSunsetBeforeDate(740620800.0);
        }
        QVUserDefaults::setStandardUserDefaults(nullptr);
    }
    return 0;
}

// An effect document as it is imported: a property list whose dictionary becomes a new effect,
// which must save as what was read.
int TXFuzzEffectDocument(const std::uint8_t *data, std::size_t size)
{
    QString error;
    const std::optional<QVPlistDictionary> document = TXEffectDocument::readFromData(bytesOf(data, size), &error);
    if (!document) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    // As the library adds it.
    const TXEffectGroup group(*document, true);
    readEffect(group);
    const QVPlistValue saved(group.dictionary());
    const std::optional<QVPlistValue> reread = QVPlistValue::fromPlistData(saved.toXMLPlistData());
    // Compared as written: NaN, which a document may hold, equals nothing.
    if (!reread || reread->toXMLPlistData() != saved.toXMLPlistData()) {
        std::fprintf(stderr, "saved:\n%s\nread back:\n%s\n", qPrintable(saved.debugDescription()),
                     reread ? qPrintable(reread->debugDescription()) : "(nothing)");
        FUZZ_CHECK(false);
    }
    return 0;
}

// First byte even: the rest is a whole profile, read by every reader and then tagged by us.
// First byte odd: the rest is the bytes of one of the tags we read ("TX^b", "vcgt", "TX^u",
// "desc"), set on a generated profile.
int TXFuzzICCProfile(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = bytesOf(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        const std::unique_ptr<QVColorProfile> profile =
            QVColorProfile::createWithData(bytes, QUrl(QStringLiteral("file:///fuzz/profile.icc")));
        QVGammaTable table;
        const bool platformRead = TXGammaTableFromProfileData(bytes, &table);
        // The display back ends and the profile object take the same profiles.
        FUZZ_CHECK(platformRead == (profile != nullptr));
        if (!profile)
            return 0;
        readProfile(*profile);
        retagProfile(*profile);
        return 0;
    }
    static const std::uint32_t tags[] = {QVTagSignature("TX^b"), QVTagSignature("vcgt"), QVTagSignature("TX^u"),
                                         QVTagSignature("desc")};
    const std::unique_ptr<QVColorProfile> profile = QVColorProfile::createDisplaySRGB();
    FUZZ_CHECK(profile != nullptr);
    profile->setTag(tags[(data[0] >> 1) % 4], bytes);
    readProfile(*profile);
    // Serialized with that tag, the profile still reads.
    if (const std::optional<QByteArray> written = profile->copyData()) {
        const std::unique_ptr<QVColorProfile> reread = QVColorProfile::createWithData(*written);
        FUZZ_CHECK(reread != nullptr);
        readProfile(*reread);
    }
    return 0;
}

// One request as the service checks it: the requested URL on the first line, then the caller's
// environment (NAME=value entries, each ending with a zero byte). "@ROOT@" stands for a folder
// set up with a profiles folder and traps around it.
int TXFuzzApplicatorRequest(const std::uint8_t *data, std::size_t size)
{
    const ApplicatorFixture &fixture = applicatorFixture();
    QByteArray input = bytesOf(data, size);
    input.replace("@ROOT@", QFile::encodeName(fixture.root));
    const qsizetype newline = input.indexOf('\n');
    const QString url = QString::fromUtf8(newline < 0 ? input : input.left(newline));
    const QByteArray block = newline < 0 ? QByteArray() : input.mid(newline + 1);

    const TXCallerEnvironment caller = TXCallerEnvironment::fromEnvironBlock(block);
    const TXApplicatorPolicy policy(::getuid(), QString(), TXApplicatorPolicy::allowedProgramNames(), QString());
    std::optional<QByteArray> profile;
    QString reason;
    const bool accepted = policy.readRequestedProfile(url, caller.profilesFolder, &profile, &reason);
    if (!accepted) {
        FUZZ_CHECK(!profile.has_value());
        FUZZ_CHECK(!reason.isEmpty());
        return 0;
    }
    FUZZ_CHECK(url.isEmpty() == !profile.has_value());
    if (profile) {
        FUZZ_CHECK(QVColorProfile::createWithData(*profile) != nullptr);
        // Inside the set-up folder only the one good profile can be taken (never the cut one, the
        // link, the nested one or the pipe).
        if (caller.profilesFolder.startsWith(fixture.root))
            FUZZ_CHECK(*profile == fixture.profile);
    }
    return 0;
}
