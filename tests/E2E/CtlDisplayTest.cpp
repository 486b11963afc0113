// tenebrixctl apply, reset and gamma against the test X server.
#include "E2ESupport.h"

#include <QDBusConnection>

using namespace e2e;

namespace {

QStringList args(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *item : list)
        result << QString::fromLatin1(item);
    return result;
}

// Adds shorthand over DisplayTest. The tool runs and the table reads all go through the same
// env(), so a result is measured on the display server the command was sent to.
class CtlDisplayTest : public DisplayTest
{
protected:
    // Options follow the subcommand, so a caller can end its list with --display and append an ID
    // as that option's value.
    Result apply(const QStringList &options) { return ctl(QStringList{QStringLiteral("apply")} + options, env()); }
    QString id(size_t index) const { return QString::number(m_displays.at(index)); }
    double distance(size_t index, const QVGammaTable &expected)
    {
        return tableDistance(shownTable(m_displays.at(index), env()), expected);
    }
};

TEST_F(CtlDisplayTest, ApplyChangesOnlyTheChosenDisplays)
{
    const QVGammaTable inverted = effectTable(args({"--invert"}), env());
    // Guards the checks below: if the inverted table lay near the identity, a display that was
    // wrongly changed or wrongly skipped would still pass.
    ASSERT_GT(tableDistance(inverted, m_identity), 0.9);

    const Result first = apply(args({"--invert", "--display"}) << id(0));
    ASSERT_EQ(first.exitCode, 0) << first.text();
    EXPECT_LT(distance(0, inverted), kTableTolerance);
    EXPECT_LT(distance(1, m_identity), kTableTolerance);

    // Another display later: the first keeps its effect.
    const QVGammaTable dimmed = effectTable(args({"--dim", "-0.5"}), env());
    const Result second = apply(args({"--dim", "-0.5", "--display"}) << id(1));
    ASSERT_EQ(second.exitCode, 0) << second.text();
    EXPECT_LT(distance(0, inverted), kTableTolerance);
    EXPECT_LT(distance(1, dimmed), kTableTolerance);

    // No --display: every display.
    const QVGammaTable tinted = effectTable(args({"--tint-hue", "30", "--tint-vividness", "0.5"}), env());
    // Display 0 is inverted and display 1 dimmed at this point. Both must end on the tint alone,
    // so a new effect replaces the old one rather than stacking on it.
    ASSERT_EQ(apply(args({"--tint-hue", "30", "--tint-vividness", "0.5"})).exitCode, 0);
    EXPECT_LT(distance(0, tinted), kTableTolerance);
    EXPECT_LT(distance(1, tinted), kTableTolerance);
}

TEST_F(CtlDisplayTest, RepeatedApplyStartsFromTheBaseTable)
{
    // Inverting twice must not give the identity back, dimming twice must not dim twice.
    for (const QStringList &effect : {args({"--invert"}), args({"--dim", "-0.4"}), args({"--invert", "--dim", "-0.2"})}) {
        SCOPED_TRACE(effect.join(QLatin1Char(' ')).toStdString());
        const QVGammaTable expected = effectTable(effect, env());
        // Stacked inversions would give inverted, identity, inverted over the three rounds, so
        // only round 1 would expose them. Checking after every round catches that, as well as a
        // dim that drifts further each time.
        for (int round = 0; round < 3; ++round) {
            const Result result = apply(effect + (QStringList{QStringLiteral("--display")} << id(0)));
            ASSERT_EQ(result.exitCode, 0) << result.text();
            EXPECT_LT(distance(0, expected), kTableTolerance) << "round " << round;
        }
    }
}

TEST_F(CtlDisplayTest, FadeEndsOnTheTargetTable)
{
    const QVGammaTable dimmed = effectTable(args({"--dim", "-0.6"}), env());
    // The table is read as soon as the command has returned, so this passes only if the command
    // does not exit before the fade has reached its end.
    const Result faded = apply(args({"--dim", "-0.6", "--fade", "0.5", "--display"}) << id(1));
    ASSERT_EQ(faded.exitCode, 0) << faded.text();
    EXPECT_LT(distance(1, dimmed), kTableTolerance);
    EXPECT_LT(distance(0, m_identity), kTableTolerance);

    // Fading from one effect to another ends on the second alone.
    const QVGammaTable inverted = effectTable(args({"--invert"}), env());
    ASSERT_EQ(apply(args({"--invert", "--fade", "0.3", "--display"}) << id(1)).exitCode, 0);
    EXPECT_LT(distance(1, inverted), kTableTolerance);
}

