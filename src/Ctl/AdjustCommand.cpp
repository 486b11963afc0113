// tenebrixctl adjust: the adjustment hot keys, run in the running application, for compositor key
// bindings and scripts.
#include "Ctl/CtlApplication.h"
#include "Ctl/CtlCommand.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

namespace {

// The names the application's control interface takes, in the hot keys' order.
const char *const kAdjustments[] = {"dim-darker", "dim-brighter", "tint-less", "tint-more", "hue-left",
                                    "hue-right",  "invert",       "overexposure", "hdtv",  "cycle"};

// Joins the names for the help and error texts. The separator depends on whether the list is still
// empty, so "dim-darker" goes in bare and the next step gives "dim-darker, dim-brighter".
std::string adjustmentList()
{
    std::string list;
    for (const char *name : kAdjustments)
        list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

const CtlCommandRegistration registration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    CLI::App *command = app.add_subcommand(
        "adjust", "Run an adjustment hot key's action in the running application, overlay included: " +
                      adjustmentList());
    // Parsing fills this string after the lambda has returned, and run reads it later still; the
    // shared pointer captured by run keeps it alive until then.
    auto adjustment = std::make_shared<std::string>();
    command->add_option("ADJUSTMENT", *adjustment, "What to do: " + adjustmentList())
        ->required()
        ->check(CLI::Validator(
            [](std::string &name) -> std::string {
                // Comparing a std::string with each entry compares characters, not pointers, so
                // the match is exact and case-sensitive. An empty result tells CLI11 that the
                // value is accepted.
                if (std::find_if(std::begin(kAdjustments), std::end(kAdjustments),
                                 [&](const char *known) { return name == known; }) != std::end(kAdjustments))
                    return {};
                return "'" + name + "' is no adjustment; choose one of " + adjustmentList();
            },
            ""));
    run = [adjustment] {
        const QDBusMessage reply = ctlCallApplication(QStringLiteral("Adjust"), {QString::fromStdString(*adjustment)});
        // value(0) yields an invalid QVariant when the reply carries no arguments, and that
        // converts to an empty string, so a bare reply and an empty answer both end in failure.
        if (reply.arguments().value(0).toString().isEmpty()) {
            ctlError("no effect is on, so there is nothing to adjust");
            return static_cast<int>(CtlExitFailure);
        }
        return static_cast<int>(CtlExitOK);
    };
    return command;
}}};

} // namespace
