#pragma once

#include "Effects/QVGammaTable.h"

#include <QString>

#include <cstdint>

class TXEffectInfoSource;

// One transform of a display's gamma table. It keeps no state: its on/off flag (under its name)
// and its settings live in the info source, read afresh on every call.
class TXEffect
{
public:
    explicit TXEffect(TXEffectInfoSource *infoSource);
    virtual ~TXEffect();
    TXEffect(const TXEffect &) = delete;
    TXEffect &operator=(const TXEffect &) = delete;

    // Identifier of the transform and key of its on/off flag.
    virtual QString name() const;
    virtual QString localizedShortDescription() const;
    // Works in place; never clamps to 0...1.
    virtual void applyEffectOnGammaCurve(QVGammaTable *table) const;
    // Rank in the application order: lower runs first.
    virtual std::int32_t priority() const;
    virtual bool isSelected() const;
    virtual void setSelected(bool selected);

    TXEffectInfoSource *infoSource() const;

private:
    TXEffectInfoSource *const _infoSource;  // the owning group
};
