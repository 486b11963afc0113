#pragma once

#include "Effects/TXEffect.h"

// Overexposure: stretches the table by a tenth away from black (or from white when it starts bright).
class TXHideStripesEffect : public TXEffect
{
public:
    using TXEffect::TXEffect;

    QString name() const override;
    QString localizedShortDescription() const override;
    void applyEffectOnGammaCurve(QVGammaTable *table) const override;
    std::int32_t priority() const override;
};
