/*
 * Keeps one effect's settings in a dictionary and runs the transforms that read their values back
 * from it. Setters end in setObject or removeObjectForKey, which announce a change only when the
 * dictionary really changed. Getters interpret the stored values on every call and replace missing
 * or unusable ones, so nothing has to be validated on loading. The schedule queries combine the
 * stored timer kind and time with a given date to find the neighbouring switching moments.
 */
#include "Effects/TXEffectGroup.h"

#include "Foundation/QVAssert.h"
#include "Foundation/QVCalendar.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "HotKeys/GKHotKey.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

const QString TXEffectGroupDidChangeNotification = QStringLiteral("TXEffectGroupDidChangeNotification");

namespace {
const QString kName = QStringLiteral("TXEffectName");
const QString kIdentifier = QStringLiteral("TXEffectIdentifier");
const QString kSaveFormat = QStringLiteral("TXSaveFormat");
const QString kActivationKind = QStringLiteral("TXTimerActivationKind");
const QString kActivationHour = QStringLiteral("TXTimerActivationHour");
const QString kActivationMinute = QStringLiteral("TXTimerActivationMinute");
const QString kDeactivationKind = QStringLiteral("TXTimerDeactivationKind");
const QString kDeactivationHour = QStringLiteral("TXTimerDeactivationHour");
const QString kDeactivationMinute = QStringLiteral("TXTimerDeactivationMinute");
const QString kManualDuration = QStringLiteral("TXManualTransitionDuration");
const QString kTimerDuration = QStringLiteral("TXTimerTransitionDuration");
const QString kScreenSet = QStringLiteral("AffectedScreenSet");
const QString kClearOthers = QStringLiteral("TXClearEffectOnOtherScreens");
const QString kHotKeyCode = QStringLiteral("HotKeyCode");
const QString kHotKeyModifiers = QStringLiteral("HotKeyModifiers");
const QString kUseHotKey = QStringLiteral("UseHotKey");
constexpr qint64 kSaveFormatVersion = 2;

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
} // namespace

// Passing importing as true gives a brand-new group its identifier by the same path as an imported
// one.
TXEffectGroup::TXEffectGroup()
    : TXEffectGroup(QVPlistDictionary(), true)
{
}

// The order of this list is the order in which the transforms are applied, so it has to agree with
// their priority(): dim (20) stands before the colour filter (30).
TXEffectGroup::TXEffectGroup(const QVPlistDictionary &dictionary, bool importing)
    : _infoSource(dictionary)
    , _orderedEffects{&_invertEffect, &_overexposureEffect, &_dimEffect, &_colorFilterEffect, &_hdtvLuminanceEffect}
{
    // Written straight into the dictionary, as is the identifier below, so construction posts no
    // change notification. A version found in the incoming dictionary is overwritten.
    _infoSource.insert(kSaveFormat, QVPlistValue(kSaveFormatVersion));
    const QVPlistValue stored = _infoSource.value(kIdentifier);
    // An imported dictionary may carry the identifier of a group that still exists, so it gets a
    // new one. Otherwise a stored string is kept, which lets a group retain its identity when it
    // is rebuilt from its settings.
    if (importing || !stored.isString()) {
        _identifier = newIdentifier();
        _infoSource.insert(kIdentifier, QVPlistValue(_identifier));
    } else {
        _identifier = stored.toString();
    }
}

TXEffectGroup::~TXEffectGroup() = default;

// MARK: - Settings

QVPlistValue TXEffectGroup::objectForKey(const QString &key) const
{
    return _infoSource.value(key);
}

bool TXEffectGroup::boolForKey(const QString &key) const
{
    return objectForKey(key).toBool(false);
}

qint64 TXEffectGroup::integerForKey(const QString &key) const
{
    return objectForKey(key).toInteger(0);
}

qint64 TXEffectGroup::integerForKey(const QString &key, qint64 defaultValue) const
{
    return objectForKey(key).toInteger(defaultValue);
}

float TXEffectGroup::floatForKey(const QString &key) const
{
    return objectForKey(key).toFloat(0.0f);
}

std::optional<QVPlistArray> TXEffectGroup::arrayForKey(const QString &key) const
{
    const QVPlistValue value = objectForKey(key);
    if (!value.isArray())
        return std::nullopt;
    return value.toArray();
}

