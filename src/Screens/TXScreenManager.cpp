#include "Screens/TXScreenManager.h"

#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVAssert.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "Foundation/QVUserDefaults.h"
#include "ProfileManager/TXProfileManager.h"
#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileTags.h"
#include "Screens/TXEffectTimer.h"
#include "Screens/TXScreenController.h"

#include <algorithm>

const QString TXScreenManagerEffectStateDidChange = QStringLiteral("TXScreenManagerEffectStateDidChange");

namespace {

const QString kScreenStateKey = QStringLiteral("ScreenState");
const QString kAllScreensKey = QStringLiteral("AllScreens");
const QString kGroupIdentifierKey = QStringLiteral("GroupIdentifier");
const QString kActiveKey = QStringLiteral("Active");
const QString kDateKey = QStringLiteral("Date");
constexpr double kNoRefreshWanted = 1e9;

std::unique_ptr<TXScreenManager> &sharedInstance()
{
    static std::unique_ptr<TXScreenManager> instance;
    return instance;
}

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
    for (; i < key.size() && key.at(i).isDigit() && value < (qint64(1) << 40); ++i)
        value = value * 10 + key.at(i).digitValue();
    return negative ? -value : value;
}

bool listContains(const std::vector<TXDisplayID> &list, TXDisplayID screen)
{
    return std::find(list.begin(), list.end(), screen) != list.end();
}

// The record that applies to a display: its own, else the all-screens one, else none.
QVPlistValue recordForScreen(const QVPlistDictionary &state, TXDisplayID screen)
{
    auto it = state.constFind(keyForScreen(screen));
    if (it != state.cend())
        return it.value();
    return state.value(kAllScreensKey);
}

TXProfileManager &profileManager()
{
    return TXProfileManager::sharedProfileManager();
}

} // namespace

double TXTransitionDuration(const TXEffectGroup &group, int transition)
{
    switch (transition) {
    case TXTransitionManual: return group.manualTransitionDuration();
    case TXTransitionTimer: return group.timerTransitionDuration();
    default: return 0;
    }
}

std::vector<TXDisplayID> TXOnlineDisplayList()
{
    std::vector<TXDisplayID> displays;
    TXDisplayServer *server = TXDisplayServer::shared();
    if (!server || !server->onlineDisplayList(&displays))
        return {};
    if (displays.size() > static_cast<size_t>(TXDisplayServer::MaxDisplays))
        displays.resize(TXDisplayServer::MaxDisplays);
    return displays;
}

QString TXScreenSetDescription(const std::vector<TXDisplayID> &screens)
{
    const std::vector<TXDisplayID> online = TXOnlineDisplayList();
    QString text;
    bool any = false;
    for (size_t i = 0; i < online.size(); ++i) {
        if (!listContains(screens, online[i]))
            continue;
        const int number = static_cast<int>(i) + 1;
        if (!any)
            text = QVLocalizedString("Screen %d").replace(QStringLiteral("%d"), QString::number(number));
        else
            text += QVLocalizedString(", %d").replace(QStringLiteral("%d"), QString::number(number));
        any = true;
    }
    return any ? text : QVLocalizedString("No Screen");
}

TXScreenManager &TXScreenManager::sharedScreenManager()
{
    auto &instance = sharedInstance();
    if (!instance)
        instance = std::make_unique<TXScreenManager>();
    return *instance;
}

void TXScreenManager::resetSharedScreenManager()
{
    sharedInstance().reset();
}

TXScreenManager::TXScreenManager()
{
    QVNotificationCenter::defaultCenter().addObserver(this, TXEffectGroupDidChangeNotification, nullptr,
                                                      [this](const QVNotification &n) { _didUpdateEffects(n.object); });
}

TXScreenManager::~TXScreenManager()
{
    QVNotificationCenter::defaultCenter().removeObserver(this);
    // A server that is no longer the shared one may be gone already; its callback then finds
    // _alive expired.
    if (_followedServer && _followedServer == TXDisplayServer::shared())
        _followedServer->removeReconfigurationCallback(_reconfigurationCallback);
    _stopTransitionTimer();
}

