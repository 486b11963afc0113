#pragma once

#include <string>
#include <vector>

// What `status` and `list` show of the running application, and every word of how they show it:
// the front reads these over the bus (CtlFrontControl) and formats them here, in one place.

// One effect as the control interface lists it.
struct CtlEffectState
{
    std::string identifier;
    std::string name;
    int state = 0; // combined over its displays: -1 mixed, 0 off, 1 on
};

// What `status` says.
struct CtlApplicationStatus
{
    bool effectsActive = false;
    std::vector<CtlEffectState> effects;
};

// "on", "off" or "mixed".
const char *ctlStateWord(int state);

// `list`: a table with a heading, or (format "json") an array of objects.
std::string ctlListText(const std::vector<CtlEffectState> &effects);
std::string ctlListJSON(const std::vector<CtlEffectState> &effects);

// `status`: whether the effects are on, then each effect that is not off.
std::string ctlStatusText(const CtlApplicationStatus &status);
