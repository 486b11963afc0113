/*
 * Builds the tenebrixctl grammar with CLI11 and turns an argument vector into a filled
 * CtlArguments. The constructor registers the commands through helpers that bind options straight
 * to fields of m_arguments, so a successful parse leaves the values in place with no copying step.
 * The parse step then either records the chosen command words for the caller to dispatch on, or
 * prints help, the version or an error and hands back an exit code. Checks here look at the text
 * of one option at a time; no file or display is opened. The closing functions give errors, output
 * and the version line one common form.
 */
#include "Ctl/CtlCommandLine.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <iostream>

namespace {

// Refuses what does not read as a finite number ("nan", "inf", "1e999", "2x"); range checks
// alone let NaN through.
const CLI::Validator FiniteNumber(
    [](std::string &text) -> std::string {
        float value = 0;
        try {
            // stof stops quietly at the first character it cannot use and reports how far it got.
            // For "2x" it returns 2 with used at 1, short of the size 2, so the text is refused.
            std::size_t used = 0;
            value = std::stof(text, &used);
            if (used != text.size())
                return "'" + text + "' is not a number";
        } catch (const std::out_of_range &) {
            // This handler must stand before the one for std::exception, which is a base class of
            // out_of_range and would otherwise take the overflow case too.
            return "'" + text + "' is out of range";
        } catch (const std::exception &) {
            return "'" + text + "' is not a number";
        }
        // stof reads "nan" and "inf" without throwing, so they get this far and need a test of
        // their own.
        if (!std::isfinite(value))
            return "'" + text + "' is not a finite number";
        // To CLI11 an empty string from a validator means the value is accepted; other text is the
        // error message.
        return {};
    },
    "NUMBER", "finite number");

// Joins the names with ", " for help and error texts. It reads the same array the validator
// compares with, so the two agree when an adjustment is added.
std::string adjustmentList()
{
    std::string list;
    for (const char *name : CtlAdjustments)
        list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

// Binds the shared effect options to the caller's struct. CLI11 keeps references to these fields,
// so the struct must outlive the parser. The numeric ones are optionals and stay empty when not
// given, which lets a command tell "--dim 0" from no --dim at all.
void addEffectOptions(CLI::App *command, EffectOptions &options)
{
    command->add_option("--effect", options.effectFile, "Start from this effect document (XML or binary property list)");
    command->add_flag("--invert", options.invert, "Invert colours");
    command->add_flag("--overexposure", options.overexposure, "Overexpose");
    command->add_option("--dim", options.dim, "Dim level, -0.8 (darkest) to 0 (off)")->check(FiniteNumber);
    command->add_option("--tint-hue", options.tintHue, "Tint hue in degrees (wrapped to -180...180)")->check(FiniteNumber);
    command->add_option("--tint-vividness", options.tintVividness, "Tint strength, 0 (off) to 1")->check(FiniteNumber);
    command->add_flag("--hdtv", options.hdtv, "Compress output into the video range (HDTV luminance)");
}

void addDisplayOptions(CLI::App *command, CtlDisplayOptions &options, const char *help)
{
    // Without allow_extra_args(false) a vector option would also swallow the words after its first
    // value. This way each --display takes exactly one, and "--display 1 --display 0x2" collects
    // two entries. The vector stays empty when the option is absent, and the IDs are kept as text.
    command->add_option("--display", options.displays, help)->allow_extra_args(false)->type_name("ID");
}

void addFormatOption(CLI::App *command, std::string &format, const char *help)
{
    // The default is not set here: an absent option leaves the field at its initial "text".
    command->add_option("--format", format, help)->check(CLI::IsMember({"text", "json"}));
}

// --- The commands, in the order the help lists them ------------------------------------------------

void addAdjust(CLI::App &app, CtlArguments &arguments)
{
    CLI::App *command = app.add_subcommand(
        "adjust", "Run an adjustment hot key's action in the running application, overlay included: " +
                      adjustmentList());
    // The validator's own description is empty because CLI11 would print it in the help, where the
    // option's text already lists the names.
    command->add_option("ADJUSTMENT", arguments.adjustment, "What to do: " + adjustmentList())
        ->required()
        ->check(CLI::Validator(
            [](std::string &name) -> std::string {
                // The name has to match an entry exactly, in lower case and with its hyphen.
                for (const char *known : CtlAdjustments)
                    if (name == known)
                        return {};
                return "'" + name + "' is no adjustment; choose one of " + adjustmentList();
            },
            ""));
}

void addApply(CLI::App &app, CtlArguments &arguments)
{
    CtlArguments::Apply &options = arguments.apply;
    CLI::App *command = app.add_subcommand(
        "apply", "Show an effect on displays and leave it there (Tenebrix Pro must not be running)");
    command->add_flag("--hold", options.hold,
                      "Keep the effect until interrupted, then give the displays back (on Wayland the only way)");
    addEffectOptions(command, options.effect);
    addDisplayOptions(command, options.displays, "A display to change (repeatable; default: every online display)");
    // Both validators have to pass. The range includes its ends, so 3600 seconds is accepted and
    // 3601 refused. ApplyCommand.cpp asserts at compile time that this limit equals the effect
    // group's own, so the two must change together.
    command->add_option("--fade", options.fade, "Fade over this many seconds (default 0)")
        ->check(FiniteNumber & CLI::Range(0.0, CtlArguments::MaxFadeSeconds));
}

// A command of the running application that names one effect.
void addEffectCommand(CLI::App &app, CtlArguments &arguments, const char *name, const char *help)
{
    // The commands made here share the one effect field, as export does. That works because a
    // command line chooses a single command.
    app.add_subcommand(name, help)->add_option("NAME", arguments.effect, "The effect's name or identifier")->required();
}

void addControlCommands(CLI::App &app, CtlArguments &arguments)
{
    addFormatOption(app.add_subcommand("list", "List the running application's effects, their states and hot keys"),
                    arguments.format, "Output format");
    addEffectCommand(app, arguments, "toggle", "Switch an effect of the running application on or off");
    addEffectCommand(app, arguments, "activate", "Switch an effect of the running application on");
    addEffectCommand(app, arguments, "deactivate", "Switch an effect of the running application off");
    // This command and the three after it take no options of their own; the recorded command word
    // is all that the caller gets from them.
    app.add_subcommand("on", "Turn the running application's effects on (remembered)");
    app.add_subcommand("off", "Turn the running application's effects off (remembered)");
    app.add_subcommand("status",
                       "Say whether Tenebrix Pro runs, whether its effects are on, and which effects are on");
    app.add_subcommand("quit", "Quit the running application; it restores every display");
}

void addCustomProfile(CLI::App &app, CtlArguments &arguments)
{
    CtlArguments::CustomProfile &options = arguments.customProfile;
    CLI::App *command = app.add_subcommand(
        "custom-profile", "Set or remove a display's custom colour profile through the profile applicator");
    // Exactly one of the words below must follow, so the second command word is present whenever
    // this command parses. The two share the display field, and both require it.
    command->require_subcommand(1);
    CLI::App *set = command->add_subcommand(
        "set", "Make a profile file from Tenebrix Pro's profiles folder the display's custom profile");
    set->add_option("FILE", options.file, "ICC profile file")->required();
    set->add_option("--display", options.display, "Display ID (decimal or 0x hexadecimal)")->required();
    CLI::App *remove = command->add_subcommand(
        "remove", "Remove the display's custom profile, giving it back its own (also after a crash)");
    remove->add_option("--display", options.display, "Display ID (decimal or 0x hexadecimal)")->required();
}

void addDisplays(CLI::App &app, CtlArguments &arguments)
{
    addFormatOption(app.add_subcommand("displays", "List the online displays: ID, name, gamma size, UUID"),
                    arguments.format, "Output format");
}

void addEffectDocumentCommands(CLI::App &app, CtlArguments &arguments)
{
    CLI::App *exporting = app.add_subcommand("export", "Save an effect of the running application to an effect document");
    // CLI11 fills positionals in the order they are added, so NAME has to be registered before
    // FILE.
    exporting->add_option("NAME", arguments.effect, "The effect's name or identifier")->required();
    exporting->add_option("FILE", arguments.file, "The document to write (.tenebrixeffect)")->required();
    CLI::App *importing = app.add_subcommand(
        "import", "Add the effect of an effect document to the running application and switch it on; prints its identifier");
    importing->add_option("FILE", arguments.file, "The effect document (.tenebrixeffect)")->required();
}

void addGamma(CLI::App &app, CtlArguments &arguments)
{
    CLI::App *command = app.add_subcommand("gamma", "Print the gamma table a display shows now");
    command->add_option("--display", arguments.gamma.display, "The display (see 'tenebrixctl displays')")
        ->required()
        ->type_name("ID");
    addFormatOption(command, arguments.gamma.format, "Output format: text or json");
}

void addLocation(CLI::App &app, CtlArguments &arguments)
{
    CtlArguments::Location &options = arguments.location;
    CLI::App *command = app.add_subcommand("location", "Show, find or set where sunrise and sunset are computed for");
    command->require_subcommand(1);
    command->add_subcommand("show", "Print the position the sun schedules use, as JSON");
    CLI::App *search = command->add_subcommand("search", "Find places by name in the built-in list, as JSON");
    search->add_option("QUERY", options.query, "A place name, e.g. 'Zurich' or 'Springfield, Illinois'")->required();
    // The lower bound refuses 0 and negative numbers before they reach the unsigned field. When
    // the option is absent the limit stays at 10.
    search->add_option("--limit", options.limit, "Most results to print")->check(CLI::Range(1, 1000));
    CLI::App *set = command->add_subcommand(
        "set", "Store the position for sunrise and sunset (through Tenebrix Pro when it runs)");
    // Neither coordinate is required, since --place can stand in for them. The parser does not
    // check which combination was given; the optionals show the command what is there.
    set->add_option("LATITUDE", options.latitude, "Degrees north (south negative)");
    set->add_option("LONGITUDE", options.longitude, "Degrees east (west negative)");
    set->add_option("--place", options.place, "Take the first place the search finds for this name");
}

void addLogin(CLI::App &app, CtlArguments &arguments)
{
    CLI::App *command = app.add_subcommand(
        "login", "Launch at login: switch it on or off, or show whether it is on (prints \"on\" or \"off\")");
    command->add_option("state", arguments.loginState, "on, off or status")
        ->required()
        ->check(CLI::IsMember({"on", "off", "status"}));
}

void addProfile(CLI::App &app, CtlArguments &arguments)
{
    CtlArguments::Profile &options = arguments.profile;
    CLI::App *profile = app.add_subcommand("profile", "Read and write the ICC display profiles that carry an effect");
    profile->require_subcommand(1);
    CLI::App *show = profile->add_subcommand("show", "Show the name, base table, base profile and vcgt of a profile");
    show->add_option("FILE", options.showFile, "ICC profile file")->required();
    // capture_default_str copies the field's current value into the help, so the field must
    // already hold its default at this point.
    show->add_option("--format", options.format, "Output format")
        ->check(CLI::IsMember({"text", "json"}))
        ->capture_default_str();
    CLI::App *exporting = profile->add_subcommand(
        "export", "Write the profile Tenebrix Pro would give a display showing the effect");
    addEffectOptions(exporting, options.effect);
    exporting->add_option("--display", options.display, "Display ID (decimal or 0x hexadecimal)")->required();
    exporting->add_option("--output", options.output, "ICC profile file to write")->required();
}

void addReset(CLI::App &app, CtlArguments &arguments)
{
    // Reset has no options besides the displays, so its field in the arguments is the display list
    // struct itself.
    CLI::App *command = app.add_subcommand(
        "reset", "Give displays back their own tables and profiles (Tenebrix Pro must not be running)");
    addDisplayOptions(command, arguments.reset, "A display to reset (repeatable; default: every online display)");
}

void addSun(CLI::App &app, CtlArguments &arguments)
{
    CtlArguments::Sun &options = arguments.sun;
    CLI::App *command = app.add_subcommand(
        "sun", "Show the sunrises and sunsets around a moment, as the sun schedules see them");
    command->add_option("--latitude", options.latitude, "Degrees north (south negative), for this run only");
    command->add_option("--longitude", options.longitude, "Degrees east (west negative), for this run only");
    // Stored as typed; the text is not checked as a moment here.
    command->add_option("--at", options.at,
                        "ISO 8601 moment with Z or an offset (default: now), e.g. 2024-06-21T00:00:00Z");
    addFormatOption(command, options.format, "Output format: text or json");
}

void addTable(CLI::App &app, CtlArguments &arguments)
{
    CtlArguments::Table &options = arguments.table;
    CLI::App *command = app.add_subcommand(
        "table", "Print the gamma table an effect gives a display (256 entries, from the identity table)");
    addEffectOptions(command, options.effect);
    command->add_flag("--raw", options.raw, "Print the transforms' output before the display's clamp to 0...1");
    addFormatOption(command, options.format, "Output format: text or json");
}

void addUpdate(CLI::App &app, CtlArguments &arguments)
{
    CLI::App *update = app.add_subcommand("update", "Update feed");
    update->require_subcommand(1);
    CLI::App *check = update->add_subcommand(
        "check", "Check the update feed for a newer version and print what it found as JSON; nothing is downloaded");
    check->add_option("--feed", arguments.update.feed,
                      "Feed address (https only); default: the feed in the settings, else the standard feed");
    // The bounds apply to a value that is given. The default comes from the field's initial value
    // and does not pass through this check.
    check->add_option("--timeout", arguments.update.timeout, "Seconds to wait for the update server (default 30)")
        ->check(CLI::Range(0.1, 600.0));
}

// The first word on the command line when it names no command; global options are passed over.
std::optional<std::string> unknownCommand(const CLI::App &app, int argc, char **argv)
{
    // Takes "--display-server x11 aply" as follows: the option and its value are passed over,
    // "aply" matches no command and is returned. For "apply --fade 9999" the first word is known,
    // so nothing is returned and the parser's own message is shown.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--")
            break;
        // The value is a separate word and would otherwise be taken for the command. The form
        // "--display-server=x11" is one word and falls to the dash test below.
        if (argument == "--display-server") {
            ++i;
            continue;
        }
        if (argument.empty() || argument[0] == '-')
            continue;
        // The filter that accepts everything matters: without a filter, get_subcommands lists the
        // subcommands that were parsed, not those that are defined.
        for (const CLI::App *command : app.get_subcommands([](const CLI::App *) { return true; })) {
            if (command->check_name(argument))
                return std::nullopt;
        }
        return argument;
    }
    // No command word was found, as when the program is run with no arguments.
    return std::nullopt;
}

} // namespace

