#include "ProfileApplicator/TXProfileApplicator.h"

#include "ProfileApplicator/TXOriginalProfiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

TXProfileApplicator::TXProfileApplicator(TXDisplayServer *server, TXApplicatorPolicy policy, QObject *parent)
    : QObject(parent), m_server(server), m_policy(std::move(policy))
{
}

bool TXProfileApplicator::callerAllowed(const char *method, TXCallerEnvironment *environment)
{
    if (!calledFromDBus())
        return true;
    const QString caller = message().service();
    QDBusConnectionInterface *bus = connection().interface();
    const QDBusReply<uint> uid = bus->serviceUid(caller);
    const QDBusReply<uint> pid = bus->servicePid(caller);
    QString reason;
    if (!uid.isValid() || !pid.isValid())
        reason = QStringLiteral("the bus cannot say who %1 is").arg(caller);
    else if (m_policy.allowsCaller(uid.value(), static_cast<pid_t>(pid.value()), &reason, environment))
        return true;
    qWarning("Refused %s from %s: %s", method, qUtf8Printable(caller), qUtf8Printable(reason));
    return false;
}

bool TXProfileApplicator::applyProfileAtURL(const QString &url, uint display)
{
    Q_EMIT called();
    // Over the bus, the caller's own folder and display server: the service was started with the
    // environment of whoever started the bus, which need not be the caller's.
    const bool overBus = calledFromDBus();
    TXCallerEnvironment caller;
    if (!callerAllowed("applyProfileAtURL", overBus ? &caller : nullptr))
        return false;
    const QString &profilesFolder = overBus ? caller.profilesFolder : m_policy.profilesFolder();
    std::optional<QByteArray> profile;
    QString reason;
    if (!m_policy.readRequestedProfile(url, profilesFolder, &profile, &reason)) {
        qWarning("Refused applyProfileAtURL for screen %u: %s", display, qUtf8Printable(reason));
        return false;
    }
    TXDisplayServer *server = m_server;
    if (overBus && m_serverSource) {
        server = m_serverSource(caller, &reason);
        if (!server) {
            qWarning("Failed to apply profile to screen %u: %s", display, qUtf8Printable(reason));
            return false;
        }
    }
    return apply(server, profilesFolder, profile, display);
}

bool TXProfileApplicator::apply(const std::optional<QByteArray> &profile, TXDisplayID display)
{
    return apply(m_server, m_policy.profilesFolder(), profile, display);
}

bool TXProfileApplicator::apply(TXDisplayServer *server, const QString &profilesFolder,
                                const std::optional<QByteArray> &profile, TXDisplayID display)
{
    if (!server) {
        qWarning("Failed to apply profile to screen %u: no display server", display);
        return false;
    }
    server->hideCursor();
    server->showCursor();
    // Ours must come off a display that is gone as well (unplugged before the quit): only a
    // profile going on needs the display there.
    if (profile && server->displayUUID(display).isNull()) {
        qWarning("Failed to apply profile: screen %u has no identifier", display);
        return false;
    }
    // The display's own profile is remembered before ours goes on, and is what goes back. It is kept
    // beside the profiles folder of whoever asks, like the profiles themselves.
    TXOriginalProfiles originals(TXOriginalProfiles::folderBesideProfilesFolder(profilesFolder));
    QString reason;
    const bool ok = profile ? originals.setOurProfile(*server, display, *profile, &reason)
                            : originals.giveBack(*server, display, &reason);
    if (!ok) {
        qWarning("Failed to apply profile: %s for screen %u",
                 qUtf8Printable(reason), display);
    }
    return ok;
}

void TXProfileApplicator::terminate()
{
    Q_EMIT called();
    if (!callerAllowed("terminate")) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only Tenebrix Pro may stop this service."));
        return;
    }
    Q_EMIT terminateRequested();
}
