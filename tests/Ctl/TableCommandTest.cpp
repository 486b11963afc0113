/*
 * Checks the gamma table printed by the table subcommand against one computed in the test with the
 * same effect classes. runTable() runs the command and rebuilds a table from the printed digits,
 * while expectedTable() applies a configured TXEffectGroup to the identity table; the two must be
 * equal in every entry, clamped or raw. Effects reach the command as options, as effect documents
 * written into the fixture's temporary folder, or as both. The remaining tests cover the text
 * summary and the failures.
 */
#include "Effects/TXEffectGroup.h"
#include "Foundation/QVPlistValue.h"

#include "CtlRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

namespace {

class TableCommand : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // HOME is redirected along with the configuration folder, so a lookup that starts from the
    // home folder cannot reach the user's own files.
    CtlRun run(const QStringList &arguments)
    {
        return runCtl(QStringList{QStringLiteral("table")} + arguments,
                      {{QStringLiteral("XDG_CONFIG_HOME"), m_dir.path()}, {QStringLiteral("HOME"), m_dir.path()}});
    }

    // The table printed as JSON, every number read back as a float from its own text.
    QVGammaTable runTable(const QStringList &arguments)
    {
        const CtlRun result = run(arguments + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical, and equality
        // rules out extra keys.
        EXPECT_EQ(object.keys(), (QStringList{"blue", "green", "red", "sampleCount"}));
        QVGammaTable table;
        table.sampleCount = static_cast<std::uint32_t>(object.value("sampleCount").toInt());
        EXPECT_EQ(table.sampleCount, 256u);
        // Each channel's list, as text, so that the check is on the printed digits.
        for (const char *name : {"red", "green", "blue"}) {
            // Matches the compact form of the JSON, with no space after the colon, and captures
            // everything up to the first closing bracket. That is enough because the lists hold
            // plain numbers.
            const QRegularExpression list(QStringLiteral("\"%1\":\\[([^\\]]*)\\]").arg(QLatin1String(name)));
            const QRegularExpressionMatch match = list.match(result.out);
            EXPECT_TRUE(match.hasMatch()) << name;
            const QStringList numbers = match.captured(1).split(u',');
            EXPECT_EQ(numbers.size(), 256);
            // Channels are numbered 0 for red, 1 for green and 2 for blue.
            float *entries = table.channel(std::strcmp(name, "red") == 0 ? 0 : std::strcmp(name, "green") == 0 ? 1 : 2);
            // The limit of 256 keeps a list that is too long from writing past the channel; the
            // size check above only records the failure. strtof goes from the digits straight to a
            // float, where a detour through a JSON double could round twice.
            for (qsizetype i = 0; i < numbers.size() && i < 256; ++i)
                entries[i] = std::strtof(numbers[i].toUtf8().constData(), nullptr);
        }
        return table;
    }

    // The file is closed when the function returns, so its contents are on disk before a run opens
    // the path.
    QString writeFile(const QString &name, const QByteArray &contents)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    QTemporaryDir m_dir;
};

// Follows the order the output must have: identity, then the effects, then the clamp if wanted.
// Passing false for clamp gives the table to expect from --raw.
QVGammaTable expectedTable(const std::function<void(TXEffectGroup &)> &configure, bool clamp)
{
    TXEffectGroup group;
    configure(group);
    QVGammaTable table = QVGammaTable::identity();
    group.applyEffectOnGammaCurve(&table);
    if (clamp)
        QVGammaTableClamp(&table);
    return table;
}

} // namespace

TEST_F(TableCommand, PrintsTheTableOfTheOptionsBitForBit)
{
    // Each case pairs command line options with the effect settings they must amount to, written
    // as values already in range.
    struct Case { QStringList arguments; std::function<void(TXEffectGroup &)> configure; };
    const Case cases[] = {
        {{}, [](TXEffectGroup &) {}},
        {{"--invert", "--overexposure"},
         [](TXEffectGroup &g) {
             g.invertEffect()->setSelected(true);
             g.overexposureEffect()->setSelected(true);
         }},
        {{"--dim", "-0.37"}, [](TXEffectGroup &g) { g.dimEffect()->setLevel(-0.37f); }},
        {{"--dim=-5", "--hdtv"},
         [](TXEffectGroup &g) {
             // -5 lies below the lowest dim level, so the option is accepted and held at -0.8.
             g.dimEffect()->setLevel(-0.8f);
             g.hdtvLuminanceEffect()->setSelected(true);
         }},
        {{"--tint-hue", "400", "--tint-vividness", "0.6", "--overexposure"},
         [](TXEffectGroup &g) {
             // The hue goes round a circle of 360 degrees, so 400 becomes 400 - 360 = 40.
             g.colorFilterEffect()->setHue(40.0f);
             g.colorFilterEffect()->setVividness(0.6f);
             g.overexposureEffect()->setSelected(true);
         }},
        {{"--tint-hue", "-100"}, [](TXEffectGroup &g) {}},  // a hue alone does not switch the tint on
    };
    for (const auto &c : cases) {
        // Every case runs both ways, because a clamped table alone would hide differences outside
        // the range from 0 to 1.
        for (bool raw : {false, true}) {
            const QVGammaTable printed = runTable(raw ? c.arguments + QStringList{"--raw"} : c.arguments);
            const QVGammaTable expected = expectedTable(c.configure, !raw);
            // The comparison has no tolerance, so the command must print enough digits for each
            // float to be read back unchanged.
            EXPECT_TRUE(printed == expected) << c.arguments.join(' ').toStdString() << (raw ? " --raw" : "");
        }
    }
}

