#pragma once

#include <string>

// tenebrixctl's engine: the program that runs every command the front does not (its Qt half),
// kept apart so that the control commands start without loading Qt. Installed in the package's
// private folder; in the build it lies beside tenebrixctl.

// Where the engine of this tenebrixctl lies; where it should lie when it is missing.
std::string ctlEnginePath();

// Runs the engine in this process with the same arguments, so that its output, exit status and
// signals are the command's. Answers only when it cannot be started (said on stderr).
int ctlHandOffToEngine(char **argv);
