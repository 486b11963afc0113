/*
 * Tests the sun subcommand, which reports the sunrises and sunsets around a moment for a position
 * given as options, stored in the settings or guessed from the time zone. Tests run it through the
 * fixture, as JSON for exact values and as text for wording and local times. Every fixture run
 * uses a temporary configuration folder and an explicit time zone, so neither the user's settings
 * nor the machine's zone plays a part. Times are compared as QVDate numbers built by utc() and
 * dateOf().
 */
#include "Foundation/QVDate.h"
#include "Foundation/QVUserDefaults.h"

#include "CtlRun.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

class SunCommand : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_config.isValid()); }

    QString settingsPath() const
    {
        return m_config.path() + QStringLiteral("/tenebrix/org.tenebrix.Tenebrix.Pro.plist");
    }

    // The zone matters twice: it decides the guessed position and the local times in the text
    // output.
    CtlRun run(const QStringList &arguments, const QString &zone = QStringLiteral("Europe/Paris"))
    {
        return runCtl(QStringList{QStringLiteral("sun")} + arguments,
                      {{QStringLiteral("XDG_CONFIG_HOME"), m_config.path()}, {QStringLiteral("TZ"), zone}});
    }

    // Appends the JSON format option and expects success. Failures here are recorded without
    // ending the test, and a document that did not parse yields an empty object.
    QJsonObject runJSON(const QStringList &arguments, const QString &zone = QStringLiteral("Europe/Paris"))
    {
        const CtlRun result = run(arguments + QStringList{QStringLiteral("--format"), QStringLiteral("json")}, zone);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
        return document.object();
    }

    // Writes the settings file through the settings class instead of the command, so the sun tests
    // do not depend on another subcommand. The synchronize call has to succeed before the next
    // run, which reads the position from the file.
    void storePosition(double latitude, double longitude)
    {
        QVUserDefaults defaults(settingsPath());
        defaults.setDouble(QStringLiteral("TXLocationLatitude"), latitude);
        defaults.setDouble(QStringLiteral("TXLocationLongitude"), longitude);
        ASSERT_TRUE(defaults.synchronize());
    }

    QTemporaryDir m_config;
};

QVDate utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QVDateFromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()));
}

// Text that is not a valid date, including the empty string a null value turns into, records a
// failure and gives 0, so the caller never reads an empty optional.
QVDate dateOf(const QJsonValue &value)
{
    const QVOptionalDate date = QVDateFromISO8601String(value.toString());
    EXPECT_TRUE(date) << value.toString().toStdString();
    return date.value_or(0);
}

} // namespace

TEST_F(SunCommand, JSONForAGivenPositionAndMoment)
{
    // The moment carries an offset: 02:00 at +02:00 is 00:00 UTC, and that is how "at" must be
    // printed below.
    const QJsonObject result = runJSON({"--latitude", "48.8566", "--longitude", "2.3522", "--at", "2024-06-21T02:00:00+02:00"});
    const QStringList keys{"latitude", "longitude", "unknownPosition", "at", "nextSunrise", "nextSunset",
                           "previousSunrise", "previousSunset"};
    // The equal count together with the loop means that the object holds these keys and no others.
    EXPECT_EQ(QStringList(result.keys()).size(), keys.size());
    for (const QString &key : keys)
        EXPECT_TRUE(result.contains(key)) << key.toStdString();
    EXPECT_EQ(result["latitude"].toDouble(), 48.8566);
    EXPECT_EQ(result["longitude"].toDouble(), 2.3522);
    EXPECT_EQ(result["unknownPosition"], QJsonValue(false));
    EXPECT_EQ(result["at"].toString(), QStringLiteral("2024-06-21T00:00:00.000Z"));
    // At midnight UTC the day's sunrise and sunset are both still to come, so the next ones fall
    // on 21 June and the previous ones on 20 June.
    EXPECT_NEAR(dateOf(result["nextSunrise"]), utc(2024, 6, 21, 3, 46, 55), 1.0);
    EXPECT_NEAR(dateOf(result["nextSunset"]), utc(2024, 6, 21, 19, 57, 54), 1.0);
    EXPECT_NEAR(dateOf(result["previousSunrise"]), utc(2024, 6, 20, 3, 46, 43), 1.0);
    EXPECT_NEAR(dateOf(result["previousSunset"]), utc(2024, 6, 20, 19, 57, 40), 1.0);
    // The form is fixed: UTC with a trailing Z and exactly three decimals, even when they are
    // zeros.
    for (const char *key : {"at", "nextSunrise", "nextSunset", "previousSunrise", "previousSunset"})
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"))
                        .match(result[key].toString())
                        .hasMatch())
            << key << ": " << result[key].toString().toStdString();
}

