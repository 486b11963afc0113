#pragma once

#include "Displays/TXDisplayServer.h"
#include "ProfileApplicator/TXApplicatorPolicy.h"

#include <QDBusContext>
#include <QObject>

// The object the service exports on the session bus. Each call is checked (caller, then location)
// and handled to completion on the main thread; nothing is kept between calls.
class TXProfileApplicator : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tenebrix.Tenebrix.ProfileApplicatorProtocol")

public:
    TXProfileApplicator(TXDisplayServer *server, TXApplicatorPolicy policy, QObject *parent = nullptr);

    // Makes the profile the display's custom profile; none gives the display back the profile it
    // had before ours (see TXOriginalProfiles).
    bool apply(const std::optional<QByteArray> &profile, TXDisplayID display);

public Q_SLOTS:
    // The empty string stands for the null value: remove the display's custom profile.
    Q_SCRIPTABLE bool applyProfileAtURL(const QString &url, uint display);
    Q_SCRIPTABLE void terminate();

Q_SIGNALS:
    // Every call, answered or refused; the service stays up while it is used.
    void called();
    void terminateRequested();

private:
    bool callerAllowed(const char *method);

    TXDisplayServer *m_server;
    TXApplicatorPolicy m_policy;
};
