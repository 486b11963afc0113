// Commands that control the running application: list, toggle, activate, deactivate, on, off,
// status, quit.
#include "Ctl/CtlApplication.h"
#include "Ctl/CtlCommand.h"

#include <QDBusArgument>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace {

// One entry of the application's effect list. The fields stand in the order in which listEffects()
// reads them from the reply.
struct EffectState
{
    QString identifier;
    QString name;
    int state = 0;
};

// Only 1 and 0 have words of their own; every other value, say 2 or -1, reads as "mixed".
const char *stateWord(int state)
{
    switch (state) {
    case 1: return "on";
    case 0: return "off";
    default: return "mixed";
    }
}

// Fetches the effects and unpacks the D-Bus array into plain structs. The shape of the reply is
// checked before anything is read, so a mismatch throws instead of giving half-filled entries. An
// empty array gives an empty vector.
std::vector<EffectState> listEffects()
{
    const QDBusMessage reply = ctlCallApplication(QStringLiteral("ListEffects"));
    // The size test must come first, because first() may not be called on an empty list. Qt hands
    // over an array of structures still packed, as a QDBusArgument.
    if (reply.arguments().size() != 1 || !reply.arguments().first().canConvert<QDBusArgument>())
        throw std::runtime_error("Tenebrix Pro answered with something other than a list of effects");
    const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
    // An array of structures, each with two strings and a 32-bit integer. Extraction itself throws
    // nothing on a wrong type, so the signature has to be compared here.
    if (argument.currentSignature() != QLatin1String("a(ssi)"))
        throw std::runtime_error("Tenebrix Pro answered with something other than a list of effects");
    std::vector<EffectState> effects;
    argument.beginArray();
    // Between beginArray() and endArray(), atEnd() speaks of the array; each structure must be
    // closed before it is asked again.
    while (!argument.atEnd()) {
        EffectState effect;
        argument.beginStructure();
        argument >> effect.identifier >> effect.name >> effect.state;
        argument.endStructure();
        effects.push_back(effect);
    }
    argument.endArray();
    return effects;
}

// Fetches the list before printing, so a failed call leaves standard output empty. Any format but
// "json" prints the text table.
int printList(const std::string &format)
{
    const std::vector<EffectState> effects = listEffects();
    if (format == "json") {
        // Created explicitly as an array, so that no effects print as [] and not as null. The
        // ordered type keeps the keys as written below.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const EffectState &effect : effects) {
            list.push_back({{"identifier", effect.identifier.toStdString()},
                            {"name", effect.name.toStdString()},
                            {"state", effect.state},
                            {"stateName", stateWord(effect.state)}});
        }
        std::cout << list.dump(2) << std::endl;
        return CtlExitOK;
    }
    // Five columns fit "mixed", the longest state word. The widths are minimums: a longer
    // identifier is printed whole and pushes the name to the right.
    std::printf("%-5s  %-36s  %s\n", "STATE", "IDENTIFIER", "NAME");
    for (const EffectState &effect : effects) {
        // The temporary byte arrays from toUtf8() live until the end of this statement, so their
        // pointers stay valid for printf.
        std::printf("%-5s  %-36s  %s\n", stateWord(effect.state), effect.identifier.toUtf8().constData(),
                    effect.name.toUtf8().constData());
    }
    return CtlExitOK;
}

// Makes two calls. The first throws when the application is absent, so the line saying that it
// runs is printed only after a reply; the second can still fail once that line is out.
int printStatus()
{
    const QDBusMessage reply = ctlCallApplication(QStringLiteral("IsEffectActive"));
    const bool active = !reply.arguments().isEmpty() && reply.arguments().first().toBool();
    std::cout << "Tenebrix Pro is running; effects are " << (active ? "on" : "off") << "." << std::endl;
    for (const EffectState &effect : listEffects()) {
        // Tests against 0 rather than for 1, so mixed effects are listed too.
        if (effect.state != 0)
            std::cout << "  " << stateWord(effect.state) << ": " << effect.name.toStdString() << std::endl;
    }
    return CtlExitOK;
}

// A command that names one effect and makes one call.
void addEffectCommand(CLI::App &app, std::function<int()> &run, CLI::App **command, const char *name,
                      const char *help, const char *method)
{
    auto effect = std::make_shared<std::string>();
    *command = app.add_subcommand(name, help);
    (*command)->add_option("NAME", *effect, "The effect's name or identifier")->required();
    // Keeps the method name as a bare pointer, so callers must pass text that outlives run, as
    // string literals do. The reply is dropped: a failed call arrives as an exception, and
    // returning at all means success.
    run = [effect, method] {
        ctlCallApplication(QString::fromLatin1(method), {QString::fromStdString(*effect)});
        return static_cast<int>(CtlExitOK);
    };
}

// "text" stands when the option is not given, and the check rejects other words during parsing, so
// printList() sees one of the two.
const CtlCommandRegistration listRegistration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    auto format = std::make_shared<std::string>("text");
    CLI::App *command = app.add_subcommand("list", "List the running application's effects and their states");
    command->add_option("--format", *format, "Output format")->check(CLI::IsMember({"text", "json"}));
    run = [format] { return printList(*format); };
    return command;
}}};

// The helper sets both run and the command pointer before it returns, so the null never gets out.
const CtlCommandRegistration toggleRegistration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    CLI::App *command = nullptr;
    addEffectCommand(app, run, &command, "toggle", "Switch an effect of the running application on or off",
                     "ToggleEffect");
    return command;
}}};

const CtlCommandRegistration activateRegistration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    CLI::App *command = nullptr;
    addEffectCommand(app, run, &command, "activate", "Switch an effect of the running application on",
                     "ActivateEffect");
    return command;
}}};

const CtlCommandRegistration deactivateRegistration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    CLI::App *command = nullptr;
    addEffectCommand(app, run, &command, "deactivate", "Switch an effect of the running application off",
                     "DeactivateEffect");
    return command;
}}};

// Shares its method with "off"; only the boolean differs. The braces make a list of one QVariant,
// sent as a D-Bus boolean.
const CtlCommandRegistration onRegistration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    CLI::App *command = app.add_subcommand("on", "Turn the running application's effects on (remembered)");
    run = [] {
        ctlCallApplication(QStringLiteral("SetEffectActive"), {true});
        return static_cast<int>(CtlExitOK);
    };
    return command;
}}};

const CtlCommandRegistration offRegistration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    CLI::App *command = app.add_subcommand("off", "Turn the running application's effects off (remembered)");
    run = [] {
        ctlCallApplication(QStringLiteral("SetEffectActive"), {false});
        return static_cast<int>(CtlExitOK);
    };
    return command;
}}};

const CtlCommandRegistration statusRegistration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    CLI::App *command = app.add_subcommand(
        "status", "Say whether Tenebrix Pro runs, whether its effects are on, and which effects are on");
    run = [] { return printStatus(); };
    return command;
}}};

// Succeeds as soon as the call is answered and does not wait for the application's process to end.
const CtlCommandRegistration quitRegistration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    CLI::App *command = app.add_subcommand("quit", "Quit the running application; it restores every display");
    run = [] {
        ctlCallApplication(QStringLiteral("Quit"));
        return static_cast<int>(CtlExitOK);
    };
    return command;
}}};

} // namespace
