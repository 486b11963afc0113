#pragma once

#include "ProfileManager/TXProfileApplicatorConnection.h"
#include "ProfileManager/TXTaskQueue.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

// Turns the per-display profile files into the displays' custom profiles, through the applicator
// service. Keeps at most one pending request per display, holds everything back while a bulk update
// is open or a display's profile is being written, and sends from its own queue, one request a
// second. Our own profiles go out only while applying is enabled; a display's own profile going
// back goes out in any case, so that no display keeps ours once we let go of it. Public operations
// are called on the main thread.
class TXProfileManager
{
public:
    // Posted on the main thread when serviceProblem() changes.
    static const QString ServiceProblemDidChangeNotification;

    // Waits between two requests of an apply run; runs on the apply queue with no lock held.
    using Pause = std::function<void(double seconds)>;

    static TXProfileManager &sharedProfileManager();
    // Installs another manager as the shared one (tests); nullptr goes back to the default one.
    static void setShared(TXProfileManager *manager);

    // By default: the applicator over the session bus, a serial queue "ProfileApplyQueue" and a real
    // one-second pause.
    TXProfileManager();
    TXProfileManager(std::unique_ptr<TXProfileApplicatorConnection> connection,
                     std::unique_ptr<TXTaskQueue> applyQueue, Pause pause);
    ~TXProfileManager();

    TXProfileManager(const TXProfileManager &) = delete;
    TXProfileManager &operator=(const TXProfileManager &) = delete;

    void beginUpdate();
    void endUpdate();

    bool applyEnabled() const { return m_applyEnabled; }
    void setApplyEnabled(bool enabled);

    // A profile for the display is being written: nothing is sent until its location arrives.
    void waitProfileURLForScreen(TXDisplayID screen);
    // A write given up before it ended (it carries a table the display no longer shows): its
    // marker goes, unless another request for the display has replaced it already.
    void forgetProfileWriteForScreen(TXDisplayID screen);
    // Makes the file the display's custom profile; none removes the custom profile.
    void setProfileURL(const std::optional<QUrl> &url, TXDisplayID screen);
    // Gives the display its own profile back: its base profile, or none for the one it had before
    // ours. Sent even while applying is off (still after an open bulk update and profiles being
    // written), before the requests that set our profiles.
    void setBaseProfileURL(const std::optional<QUrl> &url, TXDisplayID screen);
    void applyPendingProfiles();
    // Blocks until every request that may be sent now (with applying off: the displays' own
    // profiles going back) has been sent and answered, or until the limit has passed: a service
    // that does not answer must not hold up the quit. The default limit grows with the number of
    // requests. False when it gave up.
    bool waitUntilNoPendingProfile(std::optional<std::chrono::milliseconds> limit = std::nullopt);
    // Once the quit is done, before the Qt application goes: nothing more is sent, and no answer
    // is handled afterwards. The shared manager outlives the application, its threads must not.
    void shutDown();

    // Why the service set no profile at its last answer, for the user: it refused, or could not be
    // reached. Empty once it answered yes. Main thread.
    QString serviceProblem() const { return m_serviceProblem; }

    void _beganApplyingProfileURL(const std::optional<QUrl> &url, TXDisplayID display);
    void _doneApplyingProfileURLToDisplay(TXDisplayID display);

private:
    struct PendingItem
    {
        bool writing = false;     // the writing marker: the location will follow
        std::optional<QUrl> url;  // else the file, or none (the null value)
        bool restoring = false;   // the display's own profile going back: sent even while disabled
    };
    using PendingMap = std::map<TXDisplayID, PendingItem>;

    // A run started while applying is enabled sends everything, even when applying is turned off
    // meanwhile; one started while it is off sends only the displays' own profiles going back.
    void applyRun(bool sendOurs);
    // From any thread; takes effect on the main thread.
    void _serviceAnswered(const QString &problem);
    void setPendingItem(TXDisplayID screen, PendingItem item);
    bool hasWritingMarkerLocked() const;
    // The item to send next: a restoration first, else any when ours may go out.
    PendingMap::iterator nextToSendLocked(bool sendOurs);

    std::unique_ptr<TXProfileApplicatorConnection> m_connectionToService;
    std::unique_ptr<TXTaskQueue> m_applyProfileQueue;
    Pause m_pause;

    // Lock order: m_waitMutex before m_applyingMutex.
    std::mutex m_waitMutex;  // guards m_pendingProfileURLs and m_updateCount
    std::condition_variable m_waitCondition;
    std::optional<PendingMap> m_pendingProfileURLs;  // created on first use
    int m_updateCount = 0;

    std::mutex m_applyingMutex;  // guards m_applying
    std::condition_variable m_applyingCondition;
    std::map<TXDisplayID, std::optional<QUrl>> m_applying;  // sent, not yet answered

    bool m_applyEnabled = false;  // main thread only
    QString m_serviceProblem;     // main thread only
    std::unique_ptr<QObject> m_mainThread;  // receives the answers' outcome on the main thread
    bool m_shutDown = false;      // guarded by m_waitMutex
};
