#include "Effects/TXDimEffect.h"

#include "Effects/TXEffectInfoSource.h"
#include "Effects/TXEffectLevel.h"
#include "Foundation/QVLocalization.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kDimLevel = QStringLiteral("DimLevel");

// The stored minimum: the bound is compared in double, so it is the float nearest -0.8.
float limitedLevel(float level)
{
    const float v = std::min(0.0f, TXLevelWithoutRemainder(level));
    return static_cast<float>(std::max(static_cast<double>(v), -0.8));
}
} // namespace

QString TXDimEffect::name() const
{
    return QStringLiteral("Dim");
}

QString TXDimEffect::localizedShortDescription() const
{
    return QVLocalizedString("Dim");
}

std::int32_t TXDimEffect::priority() const
{
    return 20;
}

bool TXDimEffect::isSelected() const
{
    return level() < 0.0f;
}

float TXDimEffect::level() const
{
    if (!TXEffect::isSelected())
        return 0.0f;
    // Settings and documents may hold anything: below -0.8 the display would go black, and a
    // NaN would reach the table.
    const float stored = infoSource()->floatForKey(kDimLevel);
    return std::isnan(stored) ? 0.0f : limitedLevel(stored);
}

void TXDimEffect::setLevel(float level)
{
    // A NaN has no place on the scale; it leaves the level as it is.
    if (std::isnan(level))
        return;
    const float v = limitedLevel(level);
    TXEffect::setSelected(v < 0.0f);
    infoSource()->setFloat(v, kDimLevel);
}

void TXDimEffect::applyEffectOnGammaCurve(QVGammaTable *table) const
{
    QVGammaTableMixTowardColor(table, 0.0f, -level());
}