std::optional<QString> TXEffectGroup::stringForKey(const QString &key) const
{
    const QVPlistValue value = objectForKey(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

void TXEffectGroup::setBool(bool value, const QString &key)
{
    setObject(QVPlistValue(value), key);
}

void TXEffectGroup::setInteger(qint64 value, const QString &key)
{
    setObject(QVPlistValue(value), key);
}

void TXEffectGroup::setFloat(float value, const QString &key)
{
    setObject(QVPlistValue(value), key);
}

void TXEffectGroup::setObject(const QVPlistValue &value, const QString &key)
{
    // A none value is what objectForKey yields for a missing key, so storing one would blur the
    // two; removeObjectForKey is the way to clear a setting.
    QV_ASSERT_TEXT(!value.isNone(), "value", "Effects/TXEffectGroup");
    // Storing an equal value again ends here, so repeated calls with the same setting cause no
    // notifications.
    const auto it = _infoSource.constFind(key);
    if (it != _infoSource.constEnd() && *it == value)
        return;
    // The value must be in place before the notification goes out, because observers read the
    // settings back from the group.
    _infoSource.insert(key, value);
    _valueDidChange();
}

void TXEffectGroup::removeObjectForKey(const QString &key)
{
    // Removing a key that isn't there changes nothing and so is not announced.
    if (_infoSource.remove(key) == 0)
        return;
    _valueDidChange();
}

void TXEffectGroup::_valueDidChange()
{
    QVNotificationCenter::defaultCenter().post(TXEffectGroupDidChangeNotification, this);
}

// MARK: - Properties

QString TXEffectGroup::name() const
{
    // A stored name of another type also reads as the default, while an empty string is returned
    // as it is.
    return stringForKey(kName).value_or(QVLocalizedString("New Effect"));
}

void TXEffectGroup::setName(const QString &name)
{
    setObject(QVPlistValue(name), kName);
}

bool TXEffectGroup::hasEffectSelected() const
{
    return std::any_of(_orderedEffects.begin(), _orderedEffects.end(),
                       [](const TXEffect *effect) { return effect->isSelected(); });
}

void TXEffectGroup::applyEffectOnGammaCurve(QVGammaTable *table) const
{
    // Each selected transform works on the result of the one before it. Values are not clamped
    // here, so the caller may get entries outside 0...1.
    for (const TXEffect *effect : _orderedEffects) {
        if (effect->isSelected())
            effect->applyEffectOnGammaCurve(table);
    }
}

std::shared_ptr<GKHotKey> TXEffectGroup::hotKey() const
{
    // Only the low 16 bits count as the key code: a stored 65537 reads as 1.
    const auto code = static_cast<std::uint16_t>(integerForKey(kHotKeyCode) & 0xFFFF);
    const auto modifiers = static_cast<std::uint64_t>(integerForKey(kHotKeyModifiers));
    // Missing keys read as 0. A code of 0 is still a usable key when modifiers are present, so
    // both must be 0 to mean no hot key.
    if (code == 0 && modifiers == 0)
        return nullptr;
    return GKHotKey::hotKeyWithKeyCode(code, modifiers);
}

void TXEffectGroup::setHotKey(const std::shared_ptr<const GKHotKey> &hotKey)
{
    if (hotKey) {
        // The two settings are stored separately, so a new code and new modifiers post two
        // notifications.
        setInteger(hotKey->keyCode(), kHotKeyCode);
        setInteger(static_cast<qint64>(hotKey->modifierFlags()), kHotKeyModifiers);
    } else {
        // Clearing removes the keys, which hotKey() then reads as 0 and 0. The enabled flag is a
        // separate setting and stays as it was.
        removeObjectForKey(kHotKeyCode);
        removeObjectForKey(kHotKeyModifiers);
    }
}

bool TXEffectGroup::hotKeyEnabled() const
{
    return boolForKey(kUseHotKey);
}

void TXEffectGroup::setHotKeyEnabled(bool enabled)
{
    setBool(enabled, kUseHotKey);
}

double TXEffectGroup::_transitionDuration(const QString &key, double defaultValue) const
{
    // The default holds only for a missing value; a value of the wrong type reads 0.
    if (objectForKey(key).isNone())
        return defaultValue;
    // A stored fade may be anything: an endless or NaN one would never progress.
    const float stored = floatForKey(key);
    // NaN has to be caught before the clamp, which would return it unchanged.
    if (std::isnan(stored))
        return defaultValue;
    // Negative fades become 0 and an infinite one becomes MaxTransitionDuration.
    return std::clamp(static_cast<double>(stored), 0.0, MaxTransitionDuration);
}

void TXEffectGroup::_setTransitionDuration(double seconds, const QString &key)
{
    // NaN leaves the stored duration alone. Other values are clamped while still double, since a
    // huge one might not fit into a float.
    if (std::isnan(seconds))
        return;
    setFloat(static_cast<float>(std::clamp(seconds, 0.0, MaxTransitionDuration)), key);
}

double TXEffectGroup::manualTransitionDuration() const
{
    return _transitionDuration(kManualDuration, 0.5);
}

void TXEffectGroup::setManualTransitionDuration(double seconds)
{
    _setTransitionDuration(seconds, kManualDuration);
}

double TXEffectGroup::timerTransitionDuration() const
{
    return _transitionDuration(kTimerDuration, 2.0);
}

void TXEffectGroup::setTimerTransitionDuration(double seconds)
{
    _setTransitionDuration(seconds, kTimerDuration);
}

QVPlistArray TXEffectGroup::affectedScreenSet() const
{
    QVPlistArray screens = arrayForKey(kScreenSet).value_or(QVPlistArray());
    // One entry that isn't a number discards the whole list, giving the same result as a missing
    // setting.
    if (!std::all_of(screens.cbegin(), screens.cend(), [](const QVPlistValue &v) { return v.isNumber(); }))
        return {};
    // Sorting makes the result independent of the stored order. Two integers are compared as
    // integers because double cannot tell very large ones apart; as soon as a real is involved
    // both are compared as reals, so 2, 1.5, 1 becomes 1, 1.5, 2.
    std::stable_sort(screens.begin(), screens.end(), [](const QVPlistValue &a, const QVPlistValue &b) {
        if (a.type() != QVPlistValue::Type::Real && b.type() != QVPlistValue::Type::Real)
            return a.toInteger() < b.toInteger();
        return a.toReal() < b.toReal();
    });
    return screens;
}

void TXEffectGroup::setAffectedScreenSet(const QVPlistArray &screens)
{
    setObject(QVPlistValue(screens), kScreenSet);
}

std::vector<std::uint32_t> TXEffectGroup::affectedScreenIDs() const
{
    std::vector<std::uint32_t> ids;
    // The IDs follow the sorted order and duplicates are kept. The cast keeps the low 32 bits, so
    // a stored -1 reads as 4294967295.
    for (const QVPlistValue &screen : affectedScreenSet())
        ids.push_back(static_cast<std::uint32_t>(screen.toInteger()));
    return ids;
}

void TXEffectGroup::setAffectedScreenIDs(const std::vector<std::uint32_t> &screens)
{
    QVPlistArray array;
    // Widening to 64 bits keeps IDs above 2147483647 positive in the settings, and
    // affectedScreenIDs() gets the same number back.
    for (std::uint32_t screen : screens)
        array.append(QVPlistValue(static_cast<qint64>(screen)));
    setAffectedScreenSet(array);
}

bool TXEffectGroup::clearEffectOnOtherScreens() const
{
    return boolForKey(kClearOthers);
}

void TXEffectGroup::setClearEffectOnOtherScreens(bool clear)
{
    setBool(clear, kClearOthers);
}

// MARK: - Schedule

TXTimerKind TXEffectGroup::_timerKind(const QString &key) const
{
    const auto kind = static_cast<std::int32_t>(integerForKey(key));
    // Seen as unsigned, a negative kind becomes huge (-1 is 4294967295), so this one test rejects
    // both ends and only 0 to 3 reach the enum cast.
    if (static_cast<std::uint32_t>(kind) >= 4)
        return TXTimerKindNone;
    return static_cast<TXTimerKind>(kind);
}

TXTimerKind TXEffectGroup::activationTimerKind() const
{
    return _timerKind(kActivationKind);
}

void TXEffectGroup::setActivationTimerKind(TXTimerKind kind)
{
    setInteger(kind, kActivationKind);
}

TXTimeOfDay TXEffectGroup::activationTime() const
{
    // Hour and minute fall back separately: with only an hour of 20 stored the time is 20:00, with
    // nothing stored 22:00. Values out of range are passed on as they are and folded later by
    // clockFace.
    return {integerForKey(kActivationHour, 22), integerForKey(kActivationMinute, 0)};
}

void TXEffectGroup::setActivationTime(TXTimeOfDay time)
{
    setInteger(time.hour, kActivationHour);
    setInteger(time.minute, kActivationMinute);
}

TXTimerKind TXEffectGroup::deactivationTimerKind() const
{
    return _timerKind(kDeactivationKind);
}

void TXEffectGroup::setDeactivationTimerKind(TXTimerKind kind)
{
    setInteger(kind, kDeactivationKind);
}

TXTimeOfDay TXEffectGroup::deactivationTime() const
{
    return {integerForKey(kDeactivationHour, 7), integerForKey(kDeactivationMinute, 0)};
}

void TXEffectGroup::setDeactivationTime(TXTimeOfDay time)
{
    setInteger(time.hour, kDeactivationHour);
    setInteger(time.minute, kDeactivationMinute);
}

namespace {
// Hand-edited settings may hold any hour and minute. Folding them onto the clock face keeps the
// query answerable (and strictly ordered) instead of asking the calendar for far-off days.
std::pair<int, int> clockFace(TXTimeOfDay time)
{
    // Both parts are reduced before they are combined, so even extreme stored values cannot
    // overflow the multiplication or the sum.
    const qint64 minutes = ((time.hour % 24) * 60 + time.minute % 1440) % 1440;
    // The remainder keeps the sign of its operand, so negative times need one more day. Hour 25
    // with minute -90 gives 60 - 90 = -30, then 1410, which is 23:30.
    const qint64 minuteOfDay = minutes < 0 ? minutes + 1440 : minutes;
    return {static_cast<int>(minuteOfDay / 60), static_cast<int>(minuteOfDay % 60)};
}
} // namespace

QVDate TXEffectGroup::_nextDateWithCompoments(TXTimeOfDay time, QVDate date)
{
    const auto [hour, minute] = clockFace(time);
    const QVDate nextDate = QVCalendar::nextDateWithComponents(hour, minute, date);
    // The result must lie strictly after the given date: asked at exactly 22:00 for 22:00, the
    // answer is a later day's. A caller stepping from one result to the next therefore always
    // advances.
    QV_ASSERT_TEXT(nextDate > date, "[nextDate isGreaterThan:currentDate]", "Effects/TXEffectGroup");
    return nextDate;
}

QVDate TXEffectGroup::_previousDateWithCompoments(TXTimeOfDay time, QVDate date)
{
    const auto [hour, minute] = clockFace(time);
    const QVDate previousDate = QVCalendar::previousDateWithComponents(hour, minute, date);
    // Strict in the other direction: a moment equal to the given date does not count as past.
    QV_ASSERT_TEXT(previousDate < date, "[previousDate isLessThan:currentDate]", "Effects/TXEffectGroup");
    return previousDate;
}

QVOptionalDate TXEffectGroup::_upcommingDate(TXTimerKind kind, TXTimeOfDay time, QVDate date) const
{
    // Only the clock kind uses the time argument; sunrise and sunset come from the shared
    // calculator. Without a timer there is no date, and callers have to handle the empty result.
    switch (kind) {
    case TXTimerKindTime:
        return _nextDateWithCompoments(time, date);
    case TXTimerKindSunrise:
        return TXSunriseSunsetCalculator::sharedCalculator().nextSunriseAfterDate(date);
    case TXTimerKindSunset:
        return TXSunriseSunsetCalculator::sharedCalculator().nextSunsetAfterDate(date);
    case TXTimerKindNone:
        break;
    }
    return std::nullopt;
}

QVOptionalDate TXEffectGroup::_pastDate(TXTimerKind kind, TXTimeOfDay time, QVDate date) const
{
    // Must cover the same kinds as _upcommingDate, or a timer would have a next moment but no
    // previous one.
    switch (kind) {
    case TXTimerKindTime:
        return _previousDateWithCompoments(time, date);
    case TXTimerKindSunrise:
        return TXSunriseSunsetCalculator::sharedCalculator().previousSunriseBeforeDate(date);
    case TXTimerKindSunset:
        return TXSunriseSunsetCalculator::sharedCalculator().previousSunsetBeforeDate(date);
    case TXTimerKindNone:
        break;
    }
    return std::nullopt;
}

QVOptionalDate TXEffectGroup::upcommingActivationDateAfterDate(QVDate date) const
{
    // Kind and time are read from the settings on each query, so a changed schedule takes effect
    // with the next call and no computed date can go stale.
    return _upcommingDate(activationTimerKind(), activationTime(), date);
}

QVOptionalDate TXEffectGroup::upcommingDeactivationDateAfterDate(QVDate date) const
{
    return _upcommingDate(deactivationTimerKind(), deactivationTime(), date);
}

QVOptionalDate TXEffectGroup::pastActivationDateBeforeDate(QVDate date) const
{
    return _pastDate(activationTimerKind(), activationTime(), date);
}

QVOptionalDate TXEffectGroup::pastDeactivationDateBeforeDate(QVDate date) const
{
    // Activation and deactivation have separate settings, so this may be empty while the
    // activation query returns a date.
    return _pastDate(deactivationTimerKind(), deactivationTime(), date);
}