TEST_F(TableCommand, RawShowsWhatTheClampTakesAway)
{
    const QVGammaTable clamped = runTable({"--invert", "--overexposure"});
    const QVGammaTable raw = runTable({"--invert", "--overexposure", "--raw"});
    // Inversion and overexposure together push the last entry below zero, to -0.1. The clamp
    // raises it to 0.0, while the first entry is 1.0 and already in range.
    EXPECT_EQ(raw.redTable[255], -0.1f);
    EXPECT_EQ(clamped.redTable[255], 0.0f);
    EXPECT_EQ(raw.redTable[0], 1.0f);
    // With no effects entry i is i / 255, so entry 51 is 51 / 255 = 0.2 and must read back as the
    // float nearest to it.
    EXPECT_EQ(runTable({}).greenTable[51], 0.2f);
}

TEST_F(TableCommand, ReadsEffectDocumentsAndAppliesOptionsOnTop)
{
    // Each effect has a switch and its numbers under separate keys. The last key is one the
    // command does not know, and it must not disturb the others.
    const QVPlistDictionary document{{"TXEffectName", QVPlistValue("Night")},
                                     {"InvertScreen", QVPlistValue(true)},
                                     {"Dim", QVPlistValue(true)},
                                     {"DimLevel", QVPlistValue(-0.2)},
                                     {"ColorFilter", QVPlistValue(true)},
                                     {"ColorFilterHue", QVPlistValue(-20.0)},
                                     {"ColorFilterVividness", QVPlistValue(0.5)},
                                     {"Unknown", QVPlistValue("ignored")}};
    // One dictionary in both encodings: the command has to tell them apart by content and arrive
    // at the same table.
    const QString xml = writeFile("night.tenebrixeffect", QVPlistValue(document).toXMLPlistData());
    const QString binary = writeFile("night.bplist", QVPlistValue(document).toBinaryPlistData());
    // Makes a configure function for a given dim level. The inner lambda copies dim because it
    // outlives the call that created it.
    const auto fromDocument = [&](float dim) {
        return [dim](TXEffectGroup &g) {
            g.invertEffect()->setSelected(true);
            g.dimEffect()->setLevel(dim);
            g.colorFilterEffect()->setHue(-20.0f);
            g.colorFilterEffect()->setVividness(0.5f);
        };
    };
    EXPECT_TRUE(runTable({"--effect", xml}) == expectedTable(fromDocument(-0.2f), true));
    EXPECT_TRUE(runTable({"--effect", binary}) == expectedTable(fromDocument(-0.2f), true));
    // The option replaces the document's dim level and nothing else: the inversion and the tint
    // still come from the document.
    EXPECT_TRUE(runTable({"--effect", xml, "--dim", "-0.5"}) == expectedTable(fromDocument(-0.5f), true));

    const CtlRun text = run({"--effect", xml});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.contains("Night"));
    // The level must appear as -0.2, not with the extra digits of the nearest float. The match
    // ends after the hue, leaving the rest of the line open.
    EXPECT_TRUE(text.out.contains("invert, dim (level -0.2), tint (hue -20"));
}