void TXScreenManager::_followDisplayServer()
{
    TXDisplayServer *server = TXDisplayServer::shared();
    if (!server || server == _followedServer)
        return;
    _followedServer = server;
    _reconfigurationCallback = server->addReconfigurationCallback(
        [this, alive = std::weak_ptr<bool>(_alive)](TXDisplayID screen, std::uint32_t flags) {
            if (!alive.expired())
                _displayReconfigured(screen, flags);
        });
}

void TXScreenManager::_displayReconfigured(TXDisplayID screen, std::uint32_t flags)
{
    // While the effects are off nothing is shown; switching on catches every display up.
    if (!_screenControllers)
        return;
    if (flags & (TXDisplayServer::Added | TXDisplayServer::Enabled)) {
        if (!listContains(TXOnlineDisplayList(), screen))
            return;
        const std::shared_ptr<TXScreenController> controller = _screenControllerForScreenID(screen);
        controller->screenDidAppear();
        // Drawn at once, like the displays that were there all along, rather than faded in.
        _fastForwardScreenController(controller, QVClock::shared().now(), TXTransitionNone);
        updateEffect();
    } else if (!(flags & (TXDisplayServer::Removed | TXDisplayServer::Disabled))) {
        return;
    }
    // The combined states count the online displays.
    QVNotificationCenter::defaultCenter().post(TXScreenManagerEffectStateDidChange, this);
}

void TXScreenManager::_stopTransitionTimer()
{
    if (_transitionTimer)
        _transitionTimer->invalidate();
    _transitionTimer.reset();
}

// --- Activation ---------------------------------------------------------------------------

void TXScreenManager::activateEffectGroup(const std::shared_ptr<TXEffectGroup> &group, int transition, QVDate date)
{
    const double duration = TXTransitionDuration(*group, transition);
    const QVDate target = date + duration;
    const QVPlistArray screens = group->affectedScreenSet();
    _rememberEffectGroup(*group, true, date, screens);
    if (screens.isEmpty()) {
        _setAllScreenControllersActive(_screenManagementEnabled, group, duration, target);
    } else {
        const std::vector<TXDisplayID> ids = group->affectedScreenIDs();
        if (group->clearEffectOnOtherScreens()) {
            _forgetSettingsForUnlistedScreenIDs(screens);
            _clearEffectOnScreenControllersNotInList(ids, duration, target);
        }
        for (TXDisplayID screen : ids)
            _setScreenControllerActive(_screenManagementEnabled, group, screen, duration, target);
    }
    updateEffect();
    QVNotificationCenter::defaultCenter().post(TXScreenManagerEffectStateDidChange, this);
}

void TXScreenManager::deactivateEffectGroup(const std::shared_ptr<TXEffectGroup> &group, int transition, QVDate date)
{
    const double duration = TXTransitionDuration(*group, transition);
    const QVDate target = date + duration;
    const QVPlistArray screens = group->affectedScreenSet();
    _rememberEffectGroup(*group, false, date, screens);
    if (screens.isEmpty()) {
        _setAllScreenControllersActive(false, group, duration, target);
    } else {
        for (TXDisplayID screen : group->affectedScreenIDs())
            _setScreenControllerActive(false, group, screen, duration, target);
    }
    updateEffect();
    QVNotificationCenter::defaultCenter().post(TXScreenManagerEffectStateDidChange, this);
}

void TXScreenManager::toggleEffectGroup(const std::shared_ptr<TXEffectGroup> &group, int transition, QVDate date)
{
    if (combinedStateForEffectGroup(*group) == 1) {
        deactivateEffectGroup(group, transition, date);
        return;
    }
    activateEffectGroup(group, transition, date);
    if (!defaults().boolForKey(QStringLiteral("EffectActive")))
        defaults().setBool(QStringLiteral("EffectActive"), true);
}

int TXScreenManager::combinedStateForEffectGroup(const TXEffectGroup &group) const
{
    const std::vector<TXDisplayID> screens = group.affectedScreenIDs();
    const std::vector<TXDisplayID> online = TXOnlineDisplayList();
    if (online.empty())
        return 0;
    const QVPlistDictionary state = defaults().dictionaryForKey(kScreenStateKey);
    const QString identifier = group.identifier();
    int on = 0, off = 0;
    for (TXDisplayID screen : online) {
        if (!screens.empty() && !listContains(screens, screen))
            continue;
        const QVPlistValue record = recordForScreen(state, screen);
        const QVPlistValue groupIdentifier = record.toDictionary().value(kGroupIdentifierKey);
        const QVPlistValue active = record.toDictionary().value(kActiveKey);
        const bool isOn = record.isDictionary() && groupIdentifier.isString()
            && groupIdentifier.toString() == identifier && active.isNumber() && active.toBool();
        (isOn ? on : off) += 1;
    }
    if (on == 0)
        return 0;
    return off == 0 ? 1 : -1;
}

