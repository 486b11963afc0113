/*
 * Checks the simulated display server, which stands in for real displays and records the tables
 * written to them. Tests write gamma tables and read them back, restore them from profiles, and
 * switch on failures by hand. With a state file, several servers share displays, tables and
 * profiles, and a change made through one is seen by the other. Reads return 0 on success, and a
 * display that is not in the list is refused.
 */
#include "Platform/Simulated/TXSimulatedDisplayServer.h"

#include "TestProfiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Server = TXSimulatedDisplayServer;

QVGammaTable rampTable(std::uint32_t count, float scale)
{
    // Red is scaled, green is turned around and blue stays the identity, so a mix-up of channels
    // shows. With a scale of 0.5, red ends at 0.5 and green starts at 1.
    QVGammaTable table = QVGammaTable::identity(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        table.redTable[i] *= scale;
        table.greenTable[i] = 1.0f - table.greenTable[i];
    }
    return table;
}

std::vector<TXDisplayID> online(TXDisplayServer &server)
{
    std::vector<TXDisplayID> displays;
    EXPECT_TRUE(server.onlineDisplayList(&displays));
    return displays;
}

class SimulatedDisplayServer : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so writes, callbacks and failures set in one do
    // not reach the next. The second id has its top bit set and would be negative as a signed
    // 32-bit number; the second ramp is longer than a 256-entry table.
    void SetUp() override
    {
        m_server.addDisplay({7, QStringLiteral("Left"), 256});
        m_server.addDisplay({0x80000003, QStringLiteral("Right"), 1024});
    }
    Server m_server;
};

TEST_F(SimulatedDisplayServer, DescribesItsDisplaysInOrder)
{
    EXPECT_EQ(online(m_server), (std::vector<TXDisplayID>{7, 0x80000003}));
    EXPECT_EQ(m_server.displayName(7), QStringLiteral("Left"));
    EXPECT_EQ(m_server.gammaSize(0x80000003), 1024u);
    EXPECT_FALSE(m_server.displayUUID(7).isNull());
    EXPECT_NE(m_server.displayUUID(7), m_server.displayUUID(0x80000003));

    // Unknown displays have nothing.
    EXPECT_TRUE(m_server.displayName(8).isEmpty());
    EXPECT_EQ(m_server.gammaSize(8), 0u);
    EXPECT_TRUE(m_server.displayUUID(8).isNull());
    QVGammaTable table;
    EXPECT_NE(m_server.getDisplayTransferByTable(8, &table), 0);
}

// Name and ramp length differ from the fixture's display while the id is the same, so the UUID may
// depend on neither of the two.
TEST_F(SimulatedDisplayServer, UuidsFollowTheIdAcrossServers)
{
    Server other;
    other.addDisplay({0x80000003, QStringLiteral("Elsewhere"), 16});
    EXPECT_EQ(other.displayUUID(0x80000003), m_server.displayUUID(0x80000003));
}

TEST_F(SimulatedDisplayServer, StartsWithTheIdentityAndReadsBackWhatWasWritten)
{
    QVGammaTable table;
    ASSERT_EQ(m_server.getDisplayTransferByTable(7, &table), 0);
    EXPECT_EQ(table, QVGammaTable::identity(256));

    const QVGammaTable written = rampTable(256, 0.5f);
    m_server.setDisplayTransferByTable(7, written);
    ASSERT_EQ(m_server.getDisplayTransferByTable(7, &table), 0);
    EXPECT_EQ(table, written);

    // On a longer ramp the table is interpolated and comes back as 256 entries.
    m_server.setDisplayTransferByTable(0x80000003, written);
    ASSERT_EQ(m_server.getDisplayTransferByTable(0x80000003, &table), 0);
    ASSERT_EQ(table.sampleCount, 256u);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR(table.channel(c)[i], written.channel(c)[i], 1e-6) << c << " " << i;

    ASSERT_EQ(m_server.writes().size(), 2u);
    EXPECT_EQ(m_server.writes()[0].display, 7u);
    EXPECT_EQ(m_server.writes()[1].display, 0x80000003u);
    // The record holds the table as it was passed in, not as it was expanded to 1024 entries.
    EXPECT_EQ(m_server.writes()[1].table, written);
}

