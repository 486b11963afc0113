#include "Effects/TXHideStripesEffect.h"

#include "Foundation/QVLocalization.h"

QString TXHideStripesEffect::name() const
{
    return QStringLiteral("Overexposure");
}

QString TXHideStripesEffect::localizedShortDescription() const
{
    return QVLocalizedString("Overexposure");
}

std::int32_t TXHideStripesEffect::priority() const
{
    return 13;
}

void TXHideStripesEffect::applyEffectOnGammaCurve(QVGammaTable *table) const
{
    // A table that starts bright (an inverted one) is pushed away from white instead of black.
    const float start = (table->redTable[0] + table->greenTable[0]) + table->blueTable[0];
    const float pivot = start < 1.5f ? 0.0f : 1.0f;
    QVGammaTableMixTowardColor(table, pivot, -0.1f);
    QVGammaTableLimitToOne(table);
}