TEST_F(CtlDisplayTest, ResetGivesDisplaysTheirOwnTablesBack)
{
    ASSERT_EQ(apply(args({"--invert"})).exitCode, 0);
    const QVGammaTable inverted = effectTable(args({"--invert"}), env());
    // Makes sure there is an effect to undo; otherwise the resets below could pass without doing
    // anything.
    ASSERT_LT(distance(0, inverted), kTableTolerance);

    const Result one = ctl(args({"reset", "--display"}) << id(1), env());
    ASSERT_EQ(one.exitCode, 0) << one.text();
    EXPECT_LT(distance(0, inverted), kTableTolerance);
    EXPECT_LT(distance(1, m_identity), kTableTolerance);

    // Display 1 is already back on its own table here, so this also covers resetting a display
    // with nothing left to undo, which must still exit with 0.
    const Result all = ctl(args({"reset"}), env());
    ASSERT_EQ(all.exitCode, 0) << all.text();
    EXPECT_LT(distance(0, m_identity), kTableTolerance);
    EXPECT_LT(distance(1, m_identity), kTableTolerance);
}

TEST_F(CtlDisplayTest, BadDisplaysChangeNothing)
{
    // Display 0 gets an effect and display 1 keeps its own table, so both a stray reset and a
    // stray invert would show up in the comparisons below.
    ASSERT_EQ(apply(args({"--dim", "-0.3", "--display"}) << id(0)).exitCode, 0);
    const QVGammaTable before0 = shownTable(m_displays[0], env());
    const QVGammaTable before1 = shownTable(m_displays[1], env());

    // An offline display next to an online one, a malformed ID, zero.
    for (const QStringList &displays : {QStringList{id(1), QStringLiteral("4242")}, QStringList{QStringLiteral("DUMMY0")},
                                        QStringList{QStringLiteral("0")}}) {
        SCOPED_TRACE(displays.join(QLatin1Char(' ')).toStdString());
        QStringList options = args({"--invert"});
        for (const QString &display : displays)
            options << QStringLiteral("--display") << display;
        const Result applied = apply(options);
        EXPECT_EQ(applied.exitCode, 1) << applied.text();
        EXPECT_FALSE(applied.err.isEmpty());
        // mid(1) drops --invert and keeps the --display pairs, so reset gets exactly the same bad
        // IDs as apply.
        const Result reset = ctl(QStringList{QStringLiteral("reset")} + options.mid(1), env());
        EXPECT_EQ(reset.exitCode, 1) << reset.text();
        // Compared with tables read back earlier, not computed ones, so the limit can be far
        // tighter than kTableTolerance.
        EXPECT_LT(distance(0, before0), 1e-6);
        EXPECT_LT(distance(1, before1), 1e-6);
    }
    EXPECT_EQ(ctl(args({"gamma", "--display", "4242"}), env()).exitCode, 1);
}

TEST_F(CtlDisplayTest, RefusesWhileTheApplicationRuns)
{
    // Holding the application's bus name is what makes it "running" to other programs.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Registration fails if there is no session bus or the name is already taken, and the refusals
    // below would then prove nothing.
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.tenebrix.Tenebrix.Pro")));
    const Result applied = apply(args({"--invert"}));
    const Result reset = ctl(args({"reset"}), env());
    // The name is released before any result is checked. A fatal assertion placed earlier would
    // leave the test with the name still held by this process, and later apply and reset calls
    // would be refused.
    bus.unregisterService(QStringLiteral("org.tenebrix.Tenebrix.Pro"));

    EXPECT_EQ(applied.exitCode, 1);
    EXPECT_NE(applied.err.indexOf("Tenebrix Pro is running"), -1) << applied.text();
    EXPECT_EQ(reset.exitCode, 1);
    EXPECT_NE(reset.err.indexOf("Tenebrix Pro is running"), -1) << reset.text();
    EXPECT_LT(distance(0, m_identity), kTableTolerance);
    EXPECT_LT(distance(1, m_identity), kTableTolerance);
}

} // namespace
