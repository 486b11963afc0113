/*
 * Adds no fields of its own: it inherits the base constructors and overrides the names, priority
 * and table mapping.
 */
#pragma once

#include "Effects/TXEffect.h"

// Compresses full-range output into the video range 16...235.
class TXHDTVLuminanceEffect : public TXEffect
{
public:
    using TXEffect::TXEffect;

    QString name() const override;
    QString localizedShortDescription() const override;
    void applyEffectOnGammaCurve(QVGammaTable *table) const override;
    std::int32_t priority() const override;
};
