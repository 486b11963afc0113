/*
 * Stores the last on or off change of each display in the user defaults and works out from it what
 * a display should show now. _rememberEffectGroup writes the records and
 * _forgetSettingsForUnlistedScreenIDs prunes them, both under one key. Readers look up a display's
 * own record first and then the shared one. fastForwardOutcomeForScreen takes the date of that
 * record as a lower bound, lets later scheduled activations overtake it, and then checks whether
 * the winning group has since gone off.
 */
#include "Screens/TXRememberedScreenState.h"

#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVAssert.h"
#include "Foundation/QVUserDefaults.h"

#include <algorithm>

namespace {

const QString kScreenStateKey = QStringLiteral("ScreenState");
const QString kAllScreensKey = QStringLiteral("AllScreens");
const QString kGroupIdentifierKey = QStringLiteral("GroupIdentifier");
const QString kActiveKey = QStringLiteral("Active");
const QString kDateKey = QStringLiteral("Date");

QVUserDefaults &defaults()
{
    return QVUserDefaults::standardUserDefaults();
}

QString keyForScreen(TXDisplayID screen)
{
    return QString::number(screen);
}

// A key read as a number the way the settings store reads one: leading digits, else 0.
qint64 integerValueOfKey(const QString &key)
{
    qint64 value = 0;
    int i = 0;
    while (i < key.size() && key.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < key.size() && (key.at(i) == u'-' || key.at(i) == u'+'))
        negative = key.at(i++) == u'-';
    // Stops taking digits once the value reaches 2^40, so a long key cannot overflow; "12ab" gives
    // 12 and "AllScreens" gives 0.
    for (; i < key.size() && key.at(i).isDigit() && value < (qint64(1) << 40); ++i)
        value = value * 10 + key.at(i).digitValue();
    return negative ? -value : value;
}

// An empty screen set means every display.
bool groupConcernsScreen(const TXEffectGroup &group, TXDisplayID screen)
{
    const std::vector<TXDisplayID> screens = group.affectedScreenIDs();
    return screens.empty() || std::find(screens.begin(), screens.end(), screen) != screens.end();
}

// The record that applies to a display: its own, else the all-screens one, else none.
QVPlistValue recordForScreen(const QVPlistDictionary &state, TXDisplayID screen)
{
    // A display's own record wins even when the all-screens one is newer.
    auto it = state.constFind(keyForScreen(screen));
    if (it != state.cend())
        return it.value();
    return state.value(kAllScreensKey);
}

} // namespace

void TXRememberedScreenState::_rememberEffectGroup(const TXEffectGroup &group, bool active, QVDate date,
                                                   const QVPlistArray &screenIDs)
{
    const QVPlistDictionary record{
        {kGroupIdentifierKey, group.identifier()},
        {kActiveKey, active},
        {kDateKey, QVPlistValue::fromDate(date)},
    };
    if (active && screenIDs.isEmpty()) {
        defaults().setObject(kScreenStateKey, QVPlistDictionary{{kAllScreensKey, record}});
        return;
    }
    QVPlistDictionary state = defaults().dictionaryForKey(kScreenStateKey);
    // Listed displays get their own record and the others keep theirs, so a change on display 5
    // after an all-screens activation leaves two records: all-screens and 5.
    if (!screenIDs.isEmpty()) {
        for (const QVPlistValue &screen : screenIDs)
            state.insert(keyForScreen(static_cast<TXDisplayID>(screen.toInteger())), record);
    } else {
        // Switching off with no screens listed overwrites the records there are, the all-screens
        // one included, and adds none: an empty store stays empty.
        for (auto it = state.begin(); it != state.end(); ++it)
            it.value() = record;
    }
    defaults().setObject(kScreenStateKey, state);
}

void TXRememberedScreenState::_forgetSettingsForUnlistedScreenIDs(const QVPlistArray &screenIDs)
{
    // An empty list keeps no display, so everything goes, the all-screens record too.
    if (screenIDs.isEmpty()) {
        defaults().setObject(kScreenStateKey, QVPlistDictionary{});
        return;
    }
    const QVPlistValue stored = defaults().objectForKey(kScreenStateKey);
    if (!stored.isDictionary())
        return;
    QVPlistDictionary state = stored.toDictionary();
    for (auto it = state.begin(); it != state.end();) {
        const qint64 number = integerValueOfKey(it.key());
        // The all-screens key reads as 0, so that record is dropped as well unless 0 is in the
        // list.
        const bool listed = std::any_of(screenIDs.begin(), screenIDs.end(),
                                        [number](const QVPlistValue &v) { return v == QVPlistValue(number); });
        // erase returns the next entry, so the iterator must not be advanced again after it.
        it = listed ? std::next(it) : state.erase(it);
    }
    defaults().setObject(kScreenStateKey, state);
}

int TXRememberedScreenState::combinedStateForEffectGroup(const TXEffectGroup &group,
                                                         const std::vector<TXDisplayID> &online)
{
    if (online.empty())
        return 0;
    const QVPlistDictionary state = defaults().dictionaryForKey(kScreenStateKey);
    const QString identifier = group.identifier();
    int on = 0, off = 0;
    for (TXDisplayID screen : online) {
        if (!groupConcernsScreen(group, screen))
            continue;
        const QVPlistValue record = recordForScreen(state, screen);
        const QVPlistValue groupIdentifier = record.toDictionary().value(kGroupIdentifierKey);
        const QVPlistValue active = record.toDictionary().value(kActiveKey);
        // A display counts as on only when its record is for this very group; one showing another
        // group counts as off.
        const bool isOn = record.isDictionary() && groupIdentifier.isString()
            && groupIdentifier.toString() == identifier && active.isNumber() && active.toBool();
        (isOn ? on : off) += 1;
    }
    // With three displays concerned, two on gives -1 and three on gives 1; when none is concerned
    // both counts stay 0 and so does the result.
    if (on == 0)
        return 0;
    return off == 0 ? 1 : -1;
}

