#include "Ctl/CtlCommand.h"

#include <iostream>

namespace {
const CtlCommandRegistration registration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    CLI::App *command = app.add_subcommand("version", "Print the version");
    run = [] {
        std::cout << "tenebrixctl " << TENEBRIX_VERSION << std::endl;
        return static_cast<int>(CtlExitOK);
    };
    return command;
}}};
} // namespace
