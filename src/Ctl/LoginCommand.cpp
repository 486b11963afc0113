#include "Ctl/CtlCommand.h"

#include "LoginItem/TXLoginItem.h"

#include <memory>
#include <string>

namespace {
const CtlCommandRegistration registration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    CLI::App *command = app.add_subcommand(
        "login", "Launch at login: switch it on or off, or show whether it is on (prints \"on\" or \"off\")");
    auto state = std::make_shared<std::string>();
    command->add_option("state", *state, "on, off or status")
        ->required()
        ->check(CLI::IsMember({"on", "off", "status"}));
    run = [state] {
        if (*state == "status")
            return ctlWriteOutput(TXLoginItemIsEnabled() ? "on\n" : "off\n", "the state");
        const bool enable = *state == "on";
        QString error;
        if (!TXLoginItemSetEnabled(enable, TXLoginItemLauncherPath(), &error)) {
            ctlError("cannot switch launch at login " + *state + ": " + error.toStdString());
            return static_cast<int>(CtlExitFailure);
        }
        return static_cast<int>(CtlExitOK);
    };
    return command;
}}};
} // namespace
