#pragma once

#include <cstdint>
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
    std::string hotKey; // as the desktop writes it ("Ctrl+Alt+N"); empty without one
};

// One display as the control interface lists it.
struct CtlDisplayState
{
    std::uint32_t id = 0;
    std::string name;
    std::string effect;  // the identifier of the effect it shows; empty: none
    std::string refusal; // why it refuses the application's tables; empty: it takes them
};

// The displays of the running application, and the back end that reaches them.
struct CtlDisplayReport
{
    std::string backEnd;
    std::string emptyReason; // why no display is listed, when none is
    std::vector<CtlDisplayState> displays;
};

// What `status` says.
struct CtlApplicationStatus
{
    bool effectsActive = false;
    std::vector<CtlEffectState> effects;
    CtlDisplayReport displays;
};

// "on", "off" or "mixed".
const char *ctlStateWord(int state);

// `list`: a table with a heading, then the displays that refuse the effects; or (format "json") an
// array of objects, each with the displays that show the effect and those that refused it.
std::string ctlListText(const std::vector<CtlEffectState> &effects, const CtlDisplayReport &displays);
std::string ctlListJSON(const std::vector<CtlEffectState> &effects, const CtlDisplayReport &displays);

// `status`: the back end and whether the effects are on, each effect that is not off, then what
// each display shows or why it refuses.
std::string ctlStatusText(const CtlApplicationStatus &status);
