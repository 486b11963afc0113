/*
 * Collects colour profile requests per display on the main thread and sends them one by one to the
 * applicator service from a serial queue. A setter stores its item in m_pendingProfileURLs and,
 * unless a bulk update is open, queues applyRun, which enters each item in m_applying before it is
 * sent. The reply or error handler takes the entry out again and hands the outcome to the main
 * thread. waitUntilNoPendingProfile follows a request through both maps, so it has to come before
 * shutDown, after which nothing more is sent.
 */
#include "ProfileManager/TXProfileManager.h"

#include "ProfileManager/TXDBusProfileApplicatorConnection.h"

#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"

#include <QThread>

#include <QtGlobal>

#include <algorithm>

#include <chrono>
#include <thread>

namespace {
TXProfileManager *g_installedProfileManager = nullptr;
} // namespace

TXProfileManager &TXProfileManager::sharedProfileManager()
{
    if (g_installedProfileManager)
        return *g_installedProfileManager;
    // Lives until the process ends: requests may still be in flight at exit.
    static TXProfileManager *shared = new TXProfileManager();
    return *shared;
}

void TXProfileManager::setShared(TXProfileManager *manager)
{
    // Only the pointer is kept: the caller owns the manager and has to put nullptr back before
    // destroying it.
    g_installedProfileManager = manager;
}

TXProfileManager::TXProfileManager()
    : TXProfileManager(std::make_unique<TXDBusProfileApplicatorConnection>(),
                       std::make_unique<TXSerialQueue>(QStringLiteral("ProfileApplyQueue")),
                       [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); })
{
}

const QString TXProfileManager::ServiceProblemDidChangeNotification =
    QStringLiteral("TXProfileManagerServiceProblemDidChange");

// m_mainThread belongs to the thread that runs this constructor, and _serviceAnswered delivers
// there, so the manager must be created on the main thread.
TXProfileManager::TXProfileManager(std::unique_ptr<TXProfileApplicatorConnection> connection,
                                   std::unique_ptr<TXTaskQueue> applyQueue, Pause pause)
    : m_connectionToService(std::move(connection)), m_applyProfileQueue(std::move(applyQueue)),
      m_pause(std::move(pause)), m_mainThread(std::make_unique<QObject>())
{
}

TXProfileManager::~TXProfileManager()
{
    // The queue first (a run uses the connection), then the connection (its handlers use us).
    m_applyProfileQueue.reset();
    m_connectionToService.reset();
}

void TXProfileManager::_serviceAnswered(const QString &problem)
{
    // Captures the text by value, since it may run after the handler has returned. Comparing and
    // storing both happen on the main thread, which is why m_serviceProblem needs no lock.
    const auto take = [this, problem] {
        // Three refusals in a row post one notification, not three.
        if (problem == m_serviceProblem)
            return;
        m_serviceProblem = problem;
        QVNotificationCenter::defaultCenter().post(ServiceProblemDidChangeNotification, this);
    };
    if (QThread::currentThread() == m_mainThread->thread())
        take();
    else
        QMetaObject::invokeMethod(m_mainThread.get(), take, Qt::QueuedConnection);
}

void TXProfileManager::beginUpdate()
{
    std::lock_guard lock(m_waitMutex);
    ++m_updateCount;
}

void TXProfileManager::endUpdate()
{
    int count;
    {
        std::lock_guard lock(m_waitMutex);
        // The count is copied under the lock and acted on after it, because applyPendingProfiles
        // locks the same non-recursive mutex. Calls nest: after two beginUpdate calls only the
        // second endUpdate, reaching 0, starts a run.
        count = --m_updateCount;
    }
    if (count == 0)
        applyPendingProfiles();
}

void TXProfileManager::setApplyEnabled(bool enabled)
{
    if (enabled == m_applyEnabled)
        return;
    m_applyEnabled = enabled;
    if (enabled)
        applyPendingProfiles();
}

// The marker replaces whatever was pending for this screen, and while it stands it holds back the
// requests of the other displays too.
void TXProfileManager::waitProfileURLForScreen(TXDisplayID screen)
{
    std::lock_guard lock(m_waitMutex);
    if (!m_pendingProfileURLs)
        m_pendingProfileURLs.emplace();
    (*m_pendingProfileURLs)[screen] = PendingItem{true, std::nullopt};
}

