/*
 * Drives the real Wayland client code against an in-process compositor and checks both ends: what
 * the client reports, and which gamma tables the compositor received. The fixture holds one
 * compositor and one server connection. A test first starts the compositor with its outputs, then
 * connects, then writes or reads tables by display ID. Requests and events travel asynchronously,
 * so a roundtrip or settle() has to come between an action and the check of its effect. Warnings
 * are gathered in a global list through a Qt message handler, which lets tests count them.
 */
#include "GammaBackEndTests.h"
#include "Platform/TXDisplayIdentity.h"
#include "Platform/Wayland/TXWaylandDisplayServer.h"
#include "TestCompositor.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Checks a received ramp against the straight lines that lineValue() describes. The ramp is one
// block per channel, so entry j of channel c sits at c * size + j: with size 256, green entry 128
// is at 384. Both ends of a channel are exact sample points, so entry 8 of 17 stands for 8/16 =
// 0.5. Two steps of 65535 are allowed for rounding.
void expectLinesOnTheWire(const std::vector<std::uint16_t> &ramps, std::uint32_t size, const char *what)
{
    // Has to come before the loops, which index up to 3 * size - 1; a failed ASSERT returns from
    // this helper.
    ASSERT_EQ(ramps.size(), 3u * size) << what;
    for (int c = 0; c < 3; ++c)
        for (std::uint32_t j = 0; j < size; ++j) {
            const double expected = lineValue(c, size > 1 ? static_cast<double>(j) / (size - 1) : 0.0) * 65535.0;
            ASSERT_LE(std::abs(ramps[c * size + j] - expected), 2.0)
                << what << ": channel " << c << " entry " << j << " of " << size;
        }
}

// Destruction runs from the last member to the first, so the connection goes before the
// compositor, and the compositor before the directory that may hold its socket.
class WaylandDisplays : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // libwayland keeps its sockets here; a test run may have none.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            ASSERT_TRUE(runtimeDir.isValid());
            // The XDG rules ask for a runtime directory that only its owner can enter, hence mode
            // 0700.
            QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
            // Remembered so that TearDown() unsets only a variable set here; one that came from
            // the session stays.
            setRuntimeDir = true;
        }
        // The list is global and outlives a test, so it is emptied before the handler starts
        // filling it; tests compare absolute counts such as 1 and 2.
        g_warnings.clear();
        g_previousHandler = qInstallMessageHandler(keepWarnings);
    }

    void TearDown() override
    {
        // The connection closes while the handler is still in place and the compositor still runs,
        // so warnings from closing don't reach the normal log and protocol errors from closing are
        // among those read below.
        server.reset();
        qInstallMessageHandler(g_previousHandler);
        // Null when a test has already destroyed the compositor itself, or never started one.
        if (compositor) {
            const auto errors = compositor->protocolErrors();
            // The message is built only when the expectation fails, so front() is reached only
            // with at least one error in the list.
            EXPECT_TRUE(errors.empty()) << qPrintable(errors.front());
        }
        compositor.reset();
        if (setRuntimeDir)
            qunsetenv("XDG_RUNTIME_DIR");
    }

    // Outputs are added after the start, and each addOutput() waits for the compositor's thread,
    // so they all exist when this returns and a later connect() finds the complete set.
    void startCompositor(const std::vector<TestCompositor::OutputSpec> &outputs, bool gammaControl = true)
    {
        compositor = std::make_unique<TestCompositor>();
        QString error;
        ASSERT_TRUE(compositor->start(&error, gammaControl)) << qPrintable(error);
        for (const auto &setup : outputs)
            compositor->addOutput(setup);
    }

    // Opens the socket by name, so WAYLAND_DISPLAY has no part in which compositor is used. Needs
    // startCompositor() first.
    void connect()
    {
        QString error;
        server = TXWaylandDisplayServer::open(compositor->socketName(), &error);
        ASSERT_TRUE(server) << qPrintable(error);
    }

    // Lets what the compositor sent arrive, and what that makes us ask be answered.
    void settle()
    {
        // One pass is not enough when an event leads to a new request: a new output is announced,
        // the client then asks for its gamma control, and the size comes back only after that.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(server->roundtrip());
        QCoreApplication::processEvents();
    }

    // Make and model keep their defaults, so outputs built here differ in name alone unless the
    // test changes them.
    static TestCompositor::OutputSpec output(const char *name, std::uint32_t gammaSize, bool refuse = false)
    {
        TestCompositor::OutputSpec setup;
        setup.name = QString::fromUtf8(name);
        setup.gammaSize = gammaSize;
        setup.refuseControl = refuse;
        return setup;
    }

    // The tests rely on the order: IDs come in the order in which the outputs were added, so
    // list[i] belongs to the i-th output.
    std::vector<TXDisplayID> displays()
    {
        std::vector<TXDisplayID> list;
        EXPECT_TRUE(server->onlineDisplayList(&list));
        return list;
    }

    QTemporaryDir runtimeDir;
    bool setRuntimeDir = false;
    std::unique_ptr<TestCompositor> compositor;
    std::unique_ptr<TXWaylandDisplayServer> server;
};

