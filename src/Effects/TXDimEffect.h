#pragma once

#include "Effects/TXEffect.h"

// Scales the output down, to a fifth at the lowest level. Settings: flag "Dim", level "DimLevel".
class TXDimEffect : public TXEffect
{
public:
    using TXEffect::TXEffect;

    QString name() const override;
    QString localizedShortDescription() const override;
    void applyEffectOnGammaCurve(QVGammaTable *table) const override;
    std::int32_t priority() const override;
    bool isSelected() const override;

    // -0.8...0; 0 while the flag is off.
    float level() const;
    // Limited to -0.8...0; a negative level switches the transform on, 0 switches it off.
    void setLevel(float level);
};