std::vector<std::shared_ptr<TXEffectGroup>> TXScreenManager::activeEffectGroups() const
{
    std::vector<std::shared_ptr<TXEffectGroup>> groups;
    if (!_screenControllers)
        return groups;
    for (const auto &controller : *_screenControllers) {
        const auto &effect = controller->effect();
        if (effect && std::find(groups.begin(), groups.end(), effect) == groups.end())
            groups.push_back(effect);
    }
    return groups;
}

void TXScreenManager::displayOverlayMessage(const std::optional<QString> &message, std::optional<double> value,
                                            const std::shared_ptr<TXEffectGroup> &group)
{
    if (!_screenControllers)
        return;
    for (const auto &controller : *_screenControllers) {
        if (controller->effect() == group) {
            const QString text = message ? *message : TXScreenSetDescription({controller->screenID()});
            controller->displayOverlayMessage(text, group ? group->name() : QString(), value);
        } else {
            controller->hideOverlay();
        }
    }
}

// --- Orders -------------------------------------------------------------------------------

std::shared_ptr<TXScreenController> TXScreenManager::_screenControllerForScreenID(TXDisplayID screen)
{
    if (_screenControllers) {
        for (const auto &controller : *_screenControllers) {
            if (controller->screenID() == screen)
                return controller;
        }
    }
    auto controller = TXScreenController::screenControllerForScreen(screen);
    // While screen management is off the controller serves one order and is dropped.
    if (_screenControllers)
        _screenControllers->push_back(controller);
    return controller;
}

void TXScreenManager::_setScreenControllerActive(bool active, const std::shared_ptr<TXEffectGroup> &group,
                                                 TXDisplayID screen, double duration, QVDate targetDate)
{
    _screenControllerForScreenID(screen)->setActivation(active, group, duration, targetDate);
}

void TXScreenManager::_setAllScreenControllersActive(bool active, const std::shared_ptr<TXEffectGroup> &group,
                                                     double duration, QVDate targetDate)
{
    for (TXDisplayID screen : TXOnlineDisplayList())
        _setScreenControllerActive(active, group, screen, duration, targetDate);
}

void TXScreenManager::_clearEffectOnScreenControllersNotInList(const std::vector<TXDisplayID> &screens,
                                                               double duration, QVDate targetDate)
{
    for (TXDisplayID screen : TXOnlineDisplayList()) {
        if (!listContains(screens, screen))
            _setScreenControllerActive(false, nullptr, screen, duration, targetDate);
    }
}

// --- Refresh ------------------------------------------------------------------------------

void TXScreenManager::updateEffect()
{
    const QVDate now = QVClock::shared().now();
    double wanted;
    if (_quickRefreshEndDate && *_quickRefreshEndDate < now) {
        _quickRefreshEndDate.reset();
        wanted = kNoRefreshWanted;
    } else {
        wanted = _quickRefreshEndDate ? 0.1 : kNoRefreshWanted;
    }
    if (_screenControllers) {
        // Controllers may be added while we walk (none are today), so index rather than iterate.
        for (size_t i = 0; i < _screenControllers->size(); ++i) {
            const double delay = (*_screenControllers)[i]->updateEffectForDate(now);
            if (delay > 0)
                wanted = std::min(wanted, delay);
        }
    }
    if (wanted == kNoRefreshWanted) {
        _stopTransitionTimer();
        _transitionTimerInterval = 0;
        profileManager().setApplyEnabled(_colorProfileManagementEnabled);
        profileManager().applyPendingProfiles();
        return;
    }
    if (_transitionTimer && _transitionTimerInterval == wanted)
        return;
    _stopTransitionTimer();
    _transitionTimer = TXEffectTimer::scheduledEffectTimerWithTimeInterval(
        wanted, [this](TXEffectTimer &) { updateEffect(); }, QVariant(), true, wanted / 2);
    _transitionTimerInterval = wanted;
    profileManager().setApplyEnabled(false);
}

