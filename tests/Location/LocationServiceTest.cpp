#include "GeoClueStandIn.h"
#include "TestEnvironment.h"

#include "Location/TXGeoClueLocationManager.h"
#include "Location/TXLocalizationManagerDelegate.h"
#include "Location/TXLocationService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Waits for answers that come over the bus; the deadline only guards against a hang.
bool waitUntil(const std::function<bool()> &condition)
{
    // Counts real time, so advancing the virtual clock cannot expire it. The condition is tested
    // first on each pass, so one that already holds returns without running any events.
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Replies and signals from the bus are handled by the event loop; without this call the
        // conditions waited for here could not change.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Keeps what the service reports so that tests can count it, and supplies the window the alert is
// expected to hang on. The flag passed in decides whether the alert may offer the map picker.
class RecordingDelegate : public TXLocalizationManagerDelegate
{
public:
    explicit RecordingDelegate(bool offersPicker)
        : offersPicker(offersPicker)
    {
        m_window.resize(400, 300);
        m_window.show();
    }
    // In a const method the member is const too, but the interface returns a plain pointer, hence
    // the cast. The delegate goes on owning the window.
    QWidget *window() const override { return const_cast<QWidget *>(&m_window); }
    // Appends instead of overwriting, so a fix delivered once too often shows up in the size.
    void setLatitude(double latitude, double longitude) override { fixes.emplace_back(latitude, longitude); }
    bool canOpenLocationPicker() const override { return offersPicker; }
    void openLocationPicker() override { ++pickerOpenings; }

    bool offersPicker;
    std::vector<std::pair<double, double>> fixes;
    int pickerOpenings = 0;

private:
    QWidget m_window;
};

// Sorted because the order of a message box's buttons depends on the platform's style. Comparisons
// must list the expected texts in sorted order too.
QStringList buttonTexts(const QMessageBox *alert)
{
    QStringList texts;
    for (QAbstractButton *button : alert->buttons())
        texts << button->text();
    texts.sort();
    return texts;
}

} // namespace

// The location service against a GeoClue stand-in on a private system bus, on virtual time
// (the request date is the virtual clock's now; the stand-in stamps fixes around it).
class LocationService : public EngineTest
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(PrivateSystemBus::shared().isRunning()); }

    void SetUp() override
    {
        EngineTest::SetUp();
        m_geoClue = std::make_unique<GeoClueStandIn>();
        ASSERT_TRUE(m_geoClue->appear());
    }

    void TearDown() override
    {
        // The service goes first, while the GeoClue it talks to and the test environment still
        // exist.
        m_service.reset();
        m_geoClue.reset();
        EngineTest::TearDown();
    }

    // Each call replaces the previous service, so a reference returned earlier is no longer valid
    // after a second call.
    TXLocationService &service(RecordingDelegate &delegate)
    {
        m_service = std::make_unique<TXLocationService>();
        m_service->setDelegate(&delegate);
        return *m_service;
    }

    // The start request crosses the bus, so it has not arrived yet when requestLocalization
    // returns. After an earlier request, wait for the client to become inactive first, or this
    // returns true at once.
    bool started() { return waitUntil([this] { return m_geoClue->active; }); }

    // Lets every message the stand-in has sent so far reach the service: its answer to a later
    // call comes after them.
    void settle()
    {
        // D-Bus keeps messages from one sender to one receiver in order, so the reply to this ping
        // follows any signal sent before it. The property's value does not matter and is not
        // looked at.
        QDBusMessage ping = QDBusMessage::createMethodCall(TXGeoClueLocationManager::ServiceName,
                                                           QStringLiteral("/org/freedesktop/GeoClue2/Manager"),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        ping << QStringLiteral("org.freedesktop.GeoClue2.Manager") << QStringLiteral("AvailableAccuracyLevel");
        QDBusPendingCallWatcher watcher(QDBusConnection::systemBus().asyncCall(ping));
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return watcher.isFinished(); }));
        QCoreApplication::processEvents();
    }

    std::unique_ptr<GeoClueStandIn> m_geoClue;
    std::unique_ptr<TXLocationService> m_service;
};

TEST_F(LocationService, AsksGeoClueForACityLevelFixUnderOurDesktopId)
{
    RecordingDelegate delegate(true);
    service(delegate).requestLocalization();
    ASSERT_TRUE(started());
    EXPECT_EQ(m_geoClue->desktopId, QStringLiteral("org.tenebrix.Tenebrix.Pro"));
    // 4 is the city level on GeoClue's accuracy scale.
    EXPECT_EQ(m_geoClue->requestedAccuracyLevel, 4u);
    EXPECT_EQ(m_geoClue->distanceThreshold, 0);
    EXPECT_EQ(m_geoClue->starts, 1);
}