// Documents from elsewhere may hold any number; the table is always the one of values in range.
TEST_F(TableCommand, DocumentNumbersOutOfRangeGiveTheTableOfTheNearestValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { QVPlistDictionary document; std::function<void(TXEffectGroup &)> configure; };
    // A finite number beyond a limit gives the limit: dim -5 becomes -0.8 and vividness 7 becomes
    // 1. A NaN level or vividness leaves the table as if that effect were off, and an infinite hue
    // falls back to the default hue while the tint stays on.
    const Case cases[] = {
        {{{"Dim", true}, {"DimLevel", -5.0}}, [](TXEffectGroup &g) { g.dimEffect()->setLevel(-0.8f); }},
        {{{"Dim", true}, {"DimLevel", nan}}, [](TXEffectGroup &) {}},
        {{{"ColorFilter", true}, {"ColorFilterVividness", 7.0}, {"ColorFilterHue", 120.0}},
         [](TXEffectGroup &g) {
             g.colorFilterEffect()->setHue(120.0f);
             g.colorFilterEffect()->setVividness(1.0f);
         }},
        {{{"ColorFilter", true}, {"ColorFilterVividness", nan}}, [](TXEffectGroup &) {}},
        {{{"ColorFilter", true}, {"ColorFilterVividness", 0.5}, {"ColorFilterHue", -inf}},
         [](TXEffectGroup &g) { g.colorFilterEffect()->setVividness(0.5f); }},  // the default hue
    };
    int n = 0;
    for (const auto &c : cases) {
        const QVPlistValue root(c.document);
        // Names the document in any failure below, including those recorded inside runTable(),
        // which does not know the case.
        SCOPED_TRACE(root.debugDescription().toStdString());
        // The counter goes up here and is reused for the binary file, so each case has its own
        // pair, such as 1.tenebrixeffect and 1.bplist.
        const QString xml = writeFile(QStringLiteral("%1.tenebrixeffect").arg(++n), root.toXMLPlistData());
        const QString binary = writeFile(QStringLiteral("%1.bplist").arg(n), root.toBinaryPlistData());
        for (const QString &path : {xml, binary}) {
            for (bool raw : {false, true}) {
                const QVGammaTable printed = runTable(raw ? QStringList{"--effect", path, "--raw"} : QStringList{"--effect", path});
                EXPECT_TRUE(printed == expectedTable(c.configure, !raw)) << path.toStdString() << (raw ? " --raw" : "");
            }
        }
    }
}

TEST_F(TableCommand, TextSummary)
{
    // The summary lists the active effects by name, giving a level only where there is one, and
    // says "none" when no option switches an effect on.
    const CtlRun result = run({"--dim", "-0.5", "--hdtv"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.contains("dim (level -0.5), HDTV luminance")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("clamped")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("255")) << result.out.toStdString();
    EXPECT_TRUE(run({}).out.contains("none"));
}

TEST_F(TableCommand, BadInputFailsCleanlyWithNothingOnStandardOutput)
{
    // The length of 30 takes in the 27 characters of text, the two control bytes and the
    // terminating zero, so the file holds bytes that are not text.
    const QString garbage = writeFile("garbage.tenebrixeffect", QByteArray("this is not a property list\x01\x02", 30));
    const QString arrayRoot = writeFile("array.plist", QVPlistValue(QVPlistArray{1, 2}).toXMLPlistData());
    // The first 60 bytes of a valid document: it starts correctly and then breaks off, unlike the
    // garbage file, which is wrong from the first byte.
    const QString truncated = writeFile(
        "cut.plist", QVPlistValue(QVPlistDictionary{{"Dim", QVPlistValue(true)}}).toXMLPlistData().left(60));
    const QString unreadable = writeFile("unreadable.plist", QVPlistValue(QVPlistDictionary{}).toXMLPlistData());
    // The document itself is valid, so the missing permissions are the only reason reading it can
    // fail.
    QFile::setPermissions(unreadable, QFileDevice::Permissions());
    struct Case { QStringList arguments; int exitCode; const char *message; };
    // Exit code 1 means that a document could not be used, 2 that the command line was wrong. 1e99
    // is finite as a double but too large for a float, so it is refused, whereas a mildly
    // excessive value such as --dim=-5 is brought into range.
    const Case cases[] = {
        {{"--effect", m_dir.filePath("missing.plist")}, 1, "cannot read effect document"},
        {{"--effect", m_dir.path()}, 1, "folder"},
        {{"--effect", garbage}, 1, "not a property list"},
        {{"--effect", truncated}, 1, "not a property list"},
        {{"--effect", arrayRoot}, 1, "root is not a dictionary"},
        {{"--dim", "abc"}, 2, "not a number"},
        {{"--dim", "nan"}, 2, "not a finite number"},
        {{"--tint-hue", "inf"}, 2, "not a finite number"},
        {{"--tint-vividness", "1e99"}, 2, "out of range"},
        {{"--dim"}, 2, "--dim"},
        {{"--format", "xml"}, 2, "xml"},
        {{"--brighten"}, 2, "--brighten"},
        {{"--effect"}, 2, "--effect"},
    };
    for (const auto &c : cases) {
        const CtlRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        // A failed run prints no part of a table, so a caller that captures the output cannot
        // mistake a fragment for a result.
        EXPECT_TRUE(result.out.isEmpty()) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(QLatin1String(c.message))) << result.err.toStdString();
    }
    // (Only checkable without the privilege to read any file.)
    if (!QFile(unreadable).open(QIODevice::ReadOnly)) {
        const CtlRun result = run({"--effect", unreadable});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.out.isEmpty());
    }
}