TEST_F(SimulatedDisplayServer, ShortRampsReadBackAtTheirOwnLength)
{
    m_server.addDisplay({9, QString(), 16});
    m_server.setDisplayTransferByTable(9, QVGammaTable::identity(256));
    QVGammaTable table;
    ASSERT_EQ(m_server.getDisplayTransferByTable(9, &table), 0);
    EXPECT_EQ(table.sampleCount, 16u);
    EXPECT_NEAR(table.redTable[5], 5.0f / 15.0f, 1e-6);
    EXPECT_EQ(m_server.displayName(9), QStringLiteral("Simulated 9"));
}

TEST_F(SimulatedDisplayServer, InjectedFailures)
{
    const QVGammaTable written = rampTable(256, 0.25f);
    QVGammaTable table;

    m_server.setReadError(7, 1234);
    EXPECT_EQ(m_server.getDisplayTransferByTable(7, &table), 1234);
    m_server.setDisplayTransferByTable(7, written);  // writes still reach the display
    // An error code of 0 turns the failure off; the read then shows the table that was written
    // while reads failed.
    m_server.setReadError(7, 0);
    ASSERT_EQ(m_server.getDisplayTransferByTable(7, &table), 0);
    EXPECT_EQ(table, written);

    m_server.setListFails(true);
    // Filled beforehand, so the check below shows that a failed call empties the list and does not
    // just leave it alone.
    std::vector<TXDisplayID> displays{1, 2};
    EXPECT_FALSE(m_server.onlineDisplayList(&displays));
    EXPECT_TRUE(displays.empty());
    m_server.setListFails(false);

    // A display that vanishes leaves the list; reads fail, writes are ignored and not recorded.
    m_server.clearWrites();
    m_server.removeDisplay(7);
    EXPECT_EQ(online(m_server), (std::vector<TXDisplayID>{0x80000003}));
    EXPECT_NE(m_server.getDisplayTransferByTable(7, &table), 0);
    m_server.setDisplayTransferByTable(7, written);
    // The earlier write to this display was cleared above, so an empty record can only mean that
    // this one was ignored.
    EXPECT_TRUE(m_server.writes().empty());
    EXPECT_FALSE(m_server.setCustomProfile(7, testProfileData()));

    m_server.setCustomProfileFails(true);
    EXPECT_FALSE(m_server.setCustomProfile(0x80000003, testProfileData()));
    EXPECT_FALSE(m_server.customProfile(0x80000003));
}

TEST_F(SimulatedDisplayServer, TablesThatCannotBeShownAreIgnored)
{
    QVGammaTable empty;
    m_server.setDisplayTransferByTable(7, empty);
    EXPECT_TRUE(m_server.writes().empty());
    EXPECT_EQ(m_server.shownTable(7), QVGammaTable::identity(256));
}

TEST(SimulatedDisplayServerList, IsCutToTheFirstTenDisplays)
{
    Server server;
    // Twelve displays, 100 to 111; the list keeps the first ten in the order they were added, so
    // 110 and 111 are missing.
    for (TXDisplayID id = 100; id < 112; ++id)
        server.addDisplay({id, QString(), 256});
    const std::vector<TXDisplayID> displays = online(server);
    ASSERT_EQ(displays.size(), 10u);
    EXPECT_EQ(displays.front(), 100u);
    EXPECT_EQ(displays.back(), 109u);
}

