#pragma once

#include "Displays/TXDisplayServer.h"

#include <cstdint>
#include <utility>
#include <vector>

// The displays as the reconfiguration callbacks were told of them, and the events that tell of a
// new layout: a display gone is Removed | Disabled, a new one Added | Enabled, one that changed
// its position Moved, and one that changed anything else its server reports about how it is
// driven SetMode. Each back end fills in what its server tells; what it leaves at 0 never differs.
class TXDisplayLayout
{
public:
    struct Display
    {
        TXDisplayID id = 0;
        std::int64_t x = 0, y = 0;
        std::int64_t width = 0, height = 0;
        std::int64_t mode = 0;       // the server's mode
        std::int64_t refresh = 0;    // where the server tells a rate rather than a mode
        std::int64_t transform = 0;  // rotation and reflection
        std::int64_t crtc = 0;       // what drives the display, where a new one counts as a mode change
        std::uint32_t gammaSize = 0;
    };
    using Change = std::pair<TXDisplayID, std::uint32_t>;

    TXDisplayLayout() = default;
    explicit TXDisplayLayout(std::vector<Display> displays) : m_displays(std::move(displays)) {}

    const std::vector<Display> &displays() const { return m_displays; }

    // Moved and SetMode as they apply to one display seen in both; 0 when nothing changed.
    static std::uint32_t changeFlags(const Display &before, const Display &now);
    // What turns this layout into `now`: displays gone or changed in this layout's order, then the
    // new ones in the order of `now`.
    std::vector<Change> changesTo(const TXDisplayLayout &now) const;

private:
    std::vector<Display> m_displays;
};
