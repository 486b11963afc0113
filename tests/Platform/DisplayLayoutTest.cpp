/*
 * Checks the list of changes between two display layouts: a row gives the displays before, the
 * displays now and the exact id and flag pairs expected, order included. One loop builds both
 * layouts and compares them, so a new rule needs just a new row. Displays are matched by id, which
 * is why a different list order alone yields no change.
 */
#include "Platform/TXDisplayLayout.h"

#include <gtest/gtest.h>

namespace {

using Display = TXDisplayLayout::Display;
using Changes = std::vector<TXDisplayLayout::Change>;
constexpr std::uint32_t kAdded = TXDisplayServer::Added | TXDisplayServer::Enabled;
constexpr std::uint32_t kRemoved = TXDisplayServer::Removed | TXDisplayServer::Disabled;

// Fields not passed in get the same fixed values for each display, so two calls that differ in x
// alone can only yield Moved.
Display at(TXDisplayID id, std::int64_t x, std::int64_t width = 1920)
{
    Display display;
    display.id = id;
    display.x = x;
    display.width = width;
    display.height = 1080;
    display.mode = 7;
    display.gammaSize = 256;
    return display;
}

struct LayoutCase
{
    const char *name;
    std::vector<Display> before;
    std::vector<Display> now;
    Changes expected;
};

// Takes the display by value, so the caller's copy stays unchanged. The change is a plain function
// pointer, which limits the lambdas to ones without captures.
Display with(Display display, void (*change)(Display &))
{
    change(display);
    return display;
}

} // namespace

TEST(DisplayLayout, ChangesAreToldInTheOrderTheCallbacksRelyOn)
{
    // A display that both moves and resizes yields one entry with both bits set, not two entries.
    const LayoutCase cases[] = {
        {"nothing changed", {at(1, 0), at(2, 1920)}, {at(1, 0), at(2, 1920)}, {}},
        {"plugged in", {at(1, 0)}, {at(1, 0), at(2, 1920)}, {{2, kAdded}}},
        {"unplugged", {at(1, 0), at(2, 1920)}, {at(1, 0)}, {{2, kRemoved}}},
        {"moved", {at(1, 0)}, {at(1, 100)}, {{1, TXDisplayServer::Moved}}},
        {"resized and moved", {at(1, 0)}, {at(1, 100, 1280)}, {{1, TXDisplayServer::SetMode | TXDisplayServer::Moved}}},
        {"another mode", {at(1, 0)}, {with(at(1, 0), [](Display &d) { d.mode = 8; })}, {{1, TXDisplayServer::SetMode}}},
        {"another refresh rate", {at(1, 0)}, {with(at(1, 0), [](Display &d) { d.refresh = 60000; })},
         {{1, TXDisplayServer::SetMode}}},
        {"rotated", {at(1, 0)}, {with(at(1, 0), [](Display &d) { d.transform = 1; })}, {{1, TXDisplayServer::SetMode}}},
        {"another CRTC", {at(1, 0)}, {with(at(1, 0), [](Display &d) { d.crtc = 3; })}, {{1, TXDisplayServer::SetMode}}},
        {"another ramp length", {at(1, 0)}, {with(at(1, 0), [](Display &d) { d.gammaSize = 1024; })},
         {{1, TXDisplayServer::SetMode}}},
        {"reordered only", {at(1, 0), at(2, 1920)}, {at(2, 1920), at(1, 0)}, {}},
        // Gone and changed in the old order first, then the new ones in the new order.
        {"swapped at once",
         {at(1, 0), at(2, 1920), at(3, 3840)},
         {at(4, 0), at(2, 0), at(5, 1920)},
         {{1, kRemoved}, {2, TXDisplayServer::Moved}, {3, kRemoved}, {4, kAdded}, {5, kAdded}}},
        {"all gone", {at(1, 0), at(2, 1920)}, {}, {{1, kRemoved}, {2, kRemoved}}},
        {"first seen", {}, {at(1, 0), at(2, 1920)}, {{1, kAdded}, {2, kAdded}}},
    };
    for (const LayoutCase &c : cases)
        EXPECT_EQ(TXDisplayLayout(c.before).changesTo(TXDisplayLayout(c.now)), c.expected) << c.name;
}