// Keeps the latest activation seen over repeated calls in the merge outputs. With a last change at
// 100, the dates 90, 150 and 140 leave 150.
void TXRememberedScreenState::_mergeActivationOfGroup(const std::shared_ptr<TXEffectGroup> &group, bool shouldClear,
                                                      QVOptionalDate *mergeDate,
                                                      std::shared_ptr<TXEffectGroup> *mergeGroup, bool *mergeClear,
                                                      QVDate currentDate, QVOptionalDate lastChangeDate)
{
    const QVOptionalDate activation = group->pastActivationDateBeforeDate(currentDate);
    if (!activation)
        return;
    // A change at the very moment of the record is taken as already counted, hence strictly later.
    if (lastChangeDate && !(*activation > *lastChangeDate))
        return;
    QV_ASSERT_TEXT(*activation < currentDate, "[date isLessThan:currentDate]", "Screens/TXScreenManager");
    // On equal dates the group merged first stays, so the library's order decides.
    if (*mergeDate && !(*activation > **mergeDate))
        return;
    *mergeDate = activation;
    *mergeGroup = group;
    *mergeClear = shouldClear;
}

void TXRememberedScreenState::_mergeDeactivationOfGroup(const std::shared_ptr<TXEffectGroup> &group,
                                                        QVOptionalDate *mergeDate,
                                                        std::shared_ptr<TXEffectGroup> *mergeGroup,
                                                        QVDate currentDate, QVOptionalDate lastChangeDate,
                                                        QVOptionalDate lastActivationDate)
{
    const QVOptionalDate deactivation = group->pastDeactivationDateBeforeDate(currentDate);
    if (!deactivation)
        return;
    if (lastChangeDate && !(*deactivation > *lastChangeDate))
        return;
    // An off time from before the activation belongs to an earlier run: with on at 200, off at 150
    // is ignored and off at 300 counts.
    if (lastActivationDate && !(*deactivation > *lastActivationDate))
        return;
    QV_ASSERT_TEXT(*deactivation < currentDate, "[date isLessThan:currentDate]", "Screens/TXScreenManager");
    if (*mergeDate && !(*deactivation > **mergeDate))
        return;
    *mergeDate = deactivation;
    *mergeGroup = group;
}

std::optional<TXRememberedScreenState::Outcome> TXRememberedScreenState::fastForwardOutcomeForScreen(
    TXDisplayID screen, QVDate date)
{
    TXEffectManager &library = TXEffectManager::sharedEffectManager();

    // 1. The remembered record.
    const QVPlistValue record = recordForScreen(defaults().dictionaryForKey(kScreenStateKey), screen);
    QVOptionalDate lastChange;
    std::shared_ptr<TXEffectGroup> rememberedGroup;
    bool rememberedActive = false;
    if (record.isDictionary()) {
        const QVPlistDictionary &entries = record.toDictionary();
        const QVPlistValue dateValue = entries.value(kDateKey);
        const QVPlistValue identifier = entries.value(kGroupIdentifierKey);
        const QVPlistValue active = entries.value(kActiveKey);
        // The date is taken even when the group or state entry is unusable, so that older
        // scheduled changes still stay out.
        if (dateValue.isDate())
            lastChange = dateValue.toDate();
        if (dateValue.isDate() && identifier.isString() && active.isNumber()) {
            rememberedGroup = library.groupWithIdentifier(identifier.toString());
            rememberedActive = active.toBool();
        }
    }

    // 2. The latest scheduled activation since then that concerns this display.
    QVOptionalDate mergeDate;
    std::shared_ptr<TXEffectGroup> mergeGroup;
    bool mergeClear = false;
    // A group for other displays takes part only if it clears the rest, and then its activation
    // means off here.
    for (const auto &group : library.groups()) {
        if (groupConcernsScreen(*group, screen))
            _mergeActivationOfGroup(group, false, &mergeDate, &mergeGroup, &mergeClear, date, lastChange);
        else if (group->clearEffectOnOtherScreens())
            _mergeActivationOfGroup(group, true, &mergeDate, &mergeGroup, &mergeClear, date, lastChange);
    }

    // 3-6. The outcome.
    std::shared_ptr<TXEffectGroup> candidate = mergeGroup ? mergeGroup : (rememberedActive ? rememberedGroup : nullptr);
    QVOptionalDate deactivationDate;
    // A group that won by clearing this display is not shown here, so its own off time changes
    // nothing.
    if (candidate && groupConcernsScreen(*candidate, screen)) {
        std::shared_ptr<TXEffectGroup> deactivationGroup = candidate;
        _mergeDeactivationOfGroup(candidate, &deactivationDate, &deactivationGroup, date, lastChange, mergeDate);
    }
    Outcome outcome;
    QVOptionalDate outcomeDate;
    // Off goes first because it has passed the later-than-activation test. Last change 100, on at
    // 200, off at 300 and now 400 give off since 300; without the off time, on since 200.
    if (deactivationDate) {
        outcome.group = candidate;
        outcome.active = false;
        outcomeDate = deactivationDate;
    } else if (mergeDate) {
        outcome.group = mergeGroup;
        outcome.active = !mergeClear;
        outcomeDate = mergeDate;
    } else {
        outcome.group = rememberedGroup;
        outcome.active = rememberedActive;
        outcomeDate = lastChange;
    }
    if (!outcome.group || !outcomeDate)
        return std::nullopt;
    outcome.date = *outcomeDate;
    return outcome;
}