TEST_F(WaylandDisplays, OutputsAreDisplaysNamedByMakeModelAndNameWithTheirGammaSizes)
{
    // Same make and model as DP-1; only the name can tell the two apart.
    TestCompositor::OutputSpec twin = output("DP-2", 1024);
    TestCompositor::OutputSpec other = output("HDMI-A-1", 4096);
    other.make = QStringLiteral("Acme");
    other.model = QStringLiteral("Wide 34");
    startCompositor({output("DP-1", 256), twin, other});
    connect();

    const std::vector<TXDisplayID> list = displays();
    ASSERT_EQ(list.size(), 3u);
    // The expected identities are built in the order of the outputs, each given the IDs made
    // before it: none, then DP-1's, then both.
    const auto dp1 = TXDisplayIdentityMakeFromDescription(QStringLiteral("Tenebrix"), QStringLiteral("Test Monitor"),
                                                          QString(), QStringLiteral("DP-1"), {});
    const auto dp2 = TXDisplayIdentityMakeFromDescription(QStringLiteral("Tenebrix"), QStringLiteral("Test Monitor"),
                                                          QString(), QStringLiteral("DP-2"), {dp1.id});
    const auto hdmi = TXDisplayIdentityMakeFromDescription(QStringLiteral("Acme"), QStringLiteral("Wide 34"), QString(),
                                                           QStringLiteral("HDMI-A-1"), {dp1.id, dp2.id});
    EXPECT_EQ(list, (std::vector<TXDisplayID>{dp1.id, dp2.id, hdmi.id}));
    EXPECT_EQ(server->displayUUID(hdmi.id), hdmi.uuid);
    EXPECT_EQ(server->gammaSize(dp1.id), 256u);
    EXPECT_EQ(server->gammaSize(dp2.id), 1024u);
    EXPECT_EQ(server->gammaSize(hdmi.id), 4096u);
    EXPECT_EQ(server->displayName(hdmi.id), QStringLiteral("HDMI-A-1 (Acme Wide 34)"));
    EXPECT_EQ(server->outputName(dp2.id), QStringLiteral("DP-2"));

    // The same outputs give the same IDs to the next connection.
    server.reset();
    // The old connection must be closed first. connect() opens the new one before its assignment
    // would drop the old, and the compositor grants at most one control per output at a time.
    connect();
    EXPECT_EQ(displays(), list);

    // Nothing about profiles: Wayland has no place for them.
    EXPECT_FALSE(server->currentProfileData(dp1.id));
    EXPECT_FALSE(server->setCustomProfile(dp1.id, QByteArray("icc")));
    EXPECT_TRUE(server->customProfilePlaces(dp1.id).isEmpty());
    EXPECT_TRUE(g_warnings.isEmpty()) << qPrintable(g_warnings.join(QLatin1Char('\n')));
}

