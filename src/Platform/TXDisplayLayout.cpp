/*
 * Compares two snapshots of the displays and puts the difference into flags per display. changesTo
 * looks up the ids of each snapshot in the other: an id on one side only is a display gone or new,
 * and one on both sides goes through changeFlags field by field.
 */
#include "Platform/TXDisplayLayout.h"

#include <algorithm>

std::uint32_t TXDisplayLayout::changeFlags(const Display &before, const Display &now)
{
    std::uint32_t flags = 0;
    if (now.width != before.width || now.height != before.height || now.mode != before.mode
        || now.refresh != before.refresh || now.transform != before.transform || now.crtc != before.crtc
        || now.gammaSize != before.gammaSize)
        flags |= TXDisplayServer::SetMode;
    if (now.x != before.x || now.y != before.y)
        flags |= TXDisplayServer::Moved;
    return flags;
}

std::vector<TXDisplayLayout::Change> TXDisplayLayout::changesTo(const TXDisplayLayout &now) const
{
    std::vector<Change> changes;
    const auto findIn = [](const std::vector<Display> &displays, TXDisplayID id) {
        return std::find_if(displays.begin(), displays.end(), [id](const Display &d) { return d.id == id; });
    };
    for (const Display &old : m_displays) {
        const auto found = findIn(now.m_displays, old.id);
        if (found == now.m_displays.end()) {
            changes.emplace_back(old.id, TXDisplayServer::Removed | TXDisplayServer::Disabled);
            continue;
        }
        // A display that is the same in both gives 0 and is left out, so equal layouts yield an
        // empty list. One that moved and changed size gets a single entry holding both flags.
        if (const std::uint32_t flags = changeFlags(old, *found))
            changes.emplace_back(old.id, flags);
    }
    for (const Display &added : now.m_displays) {
        if (findIn(m_displays, added.id) == m_displays.end())
            changes.emplace_back(added.id, TXDisplayServer::Added | TXDisplayServer::Enabled);
    }
    return changes;
}