void TXProfileManager::forgetProfileWriteForScreen(TXDisplayID screen)
{
    int count;
    {
        std::lock_guard lock(m_waitMutex);
        if (!m_pendingProfileURLs)
            return;
        const auto it = m_pendingProfileURLs->find(screen);
        // Only a marker may be dropped here; a location that has arrived in the meantime is a real
        // request and stays.
        if (it == m_pendingProfileURLs->end() || !it->second.writing)
            return;
        m_pendingProfileURLs->erase(it);
        count = m_updateCount;
    }
    // What the marker held back may go now.
    if (count == 0)
        applyPendingProfiles();
}

void TXProfileManager::setProfileURL(const std::optional<QUrl> &url, TXDisplayID screen)
{
    setPendingItem(screen, PendingItem{false, url, false});
}

void TXProfileManager::setBaseProfileURL(const std::optional<QUrl> &url, TXDisplayID screen)
{
    setPendingItem(screen, PendingItem{false, url, true});
}

// The last request for a display wins: if A and then B are set before a run gets to them, only B
// is sent. Replacing a writing marker is also what lets the held requests go.
void TXProfileManager::setPendingItem(TXDisplayID screen, PendingItem item)
{
    int count;
    {
        std::lock_guard lock(m_waitMutex);
        if (!m_pendingProfileURLs)
            m_pendingProfileURLs.emplace();
        (*m_pendingProfileURLs)[screen] = std::move(item);
        count = m_updateCount;
    }
    if (count == 0)
        applyPendingProfiles();
}

// Needs m_waitMutex held and the map created, as it dereferences the optional unchecked; callers
// test that first.
bool TXProfileManager::hasWritingMarkerLocked() const
{
    for (const auto &[display, item] : *m_pendingProfileURLs) {
        if (item.writing)
            return true;
    }
    return false;
}

// Returns end() when nothing may go. With our profile pending for display 1 and a restoration for
// display 2, sendOurs gives 2 and then 1; without it 2 goes and 1 stays pending.
TXProfileManager::PendingMap::iterator TXProfileManager::nextToSendLocked(bool sendOurs)
{
    PendingMap &pending = *m_pendingProfileURLs;
    const auto restoring = std::find_if(pending.begin(), pending.end(),
                                        [](const auto &entry) { return entry.second.restoring; });
    if (restoring != pending.end() || !sendOurs)
        return restoring;
    return pending.begin();
}

void TXProfileManager::applyPendingProfiles()
{
    // Read here, on the main thread, and passed along by value, because m_applyEnabled has no lock
    // and the run is on another thread.
    const bool sendOurs = m_applyEnabled;
    {
        std::lock_guard lock(m_waitMutex);
        if (m_shutDown || !m_pendingProfileURLs || hasWritingMarkerLocked()
            || nextToSendLocked(sendOurs) == m_pendingProfileURLs->end())
            return;
    }
    // Queueing more than one run does no harm: they follow each other, and each looks at the map
    // afresh and ends if nothing is left.
    m_applyProfileQueue->async([this, sendOurs] { applyRun(sendOurs); });
}