TEST_F(WaylandDisplays, TablesReachTheCompositorInterpolatedToItsSizeInASealedMemfd)
{
    // One size equal to a 256-entry table, two larger and two smaller, down to 2, where only the
    // end points remain. sizes, setups and list share the same index below.
    const std::uint32_t sizes[] = {256, 1024, 4096, 17, 2};
    std::vector<TestCompositor::OutputSpec> setups;
    for (std::uint32_t size : sizes)
        setups.push_back(output(qPrintable(QStringLiteral("OUT-%1").arg(size)), size));
    startCompositor({setups[0], setups[1], setups[2]});
    compositor->addOutput(setups[3]);
    compositor->addOutput(setups[4]);
    connect();
    const std::vector<TXDisplayID> list = displays();
    ASSERT_EQ(list.size(), 5u);

    // The source shrinks while the expected curve stays the same. With 2 entries only the ends are
    // given, so on the 4096 output the 4094 values between them come from interpolation.
    for (std::uint32_t count : {256u, 16u, 2u}) {
        for (TXDisplayID display : list)
            server->setDisplayTransferByTable(display, lines(count));
        // The writes above are only sent requests until the compositor has answered; without this,
        // currentRamps() could still show the previous round's table.
        ASSERT_TRUE(server->roundtrip());
        for (size_t i = 0; i < list.size(); ++i) {
            const auto ramps = compositor->currentRamps(setups[i].name);
            ASSERT_TRUE(ramps) << qPrintable(setups[i].name);
            expectLinesOnTheWire(*ramps, sizes[i], qPrintable(QStringLiteral("%1 entries on %2").arg(count).arg(setups[i].name)));

            // Read back, the table is what was set, at up to 256 entries.
            QVGammaTable read;
            ASSERT_EQ(server->getDisplayTransferByTable(list[i], &read), 0);
            // Reading is capped at 256 entries but not padded: the 4096 output gives 256, the 17
            // output gives 17.
            ASSERT_EQ(read.sampleCount, std::min(sizes[i], 256u));
            for (int c = 0; c < 3; ++c)
                for (std::uint32_t k = 0; k < read.sampleCount; ++k)
                    ASSERT_NEAR(read.channel(c)[k],
                                lineValue(c, read.sampleCount > 1 ? double(k) / (read.sampleCount - 1) : 0.0), 2.0 / 65535)
                        << "channel " << c << " entry " << k << " of " << qPrintable(setups[i].name);
        }
    }
    const auto tables = compositor->tables();
    // Three source sizes times five outputs: each write led to exactly one request, none dropped
    // or sent twice.
    ASSERT_EQ(tables.size(), 15u);
    for (const auto &table : tables)
        EXPECT_TRUE(table.sealed) << qPrintable(table.output);

    // Values outside 0 ... 1 (and NaN) are clamped, never wrapped.
    QVGammaTable wild = lines(3);
    wild.channel(0)[0] = -0.5f;
    wild.channel(0)[2] = 7.0f;
    wild.channel(1)[1] = std::nanf("");
    server->setDisplayTransferByTable(list[0], wild);
    ASSERT_TRUE(server->roundtrip());
    // Three samples are spread over 256 entries, so red entries 0 and 255 are exactly the samples
    // -0.5 and 7.0 and become 0 and 65535. Green entry 128 lies at 128/255 * 2, about 1.004, right
    // beside the NaN at sample 1, and must come out as 0.
    const auto ramps = compositor->currentRamps(setups[0].name);
    ASSERT_TRUE(ramps);
    EXPECT_EQ((*ramps)[0], 0);
    EXPECT_EQ((*ramps)[255], 65535);
    EXPECT_EQ((*ramps)[256 + 128], 0);

    // A display never written reads as the identity; an unknown one is an error.
    server.reset();
    connect();
    QVGammaTable fresh;
    // This output has 1024 entries and got tables over the earlier connection, yet the new one
    // reads 256 identity samples: entry 128 is 128/255, about 0.502.
    ASSERT_EQ(server->getDisplayTransferByTable(list[1], &fresh), 0);
    EXPECT_EQ(fresh.sampleCount, 256u);
    EXPECT_NEAR(fresh.channel(2)[128], 128.0 / 255.0, 1e-4);
    EXPECT_EQ(server->getDisplayTransferByTable(12345, &fresh), TXWaylandDisplayServer::ErrorNoSuchDisplay);
}