TEST_F(LocationService, IgnoresAFixStampedBeforeTheRequestAndTakesTheNextFreshOneOnce)
{
    RecordingDelegate delegate(true);
    service(delegate).requestLocalization();
    ASSERT_TRUE(started());

    m_geoClue->deliverLocation(10.0, 20.0, kStart - 600.0);
    // The service reads the fix in a call of its own after the signal; wait for that read and
    // then for its answer to arrive.
    ASSERT_TRUE(waitUntil([&] { return m_geoClue->locationReads == 1; }));
    settle();
    // That nothing arrived means something only after settle(); checked earlier, this would pass
    // merely because the answer was still under way.
    EXPECT_TRUE(delegate.fixes.empty());
    EXPECT_EQ(m_geoClue->stops, 0) << "a stale fix must not end the request";

    m_geoClue->deliverLocation(48.8566, 2.3522, kStart + 0.25);
    ASSERT_TRUE(waitUntil([&] { return !delegate.fixes.empty(); }));
    ASSERT_TRUE(waitUntil([&] { return m_geoClue->stops == 1; }));
    // By its date this fix would be fresh, so only the finished request can keep it out.
    m_geoClue->deliverLocation(51.5, -0.12, kStart + 5.0);
    settle();
    ASSERT_EQ(delegate.fixes.size(), 1u);
    EXPECT_DOUBLE_EQ(delegate.fixes[0].first, 48.8566);
    EXPECT_DOUBLE_EQ(delegate.fixes[0].second, 2.3522);
    EXPECT_FALSE(m_geoClue->active);
    EXPECT_EQ(m_service->alert(), nullptr);
}

TEST_F(LocationService, SeveralFreshFixesInARowGiveOnlyTheFirst)
{
    RecordingDelegate delegate(false);
    service(delegate).requestLocalization();
    ASSERT_TRUE(started());

    m_geoClue->deliverLocation(1.0, 2.0, kStart);  // stamped at the request itself: fresh
    // Sent without waiting for the stop, so these may already be on their way when the first fix
    // is taken. The service has to drop them itself and still stop just once.
    m_geoClue->deliverLocation(3.0, 4.0, kStart + 1.0);
    m_geoClue->deliverLocation(5.0, 6.0, kStart + 2.0);
    ASSERT_TRUE(waitUntil([&] { return m_geoClue->stops == 1; }));
    settle();
    ASSERT_EQ(delegate.fixes.size(), 1u);
    EXPECT_EQ(delegate.fixes[0], std::make_pair(1.0, 2.0));
    EXPECT_EQ(m_geoClue->stops, 1);
}

TEST_F(LocationService, ANewRequestStartsOverWithItsOwnRequestDate)
{
    RecordingDelegate delegate(true);
    TXLocationService &locationService = service(delegate);
    locationService.requestLocalization();
    ASSERT_TRUE(started());
    m_geoClue->deliverLocation(1.0, 2.0, kStart + 1.0);
    // Waiting for the client to stop as well matters: otherwise the next started() could see the
    // first request still active.
    ASSERT_TRUE(waitUntil([&] { return delegate.fixes.size() == 1 && !m_geoClue->active; }));

    // The second request is dated kStart + 3600. A fix stamped kStart + 1 is then 3599 seconds too
    // old, while kStart + 3601 is one second fresh.
    m_clock.advance(3600.0);
    locationService.requestLocalization();
    ASSERT_TRUE(started());
    EXPECT_EQ(m_geoClue->starts, 2);
    // What GeoClue had from the first request is stale for the second.
    m_geoClue->deliverLocation(1.0, 2.0, kStart + 1.0);
    settle();
    EXPECT_EQ(delegate.fixes.size(), 1u);
    m_geoClue->deliverLocation(7.0, 8.0, kStart + 3601.0);
    ASSERT_TRUE(waitUntil([&] { return delegate.fixes.size() == 2; }));
    EXPECT_EQ(delegate.fixes[1], std::make_pair(7.0, 8.0));
}

