#include "ProfileManager/TXProfileManager.h"

#include "ProfileManager/TXDBusProfileApplicatorConnection.h"

#include <QtGlobal>

#include <chrono>
#include <thread>

namespace {
TXProfileManager *g_installed = nullptr;
} // namespace

TXProfileManager &TXProfileManager::sharedProfileManager()
{
    if (g_installed)
        return *g_installed;
    // Lives until the process ends: requests may still be in flight at exit.
    static TXProfileManager *shared = new TXProfileManager();
    return *shared;
}

void TXProfileManager::setShared(TXProfileManager *manager)
{
    g_installed = manager;
}

TXProfileManager::TXProfileManager()
    : TXProfileManager(std::make_unique<TXDBusProfileApplicatorConnection>(),
                       std::make_unique<TXSerialQueue>(QStringLiteral("ProfileApplyQueue")),
                       [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); })
{
}

TXProfileManager::TXProfileManager(std::unique_ptr<TXProfileApplicatorConnection> connection,
                                   std::unique_ptr<TXTaskQueue> applyQueue, Pause pause)
    : m_connectionToService(std::move(connection)), m_applyProfileQueue(std::move(applyQueue)),
      m_pause(std::move(pause))
{
}

TXProfileManager::~TXProfileManager()
{
    // The queue first (a run uses the connection), then the connection (its handlers use us).
    m_applyProfileQueue.reset();
    m_connectionToService.reset();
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

void TXProfileManager::waitProfileURLForScreen(TXDisplayID screen)
{
    std::lock_guard lock(m_waitMutex);
    if (!m_pendingProfileURLs)
        m_pendingProfileURLs.emplace();
    (*m_pendingProfileURLs)[screen] = PendingItem{true, std::nullopt};
}

void TXProfileManager::setProfileURL(const std::optional<QUrl> &url, TXDisplayID screen)
{
    int count;
    {
        std::lock_guard lock(m_waitMutex);
        if (!m_pendingProfileURLs)
            m_pendingProfileURLs.emplace();
        (*m_pendingProfileURLs)[screen] = PendingItem{false, url};
        count = m_updateCount;
    }
    if (count == 0)
        applyPendingProfiles();
}

bool TXProfileManager::hasWritingMarkerLocked() const
{
    for (const auto &[display, item] : *m_pendingProfileURLs) {
        if (item.writing)
            return true;
    }
    return false;
}

void TXProfileManager::applyPendingProfiles()
{
    if (!m_applyEnabled)
        return;
    {
        std::lock_guard lock(m_waitMutex);
        if (!m_pendingProfileURLs || hasWritingMarkerLocked())
            return;
    }
    m_applyProfileQueue->async([this] { applyRun(); });
}

void TXProfileManager::applyRun()
{
    bool more = true;
    bool resumed = false;
    while (more) {
        std::unique_lock lock(m_waitMutex);
        // An open bulk update or a profile still being written ends the run; endUpdate or the
        // write's location starts the next one.
        if (m_updateCount != 0 || !m_pendingProfileURLs || hasWritingMarkerLocked()
            || m_pendingProfileURLs->empty())
            break;
        auto first = m_pendingProfileURLs->begin();
        const TXDisplayID display = first->first;
        const std::optional<QUrl> url = first->second.url;

        _beganApplyingProfileURL(url, display);
        if (!resumed) {
            m_connectionToService->resume();
            resumed = true;
        }
        m_connectionToService->applyProfileAtURL(
            url, display,
            [this, display](bool ok) {
                if (!ok)
                    qWarning("Error in ProfilApplicator bypass.");
                _doneApplyingProfileURLToDisplay(display);
            },
            [this, display](const QString &error) {
                qWarning("Failed to get proxy to ProfilApplicator bypass: %s.", qUtf8Printable(error));
                _doneApplyingProfileURLToDisplay(display);
            });

        m_pendingProfileURLs->erase(first);
        if (m_pendingProfileURLs->empty()) {
            more = false;
            m_waitCondition.notify_all();
        }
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

void TXProfileManager::waitUntilNoPendingProfile()
{
    if (!m_applyEnabled)
        return;
    applyPendingProfiles();
    {
        std::unique_lock lock(m_waitMutex);
        m_waitCondition.wait(lock, [this] { return !m_pendingProfileURLs || m_pendingProfileURLs->empty(); });
    }
    std::unique_lock lock(m_applyingMutex);
    m_applyingCondition.wait(lock, [this] { return m_applying.empty(); });
}
