/*
 * Reverses each colour channel in place, so 0, 0.5, 1 becomes 1, 0.5, 0 and a second pass restores
 * it.
 */
#include "Effects/TXInvertEffect.h"

#include "Foundation/QVLocalization.h"

#include <algorithm>

QString TXInvertEffect::name() const
{
    return QStringLiteral("InvertScreen");
}

QString TXInvertEffect::localizedShortDescription() const
{
    return QVLocalizedString("Invert");
}

std::int32_t TXInvertEffect::priority() const
{
    return 10;
}

void TXInvertEffect::applyEffectOnGammaCurve(QVGammaTable *table) const
{
    // Limits the count to the table's maximum before forming end pointers.
    const std::uint32_t n = std::min(table->sampleCount, QVGammaTable::MaxSamples);
    if (n < 2)
        return;
    for (int c = 0; c < 3; ++c)
        std::reverse(table->channel(c), table->channel(c) + n);
}