// Four displays cover the choices: 7 has a profile of its own, 0x80000003 has a custom one over
// it, 9 has unreadable data and 10 a profile without curves. The last two come back as the
// identity.
TEST_F(SimulatedDisplayServer, RestorePutsBackEachDisplaysProfileTable)
{
    const auto half = [](int, float x) { return x * 0.5f; };
    const auto inverted = [](int, float x) { return 1.0f - x; };
    // Profiles carry their creation time: each is made once.
    const QByteArray halfProfile = testProfileData(half);
    m_server.setDisplayProfile(7, halfProfile);
    m_server.setDisplayProfile(0x80000003, halfProfile);
    // A custom profile is what the display uses; one without "vcgt" means the identity.
    ASSERT_TRUE(m_server.setCustomProfile(0x80000003, testProfileData(inverted)));
    m_server.addDisplay({9, QString(), 256});
    m_server.setDisplayProfile(9, QByteArray("damaged"));
    m_server.addDisplay({10, QString(), 256});
    m_server.setDisplayProfile(10, testProfileData());
    // Each display first shows something else; without this, 9 and 10 would pass even if the
    // restore skipped them.
    for (TXDisplayID id : {7u, 0x80000003u, 9u, 10u})
        m_server.setDisplayTransferByTable(id, rampTable(256, 0.1f));

    m_server.restoreColorSyncSettings();
    EXPECT_EQ(m_server.restoreCount(), 1);

    const QVGammaTable shown7 = m_server.shownTable(7);
    const QVGammaTable shownRight = m_server.shownTable(0x80000003);
    for (int i = 0; i < 256; i += 17) {
        const float x = static_cast<float>(i) / 255.0f;
        EXPECT_NEAR(shown7.greenTable[i], x * 0.5f, 1e-4) << i;
        EXPECT_NEAR(shownRight.blueTable[i], 1.0f - x, 1e-4) << i;
    }
    EXPECT_EQ(m_server.shownTable(9), QVGammaTable::identity(256));
    EXPECT_EQ(m_server.shownTable(10), QVGammaTable::identity(256));

    // Removing the custom profile brings back the display's own.
    ASSERT_TRUE(m_server.setCustomProfile(0x80000003, std::nullopt));
    EXPECT_EQ(m_server.currentProfileData(0x80000003), halfProfile);
    EXPECT_FALSE(m_server.currentProfileData(12345));
}

TEST_F(SimulatedDisplayServer, ReconfigurationCallbacksRunInOrderAndMayRemoveThemselves)
{
    std::vector<std::string> calls;
    // Declared before the callback exists: the lambda holds a reference and reads the id when it
    // runs, after the assignment below.
    int second = 0;
    const int first = m_server.addReconfigurationCallback([&](TXDisplayID display, std::uint32_t flags) {
        calls.push_back("first " + std::to_string(display) + " " + std::to_string(flags));
    });
    second = m_server.addReconfigurationCallback([&](TXDisplayID display, std::uint32_t) {
        calls.push_back("second " + std::to_string(display));
        m_server.removeReconfigurationCallback(second);
    });
    // Both callbacks run, and the second removes itself while the server is still calling them.
    // The next post reaches only the first, and the last post reaches none, which gives three
    // calls in total.
    m_server.postReconfiguration(7, TXDisplayServer::SetMode);
    m_server.postReconfiguration(7, TXDisplayServer::Removed);
    m_server.removeReconfigurationCallback(first);
    m_server.postReconfiguration(7, TXDisplayServer::Added);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 7 8", "second 7", "first 7 32"}));
    EXPECT_EQ(m_server.callbackCount(), 0);
}

TEST_F(SimulatedDisplayServer, CountsCursorHidesAndShows)
{
    m_server.hideCursor();
    m_server.showCursor();
    m_server.showCursor();
    EXPECT_EQ(m_server.cursorHideCount(), 1);
    EXPECT_EQ(m_server.cursorShowCount(), 2);
}

// The directory is new for each test and is deleted with the fixture, so there is no state file
// until a test makes one.
class SimulatedStateFile : public ::testing::Test
{
protected:
    QString path() const { return m_dir.path() + QStringLiteral("/displays.json"); }
    QTemporaryDir m_dir;
};

