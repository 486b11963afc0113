#pragma once

#include "Effects/TXEffect.h"

// Inverts colours: reverses the order of the table's entries, exactly.
class TXInvertEffect : public TXEffect
{
public:
    using TXEffect::TXEffect;

    QString name() const override;
    QString localizedShortDescription() const override;
    void applyEffectOnGammaCurve(QVGammaTable *table) const override;
    std::int32_t priority() const override;
};
