/*
 * Checks colour profiles from outside the library, by running separate programs on them: Argyll's
 * iccdump and dispwin, and tenebrixctl from TENEBRIXCTL_PATH. A test builds a profile from a known
 * gamma table, writes it to a temporary folder, starts the program through run() and compares its
 * output, or the ramp it left on the CRTC, with that table. The Argyll tests skip when their
 * program is not installed. The export tests turn this round: tenebrixctl writes the profile, over
 * simulated displays, and the test reads it back.
 */
#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileFiles.h"
#include "ScreenGamma/QVColorProfileTags.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <sys/stat.h>

// Last: Xlib's macros clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

struct ProcessResult
{
    // Stays -1 when the program does not start, runs out of time or crashes. A normal exit gives 0
    // to 255, so a test expecting 0, 1 or 2 cannot mistake one for the other.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ProcessResult run(const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProcessResult result;
    // Starting has Qt's default limit of 30 seconds, finishing one of 120. On a timeout the output
    // is left empty, and leaving the function destroys the QProcess, which kills the child.
    if (!process.waitForStarted() || !process.waitForFinished(120000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Monotonic and different per channel: calibration loaders refuse tables that fall.
QVGammaTable effectTable()
{
    QVGammaTable table = QVGammaTable::identity();
    for (int i = 0; i < 256; ++i) {
        // Identity entry i is i / 255, so red runs from 0.1 to 0.6, green follows the square and
        // blue ends at 0.75. Red's first entry is stored as 6554, because 0.1 * 65535 = 6553.5
        // rounds up; the iccdump test looks for that number.
        table.redTable[i] = 0.1f + 0.5f * table.redTable[i];
        table.greenTable[i] = table.greenTable[i] * table.greenTable[i];
        table.blueTable[i] *= 0.75f;
    }
    return table;
}

// The profile the screen controller writes for a display without a profile of its own.
std::unique_ptr<QVColorProfile> displayProfile(const QVGammaTable &table)
{
    auto profile = QVColorProfile::createDisplaySRGB();
    QVColorProfileSetName(profile.get(), "Tenebrix Pro");
    QVColorProfileSetBaseProfileURL(profile.get(), std::nullopt);
    // Records the base table as "TX^b" while the profile has no "vcgt". The getter falls back on
    // "vcgt" when "TX^b" is absent, so setting the effect table first would store the effect as
    // its own base.
    QVColorProfileSetBaseGammaTable(profile.get(), QVColorProfileGetBaseGammaTable(*profile));
    QVColorProfileSetGammaTable(profile.get(), table);
    return profile;
}

class ProfileToolsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString writeProfile(const QVGammaTable &table, const QString &name = QStringLiteral("effect.icc"))
    {
        const QString path = m_dir.filePath(name);
        QString error;
        // ASSERT_TRUE would not compile in a function with a result. After a failed write the path
        // is still returned, and the program run on it fails in turn.
        EXPECT_TRUE(QVColorProfileWriteToURL(*displayProfile(table), QUrl::fromLocalFile(path), &error))
            << error.toStdString();
        return path;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ProfileToolsTest, IccdumpReadsEveryTagWeWrite)
{
    const QString iccdump = QStandardPaths::findExecutable(QStringLiteral("iccdump"));
    if (iccdump.isEmpty())
        GTEST_SKIP() << "Argyll's iccdump is not installed";
    const ProcessResult dump = run(iccdump, {QStringLiteral("-v3"), writeProfile(effectTable())});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    const QString text = QString::fromUtf8(dump.out);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Version\\s+= 2\\.1"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Device Class\\s+= Display"))));
    for (const char *tag : {"desc", "vcgt", "TX^b"})
        EXPECT_TRUE(text.contains(QStringLiteral("sig      '%1'").arg(QLatin1String(tag)))) << tag;
    EXPECT_FALSE(text.contains(QStringLiteral("'TX^u'")));
    // The 12 characters of the name and the terminating zero make 13.
    EXPECT_TRUE(text.contains(QStringLiteral("ASCII data, length 13 chars:")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tenebrix Pro")));
    // Argyll decodes our table: three 256-entry channels of 16 bits, red starting at 0.1.
    EXPECT_TRUE(text.contains(QRegularExpression(
        QStringLiteral("VideoCardGammaTable:\\s+channels\\s+= 3\\s+entries\\s+= 256\\s+entrysize = 2\\s+"
                       "channel #0\\s+0: 6554\\s"))));
}

// dispwin loads a profile's "vcgt" into the display's CRTC: ours must come out as written.
TEST_F(ProfileToolsTest, DispwinPutsOurVcgtOnTheCrtc)
{
    const QString dispwin = QStandardPaths::findExecutable(QStringLiteral("dispwin"));
    if (dispwin.isEmpty())
        GTEST_SKIP() << "Argyll's dispwin is not installed";
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // A missing DISPLAY is a failure when TENEBRIX_TEST_XORG is set: a session meant to have
        // an X server must not pass by skipping.
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("TENEBRIX_TEST_XORG")) << "test session without DISPLAY";
        GTEST_SKIP() << "no X display (run under scripts/with-test-session)";
    }

    // dispwin numbers displays from 1 and names each one's output in its usage text.
    const ProcessResult usage = run(dispwin, {QStringLiteral("-?")});
    // Searches both output streams and ignores the exit code of the usage call. The dot does not
    // match a line break, so the name comes from display 1's own line: "Output HDMI-1 at" gives
    // HDMI-1.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("1 = '.*Output (\\S+) at")).match(QString::fromUtf8(usage.out + usage.err));
    ASSERT_TRUE(match.hasMatch()) << usage.err.toStdString();
    const QByteArray outputName = match.captured(1).toUtf8();

    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    ASSERT_NE(resources, nullptr);
    RRCrtc crtc = 0;
    for (int i = 0; i < resources->noutput && crtc == 0; ++i) {
        XRROutputInfo *info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        // RandR names come with a length, which is used instead of relying on a terminator. An
        // output that is not driven has CRTC 0, so a match on it leaves the search empty and the
        // assertion below reports the name.
        if (info && outputName == QByteArray(info->name, info->nameLen))
            crtc = info->crtc;
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    ASSERT_NE(crtc, RRCrtc(0)) << outputName.toStdString();
    XRRCrtcGamma *before = XRRGetCrtcGamma(display, crtc);
    ASSERT_NE(before, nullptr);

    const QVGammaTable table = effectTable();
    const ProcessResult load = run(dispwin, {QStringLiteral("-d"), QStringLiteral("1"), writeProfile(table)});
    // A failure here or in the entry comparisons below is recorded without ending the test, which
    // goes on to restore the ramp.
    EXPECT_EQ(load.exitCode, 0) << load.err.toStdString();

    XRRCrtcGamma *after = XRRGetCrtcGamma(display, crtc);
    ASSERT_NE(after, nullptr);
    const int size = after->size;
    ASSERT_GT(size, 1);
    const unsigned short *channels[3] = {after->red, after->green, after->blue};
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < size; ++i) {
            // The table spread over the CRTC's length, linearly between our entries.
            const double position = double(i) * 255.0 / double(size - 1);
            // Capped at 254 so that lower + 1 stays inside the table. The last entry has position
            // 255 and gives lower 254 with fraction 1, which is entry 255 itself. On a CRTC of
            // 1024 entries, entry 512 sits at 512 * 255 / 1023, about 127.62, between entries 127
            // and 128.
            const int lower = std::min(int(position), 254);
            const double fraction = position - lower;
            const double expected = (table.channel(c)[lower] * (1.0 - fraction)
                                     + table.channel(c)[lower + 1] * fraction) * 65535.0;
            // The tolerance is about 64 of 65535, roughly one step of a 10-bit ramp, which allows
            // for rounding on the way to the CRTC.
            EXPECT_NEAR(double(channels[c][i]), expected, 65535.0 / 1024.0) << "channel " << c << " entry " << i;
        }
    }
    XRRFreeGamma(after);

    // Leave the display as it was.
    XRRSetCrtcGamma(display, crtc, before);
    XRRFreeGamma(before);
    // Closing the connection flushes the queued gamma request to the server.
    XCloseDisplay(display);
}

