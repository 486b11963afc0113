#pragma once

#include "Displays/TXDisplayServer.h"
#include "Foundation/QVDate.h"
#include "Foundation/QVPlistValue.h"

#include <memory>
#include <optional>
#include <vector>

class TXEffectGroup;

// The last activation change of every display, kept under "ScreenState" in the standard user
// defaults so that it survives quitting and the times the effects are off: one record per display
// ID, and perhaps one under "AllScreens" for every display without its own. From it and the
// schedules the catch-up decides what a display shows now. Holds nothing itself; main thread only.
class TXRememberedScreenState
{
public:
    // What the catch-up decided for one display: the group, switched on or off, and since when.
    struct Outcome
    {
        std::shared_ptr<TXEffectGroup> group;
        bool active = false;
        QVDate date = 0;
    };

    TXRememberedScreenState() = delete;

    // An activation with no screens stands for all of them and replaces every record.
    static void _rememberEffectGroup(const TXEffectGroup &group, bool active, QVDate date,
                                     const QVPlistArray &screenIDs);
    static void _forgetSettingsForUnlistedScreenIDs(const QVPlistArray &screenIDs);

    // -1 on for some of the online displays the group affects, 0 off, 1 on.
    static int combinedStateForEffectGroup(const TXEffectGroup &group, const std::vector<TXDisplayID> &online);

    // The remembered change of the display, overtaken by the scheduled changes that concern it
    // since; none when that leaves it without a group or a date, and nothing is to be done.
    static std::optional<Outcome> fastForwardOutcomeForScreen(TXDisplayID screen, QVDate date);

private:
    static void _mergeActivationOfGroup(const std::shared_ptr<TXEffectGroup> &group, bool shouldClear,
                                        QVOptionalDate *mergeDate, std::shared_ptr<TXEffectGroup> *mergeGroup,
                                        bool *mergeClear, QVDate currentDate, QVOptionalDate lastChangeDate);
    static void _mergeDeactivationOfGroup(const std::shared_ptr<TXEffectGroup> &group, QVOptionalDate *mergeDate,
                                          std::shared_ptr<TXEffectGroup> *mergeGroup, QVDate currentDate,
                                          QVOptionalDate lastChangeDate, QVOptionalDate lastActivationDate);
};
