/*
 * Sets or removes a display's custom profile by asking the profile applicator service over the
 * session bus; nothing is changed in this process. Both forms of the command end in the same
 * blocking call, with a file URL to set a profile and no URL otherwise.
 */
#include "Ctl/CtlCommand.h"
#include "Ctl/CtlDisplays.h"

#include "ProfileManager/TXDBusProfileApplicatorConnection.h"

#include <QDBusConnection>
#include <QDBusReply>
#include <QFileInfo>

#include <iostream>

namespace {

// One request to the profile applicator service, waiting for its answer.
int applyThroughService(const std::optional<QUrl> &url, const std::string &displayText)
{
    // The display ID is parsed before the bus is touched, so a mistyped one is a usage error even
    // without a session bus.
    const std::optional<TXDisplayID> chosen = ctlParseDisplayID(displayText);
    if (!chosen) {
        ctlError("not a display ID: " + displayText);
        return CtlExitUsage;
    }
    const TXDisplayID display = *chosen;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        ctlError("no session bus: " + bus.lastError().message().toStdString());
        return CtlExitFailure;
    }
    const QDBusReply<bool> reply = bus.call(
        TXDBusProfileApplicatorConnection::requestMessage(
            QString::fromLatin1(TXProfileApplicatorProtocol::ServiceName), url, display),
        QDBus::Block, TXDBusProfileApplicatorConnection::CallTimeoutMilliseconds);
    // An invalid reply means that no usable answer came, a timeout included; a valid `false`,
    // handled below, is the service's own refusal.
    if (!reply.isValid()) {
        ctlError("the profile applicator cannot be reached: " + reply.error().message().toStdString());
        return CtlExitFailure;
    }
    if (!reply.value()) {
        ctlError("the profile applicator did not change display " + displayText
                 + " (its log says why; it takes only profiles in Tenebrix Pro's profiles folder)");
        return CtlExitFailure;
    }
    return CtlExitOK;
}

const CtlCommandRegistration customProfileRegistration{{"custom-profile", [](const CtlArguments &arguments) {
    const CtlArguments::CustomProfile &options = arguments.customProfile;
    if (arguments.command.at(1) == "set") {
        // Made absolute here, because the service is another process and could not resolve a path
        // relative to this one's working directory.
        const QString path = QFileInfo(QString::fromStdString(options.file)).absoluteFilePath();
        return applyThroughService(QUrl::fromLocalFile(path), options.display);
    }
    return applyThroughService(std::nullopt, options.display);
}}};

} // namespace
