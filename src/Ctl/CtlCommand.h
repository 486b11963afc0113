#pragma once

#include "Ctl/CtlCommandLine.h"

#include <functional>
#include <string>
#include <vector>

// The commands the engine runs. Each lives in its own file and registers itself with a static
// CtlCommandRegistration under its first word; it finds what the command line said in the
// arguments, which the engine has parsed with CtlCommandLine as the front did.
struct CtlCommand
{
    const char *name;
    std::function<int(const CtlArguments &arguments)> run;
};

std::vector<CtlCommand> &ctlCommands();

struct CtlCommandRegistration
{
    explicit CtlCommandRegistration(CtlCommand command) { ctlCommands().push_back(std::move(command)); }
};

class TXDisplayServer;
// The display server chosen with the global --display-server option (else the environment, else
// X11), opened on first use and also made TXDisplayServer::shared(). Throws std::runtime_error
// with a message for people when it cannot be opened.
TXDisplayServer &ctlDisplayServer();
// Says what would spoil the tables of ctlDisplayServer() (GNOME's Night Light), for the commands
// that show or change them.
void ctlWarnAboutDisplayServer();