void TXScreenManager::startQuickRefreshForDuration(double seconds)
{
    _quickRefreshEndDate = QVClock::shared().now() + seconds;
    updateEffect();
}

void TXScreenManager::setScreenManagementEnabled(bool enabled)
{
    if (enabled == _screenManagementEnabled)
        return;
    _screenManagementEnabled = enabled;
    if (!enabled) {
        profileManager().beginUpdate();
        if (_screenControllers) {
            for (const auto &controller : *_screenControllers)
                controller->restoreGamma();
        }
        profileManager().endUpdate();
        _screenControllers.reset();
        _stopTransitionTimer();
        _transitionTimerInterval = 0;
        return;
    }
    if (!_screenControllers)
        _screenControllers.emplace();
    _followDisplayServer();
    _rebuildAndFastForwardScreenControllersToDate(QVClock::shared().now(), TXTransitionManual);
}

void TXScreenManager::setColorProfileManagementEnabled(bool enabled)
{
    if (enabled == _colorProfileManagementEnabled)
        return;
    _colorProfileManagementEnabled = enabled;
    const size_t count = _screenControllers ? _screenControllers->size() : 0;
    if (!enabled) {
        profileManager().beginUpdate();
        if (_screenControllers) {
            for (const auto &controller : *_screenControllers)
                controller->restoreProfile();
        }
        profileManager().endUpdate();
        profileManager().setApplyEnabled(false);
        startQuickRefreshForDuration(static_cast<double>(count) + 1.0);
        return;
    }
    if (_screenControllers) {
        for (const auto &controller : *_screenControllers)
            controller->invalidateProfileAfterTimeInterval(0);
    }
    profileManager().setApplyEnabled(true);
    updateEffect();
}

void TXScreenManager::restoreProfilesLeftByAnEarlierRun()
{
    TXDisplayServer *server = TXDisplayServer::shared();
    profileManager().beginUpdate();
    for (TXDisplayID screen : TXOnlineDisplayList()) {
        const std::unique_ptr<QVColorProfile> profile = QVColorProfile::createWithDisplayID(server, screen);
        if (profile && profile->hasTag(QVTagSignature("TX^b")))
            profileManager().setBaseProfileURL(QVColorProfileGetBaseProfileURL(*profile), screen);
    }
    profileManager().endUpdate();
}

void TXScreenManager::_didUpdateEffects(const void *group)
{
    updateEffect();
    if (!_screenControllers)
        return;
    for (const auto &controller : *_screenControllers) {
        if (controller->effect().get() == group && controller->isActive())
            controller->invalidateProfileAfterTimeInterval(5);
    }
}

// --- Remembered state and catch-up -------------------------------------------------------

void TXScreenManager::fastForwardAndUpdateEffectToDate(QVDate, int transition)
{
    _rebuildAndFastForwardScreenControllersToDate(QVClock::shared().now(), transition);
}

void TXScreenManager::_rebuildAndFastForwardScreenControllersToDate(QVDate date, int transition)
{
    for (TXDisplayID screen : TXOnlineDisplayList())
        _fastForwardScreenController(_screenControllerForScreenID(screen), date, transition);
    updateEffect();
    QVNotificationCenter::defaultCenter().post(TXScreenManagerEffectStateDidChange, this);
}

void TXScreenManager::_rememberEffectGroup(const TXEffectGroup &group, bool active, QVDate date,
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
    if (!screenIDs.isEmpty()) {
        for (const QVPlistValue &screen : screenIDs)
            state.insert(keyForScreen(static_cast<TXDisplayID>(screen.toInteger())), record);
    } else {
        for (auto it = state.begin(); it != state.end(); ++it)
            it.value() = record;
    }
    defaults().setObject(kScreenStateKey, state);
}

void TXScreenManager::_forgetSettingsForUnlistedScreenIDs(const QVPlistArray &screenIDs)
{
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
        const bool listed = std::any_of(screenIDs.begin(), screenIDs.end(),
                                        [number](const QVPlistValue &v) { return v == QVPlistValue(number); });
        it = listed ? std::next(it) : state.erase(it);
    }
    defaults().setObject(kScreenStateKey, state);
}