TEST_F(SimulatedStateFile, ServersOverOneFileShareDisplaysTablesAndProfiles)
{
    QString error;
    auto first = Server::createWithStateFile(path(), &error);
    ASSERT_TRUE(first) << error.toStdString();
    EXPECT_EQ(online(*first), (std::vector<TXDisplayID>{Server::DefaultDisplayA, Server::DefaultDisplayB}));

    const QVGammaTable written = rampTable(256, 0.75f);
    const QByteArray profile = testProfileData();
    first->setDisplayTransferByTable(Server::DefaultDisplayB, written);
    ASSERT_TRUE(first->setCustomProfile(Server::DefaultDisplayA, profile));

    auto second = Server::createWithStateFile(path(), &error);
    ASSERT_TRUE(second) << error.toStdString();
    QVGammaTable table;
    ASSERT_EQ(second->getDisplayTransferByTable(Server::DefaultDisplayB, &table), 0);
    EXPECT_EQ(table, written);
    EXPECT_EQ(second->currentProfileData(Server::DefaultDisplayA), profile);
    EXPECT_EQ(second->displayUUID(Server::DefaultDisplayA), first->displayUUID(Server::DefaultDisplayA));

    // Changes made by one are seen by the other while both run.
    second->removeDisplay(Server::DefaultDisplayA);
    second->addDisplay({42, QStringLiteral("Projector"), 4096});
    // The added display goes to the end of the list. The first server also has to pick up its ramp
    // length of 4096 before it can write to it.
    EXPECT_EQ(online(*first), (std::vector<TXDisplayID>{Server::DefaultDisplayB, 42}));
    EXPECT_EQ(first->gammaSize(42), 4096u);
    first->setDisplayTransferByTable(42, written);
    ASSERT_EQ(second->getDisplayTransferByTable(42, &table), 0);
    EXPECT_NEAR(table.redTable[200], written.redTable[200], 1e-6);
}

TEST_F(SimulatedStateFile, ADamagedFileIsReportedAndKept)
{
    // Each text breaks one thing: the JSON itself, the type of the list, an id of 0, a ramp length
    // of 0, a repeated id, a green channel with one entry instead of two, and an unusable profile.
    const QByteArray contents[] = {
        "{not json",
        R"({"displays": 3})",
        R"({"displays": [{"id": 0}]})",
        R"({"displays": [{"id": 5, "gammaSize": 0}]})",
        R"({"displays": [{"id": 5}, {"id": 5}]})",
        R"({"displays": [{"id": 5, "gammaSize": 2, "ramp": {"red": [0, 1], "green": [0], "blue": [0, 1]}}]})",
        R"({"displays": [{"id": 5, "profile": "***"}]})",
    };
    for (const QByteArray &content : contents) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        QString error;
        EXPECT_FALSE(Server::createWithStateFile(path(), &error)) << content.toStdString();
        EXPECT_TRUE(error.contains(path())) << error.toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The bytes must be unchanged: a refused file may not be replaced with default displays.
        EXPECT_EQ(file.readAll(), content);
    }
}

TEST_F(SimulatedStateFile, AHandWrittenFileChoosesTheDisplays)
{
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first id is above 2147483647, the largest signed 32-bit number. The second display gives
    // only its id, and its name is filled in.
    file.write(R"({"displays": [{"id": 3000000000, "name": "Wide", "gammaSize": 1024}, {"id": 12}]})");
    file.close();
    QString error;
    auto server = Server::createWithStateFile(path(), &error);
    ASSERT_TRUE(server) << error.toStdString();
    EXPECT_EQ(online(*server), (std::vector<TXDisplayID>{3000000000u, 12}));
    EXPECT_EQ(server->displayName(12), QStringLiteral("Simulated 12"));
    EXPECT_EQ(server->shownTable(3000000000u), QVGammaTable::identity(256));
}

TEST(SimulatedFromEnvironment, UsesTheStateFileWhenNamed)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/state.json");
    qputenv(Server::StateFileVariable, path.toUtf8());
    QString error;
    auto server = Server::createFromEnvironment(&error);
    // Cleared before the first assertion, since a failed ASSERT leaves the test and the variable
    // would stay set for later tests.
    qunsetenv(Server::StateFileVariable);
    ASSERT_TRUE(server) << error.toStdString();
    // The file is written on opening, before any change is made.
    EXPECT_TRUE(QFile::exists(path));

    auto inMemory = Server::createFromEnvironment(&error);
    ASSERT_TRUE(inMemory);
    EXPECT_EQ(online(*inMemory), (std::vector<TXDisplayID>{Server::DefaultDisplayA, Server::DefaultDisplayB}));
}

} // namespace