CtlCommandLine::CtlCommandLine()
    : m_app(std::make_unique<CLI::App>(
          "Tenebrix Pro command line: see what an effect does, when the sun schedule fires, and control the displays",
          "tenebrixctl"))
{
    CLI::App &app = *m_app;
    app.require_subcommand(1);
    // Lets a subcommand pass options it does not know up to its parent, so --display-server also
    // works after the command. Subcommands inherit this setting when they are created, so it must
    // be set before the add functions run.
    app.fallthrough();
    // The wrapping in std::function selects the overload that takes a callback rather than a fixed
    // version string.
    app.set_version_flag("--version", std::function<std::string()>(ctlVersionLine), "Print the version and exit");
    app.add_option("--display-server", m_arguments.displayServer,
                     "Display server to use: x11, wayland, gnome or simulated (default: $TENEBRIX_DISPLAY_SERVER, else "
                     "the session's: where WAYLAND_DISPLAY names a running compositor, wayland when it offers wlroots "
                     "gamma control, else gnome when GNOME's display service can set gamma; x11 otherwise)");
    addAdjust(app, m_arguments);
    addApply(app, m_arguments);
    addControlCommands(app, m_arguments);
    addCustomProfile(app, m_arguments);
    addDisplays(app, m_arguments);
    addEffectDocumentCommands(app, m_arguments);
    addGamma(app, m_arguments);
    addLocation(app, m_arguments);
    addLogin(app, m_arguments);
    addProfile(app, m_arguments);
    addReset(app, m_arguments);
    addSun(app, m_arguments);
    addTable(app, m_arguments);
    addUpdate(app, m_arguments);
    // Unlike --version, which ends inside parse, this word is recorded as a command and left to
    // the caller.
    app.add_subcommand("version", "Print the version");
}

