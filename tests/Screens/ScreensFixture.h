/*
 * Builds the surroundings the screen tests share: a simulated display server, a fresh effect
 * library and screen manager, and a profile manager whose applicator only records. SetUp points
 * the program's shared instances at these objects and TearDown detaches them again, so no test
 * sees another's state. A test usually makes a group with dimEffect(), lets a controller or the
 * manager draw it, and compares shown() with expectedTable(). Colour profiles are written in the
 * background, so finishProfileWrites() has to come before any look at the requests.
 */
#pragma once

#include "TestEnvironment.h"

#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Platform/Simulated/TXSimulatedDisplayServer.h"
#include "ProfileManager/TXProfileManager.h"
#include "ProfileManagerDoubles.h"
#include "ScreenGamma/QVColorProfileFiles.h"
#include "Screens/TXOverlay.h"
#include "Screens/TXScreenController.h"
#include "Screens/TXScreenManager.h"

#include <QCoreApplication>
#include <QFile>

#include <map>
#include <mutex>

// Stands in for the applicator service: answers yes at once and records what it was asked.
class RecordingApplicator : public TXProfileApplicatorConnection
{
public:
    // An empty url is the request to put the display's own profile back.
    struct Request
    {
        std::optional<QUrl> url;
        TXDisplayID display;
    };
    void resume() override {}
    void suspend() override {}
    void applyProfileAtURL(const std::optional<QUrl> &url, TXDisplayID display, ReplyHandler reply,
                           ErrorHandler) override
    {
        {
            // The lock ends before the reply is given: the reply may run code that makes another
            // request, which would block on this mutex if it were still held.
            std::lock_guard lock(m_mutex);
            m_requests.push_back({url, display});
        }
        reply(true);
    }
    std::vector<Request> requests()
    {
        // Hands out a copy, so a test can go through it while later requests are still being
        // added.
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<Request> m_requests;
};

// Virtual time, a private settings file, a fresh library and screen manager, and two simulated
// displays (A first, B second in the server's list).
class ScreensTest : public EngineTest
{
protected:
    static constexpr TXDisplayID A = 11;
    static constexpr TXDisplayID B = 22;

    void SetUp() override
    {
        EngineTest::SetUp();
        // Both displays are in the list before the server is shared, so whoever asks first finds
        // them. Their 256 entries match the tables built by expectedTable().
        m_server.addDisplay({A, QStringLiteral("A"), 256});
        m_server.addDisplay({B, QStringLiteral("B"), 256});
        TXDisplayServer::setShared(&m_server);
        TXEffectManager::resetSharedEffectManager();
        TXScreenManager::resetSharedScreenManager();
        TXOverlay::setFactory([this](TXDisplayID display) { return std::make_unique<RecordingOverlay>(this, display); });
        auto applicator = std::make_unique<RecordingApplicator>();
        // Taken before the move, since the profile manager owns the applicator from then on; the
        // pointer is good until TearDown destroys that manager.
        m_applicator = applicator.get();
        m_profileManager = std::make_unique<TXProfileManager>(std::move(applicator), std::make_unique<InlineQueue>(),
                                                              [](double) {});
        TXProfileManager::setShared(m_profileManager.get());
    }

    // Lets background profile writes finish and their completions run.
    void finishProfileWrites()
    {
        // The files must be complete before the events are handled, because the completions that
        // tell the controllers arrive through the event loop.
        QVColorProfileWaitForPendingWrites();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }

    void TearDown() override
    {
        // Runs while the profile manager still exists for the completions to reach, and before the
        // files are deleted, so no late write can bring one back.
        finishProfileWrites();
        QVColorProfileDeleteAll();
        TXProfileManager::setShared(nullptr);
        m_profileManager.reset();
        TXOverlay::setFactory({});
        // The screen manager goes before the server it draws on is detached.
        TXScreenManager::resetSharedScreenManager();
        TXEffectManager::resetSharedEffectManager();
        TXDisplayServer::setShared(nullptr);
        EngineTest::TearDown();
    }

    TXScreenManager &manager() { return TXScreenManager::sharedScreenManager(); }
    TXEffectManager &library() { return TXEffectManager::sharedEffectManager(); }

    // A library effect that dims to the given level, for the given displays (empty: all).
    std::shared_ptr<TXEffectGroup> dimEffect(float level, std::vector<TXDisplayID> screens = {},
                                             const QString &name = QStringLiteral("Dim"))
    {
        // The library's initial group is used once, then new ones are added. Without the flag a
        // second call could find a single group again and hand back the same one, overwriting the
        // first effect.
        auto group = library().groups().size() == 1 && !m_usedFirst ? library().groups().front() : library().addNewGroup();
        m_usedFirst = true;
        group->setName(name);
        group->dimEffect()->setLevel(level);
        group->setAffectedScreenIDs(screens);
        return group;
    }

    // The table a display shows for an effect applied to the identity base, clamped.
    static QVGammaTable expectedTable(const TXEffectGroup *group)
    {
        // A null group leaves the identity ramp, which is what a display without an effect shows.
        QVGammaTable table = QVGammaTable::identity(256);
        if (group)
            group->applyEffectOnGammaCurve(&table);
        QVGammaTableClamp(&table);
        return table;
    }

    // Asks the server and not a controller, so it tells what really arrived at the display.
    QVGammaTable shown(TXDisplayID display) { return m_server.shownTable(display); }

    // Keyed by the display ID as decimal text, or by AllScreens for an effect that covers every
    // display.
    QVPlistDictionary screenState() { return m_defaults->dictionaryForKey(QStringLiteral("ScreenState")); }

    // For a closed panel shown is false and the texts and value are empty.
    struct OverlayEvent
    {
        TXDisplayID display;
        bool shown;
        QString title;
        QString message;
        std::optional<double> value;
    };
    // One list for every display, so tests can check the order of events between displays too.
    std::vector<OverlayEvent> m_overlayEvents;

    class RecordingOverlay : public TXOverlay
    {
    public:
        RecordingOverlay(ScreensTest *test, TXDisplayID display) : m_test(test), m_display(display) {}
        void show(const QString &title, const QString &message, std::optional<double> value) override
        {
            m_test->m_overlayEvents.push_back({m_display, true, title, message, value});
        }
        void close() override { m_test->m_overlayEvents.push_back({m_display, false, {}, {}, {}}); }

    private:
        // Not owned: the panels write into the fixture's list and must be gone before the fixture
        // is.
        ScreensTest *m_test;
        TXDisplayID m_display;
    };

    TXSimulatedDisplayServer m_server;
    bool m_usedFirst = false;
    RecordingApplicator *m_applicator = nullptr;
    std::unique_ptr<TXProfileManager> m_profileManager;
};
