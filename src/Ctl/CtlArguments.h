#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What a command line of tenebrixctl says, as CtlCommandLine parses it: the chosen command and the
// options of every command. No Qt here: the front reads it without loading Qt, the engine runs it.

// The effect options shared by the commands that compute a table:
//   [--effect FILE] [--invert] [--overexposure] [--dim LEVEL] [--tint-hue DEGREES]
//   [--tint-vividness V] [--hdtv]
struct EffectOptions
{
    std::optional<std::string> effectFile;
    bool invert = false;
    bool overexposure = false;
    bool hdtv = false;
    std::optional<float> dim;
    std::optional<float> tintHue;
    std::optional<float> tintVividness;
};

// The --display ID options of the commands that change displays (decimal, or hex with 0x).
struct CtlDisplayOptions
{
    std::vector<std::string> displays;
};

struct CtlArguments
{
    // The longest fade `apply --fade` takes, as an effect's transition duration is limited.
    static constexpr double MaxFadeSeconds = 60.0 * 60.0;
    static constexpr double DefaultUpdateTimeoutSeconds = 30.0;

    // The global --display-server, empty when not given.
    std::string displayServer;
    // The chosen command and subcommand words, e.g. {"profile", "export"}.
    std::vector<std::string> command;

    struct Table
    {
        EffectOptions effect;
        bool raw = false;
        std::string format = "text";
    } table;

    struct Apply
    {
        EffectOptions effect;
        CtlDisplayOptions displays;
        double fade = 0;
        bool hold = false;
    } apply;

    CtlDisplayOptions reset;

    struct Gamma
    {
        std::string display;
        std::string format = "text";
    } gamma;

    struct Sun
    {
        std::optional<double> latitude;
        std::optional<double> longitude;
        std::optional<std::string> at;
        std::string format = "text";
    } sun;

    struct Location
    {
        std::string query;
        std::size_t limit = 10;
        std::optional<double> latitude;
        std::optional<double> longitude;
        std::optional<std::string> place;
    } location;

    struct Profile
    {
        std::string showFile;
        std::string format = "text";
        EffectOptions effect;
        std::string display;
        std::string output;
    } profile;

    struct CustomProfile
    {
        std::string file;
        std::string display;
    } customProfile;

    struct Update
    {
        std::string feed;
        double timeout = DefaultUpdateTimeoutSeconds;
    } update;

    // list and displays: text or json.
    std::string format = "text";
    // The effect (name or identifier) of toggle, activate, deactivate and export.
    std::string effect;
    // The effect document of import and export.
    std::string file;
    // adjust: one of CtlAdjustments.
    std::string adjustment;
    // login: on, off or status.
    std::string loginState;

    // The command's first word, empty when none was chosen.
    const std::string &commandName() const
    {
        static const std::string none;
        return command.empty() ? none : command.front();
    }
};

// The names of the adjustment hot keys that `adjust` runs, in the hot keys' order.
inline constexpr const char *CtlAdjustments[] = {"dim-darker", "dim-brighter", "tint-less", "tint-more",
                                                 "hue-left",   "hue-right",    "invert",    "overexposure",
                                                 "hdtv",       "cycle"};
