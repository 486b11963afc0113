#pragma once

#include "Ctl/CtlArguments.h"

#include <memory>
#include <optional>
#include <string>

namespace CLI {
class App;
}

// Every command and option of tenebrixctl, its help and its usage errors. Both programs parse with
// it: the front (no Qt), which answers help, usage errors and the control commands itself, and the
// engine, which runs the rest with the same arguments.
class CtlCommandLine
{
public:
    CtlCommandLine();
    ~CtlCommandLine();
    CtlCommandLine(const CtlCommandLine &) = delete;
    CtlCommandLine &operator=(const CtlCommandLine &) = delete;

    // Parses the command line into arguments(). Help, --version and usage mistakes are answered
    // here (stdout for help and the version, stderr for mistakes); then the exit status is
    // returned, else nothing: a command is to run.
    std::optional<int> parse(int argc, char **argv);

    const CtlArguments &arguments() const { return m_arguments; }

private:
    std::unique_ptr<CLI::App> m_app;
    CtlArguments m_arguments;
};

// Exit statuses of tenebrixctl.
enum CtlExit : int {
    CtlExitOK = 0,
    CtlExitFailure = 1, // a file that cannot be read, a display that is not there, ...
    CtlExitUsage = 2,
};

// Messages for people go to stderr prefixed with the program's name.
void ctlError(const std::string &message);
// Writes a command's whole output to stdout; a failed write (a closed pipe, a full disk) is
// reported and ends the command with CtlExitFailure, else CtlExitOK.
int ctlWriteOutput(const std::string &output, const char *what);
// What `version` and --version print.
std::string ctlVersionLine();
