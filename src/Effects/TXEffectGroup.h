#pragma once

#include "Effects/TXColorFilterEffect.h"
#include "Effects/TXDimEffect.h"
#include "Effects/TXEffectInfoSource.h"
#include "Effects/TXHDTVLuminanceEffect.h"
#include "Effects/TXHideStripesEffect.h"
#include "Effects/TXInvertEffect.h"
#include "Foundation/QVDate.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class GKHotKey;

// Posted on the default centre, with the group as object, for every key whose value changed.
extern const QString TXEffectGroupDidChangeNotification;

enum TXTimerKind : std::int32_t {
    TXTimerKindNone = 0,
    TXTimerKindTime = 1,
    TXTimerKindSunrise = 2,
    TXTimerKindSunset = 3,
};

// A time of day in the system time zone; values are kept as stored, unchecked.
struct TXTimeOfDay
{
    qint64 hour = 0;
    qint64 minute = 0;
    bool operator==(const TXTimeOfDay &) const = default;
};

// One named effect: the five transforms, the displays it applies to, its hot key, its schedule
// and its fade durations. Its whole state is one flat dictionary, which is also what the library
// stores and what effect documents hold; unknown keys travel along untouched. Shared between the
// library, the screen controllers and the windows (hold it in a std::shared_ptr).
class TXEffectGroup : public TXEffectInfoSource
{
public:
    // A new effect: fresh identifier, every setting at its default.
    TXEffectGroup();
    // `importing` gives the group a fresh identifier; otherwise a stored string identifier is kept.
    TXEffectGroup(const QVPlistDictionary &dictionary, bool importing);
    ~TXEffectGroup() override;
    TXEffectGroup(const TXEffectGroup &) = delete;
    TXEffectGroup &operator=(const TXEffectGroup &) = delete;

    // TXEffectInfoSource
    bool boolForKey(const QString &key) const override;
    qint64 integerForKey(const QString &key) const override;
    float floatForKey(const QString &key) const override;
    QVPlistValue objectForKey(const QString &key) const override;
    std::optional<QVPlistArray> arrayForKey(const QString &key) const override;
    std::optional<QString> stringForKey(const QString &key) const override;
    void setBool(bool value, const QString &key) override;
    void setInteger(qint64 value, const QString &key) override;
    void setFloat(float value, const QString &key) override;
    void setObject(const QVPlistValue &value, const QString &key) override;
    void removeObjectForKey(const QString &key) override;

    qint64 integerForKey(const QString &key, qint64 defaultValue) const;

    QVPlistDictionary dictionary() const { return _infoSource; }
    QString identifier() const { return _identifier; }

    QString name() const;
    void setName(const QString &name);

    TXInvertEffect *invertEffect() { return &_invertEffect; }
    TXDimEffect *dimEffect() { return &_dimEffect; }
    TXColorFilterEffect *colorFilterEffect() { return &_colorFilterEffect; }
    TXHideStripesEffect *overexposureEffect() { return &_overexposureEffect; }
    TXHDTVLuminanceEffect *hdtvLuminanceEffect() { return &_hdtvLuminanceEffect; }
    const TXInvertEffect *invertEffect() const { return &_invertEffect; }
    const TXDimEffect *dimEffect() const { return &_dimEffect; }
    const TXColorFilterEffect *colorFilterEffect() const { return &_colorFilterEffect; }
    const TXHideStripesEffect *overexposureEffect() const { return &_overexposureEffect; }
    const TXHDTVLuminanceEffect *hdtvLuminanceEffect() const { return &_hdtvLuminanceEffect; }
    // Invert, overexposure, dim, colour filter, HDTV luminance: ascending priority.
    const std::array<TXEffect *, 5> &orderedEffects() const { return _orderedEffects; }

    bool hasEffectSelected() const;
    // Runs every selected transform in order, in place; no clamping.
    void applyEffectOnGammaCurve(QVGammaTable *table) const;

    // None unless a key code or modifiers are stored.
    std::shared_ptr<GKHotKey> hotKey() const;
    void setHotKey(const std::shared_ptr<const GKHotKey> &hotKey);
    bool hotKeyEnabled() const;
    void setHotKeyEnabled(bool enabled);

    // Fades last 0...MaxTransitionDuration seconds, whatever is stored; a NaN reads as the
    // default and is not stored.
    static constexpr double MaxTransitionDuration = 3600.0;
    double manualTransitionDuration() const;
    void setManualTransitionDuration(double seconds);
    double timerTransitionDuration() const;
    void setTimerTransitionDuration(double seconds);

    // Display IDs in ascending order; empty (every display) when absent or holding a non-number.
    QVPlistArray affectedScreenSet() const;
    void setAffectedScreenSet(const QVPlistArray &screens);
    // The same set as display IDs.
    std::vector<std::uint32_t> affectedScreenIDs() const;
    void setAffectedScreenIDs(const std::vector<std::uint32_t> &screens);

    bool clearEffectOnOtherScreens() const;
    void setClearEffectOnOtherScreens(bool clear);

    // Schedule. A stored kind outside 0...3 reads as TXTimerKindNone.
    TXTimerKind activationTimerKind() const;
    void setActivationTimerKind(TXTimerKind kind);
    TXTimeOfDay activationTime() const;
    void setActivationTime(TXTimeOfDay time);
    TXTimerKind deactivationTimerKind() const;
    void setDeactivationTimerKind(TXTimerKind kind);
    TXTimeOfDay deactivationTime() const;
    void setDeactivationTime(TXTimeOfDay time);

    // The first scheduled change strictly after `date`, the last one strictly before it; none
    // when that side is off or the sun does not rise or set within the search window.
    QVOptionalDate upcommingActivationDateAfterDate(QVDate date) const;
    QVOptionalDate upcommingDeactivationDateAfterDate(QVDate date) const;
    QVOptionalDate pastActivationDateBeforeDate(QVDate date) const;
    QVOptionalDate pastDeactivationDateBeforeDate(QVDate date) const;

private:
    void _valueDidChange();
    double _transitionDuration(const QString &key, double defaultValue) const;
    void _setTransitionDuration(double seconds, const QString &key);
    TXTimerKind _timerKind(const QString &key) const;
    QVOptionalDate _upcommingDate(TXTimerKind kind, TXTimeOfDay time, QVDate date) const;
    QVOptionalDate _pastDate(TXTimerKind kind, TXTimeOfDay time, QVDate date) const;
    static QVDate _nextDateWithCompoments(TXTimeOfDay time, QVDate date);
    static QVDate _previousDateWithCompoments(TXTimeOfDay time, QVDate date);

    QVPlistDictionary _infoSource;
    QString _identifier;
    TXInvertEffect _invertEffect{this};
    TXDimEffect _dimEffect{this};
    TXColorFilterEffect _colorFilterEffect{this};
    TXHideStripesEffect _overexposureEffect{this};
    TXHDTVLuminanceEffect _hdtvLuminanceEffect{this};
    std::array<TXEffect *, 5> _orderedEffects;
};
