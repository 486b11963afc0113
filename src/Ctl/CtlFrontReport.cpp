#include "Ctl/CtlFrontReport.h"

#include <nlohmann/json.hpp>

namespace {
// As printf's "%-*s": padded with spaces to `width` bytes, never cut.
std::string padded(const std::string &text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string listLine(const std::string &state, const std::string &identifier, const std::string &name)
{
    return padded(state, 5) + "  " + padded(identifier, 36) + "  " + name + "\n";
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

std::string ctlListText(const std::vector<CtlEffectState> &effects)
{
    std::string text = listLine("STATE", "IDENTIFIER", "NAME");
    for (const CtlEffectState &effect : effects)
        text += listLine(ctlStateWord(effect.state), effect.identifier, effect.name);
    return text;
}

std::string ctlListJSON(const std::vector<CtlEffectState> &effects)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const CtlEffectState &effect : effects) {
        list.push_back({{"identifier", effect.identifier},
                        {"name", effect.name},
                        {"state", effect.state},
                        {"stateName", ctlStateWord(effect.state)}});
    }
    return list.dump(2) + "\n";
}

std::string ctlStatusText(const CtlApplicationStatus &status)
{
    std::string text = std::string("Tenebrix Pro is running; effects are ") + (status.effectsActive ? "on" : "off") + ".\n";
    for (const CtlEffectState &effect : status.effects) {
        if (effect.state != 0)
            text += std::string("  ") + ctlStateWord(effect.state) + ": " + effect.name + "\n";
    }
    return text;
}