void TXProfileManager::applyRun(bool sendOurs)
{
    bool more = true;
    bool resumed = false;
    while (more) {
        std::unique_lock lock(m_waitMutex);
        // An open bulk update or a profile still being written ends the run; endUpdate or the
        // write's location starts the next one.
        if (m_shutDown || m_updateCount != 0 || !m_pendingProfileURLs || hasWritingMarkerLocked())
            break;
        const auto next = nextToSendLocked(sendOurs);
        if (next == m_pendingProfileURLs->end())
            break;
        // Copies, because the handlers outlive the map entry, which is erased below.
        const TXDisplayID display = next->first;
        const std::optional<QUrl> url = next->second.url;

        // Entered before the send, as the answer may come before applyProfileAtURL returns;
        // entered afterwards, it would never be taken out and a wait would run to its limit.
        _beganApplyingProfileURL(url, display);
        if (!resumed) {
            m_connectionToService->resume();
            resumed = true;
        }
        // m_waitMutex is held during this call, and a closed connection runs the error handler
        // right inside it. The handlers may therefore take m_applyingMutex but never m_waitMutex.
        m_connectionToService->applyProfileAtURL(
            url, display,
            [this, display](bool ok) {
                if (!ok)
                    qWarning("Error in ProfilApplicator bypass.");
                _serviceAnswered(ok ? QString()
                                    : QVLocalizedString("The profile service refused to set the displays' color "
                                                        "profiles. A service of another Tenebrix Pro installation "
                                                        "may be running. The effect still shows on the displays."));
                _doneApplyingProfileURLToDisplay(display);
            },
            [this, display](const QString &error) {
                qWarning("Failed to get proxy to ProfilApplicator bypass: %s.", qUtf8Printable(error));
                _serviceAnswered(QVLocalizedString("The profile service cannot be reached (%1). The effect still "
                                                   "shows on the displays.")
                                     .arg(error));
                _doneApplyingProfileURLToDisplay(display);
            });

        // Still under the lock taken before the send, so a newer request for this display cannot
        // have slipped in and be erased unsent.
        m_pendingProfileURLs->erase(next);
        // Waiting at quit watches for the end of what may be sent.
        m_waitCondition.notify_all();
        if (nextToSendLocked(sendOurs) == m_pendingProfileURLs->end())
            more = false;
        // Unlocked for the pause so that the main thread can add requests meanwhile. The pause
        // also follows the last item, which keeps the next queued run a second away from this
        // send.
        lock.unlock();
        m_pause(1.0);
    }
    if (resumed)
        m_connectionToService->suspend();
}

void TXProfileManager::_beganApplyingProfileURL(const std::optional<QUrl> &url, TXDisplayID display)
{
    {
        std::lock_guard lock(m_applyingMutex);
        m_applying[display] = url;
    }
    m_applyingCondition.notify_all();
}

void TXProfileManager::_doneApplyingProfileURLToDisplay(TXDisplayID display)
{
    {
        std::lock_guard lock(m_applyingMutex);
        m_applying.erase(display);
    }
    m_applyingCondition.notify_all();
}

bool TXProfileManager::waitUntilNoPendingProfile(std::optional<std::chrono::milliseconds> limit)
{
    using namespace std::chrono;
    const bool sendOurs = m_applyEnabled;
    applyPendingProfiles();
    // Two requests pending and one unanswered make 3, so the default limit is 5000 + 2000 * 3 =
    // 11000 ms.
    size_t outstanding = 0;
    {
        std::lock_guard lock(m_waitMutex);
        if (m_pendingProfileURLs) {
            for (const auto &[display, item] : *m_pendingProfileURLs)
                outstanding += (sendOurs || item.restoring) ? 1 : 0;
        }
    }
    {
        std::lock_guard lock(m_applyingMutex);
        outstanding += m_applying.size();
    }
    // A request takes its second on the queue and a round trip to the service.
    const milliseconds allowed = limit ? *limit : milliseconds(5000 + 2000 * static_cast<long>(outstanding));
    // One deadline serves both waits, so together they stay within the limit.
    const auto deadline = steady_clock::now() + allowed;

    bool done;
    {
        std::unique_lock lock(m_waitMutex);
        // With applying off our own profiles stay pending and are not waited for.
        done = m_waitCondition.wait_until(lock, deadline, [this, sendOurs] {
            // A writing marker ends this wait as well, since nothing can be sent until its
            // location arrives.
            return !m_pendingProfileURLs || m_pendingProfileURLs->empty() || hasWritingMarkerLocked()
                || nextToSendLocked(sendOurs) == m_pendingProfileURLs->end();
        });
    }
    // Pending first, then unanswered: a run enters a request in m_applying before erasing it from
    // the pending map, so it cannot be missed between the two waits.
    if (done) {
        std::unique_lock lock(m_applyingMutex);
        done = m_applyingCondition.wait_until(lock, deadline, [this] { return m_applying.empty(); });
    }
    if (!done)
        qWarning("Gave up waiting for the profile applicator after %lld ms.",
                 static_cast<long long>(allowed.count()));
    return done;
}

void TXProfileManager::shutDown()
{
    {
        std::lock_guard lock(m_waitMutex);
        // Set before close(), and under the lock, so a send in progress finishes first and no run
        // starts another on the closed connection.
        m_shutDown = true;
    }
    // A run still pausing sees the flag when it wakes and sends nothing more.
    m_connectionToService->close();
}
