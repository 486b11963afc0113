/*
 * Runs the control commands by name: a table pairs each command with a function that turns its
 * arguments into an exit status. Most entries open a session bus connection, call the running
 * application and either print what the reply holds or only report success. Reading helpers turn
 * replies into the structures that the report functions format. Failures travel as exceptions up
 * to a single handler, which prints them and answers with a failure status.
 */
#include "Ctl/CtlFrontControl.h"

#include "Ctl/CtlCommandLine.h"
#include "Ctl/CtlFrontBus.h"
#include "Ctl/CtlFrontReport.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

// Throws on negative sd-bus results only. Zero passes, because the list loops need it to see the
// end of an array. The text in what completes the sentence, so it has to be a noun phrase.
void readFailed(int result, const char *what)
{
    if (result < 0)
        throw std::runtime_error(std::string("Tenebrix Pro answered with something other than ") + what);
}

std::vector<CtlEffectState> listEffects(CtlFrontBus &bus)
{
    // The strings read below point into this message, so it has to outlive their use.
    const CtlFrontBus::Message reply = bus.call("ListEffects");
    const char *what = "a list of effects";
    readFailed(sd_bus_message_enter_container(reply.get(), 'a', "(ssis)"), what);
    std::vector<CtlEffectState> effects;
    for (;;) {
        const char *identifier = nullptr;
        const char *name = nullptr;
        int state = 0;
        const char *hotKey = nullptr;
        const int result = sd_bus_message_read(reply.get(), "(ssis)", &identifier, &name, &state, &hotKey);
        readFailed(result, what);
        // Zero means the array has no more entries; an empty list ends here on the first pass.
        if (result == 0)
            break;
        effects.push_back({identifier, name, state, hotKey});
    }
    readFailed(sd_bus_message_exit_container(reply.get()), what);
    return effects;
}

// Reads the array first and then the two strings that follow it in the same reply, so the order of
// the reads must match the reply's signature, a(usss)ss.
CtlDisplayReport listDisplays(CtlFrontBus &bus)
{
    const CtlFrontBus::Message reply = bus.call("Displays");
    const char *what = "a list of displays";
    readFailed(sd_bus_message_enter_container(reply.get(), 'a', "(usss)"), what);
    CtlDisplayReport report;
    for (;;) {
        std::uint32_t id = 0;
        const char *name = nullptr;
        const char *effect = nullptr;
        const char *refusal = nullptr;
        const int result = sd_bus_message_read(reply.get(), "(usss)", &id, &name, &effect, &refusal);
        readFailed(result, what);
        if (result == 0)
            break;
        report.displays.push_back({id, name, effect, refusal});
    }
    // The array has to be left before the strings after it can be read.
    readFailed(sd_bus_message_exit_container(reply.get()), what);
    const char *backEnd = nullptr;
    const char *emptyReason = nullptr;
    readFailed(sd_bus_message_read(reply.get(), "ss", &backEnd, &emptyReason), what);
    report.backEnd = backEnd;
    report.emptyReason = emptyReason;
    return report;
}

bool effectsActive(CtlFrontBus &bus)
{
    const CtlFrontBus::Message reply = bus.call("IsEffectActive");
    // sd-bus stores a "b" value as an int, so a bool variable here would be too small for the
    // write.
    int active = 0;
    readFailed(sd_bus_message_read(reply.get(), "b", &active), "true or false");
    return active != 0;
}

int callWithEffect(const char *method, const std::string &effect)
{
    CtlFrontBus bus;
    // The reply carries nothing needed here, but call waits for it and throws on failure, so the
    // next line is reached only after the application has answered.
    bus.call(method, [&](sd_bus_message *m) { return sd_bus_message_append(m, "s", effect.c_str()); });
    return CtlExitOK;
}

int setEffectActive(bool active)
{
    CtlFrontBus bus;
    bus.call("SetEffectActive", [&](sd_bus_message *m) { return sd_bus_message_append(m, "b", int(active)); });
    return CtlExitOK;
}

int adjust(const std::string &adjustment)
{
    CtlFrontBus bus;
    const CtlFrontBus::Message reply =
        bus.call("Adjust", [&](sd_bus_message *m) { return sd_bus_message_append(m, "s", adjustment.c_str()); });
    const char *acted = nullptr;
    readFailed(sd_bus_message_read(reply.get(), "s", &acted), "the identifier of an effect");
    // An empty identifier is a successful reply saying that no effect was adjusted; it still ends
    // with status 1, so that scripts can tell.
    if (!acted || !*acted) {
        ctlError("no effect is on, so there is nothing to adjust");
        return CtlExitFailure;
    }
    return CtlExitOK;
}

struct FrontCommand
{
    const char *name;
    int (*run)(const CtlArguments &arguments);
};

// Being listed here is what makes the front run a command, since ctlFrontRuns searches this table.
// An entry without a CtlFrontBus, such as version, works while the application is not running.
const FrontCommand kCommands[] = {
    {"list",
     [](const CtlArguments &arguments) {
         CtlFrontBus bus;
         const std::vector<CtlEffectState> effects = listEffects(bus);
         const CtlDisplayReport displays = listDisplays(bus);
         return ctlWriteOutput(arguments.format == "json" ? ctlListJSON(effects, displays)
                                                          : ctlListText(effects, displays),
                               "the effects");
     }},
    {"status",
     [](const CtlArguments &) {
         // The three calls share one connection, and nothing is printed until all have succeeded:
         // if the last one throws, stdout stays empty.
         CtlFrontBus bus;
         CtlApplicationStatus status;
         status.effectsActive = effectsActive(bus);
         status.effects = listEffects(bus);
         status.displays = listDisplays(bus);
         return ctlWriteOutput(ctlStatusText(status), "the status");
     }},
    {"toggle", [](const CtlArguments &arguments) { return callWithEffect("ToggleEffect", arguments.effect); }},
    {"activate", [](const CtlArguments &arguments) { return callWithEffect("ActivateEffect", arguments.effect); }},
    {"deactivate", [](const CtlArguments &arguments) { return callWithEffect("DeactivateEffect", arguments.effect); }},
    {"on", [](const CtlArguments &) { return setEffectActive(true); }},
    {"off", [](const CtlArguments &) { return setEffectActive(false); }},
    {"quit",
     [](const CtlArguments &) {
         CtlFrontBus bus;
         bus.call("Quit");
         // The cast makes the lambda return int; returning CtlExit would stop it converting to the
         // type of run.
         return static_cast<int>(CtlExitOK);
     }},
    {"adjust", [](const CtlArguments &arguments) { return adjust(arguments.adjustment); }},
    {"version", [](const CtlArguments &) { return ctlWriteOutput(ctlVersionLine() + "\n", "the version"); }},
};

const FrontCommand *find(const CtlArguments &arguments)
{
    for (const FrontCommand &command : kCommands)
        if (arguments.commandName() == command.name)
            return &command;
    return nullptr;
}

} // namespace

bool ctlFrontRuns(const CtlArguments &arguments)
{
    return find(arguments) != nullptr;
}

int ctlFrontRun(const CtlArguments &arguments)
{
    const FrontCommand *command = find(arguments);
    if (!command)
        return CtlExitUsage;
    // Catches what the connection, the calls and the readers throw. With the application not
    // running, for example, bus.call throws, its message goes to stderr and the status is 1.
    try {
        return command->run(arguments);
    } catch (const std::exception &e) {
        ctlError(e.what());
        return CtlExitFailure;
    }
}