TEST_F(WaylandDisplays, ARefusedOutputIsReportedOnceByNameAndTheOthersKeepWorking)
{
    startCompositor({output("DP-1", 256), output("DP-2", 1024, true), output("DP-3", 256)});
    connect();
    const std::vector<TXDisplayID> list = displays();
    ASSERT_EQ(list.size(), 3u);
    // The warning is already there after connecting, before any table is written, so the refusal
    // is found while the connection opens. The display stays in the list with a gamma size of 0.
    ASSERT_EQ(g_warnings.size(), 1) << qPrintable(g_warnings.join(QLatin1Char('\n')));
    EXPECT_TRUE(g_warnings[0].contains(QLatin1String("\"DP-2\""))) << qPrintable(g_warnings[0]);
    EXPECT_TRUE(server->gammaControlFailed(list[1]));
    EXPECT_EQ(server->gammaSize(list[1]), 0u);
    QVGammaTable unused;
    EXPECT_NE(server->getDisplayTransferByTable(list[1], &unused), 0);

    for (TXDisplayID display : list)
        server->setDisplayTransferByTable(display, lines(256));
    settle();
    EXPECT_TRUE(compositor->currentRamps(QStringLiteral("DP-1")));
    EXPECT_FALSE(compositor->currentRamps(QStringLiteral("DP-2")));
    EXPECT_TRUE(compositor->currentRamps(QStringLiteral("DP-3")));

    // A control that fails later is reported once too; its display says its size changed.
    std::vector<std::pair<TXDisplayID, std::uint32_t>> events;
    // Registered after connecting, so the outputs present from the start add no events.
    server->addReconfigurationCallback([&events](TXDisplayID d, std::uint32_t f) { events.emplace_back(d, f); });
    compositor->failControl(QStringLiteral("DP-3"));
    settle();
    ASSERT_EQ(g_warnings.size(), 2);
    EXPECT_TRUE(g_warnings[1].contains(QLatin1String("\"DP-3\""))) << qPrintable(g_warnings[1]);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(list[2], std::uint32_t(TXDisplayServer::SetMode)));
    const size_t tablesBefore = compositor->tables().size();
    for (TXDisplayID display : list)
        server->setDisplayTransferByTable(display, lines(16));
    settle();
    // Three writes but one new table: DP-2 was refused and DP-3 has just failed, which leaves
    // DP-1. The writes to the other two add no warning either.
    EXPECT_EQ(compositor->tables().size(), tablesBefore + 1);
    EXPECT_EQ(g_warnings.size(), 2);
}

TEST_F(WaylandDisplays, OutputsComingAndGoingReachTheCallbacksLikeReconfigurations)
{
    startCompositor({output("DP-1", 256)});
    connect();
    std::vector<std::pair<TXDisplayID, std::uint32_t>> events;
    server->addReconfigurationCallback([&events](TXDisplayID d, std::uint32_t f) { events.emplace_back(d, f); });
    const TXDisplayID first = displays().at(0);

    compositor->addOutput(output("HDMI-A-1", 1024));
    settle();
    std::vector<TXDisplayID> list = displays();
    ASSERT_EQ(list.size(), 2u);
    const TXDisplayID plugged = list[1];
    ASSERT_EQ(events.size(), 1u);
    // Both flags arrive in a single event, which is why the count above is 1 and not 2.
    EXPECT_EQ(events[0], std::make_pair(plugged, std::uint32_t(TXDisplayServer::Added | TXDisplayServer::Enabled)));
    // A display that has just come can be written at once.
    server->setDisplayTransferByTable(plugged, lines(256));
    // A single roundtrip is enough here, because settle() has already brought the new output's
    // control and size.
    ASSERT_TRUE(server->roundtrip());
    ASSERT_TRUE(compositor->currentRamps(QStringLiteral("HDMI-A-1")));

    compositor->moveOutput(QStringLiteral("DP-1"), 1920);
    settle();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], std::make_pair(first, std::uint32_t(TXDisplayServer::Moved)));

    // Going away is no failure worth telling, and writes to the gone display do nothing.
    compositor->removeOutput(QStringLiteral("HDMI-A-1"));
    settle();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2], std::make_pair(plugged, std::uint32_t(TXDisplayServer::Removed | TXDisplayServer::Disabled)));
    EXPECT_EQ(displays(), std::vector<TXDisplayID>{first});
    // The ID is no longer in the list. TearDown() also fails the test if this write leads to a
    // protocol error.
    server->setDisplayTransferByTable(plugged, lines(256));
    settle();
    EXPECT_TRUE(g_warnings.isEmpty()) << qPrintable(g_warnings.join(QLatin1Char('\n')));

    // Plugged in again, it is the same display.
    compositor->addOutput(output("HDMI-A-1", 1024));
    settle();
    EXPECT_EQ(displays(), (std::vector<TXDisplayID>{first, plugged}));
}

