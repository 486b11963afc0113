/*
 * Supplies the version line that the version command and main's --version flag both print, and
 * registers that command with its own setup function.
 */
#include "Ctl/CtlCommand.h"

#include <iostream>

std::string ctlVersionLine()
{
    return std::string("tenebrixctl ") + TENEBRIX_VERSION;
}

namespace {
const CtlCommandRegistration registration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    CLI::App *command = app.add_subcommand("version", "Print the version");
    run = [] {
        std::cout << ctlVersionLine() << std::endl;
        return static_cast<int>(CtlExitOK);
    };
    return command;
}}};
} // namespace
