#pragma once

#include "Displays/TXDisplayServer.h"
#include "ProfileApplicator/TXApplicatorPolicy.h"

#include <QDBusContext>
#include <QObject>

#include <functional>

// The object the service exports on the session bus. Each call is checked (caller, then location)
// and handled to completion on the main thread; nothing is kept between calls.
class TXProfileApplicator : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tenebrix.Tenebrix.ProfileApplicatorProtocol")

public:
    // The display server a caller draws on, from its environment; none with *error when it cannot
    // be reached. The applicator does not own it.
    using DisplayServerSource = std::function<TXDisplayServer *(const TXCallerEnvironment &caller, QString *error)>;

    // Requests that do not come over the bus use server and the policy's own profiles folder.
    TXProfileApplicator(TXDisplayServer *server, TXApplicatorPolicy policy, QObject *parent = nullptr);
    // Requests over the bus then use the caller's profiles folder and the server this gives for it.
    void setDisplayServerSource(DisplayServerSource source) { m_serverSource = std::move(source); }

    // Makes the profile the display's custom profile; none gives the display back the profile it
    // had before ours (see TXOriginalProfiles), as remembered beside profilesFolder.
    bool apply(const std::optional<QByteArray> &profile, TXDisplayID display);
    bool apply(TXDisplayServer *server, const QString &profilesFolder, const std::optional<QByteArray> &profile,
               TXDisplayID display);

public Q_SLOTS:
    // The empty string stands for the null value: remove the display's custom profile.
    Q_SCRIPTABLE bool applyProfileAtURL(const QString &url, uint display);
    Q_SCRIPTABLE void terminate();

Q_SIGNALS:
    // Every call, answered or refused; the service stays up while it is used.
    void called();
    void terminateRequested();

private:
    bool callerAllowed(const char *method, TXCallerEnvironment *environment = nullptr);

    TXDisplayServer *m_server;
    DisplayServerSource m_serverSource;
    TXApplicatorPolicy m_policy;
};
