/*
 * Turns the state read from the running application into the text and JSON that `list` and
 * `status` print. The functions build and return strings; they print nothing and keep nothing
 * between calls. Displays are matched to effects by identifier, since a display names the effect
 * it shows or refused. An empty string stands for "none" (no hot key, no effect, no refusal), and
 * each format spells that out in its own way.
 */
#include "Ctl/CtlFrontReport.h"

#include <nlohmann/json.hpp>

namespace {
// As printf's "%-*s": padded with spaces to `width` bytes, never cut.
std::string padded(const std::string &text, std::size_t width)
{
    // The test comes first because the subtraction is unsigned: for a text longer than `width` it
    // would wrap round to a huge count. "on" padded to 5 gets three spaces.
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The heading and the rows both pass through here, so their columns line up. The name comes last
// and unpadded, so a long one shifts no other column.
std::string listLine(const std::string &state, const std::string &identifier, const std::string &hotKey,
                     const std::string &name)
{
    return padded(state, 5) + "  " + padded(identifier, 36) + "  " + padded(hotKey, 14) + "  " + name + "\n";
}
} // namespace

const char *ctlStateWord(int state)
{
    switch (state) {
    case 1: return "on";
    case 0: return "off";
    default: return "mixed";
    }
}

std::string ctlListText(const std::vector<CtlEffectState> &effects, const CtlDisplayReport &displays)
{
    std::string text = listLine("STATE", "IDENTIFIER", "HOT KEY", "NAME");
    for (const CtlEffectState &effect : effects)
        text += listLine(ctlStateWord(effect.state), effect.identifier, effect.hotKey.empty() ? "-" : effect.hotKey,
                         effect.name);
    for (const CtlDisplayState &display : displays.displays) {
        if (!display.refusal.empty())
            text += "Not shown on " + display.name + ": " + display.refusal + "\n";
    }
    return text;
}

std::string ctlListJSON(const std::vector<CtlEffectState> &effects, const CtlDisplayReport &displays)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const CtlEffectState &effect : effects) {
        nlohmann::ordered_json shownOn = nlohmann::ordered_json::array();
        nlohmann::ordered_json refusedBy = nlohmann::ordered_json::array();
        // A display goes into one of the two lists at most: a refusal puts it in `refusedBy` even
        // though it names this effect.
        for (const CtlDisplayState &display : displays.displays) {
            if (display.effect != effect.identifier)
                continue;
            if (display.refusal.empty())
                shownOn.push_back(display.name);
            else
                refusedBy.push_back({{"display", display.name}, {"reason", display.refusal}});
        }
        // The ordered JSON type keeps the keys in the order written here. A missing hot key
        // becomes null, not "-" as in the table.
        list.push_back({{"identifier", effect.identifier},
                        {"name", effect.name},
                        {"state", effect.state},
                        {"stateName", ctlStateWord(effect.state)},
                        {"shownOn", shownOn},
                        {"refusedBy", refusedBy},
                        {"hotKey", effect.hotKey.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(effect.hotKey)}});
    }
    return list.dump(2) + "\n";
}

std::string ctlStatusText(const CtlApplicationStatus &status)
{
    const std::string where = status.displays.backEnd.empty() ? "" : " on " + status.displays.backEnd;
    std::string text = "Tenebrix Pro is running" + where + "; effects are " + (status.effectsActive ? "on" : "off") + ".\n";
    for (const CtlEffectState &effect : status.effects) {
        // Mixed (-1) counts as not off, so such an effect is listed too.
        if (effect.state != 0)
            text += std::string("  ") + ctlStateWord(effect.state) + ": " + effect.name + "\n";
    }
    if (status.displays.displays.empty()) {
        const std::string why = status.displays.emptyReason.empty() ? "no display is online" : status.displays.emptyReason;
        return text + "No display shows anything: " + why + ".\n";
    }
    const auto effectName = [&](const std::string &identifier) {
        for (const CtlEffectState &effect : status.effects)
            if (effect.identifier == identifier)
                return effect.name;
        // An effect missing from the list is shown by its bare identifier.
        return identifier;
    };
    text += "Displays:\n";
    for (const CtlDisplayState &display : status.displays.displays) {
        text += "  " + display.name + ": ";
        // The refusal decides first, as `effect` may be set or empty beside it: "refused NAME:
        // reason" when set, "refuses the effects: reason" when empty.
        if (!display.refusal.empty())
            text += (display.effect.empty() ? std::string("refuses the effects") : "refused " + effectName(display.effect))
                + ": " + display.refusal + "\n";
        else
            text += display.effect.empty() ? std::string("shows no effect\n") : "shows " + effectName(display.effect) + "\n";
    }
    return text;
}
