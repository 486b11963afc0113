#include "ProfileApplicator/TXProfileApplicator.h"

#include "ProfileApplicator/TXOriginalProfiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

TXProfileApplicator::TXProfileApplicator(TXDisplayServer *server, TXApplicatorPolicy policy, QObject *parent)
    : QObject(parent), m_server(server), m_policy(std::move(policy))
{
}

bool TXProfileApplicator::callerAllowed(const char *method)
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
    else if (m_policy.allowsCaller(uid.value(), static_cast<pid_t>(pid.value()), &reason))
        return true;
    qWarning("Refused %s from %s: %s", method, qUtf8Printable(caller), qUtf8Printable(reason));
    return false;
}

bool TXProfileApplicator::applyProfileAtURL(const QString &url, uint display)
{
    Q_EMIT called();
    if (!callerAllowed("applyProfileAtURL"))
        return false;
    std::optional<QByteArray> profile;
    QString reason;
    if (!m_policy.readRequestedProfile(url, &profile, &reason)) {
        qWarning("Refused applyProfileAtURL for screen %u: %s", display, qUtf8Printable(reason));
        return false;
    }
    return apply(profile, display);
}

bool TXProfileApplicator::apply(const std::optional<QByteArray> &profile, TXDisplayID display)
{
    m_server->hideCursor();
    m_server->showCursor();
    if (m_server->displayUUID(display).isNull()) {
        qWarning("Failed to apply profile: CGDisplayCreateUUIDFromDisplayID returned nil for screen %u", display);
        return false;
    }
    // The display's own profile is remembered before ours goes on, and is what goes back.
    TXOriginalProfiles originals(TXOriginalProfiles::folderBesideProfilesFolder(m_policy.profilesFolder()));
    QString reason;
    const bool ok = profile ? originals.setOurProfile(*m_server, display, *profile, &reason)
                            : originals.giveBack(*m_server, display, &reason);
    if (!ok) {
        qWarning("Failed to apply profile: ColorSyncDeviceSetCustomProfiles error: %s for screen %u",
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