TEST_F(WaylandDisplays, RestoringAndEndingGiveEveryOutputItsOwnTableBack)
{
    startCompositor({output("DP-1", 256), output("DP-2", 1024)});
    connect();
    const std::vector<TXDisplayID> list = displays();
    for (TXDisplayID display : list)
        server->setDisplayTransferByTable(display, lines(256));
    ASSERT_TRUE(server->roundtrip());

    server->restoreColorSyncSettings();
    // Restoring ends each control, which makes the compositor put back the output's own table, and
    // then asks for a new one; the answers need more than the call itself.
    settle();
    for (const char *name : {"DP-1", "DP-2"}) {
        EXPECT_FALSE(compositor->currentRamps(QString::fromUtf8(name))) << name;
        EXPECT_EQ(compositor->restoreCount(QString::fromUtf8(name)), 1) << name;
        // The control is ours again, for the next effect.
        EXPECT_EQ(compositor->controlCount(QString::fromUtf8(name)), 1) << name;
    }
    server->setDisplayTransferByTable(list[1], lines(16));
    ASSERT_TRUE(server->roundtrip());
    ASSERT_TRUE(compositor->currentRamps(QStringLiteral("DP-2")));

    // Ending the connection hands back what is still ours, before the destructor returns.
    server.reset();
    // Checked with no settling in between, so it holds only if the destructor waits for the
    // compositor. DP-2 counts 2 restores, one from restoreColorSyncSettings() and one from this
    // ending; DP-1's unused control is gone as well.
    EXPECT_FALSE(compositor->currentRamps(QStringLiteral("DP-2")));
    EXPECT_EQ(compositor->restoreCount(QStringLiteral("DP-2")), 2);
    EXPECT_EQ(compositor->controlCount(QStringLiteral("DP-1")), 0);
}

TEST_F(WaylandDisplays, ACompositorWithoutGammaControlIsSaidPlainly)
{
    startCompositor({output("DP-1", 256)}, false);
    // probe() tells a compositor without the protocol from no compositor at all, and open() gives
    // a different message for each. No server is kept here, so TearDown() has no connection to
    // close.
    EXPECT_EQ(TXWaylandDisplayServer::probe(compositor->socketName()), TXWaylandDisplayServer::Offer::NoGammaControl);
    QString error;
    EXPECT_FALSE(TXWaylandDisplayServer::open(compositor->socketName(), &error));
    EXPECT_TRUE(error.contains(QLatin1String("does not let programs change display gamma tables"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(compositor->socketName())) << qPrintable(error);

    EXPECT_EQ(TXWaylandDisplayServer::probe(QStringLiteral("tenebrix-no-such-socket")),
              TXWaylandDisplayServer::Offer::NoCompositor);
    EXPECT_FALSE(TXWaylandDisplayServer::open(QStringLiteral("tenebrix-no-such-socket"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("cannot connect"))) << qPrintable(error);
}

TEST_F(WaylandDisplays, TheCompositorGoingAwayIsLoggedOnceAndNothingCrashes)
{
    startCompositor({output("DP-1", 256)});
    connect();
    const TXDisplayID display = displays().at(0);
    compositor.reset();
    // The connection's end is found when it is next used.
    server->setDisplayTransferByTable(display, lines(256));
    // The write before this returns normally although the peer is gone; the loss shows in the
    // roundtrip's result and stays in isDisconnected().
    EXPECT_FALSE(server->roundtrip());
    EXPECT_TRUE(server->isDisconnected());
    std::vector<TXDisplayID> list;
    EXPECT_FALSE(server->onlineDisplayList(&list));
    server->setDisplayTransferByTable(display, lines(256));
    server->restoreColorSyncSettings();
    // The calls after the loss each meet the dead connection again, yet the message must appear
    // exactly once.
    EXPECT_EQ(g_warnings.filter(QLatin1String("connection lost")).size(), 1) << qPrintable(g_warnings.join(QLatin1Char('\n')));
}

} // namespace