namespace {

// One way for a request to fail, with the alert text it must give. An empty arrange or act is
// skipped.
struct AlertCase
{
    const char *name;
    std::function<void(GeoClueStandIn &)> arrange;  // before the request
    std::function<void(GeoClueStandIn &)> act;      // once GeoClue has started the client, if set
    const char *message;
    bool offersPicker;  // the delegate can open the map picker
    double silence = 0;  // seconds that pass after `act` with no fresh fix
};

// GoogleTest finds this through the argument's namespace and prints the case by name instead of as
// raw bytes.
void PrintTo(const AlertCase &c, std::ostream *os)
{
    *os << c.name;
}

const char *const kUnavailable = "Location services are off";
const char *const kFailed = "Cannot get your location for sunrise and sunset";

// An absent GeoClue, one without sources and a denied start count as unavailable; another start
// error, GeoClue leaving during the wait or the time limit passing count as a failed attempt.
std::vector<AlertCase> alertCases()
{
    return {
        {"GeoClueAbsent", [](GeoClueStandIn &g) { g.disappear(); }, nullptr, kUnavailable, true},
        {"GeoClueWithoutSources", [](GeoClueStandIn &g) { g.availableAccuracyLevel = 0; }, nullptr, kUnavailable,
         true},
        {"AccessDenied",
         [](GeoClueStandIn &g) {
             // The next case sends the same error name without a message and expects the same
             // alert text, so the name has to decide.
             g.startErrorName = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
             g.startErrorMessage = QStringLiteral("'org.tenebrix.Tenebrix.Pro' disallowed, no agent for UID 1000");
         },
         nullptr, kUnavailable, true},
        {"AccessDeniedInThePicker",
         [](GeoClueStandIn &g) { g.startErrorName = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"); },
         nullptr, kUnavailable, false},
        {"StartFails",
         [](GeoClueStandIn &g) {
             g.startErrorName = QStringLiteral("org.freedesktop.DBus.Error.Failed");
             g.startErrorMessage = QStringLiteral("Failed to find a location source");
         },
         nullptr, kFailed, true},
        {"StartFailsInThePicker",
         [](GeoClueStandIn &g) { g.startErrorName = QStringLiteral("org.freedesktop.DBus.Error.Failed"); }, nullptr,
         kFailed, false},
        {"GeoClueLeavesWhileWeWait", nullptr, [](GeoClueStandIn &g) { g.disappear(); }, kFailed, true},
        // GeoClue with no fresh fix to give (no source answers, or an agent that never does).
        {"NoFreshFixInTime", nullptr, [](GeoClueStandIn &g) { g.deliverLocation(1.0, 2.0, 0.0); },
         kFailed, true, TXLocationService::TimeLimit},
    };
}

} // namespace

class LocationServiceAlert : public LocationService, public ::testing::WithParamInterface<AlertCase>
{
};

TEST_P(LocationServiceAlert, TellsTheUserOnTheDelegatesWindow)
{
    const AlertCase &c = GetParam();
    // Runs before the service exists, so the service meets the arranged state from its first call.
    if (c.arrange)
        c.arrange(*m_geoClue);
    RecordingDelegate delegate(c.offersPicker);
    service(delegate).requestLocalization();
    if (c.act) {
        ASSERT_TRUE(started());
        c.act(*m_geoClue);
    }
    if (c.silence > 0) {
        // The stale fix has to reach the service before time runs out, so that the case shows it
        // does not count as an answer.
        settle();
        m_clock.advance(c.silence);
    }
    ASSERT_TRUE(waitUntil([&] { return m_service->alert() != nullptr; }));
    QMessageBox *alert = m_service->alert();
    EXPECT_EQ(alert->text(), QString::fromUtf8(c.message));
    EXPECT_EQ(alert->parentWidget(), delegate.window());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_FALSE(alert->informativeText().contains(QStringLiteral("System Preferences")));
    EXPECT_FALSE(alert->informativeText().isEmpty());
    EXPECT_FALSE(m_service->isUpdating());
    EXPECT_TRUE(delegate.fixes.empty());

    if (!c.offersPicker) {
        // Without a picker to offer, OK is the only button, and pressing it must open nothing.
        EXPECT_EQ(buttonTexts(alert), QStringList{QStringLiteral("OK")});
        alert->buttons().first()->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(delegate.pickerOpenings, 0);
        return;
    }
    // The inner parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    ASSERT_EQ(buttonTexts(alert), (QStringList{QStringLiteral("Choose Location…"), QStringLiteral("OK")}));
    for (QAbstractButton *button : alert->buttons()) {
        if (button->text() == QStringLiteral("Choose Location…"))
            button->click();
    }
    // The picker may open only after the click has returned, so this waits.
    ASSERT_TRUE(waitUntil([&] { return delegate.pickerOpenings == 1; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, LocationServiceAlert, ::testing::ValuesIn(alertCases()),
                         [](const ::testing::TestParamInfo<AlertCase> &info) { return info.param.name; });

TEST_F(LocationService, AFreshRequestAfterAFailureWorks)
{
    m_geoClue->startErrorName = QStringLiteral("org.freedesktop.DBus.Error.Failed");
    RecordingDelegate delegate(false);
    TXLocationService &locationService = service(delegate);
    locationService.requestLocalization();
    ASSERT_TRUE(waitUntil([&] { return locationService.alert() != nullptr; }));
    // Closes the first alert, then the same service is used again to show that a failure leaves
    // nothing behind that blocks a later request.
    locationService.alert()->buttons().first()->click();

    m_geoClue->startErrorName.clear();
    locationService.requestLocalization();
    ASSERT_TRUE(started());
    m_geoClue->deliverLocation(-33.87, 151.21, kStart + 1.0);
    ASSERT_TRUE(waitUntil([&] { return delegate.fixes.size() == 1; }));
    EXPECT_EQ(delegate.fixes[0], std::make_pair(-33.87, 151.21));
}
