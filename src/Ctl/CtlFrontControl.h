#pragma once

#include "Ctl/CtlArguments.h"

// The commands the front runs itself: those that drive the running application over its control
// interface (list, toggle, activate, deactivate, on, off, status, quit, adjust) and version.

// Whether the front runs the chosen command; every other goes to the engine.
bool ctlFrontRuns(const CtlArguments &arguments);

// Runs it and answers the exit status; failures are said on stderr.
int ctlFrontRun(const CtlArguments &arguments);