TEST_F(SunCommand, PolarNightHasNullTimes)
{
    // At 78 degrees north the sun stays below the horizon in mid-December. That is a valid answer,
    // not an error, so the keys stay present with null values; a missing key would be undefined
    // and fail isNull().
    const QJsonObject result = runJSON({"--latitude", "78", "--longitude", "15", "--at", "2024-12-15T00:00:00Z"});
    for (const char *key : {"nextSunrise", "nextSunset", "previousSunrise", "previousSunset"})
        EXPECT_TRUE(result[key].isNull()) << key;
    const CtlRun text = run({"--latitude", "78", "--longitude", "15", "--at", "2024-12-15T00:00:00Z"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.contains(QStringLiteral("Next sunrise:     none"))) << text.out.toStdString();
}

TEST_F(SunCommand, PositionComesFromTheSettingsOrTheTimeZone)
{
    // Nothing stored: a guess from the zone's standard offset, said to be a guess.
    QJsonObject result = runJSON({"--at", "2024-01-10T12:00:00Z"}, QStringLiteral("Asia/Kolkata"));
    EXPECT_EQ(result["unknownPosition"], QJsonValue(true));
    EXPECT_EQ(result["latitude"].toDouble(), 0.0);
    // India's offset is 5.5 hours and the earth turns 15 degrees an hour, so 5.5 x 15 = 82.5
    // degrees east. An offset says nothing about latitude, hence 0.
    EXPECT_EQ(result["longitude"].toDouble(), 82.5);
    // Without --at the times vary with the present moment, so only the wording about the position
    // is checked.
    CtlRun text = run({}, QStringLiteral("Asia/Kolkata"));
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.contains(QStringLiteral("guessed from the time zone"))) << text.out.toStdString();

    storePosition(-33.87, 151.21);
    result = runJSON({"--at", "2024-06-21T00:00:00Z"});
    EXPECT_EQ(result["unknownPosition"], QJsonValue(false));
    EXPECT_EQ(result["latitude"].toDouble(), -33.87);
    EXPECT_EQ(result["longitude"].toDouble(), 151.21);
    // At 151 degrees east, 00:00 UTC is already mid-morning, so the next sunset comes on the same
    // UTC day.
    EXPECT_NEAR(dateOf(result["nextSunset"]), utc(2024, 6, 21, 6, 53, 57), 1.0);
    text = run({});
    EXPECT_TRUE(text.out.contains(QStringLiteral("stored in the settings"))) << text.out.toStdString();
}

TEST_F(SunCommand, APositionOnTheCommandLineIsNeverStored)
{
    runJSON({"--latitude", "10", "--longitude", "20"});
    // Not even an empty settings file may be left behind by a run that was given its position.
    EXPECT_FALSE(QFile::exists(settingsPath()));
    EXPECT_EQ(runJSON({}, QStringLiteral("UTC"))["unknownPosition"], QJsonValue(true));

    storePosition(48.8566, 2.3522);
    // Covers both ways of passing a negative number: joined with an equals sign and as a separate
    // argument.
    const QJsonObject given = runJSON({"--latitude=-45.5", "--longitude", "-170.25"});
    EXPECT_EQ(given["latitude"].toDouble(), -45.5);
    EXPECT_EQ(given["longitude"].toDouble(), -170.25);
    // The stored position is used again, so the options overrode it for one run only.
    const QJsonObject after = runJSON({});
    EXPECT_EQ(after["latitude"].toDouble(), 48.8566);
    EXPECT_EQ(after["longitude"].toDouble(), 2.3522);
}

TEST_F(SunCommand, TextShowsLocalTimes)
{
    const QStringList where{"--latitude", "48.8566", "--longitude", "2.3522", "--at", "2024-06-21T00:00:00Z"};
    const QJsonObject result = runJSON(where);
    // The same moment and position as the JSON run but in another zone: only the printed local
    // times may differ, not the instants.
    const CtlRun text = run(where, QStringLiteral("America/New_York"));
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QTimeZone newYork("America/New_York");
    for (const char *key : {"nextSunrise", "nextSunset", "previousSunrise", "previousSunset"}) {
        // Formatting to whole seconds drops the milliseconds, so the text output has to cut them
        // off too and not round them.
        const QString local = QVQDateTimeFromDate(dateOf(result[key])).toTimeZone(newYork).toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_TRUE(text.out.contains(local)) << key << " " << local.toStdString() << " in\n" << text.out.toStdString();
    }
    // New York is four hours behind UTC in June, so midnight on the 21st shows as 20:00 on the
    // 20th.
    EXPECT_TRUE(text.out.contains(QStringLiteral("2024-06-20 20:00:00"))) << text.out.toStdString();  // --at
    EXPECT_TRUE(text.out.contains(QStringLiteral("given on the command line")));
}

TEST_F(SunCommand, BadInputIsAUsageError)
{
    // A coordinate without its partner is refused even though a stored or guessed position could
    // fill the gap. The range cases lie just outside 90 and 180, and the last date has the right
    // shape but month 13 and day 40.
    const QList<QStringList> cases{
        {"--latitude", "48"},
        {"--longitude", "2"},
        {"--latitude", "90.5", "--longitude", "2"},
        {"--latitude", "48", "--longitude", "-180.01"},
        {"--latitude", "nan", "--longitude", "2"},
        {"--latitude", "north", "--longitude", "2"},
        {"--at", "tomorrow"},
        {"--at", "2024-06-21T00:00:00"},  // no zone: ambiguous
        {"--at", "2024-13-40T00:00:00Z"},
        {"--format", "xml"},
    };
    for (const QStringList &arguments : cases) {
        const CtlRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
        // Standard output stays empty on an error, so a caller that reads it never takes a message
        // for a result.
        EXPECT_TRUE(result.out.isEmpty()) << arguments.join(' ').toStdString();
        EXPECT_FALSE(result.err.trimmed().isEmpty()) << arguments.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(settingsPath()));
}
