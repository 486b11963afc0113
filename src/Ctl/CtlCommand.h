#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

// Exit statuses of tenebrixctl.
enum CtlExit : int {
    CtlExitOK = 0,
    CtlExitFailure = 1,  // a file that cannot be read, a display that is not there, ...
    CtlExitUsage = 2,
};

// Each command lives in its own file and registers itself with a static CtlCommandRegistration:
// `setup` adds the subcommand and its options to the app, stores in `run` the function that runs
// it, and returns the subcommand.
struct CtlCommand
{
    std::function<CLI::App *(CLI::App &app, std::function<int()> &run)> setup;
};

std::vector<CtlCommand> &ctlCommands();

struct CtlCommandRegistration
{
    explicit CtlCommandRegistration(CtlCommand command) { ctlCommands().push_back(std::move(command)); }
};

// Messages for people go to stderr prefixed with the program's name.
void ctlError(const std::string &message);
// Writes a command's whole output to stdout; a failed write (a closed pipe, a full disk) is
// reported and ends the command with CtlExitFailure, else CtlExitOK.
int ctlWriteOutput(const std::string &output, const char *what);
// What `version` and --version print.
std::string ctlVersionLine();

class TXDisplayServer;
// The display server chosen with the global --display-server option (else the environment, else
// X11), opened on first use and also made TXDisplayServer::shared(). Throws std::runtime_error
// with a message for people when it cannot be opened.
TXDisplayServer &ctlDisplayServer();
// Says what would spoil the tables of ctlDisplayServer() (GNOME's Night Light), for the commands
// that show or change them.
void ctlWarnAboutDisplayServer();