TEST_F(ProfileToolsTest, TenebrixctlShowsProfilesAsJsonThatReadsBackExactly)
{
    QVGammaTable table = effectTable();
    // One third is stored exactly, as 21845 of 65535, but has no short decimal form, so it shows
    // whether the JSON carries enough digits. It also makes the green table rise and fall; no
    // calibration loader reads this file.
    table.greenTable[7] = 1.0f / 3.0f;
    // The space tells the two URL forms apart: the JSON has it as %20, the text output as a plain
    // space.
    const QString path = writeProfile(table, QStringLiteral("with space.icc"));
    const auto written = QVColorProfile::createWithContentsOfFile(path);
    ASSERT_NE(written, nullptr);
    // The table read back from the file is the reference, since storing 16 bits per entry has
    // already rounded the one in memory.
    const QVGammaTable vcgt = QVColorProfileGetGammaTable(*written).value();

    const ProcessResult show = run(QStringLiteral(TENEBRIXCTL_PATH),
                         {QStringLiteral("profile"), QStringLiteral("show"), path, QStringLiteral("--format"),
                          QStringLiteral("json")});
    ASSERT_EQ(show.exitCode, 0) << show.err.toStdString();
    const nlohmann::json json = nlohmann::json::parse(show.out.toStdString());
    EXPECT_EQ(json["name"], "Tenebrix Pro");
    // Without "TX^u" the base profile is the file itself.
    EXPECT_EQ(json["baseProfileURL"], QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString());
    EXPECT_EQ(json["baseTable"]["sampleCount"], 256);
    EXPECT_EQ(json["baseTable"]["red"][255].get<double>(), 1.0);
    ASSERT_EQ(json["vcgt"]["sampleCount"], 256);
    const char *names[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(json["vcgt"][names[c]].size(), 256u);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(float(json["vcgt"][names[c]][i].get<double>()), vcgt.channel(c)[i]) << names[c] << i;
    }

    const ProcessResult text = run(QStringLiteral(TENEBRIXCTL_PATH), {QStringLiteral("profile"), QStringLiteral("show"), path});
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.startsWith("Name: Tenebrix Pro\nBase profile: " + QUrl::fromLocalFile(path).toString().toUtf8()
                                    + "\nBase table: 256 entries\n"))
        << text.out.left(200).toStdString();

    // Files that are not profiles: a clear message and status 1.
    QFile junk(m_dir.filePath(QStringLiteral("junk.icc")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    QFile good(path);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    junk.write(good.read(100));
    junk.close();
    // Cut short after the tag table: lcms2 alone would read it as a profile without tags.
    QFile cut(m_dir.filePath(QStringLiteral("cut.icc")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Without the rewind the copy would start at byte 100, with no valid header, and would not
    // test the length check.
    good.seek(0);
    cut.write(good.read(300));
    cut.close();
    const QString pipe = m_dir.filePath(QStringLiteral("pipe.icc"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct
    {
        QString path;
        const char *says;
    } refusals[] = {
        {junk.fileName(), "too short"},
        {cut.fileName(), "cut short"},
        {m_dir.filePath(QStringLiteral("missing.icc")), "No such file"},
        {pipe, "it is a pipe"},
        {QStringLiteral("/dev/zero"), "it is a device"},
    };
    for (const auto &bad : refusals) {
        // Status 1 tells a refusal from a crash or a hang, which run() reports as -1. Standard
        // output has to stay empty, so that a reader of the JSON gets no partial document.
        const ProcessResult refused = run(QStringLiteral(TENEBRIXCTL_PATH), {QStringLiteral("profile"), QStringLiteral("show"), bad.path});
        EXPECT_EQ(refused.exitCode, 1) << bad.path.toStdString();
        EXPECT_TRUE(refused.err.contains("is not a readable ICC profile")) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(bad.says)) << refused.err.toStdString();
        EXPECT_TRUE(refused.out.isEmpty());
    }
}

// tenebrixctl profile export over the simulated displays: the profile the screen controller
// would write, checked through profile show and against tenebrixctl table.
class ProfileExportTest : public ProfileToolsTest
{
protected:
    ProcessResult ctl(const QStringList &arguments)
    {
        // The variables go into a copy for the child, so this process keeps its own environment.
        // The state file lies in the test's folder: calls within one test share it, and other
        // tests do not see it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TENEBRIX_DISPLAY_SERVER"), QStringLiteral("simulated"));
        environment.insert(QStringLiteral("TENEBRIX_SIMULATED_STATE"), m_dir.filePath(QStringLiteral("displays.state")));
        return run(QStringLiteral(TENEBRIXCTL_PATH), arguments, environment);
    }
};

TEST_F(ProfileExportTest, ExportWritesTheEffectTableOverTheDisplayBase)
{
    const QString file = m_dir.filePath(QStringLiteral("export.icc"));
    // Export and table get the same list, so both compute from equal settings.
    const QStringList effect = {QStringLiteral("--dim"), QStringLiteral("-0.4"), QStringLiteral("--tint-hue"),
                                QStringLiteral("30"), QStringLiteral("--tint-vividness"), QStringLiteral("0.5")};
    const ProcessResult exported = ctl(QStringList{QStringLiteral("profile"), QStringLiteral("export")} + effect
                                       + QStringList{QStringLiteral("--display"), QStringLiteral("0x5E1A0001"),
                                                     QStringLiteral("--output"), file});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();

    const ProcessResult shown = ctl({QStringLiteral("profile"), QStringLiteral("show"), file, QStringLiteral("--format"),
                                     QStringLiteral("json")});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    const nlohmann::json profile = nlohmann::json::parse(shown.out.toStdString());
    const ProcessResult tabled = ctl(QStringList{QStringLiteral("table")} + effect
                                     + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(tabled.exitCode, 0) << tabled.err.toStdString();
    const nlohmann::json table = nlohmann::json::parse(tabled.out.toStdString());

    EXPECT_EQ(profile["name"], "Tenebrix Pro");
    // A display without a profile of its own: the generated sRGB profile, identity base table.
    const QVGammaTable identity = QVGammaTable::identity();
    ASSERT_EQ(profile["baseTable"]["sampleCount"], 256);
    ASSERT_EQ(profile["vcgt"]["sampleCount"], 256);
    const char *names[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(float(profile["baseTable"][names[c]][i].get<double>()),
                      float(std::lround(double(identity.channel(c)[i]) * 65535.0)) / 65535.0f);
            // The profile holds 16-bit entries while the table command prints them before that
            // rounding, so the expected value goes through it here: 0.5 becomes 32767.5, is stored
            // as 32768 and reads as 32768 / 65535.
            const double effectEntry = table[names[c]][i].get<double>();
            EXPECT_EQ(float(profile["vcgt"][names[c]][i].get<double>()),
                      float(std::lround(double(float(effectEntry)) * 65535.0)) / 65535.0f)
                << names[c] << " " << i;
        }
    }
    // The display's profile has no file, so no base location is recorded: the file names itself.
    EXPECT_EQ(profile["baseProfileURL"], QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded).toStdString());
    auto written = QVColorProfile::createWithContentsOfFile(file);
    ASSERT_NE(written, nullptr);
    EXPECT_FALSE(written->hasTag(QVTagSignature("TX^u")));
    EXPECT_EQ(int(written->copyData()->at(8)), 2);
}

TEST_F(ProfileExportTest, ExportRefusesBadDisplaysAndOutputs)
{
    struct Case
    {
        QStringList arguments;
        int exitCode;
        const char *message;
    };
    const QString file = m_dir.filePath(QStringLiteral("refused.icc"));
    // Status 2 stands for a command line that cannot be understood, 1 for a well-formed request
    // that fails when carried out. The cases that name a usable output share one path, so a file
    // left by a refused export shows up at the check in the loop.
    const Case cases[] = {
        {{QStringLiteral("--display"), QStringLiteral("0x1234"), QStringLiteral("--output"), file}, 1, "not online"},
        {{QStringLiteral("--display"), QStringLiteral("screen"), QStringLiteral("--output"), file}, 2, "not a display ID"},
        {{QStringLiteral("--display"), QStringLiteral("0x5E1A0001"), QStringLiteral("--output"),
          m_dir.filePath(QStringLiteral("no/such/folder.icc"))}, 1, "cannot write"},
        {{QStringLiteral("--display"), QStringLiteral("0x5E1A0001"), QStringLiteral("--output"), file,
          QStringLiteral("--effect"), m_dir.filePath(QStringLiteral("missing.tenebrixeffect"))}, 1, "effect document"},
        {{QStringLiteral("--display"), QStringLiteral("0x5E1A0001")}, 2, "--output"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ProcessResult result = ctl(QStringList{QStringLiteral("profile"), QStringLiteral("export")} + c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
        EXPECT_FALSE(QFile::exists(file));
    }
}