// unique_ptr can destroy a CLI::App only where that type is complete, as it is here.
CtlCommandLine::~CtlCommandLine() = default;

// Returns nothing when a command was chosen and should run, otherwise the code to exit with. The
// help and version exceptions derive from ParseError, so their handlers come first; after it, a
// request for help would be reported as a usage error.
std::optional<int> CtlCommandLine::parse(int argc, char **argv)
{
    try {
        m_app->parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return m_app->exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return m_app->exit(e);
    } catch (const CLI::CallForVersion &e) {
        return m_app->exit(e);
    } catch (const CLI::ParseError &e) {
        // git-style tools name the word they did not know rather than what they missed.
        if (const std::optional<std::string> unknown = unknownCommand(*m_app, argc, argv))
            ctlError("unknown command '" + *unknown + "'");
        else
            ctlError(e.what());
        std::cerr << "Run 'tenebrixctl --help' for the commands and their options." << std::endl;
        return CtlExitUsage;
    }
    // Clearing keeps the words of an earlier parse from staying in front of the new ones.
    m_arguments.command.clear();
    // Walks down from the root through the parsed subcommands. For "profile export" it steps to
    // profile, then to export, and stops there because export has none, leaving {"profile",
    // "export"}. The program's own name is not recorded, as a word is added only after a step
    // down.
    for (const CLI::App *level = m_app.get();;) {
        const auto chosen = level->get_subcommands();
        if (chosen.empty())
            break;
        level = chosen.front();
        m_arguments.command.push_back(level->get_name());
    }
    return std::nullopt;
}

void ctlError(const std::string &message)
{
    std::cerr << "tenebrixctl: " << message << std::endl;
}

int ctlWriteOutput(const std::string &output, const char *what)
{
    // The flush has to come before the test: a full disk or a closed output may show only when the
    // buffer is really written, and the stream would still look good until then.
    std::cout << output << std::flush;
    if (!std::cout) {
        ctlError(std::string("cannot write ") + what + " to standard output");
        // The result is an exit code, so a command can return it directly as its own.
        return CtlExitFailure;
    }
    return CtlExitOK;
}

std::string ctlVersionLine()
{
    return std::string("tenebrixctl ") + TENEBRIX_VERSION;
}
