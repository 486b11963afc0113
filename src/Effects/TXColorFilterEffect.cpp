#include "Effects/TXColorFilterEffect.h"

#include "Effects/TXEffectInfoSource.h"
#include "Effects/TXEffectLevel.h"
#include "Foundation/QVLocalization.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kHue = QStringLiteral("ColorFilterHue");
const QString kVividness = QStringLiteral("ColorFilterVividness");
constexpr float kDefaultHue = 30.0f;

// Far-off hues are brought near the wheel first, where stepping by whole turns ends quickly
// (fmod is exact); within that range the steps are the plain single-precision ones.
float wrappedHue(float hue)
{
    if (std::fabs(hue) > 36000.0f)
        hue = std::fmod(hue, 360.0f);
    while (hue > 180.0f)
        hue -= 360.0f;
    while (hue < -180.0f)
        hue += 360.0f;
    return hue;
}

float limitedVividness(float vividness)
{
    return std::max(std::min(1.0f, TXLevelWithoutRemainder(vividness)), 0.0f);
}
} // namespace

QString TXColorFilterEffect::name() const
{
    return QStringLiteral("ColorFilter");
}

QString TXColorFilterEffect::localizedShortDescription() const
{
    return QVLocalizedString("Tint");
}

std::int32_t TXColorFilterEffect::priority() const
{
    return 30;
}

bool TXColorFilterEffect::isSelected() const
{
    return vividness() > 0.0f;
}

float TXColorFilterEffect::hue() const
{
    if (infoSource()->objectForKey(kHue).isNone())
        return kDefaultHue;
    // A stored hue may be anything; one without a direction on the wheel reads as the default.
    const float stored = infoSource()->floatForKey(kHue);
    return std::isfinite(stored) ? wrappedHue(stored) : kDefaultHue;
}

void TXColorFilterEffect::setHue(float hue)
{
    // An infinite or NaN hue has no direction on the wheel and would never wrap: it is ignored.
    if (!std::isfinite(hue))
        return;
    infoSource()->setFloat(wrappedHue(hue), kHue);
}

float TXColorFilterEffect::vividness() const
{
    if (!TXEffect::isSelected())
        return 0.0f;
    // Above 1 channels would go negative (black); a NaN would reach the table.
    const float stored = infoSource()->floatForKey(kVividness);
    return std::isnan(stored) ? 0.0f : limitedVividness(stored);
}

void TXColorFilterEffect::setVividness(float vividness)
{
    // A NaN would otherwise pass the limits as full strength; it leaves the vividness as it is.
    if (std::isnan(vividness))
        return;
    const float v = limitedVividness(vividness);
    TXEffect::setSelected(v != 0.0f);
    infoSource()->setFloat(v, kVividness);
}

float TXColorFilterEffect::colorAmmountForHue(float hue, float phase)
{
    double k = std::cos((static_cast<double>(hue) * 0.002777777777777778 - static_cast<double>(phase))
                        * 6.283185307179586)
        + 0.5;
    k = std::min(k, 1.0);
    k = std::max(0.0, k);
    return static_cast<float>(k);
}

void TXColorFilterEffect::applyEffectOnGammaCurve(QVGammaTable *table) const
{
    static constexpr float phases[3] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    const float h = hue();
    const float w = vividness();
    const float targets[3] = {0.0f, 0.0f, 0.0f};
    float amounts[3];
    for (int c = 0; c < 3; ++c)
        amounts[c] = (1.0f - colorAmmountForHue(h, phases[c])) * w;
    QVGammaTableMixTowardColor(table, targets, amounts);
}
