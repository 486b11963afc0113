/*
 * Maps the table into 16/255 to 235/255, about 0.063 to 0.922.
 */
#include "Effects/TXHDTVLuminanceEffect.h"

#include "Foundation/QVLocalization.h"

QString TXHDTVLuminanceEffect::name() const
{
    return QStringLiteral("HDTVLuminance");
}

QString TXHDTVLuminanceEffect::localizedShortDescription() const
{
    return QVLocalizedString("HDTV Lum.");
}

std::int32_t TXHDTVLuminanceEffect::priority() const
{
    // Highest priority in the group's order, so earlier transforms' output is compressed too.
    return 40;
}

void TXHDTVLuminanceEffect::applyEffectOnGammaCurve(QVGammaTable *table) const
{
    QVGammaTableMapToRange(table, 16.0f / 255.0f, 235.0f / 255.0f);
}
