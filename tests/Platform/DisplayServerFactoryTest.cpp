/*
 * Checks how the display server is picked and opened. The name comes from the command line first,
 * then from an environment variable, and falls back to x11. Environment variables belong to the
 * whole process, so the tests change them through a scoped guard that puts the old state back for
 * later tests.
 */
#include "Platform/Simulated/TXSimulatedDisplayServer.h"
#include "Platform/TXDisplayServerFactory.h"

#include <gtest/gtest.h>

namespace {

// Sets or clears an environment variable for the scope.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const char *value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        // Read before the variable is overwritten below. m_had is needed as well, since a variable
        // set to an empty value and an unset one both read back as empty.
        m_old = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Kept as a pointer, so the name must outlive the guard.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// A null environment means the variable is unset, while "" means set but empty; both lead to x11
// when no option is given.
struct ChoiceCase
{
    QStringList arguments;
    const char *environment;
    const char *expected;
};

TEST(DisplayServerFactory, ChoosesFromTheCommandLineThenTheEnvironmentThenX11)
{
    const ChoiceCase cases[] = {
        {{"prog"}, nullptr, "x11"},
        {{"prog"}, "", "x11"},
        {{"prog"}, "simulated", "simulated"},
        {{"prog", "--display-server", "simulated"}, "x11", "simulated"},
        {{"prog", "--display-server=x11"}, "simulated", "x11"},
        {{"prog", "run", "--display-server", "simulated", "more"}, nullptr, "simulated"},
        // A dangling option and an option after "--" do not count.
        {{"prog", "--display-server"}, "simulated", "simulated"},
        {{"prog", "--", "--display-server", "x11"}, "simulated", "simulated"},
    };
    // Outside a Wayland session: the Wayland tests check the choice there.
    ScopedEnvironment noWayland("WAYLAND_DISPLAY", nullptr);
    for (const ChoiceCase &c : cases) {
        ScopedEnvironment environment(TXDisplayServerFactory::EnvironmentVariable, c.environment);
        EXPECT_EQ(TXDisplayServerFactory::chosenName(c.arguments), QLatin1String(c.expected))
            << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(DisplayServerFactory, OpensTheSimulatedServerAndRefusesUnknownNames)
{
    ScopedEnvironment state(TXSimulatedDisplayServer::StateFileVariable, nullptr);
    QString error;
    std::unique_ptr<TXDisplayServer> server =
        TXDisplayServerFactory::createShared({"prog", "--display-server", "simulated"}, &error);
    ASSERT_TRUE(server) << error.toStdString();
    EXPECT_EQ(TXDisplayServer::shared(), server.get());
    std::vector<TXDisplayID> displays;
    EXPECT_TRUE(server->onlineDisplayList(&displays));
    EXPECT_EQ(displays, (std::vector<TXDisplayID>{TXSimulatedDisplayServer::DefaultDisplayA,
                                                  TXSimulatedDisplayServer::DefaultDisplayB}));
    // Clears the shared pointer while the server is still alive; the unique_ptr destroys it at the
    // end of the test.
    TXDisplayServer::setShared(nullptr);

    EXPECT_FALSE(TXDisplayServerFactory::create(QStringLiteral("mir"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("\"mir\""))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("x11, wayland, gnome, simulated"))) << error.toStdString();
}

} // namespace