void TXScreenManager::_mergeActivationOfGroup(const std::shared_ptr<TXEffectGroup> &group, bool shouldClear,
                                              QVOptionalDate *mergeDate, std::shared_ptr<TXEffectGroup> *mergeGroup,
                                              bool *mergeClear, QVDate currentDate, QVOptionalDate lastChangeDate)
{
    const QVOptionalDate activation = group->pastActivationDateBeforeDate(currentDate);
    if (!activation)
        return;
    if (lastChangeDate && !(*activation > *lastChangeDate))
        return;
    QV_ASSERT_TEXT(*activation < currentDate, "[date isLessThan:currentDate]", "Screens/TXScreenManager");
    if (*mergeDate && !(*activation > **mergeDate))
        return;
    *mergeDate = activation;
    *mergeGroup = group;
    *mergeClear = shouldClear;
}

void TXScreenManager::_mergeDeactivationOfGroup(const std::shared_ptr<TXEffectGroup> &group,
                                                QVOptionalDate *mergeDate, std::shared_ptr<TXEffectGroup> *mergeGroup,
                                                QVDate currentDate, QVOptionalDate lastChangeDate,
                                                QVOptionalDate lastActivationDate)
{
    const QVOptionalDate deactivation = group->pastDeactivationDateBeforeDate(currentDate);
    if (!deactivation)
        return;
    if (lastChangeDate && !(*deactivation > *lastChangeDate))
        return;
    if (lastActivationDate && !(*deactivation > *lastActivationDate))
        return;
    QV_ASSERT_TEXT(*deactivation < currentDate, "[date isLessThan:currentDate]", "Screens/TXScreenManager");
    if (*mergeDate && !(*deactivation > **mergeDate))
        return;
    *mergeDate = deactivation;
    *mergeGroup = group;
}

void TXScreenManager::_fastForwardScreenController(const std::shared_ptr<TXScreenController> &controller,
                                                   QVDate date, int transition)
{
    const TXDisplayID screen = controller->screenID();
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
    for (const auto &group : library.groups()) {
        const std::vector<TXDisplayID> screens = group->affectedScreenIDs();
        if (screens.empty() || listContains(screens, screen))
            _mergeActivationOfGroup(group, false, &mergeDate, &mergeGroup, &mergeClear, date, lastChange);
        else if (group->clearEffectOnOtherScreens())
            _mergeActivationOfGroup(group, true, &mergeDate, &mergeGroup, &mergeClear, date, lastChange);
    }

    // 3-6. The outcome.
    std::shared_ptr<TXEffectGroup> candidate = mergeGroup ? mergeGroup : (rememberedActive ? rememberedGroup : nullptr);
    std::shared_ptr<TXEffectGroup> outcomeGroup;
    bool outcomeActive = false;
    QVOptionalDate outcomeDate;
    QVOptionalDate deactivationDate;
    if (candidate) {
        const std::vector<TXDisplayID> screens = candidate->affectedScreenIDs();
        if (screens.empty() || listContains(screens, screen)) {
            std::shared_ptr<TXEffectGroup> deactivationGroup = candidate;
            _mergeDeactivationOfGroup(candidate, &deactivationDate, &deactivationGroup, date, lastChange, mergeDate);
        }
    }
    if (deactivationDate) {
        outcomeGroup = candidate;
        outcomeActive = false;
        outcomeDate = deactivationDate;
    } else if (mergeDate) {
        outcomeGroup = mergeGroup;
        outcomeActive = !mergeClear;
        outcomeDate = mergeDate;
    } else {
        outcomeGroup = rememberedGroup;
        outcomeActive = rememberedActive;
        outcomeDate = lastChange;
    }

    // 7. Order it and remember it for this display alone.
    if (!outcomeGroup || !outcomeDate)
        return;
    const double duration = TXTransitionDuration(*outcomeGroup, transition);
    _setScreenControllerActive(outcomeActive, outcomeGroup, screen, duration, date + duration);
    _rememberEffectGroup(*outcomeGroup, outcomeActive, *outcomeDate, QVPlistArray{static_cast<qint64>(screen)});
}
