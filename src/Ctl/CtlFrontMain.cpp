// tenebrixctl: the front. It parses every command line, answers help, usage mistakes and the
// commands that drive the running application itself, without Qt, since compositor key bindings
// run those at the keyboard's repeat rate; everything else is run by the engine.
#include "Ctl/CtlCommandLine.h"
#include "Ctl/CtlFrontControl.h"
#include "Ctl/CtlFrontEngine.h"

int main(int argc, char **argv)
{
    CtlCommandLine commandLine;
    if (const std::optional<int> status = commandLine.parse(argc, argv))
        return *status;
    if (ctlFrontRuns(commandLine.arguments()))
        return ctlFrontRun(commandLine.arguments());
    return ctlHandOffToEngine(argv);
}
