#pragma once

#include "Effects/TXEffect.h"

// Tints towards a hue by scaling down the channels far from it. Settings: flag "ColorFilter",
// "ColorFilterHue" (degrees) and "ColorFilterVividness" (0...1).
class TXColorFilterEffect : public TXEffect
{
public:
    using TXEffect::TXEffect;

    QString name() const override;
    QString localizedShortDescription() const override;
    void applyEffectOnGammaCurve(QVGammaTable *table) const override;
    std::int32_t priority() const override;
    bool isSelected() const override;

    // Degrees; 30 until a hue has been stored.
    float hue() const;
    // Wrapped into -180...180; leaves the on/off flag alone.
    void setHue(float hue);
    // 0...1; 0 while the flag is off.
    float vividness() const;
    // Limited to 0...1; a non-zero vividness switches the transform on.
    void setVividness(float vividness);

    // How much of a channel whose phase (0...1 around the colour wheel) survives at this hue.
    static float colorAmmountForHue(float hue, float phase);
};
