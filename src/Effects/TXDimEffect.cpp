#include "Effects/TXDimEffect.h"

#include "Effects/TXEffectInfoSource.h"
#include "Foundation/QVLocalization.h"

#include <algorithm>

namespace {
const QString kDimLevel = QStringLiteral("DimLevel");
}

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
    return infoSource()->floatForKey(kDimLevel);
}

void TXDimEffect::setLevel(float level)
{
    float v = std::min(0.0f, level);
    // The bound is compared in double, so the stored minimum is the float nearest -0.8.
    v = static_cast<float>(std::max(static_cast<double>(v), -0.8));
    TXEffect::setSelected(v < 0.0f);
    infoSource()->setFloat(v, kDimLevel);
}

void TXDimEffect::applyEffectOnGammaCurve(QVGammaTable *table) const
{
    QVGammaTableMixTowardColor(table, 0.0f, -level());
}
