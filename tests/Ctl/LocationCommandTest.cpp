/*
 * Exercises the location subcommand from the outside: each test runs it through runCtl with the
 * configuration folder set to a temporary one, then judges it by its JSON, exit code and standard
 * error. Runs within one test share that folder, so what an earlier run stored is seen by a later
 * one, while separate tests share nothing. The settings file is also read directly, which tells
 * what was really stored from what was merely printed.
 */
#include "CtlRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// tenebrixctl location against a settings folder of its own, with no application running.
class LocationCommand : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_config.isValid()); }

    // TZ is fixed because an unset position is guessed from the time zone; without it the answers
    // would change with the machine.
    CtlRun run(const QStringList &arguments)
    {
        return runCtl(QStringList{QStringLiteral("location")} + arguments,
                      {{QStringLiteral("XDG_CONFIG_HOME"), m_config.path()}, {QStringLiteral("TZ"), QStringLiteral("UTC")}});
    }
    // For runs that must succeed. A bad exit code is recorded but does not stop the test; output
    // that is not JSON gives a null document, whose object and array are empty, so the checks that
    // follow fail without crashing.
    QJsonDocument json(const CtlRun &result)
    {
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return QJsonDocument::fromJson(result.out.toUtf8());
    }
    // Gives an empty string when the file cannot be opened, so a check that a key is absent also
    // holds when no settings file was ever written.
    QString settings() const
    {
        QFile file(m_config.path() + QStringLiteral("/tenebrix/org.tenebrix.Tenebrix.Pro.plist"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_config;
};

TEST_F(LocationCommand, ShowSaysTheGuessUntilAPositionIsSetAndThenKeepsIt)
{
    QJsonObject shown = json(run({QStringLiteral("show")})).object();
    EXPECT_TRUE(shown.value(QStringLiteral("unknownPosition")).toBool());
    EXPECT_EQ(shown.value(QStringLiteral("source")).toString(), QStringLiteral("timeZone"));
    EXPECT_EQ(shown.value(QStringLiteral("latitude")).toDouble(), 0.0);

    // The latitude starts with a dash and must still be taken as a number, not as an option.
    const QJsonObject set = json(run({QStringLiteral("set"), QStringLiteral("-33.87"), QStringLiteral("151.21")})).object();
    EXPECT_DOUBLE_EQ(set.value(QStringLiteral("latitude")).toDouble(), -33.87);
    EXPECT_TRUE(settings().contains(QStringLiteral("TXLocationLatitude")));

    // This run is given no position, so the values can only come from what the set run stored.
    shown = json(run({QStringLiteral("show")})).object();
    EXPECT_FALSE(shown.value(QStringLiteral("unknownPosition")).toBool());
    EXPECT_EQ(shown.value(QStringLiteral("source")).toString(), QStringLiteral("settings"));
    EXPECT_DOUBLE_EQ(shown.value(QStringLiteral("latitude")).toDouble(), -33.87);
    EXPECT_DOUBLE_EQ(shown.value(QStringLiteral("longitude")).toDouble(), 151.21);
}

TEST_F(LocationCommand, SearchListsPlacesWithTheirTimeZones)
{
    const QJsonArray places = json(run({QStringLiteral("search"), QStringLiteral("springfield, united states"),
                                        QStringLiteral("--limit"), QStringLiteral("3")}))
                                  .array();
    // The limit is an upper bound, so exactly 3 also requires at least three matches for the
    // query.
    ASSERT_EQ(places.size(), 3);
    const QJsonObject first = places.first().toObject();
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), QStringLiteral("Springfield"));
    // Several places share this name; the zone and the population bound together check that a
    // large one is listed first.
    EXPECT_EQ(first.value(QStringLiteral("timeZone")).toString(), QStringLiteral("America/New_York"));
    EXPECT_GT(first.value(QStringLiteral("population")).toDouble(), 100000);
    for (const QString key : {"name", "country", "latitude", "longitude", "timeZone", "population"})
        EXPECT_TRUE(first.contains(key)) << key.toStdString();
    // A search without a match is a success with an empty array, since json() also expects exit
    // code 0. Setting a place that is not found is an error instead.
    EXPECT_TRUE(json(run({QStringLiteral("search"), QStringLiteral("Atlantis")})).array().isEmpty());
}

TEST_F(LocationCommand, SetByPlaceStoresThatPlace)
{
    const QJsonObject set = json(run({QStringLiteral("set"), QStringLiteral("--place"), QStringLiteral("Reykjavík")})).object();
    EXPECT_EQ(set.value(QStringLiteral("place")).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Reykjavík"));
    const QJsonObject shown = json(run({QStringLiteral("show")})).object();
    // The tolerance of 0.01 degrees keeps the test independent of the last digits of the place's
    // coordinates.
    EXPECT_NEAR(shown.value(QStringLiteral("latitude")).toDouble(), 64.15, 0.01);
}

TEST_F(LocationCommand, BadPositionsAreRefusedAndNothingIsStored)
{
    // In order: latitude above 90, longitude above 180, a NaN (which compares false with both
    // limits), a latitude alone, no position at all, and coordinates together with a place name.
    const QStringList bad[] = {{QStringLiteral("set"), QStringLiteral("91"), QStringLiteral("0")},
                               {QStringLiteral("set"), QStringLiteral("0"), QStringLiteral("181")},
                               {QStringLiteral("set"), QStringLiteral("nan"), QStringLiteral("0")},
                               {QStringLiteral("set"), QStringLiteral("10")},
                               {QStringLiteral("set")},
                               {QStringLiteral("set"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("--place"),
                                QStringLiteral("Paris")}};
    for (const QStringList &arguments : bad) {
        const CtlRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString() << ": " << result.err.toStdString();
        EXPECT_FALSE(result.err.isEmpty());
    }
    // The request is well formed but the place does not exist, so the exit code is 1 and not the 2
    // of a usage error.
    const CtlRun missing = run({QStringLiteral("set"), QStringLiteral("--place"), QStringLiteral("Atlantis")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Atlantis")));
    // One check at the end covers all the refused runs, because they share the same settings
    // folder.
    EXPECT_FALSE(settings().contains(QStringLiteral("TXLocationLatitude")));
}

} // namespace
