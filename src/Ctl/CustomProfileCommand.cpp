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

const CtlCommandRegistration registration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    CLI::App *command = app.add_subcommand(
        "custom-profile", "Set or remove a display's custom colour profile through the profile applicator");
    command->require_subcommand(1);

    struct Options
    {
        std::string file;
        std::string display;
    };
    auto options = std::make_shared<Options>();

    CLI::App *set = command->add_subcommand(
        "set", "Make a profile file from Tenebrix Pro's profiles folder the display's custom profile");
    set->add_option("FILE", options->file, "ICC profile file")->required();
    set->add_option("--display", options->display, "Display ID (decimal or 0x hexadecimal)")->required();

    CLI::App *remove = command->add_subcommand(
        "remove", "Remove the display's custom profile, giving it back its own (also after a crash)");
    remove->add_option("--display", options->display, "Display ID (decimal or 0x hexadecimal)")->required();

    run = [options, set] {
        if (set->parsed()) {
            const QString path = QFileInfo(QString::fromStdString(options->file)).absoluteFilePath();
            return applyThroughService(QUrl::fromLocalFile(path), options->display);
        }
        return applyThroughService(std::nullopt, options->display);
    };
    return command;
}}};

} // namespace
