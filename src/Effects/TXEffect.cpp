/*
 * Gives transforms neutral defaults: an untouched table, priority 0 and a flag kept in the info
 * source. The flag's key comes from the virtual name(), so overriding that also moves the flag.
 */
#include "Effects/TXEffect.h"

#include "Effects/TXEffectInfoSource.h"
#include "Foundation/QVAssert.h"

TXEffect::TXEffect(TXEffectInfoSource *infoSource)
    : _infoSource(infoSource)
{
}

TXEffect::~TXEffect() = default;

QString TXEffect::name() const
{
    return QStringLiteral("TXEffect");
}

QString TXEffect::localizedShortDescription() const
{
    return name();
}

void TXEffect::applyEffectOnGammaCurve(QVGammaTable *) const
{
}

std::int32_t TXEffect::priority() const
{
    return 0;
}

bool TXEffect::isSelected() const
{
    return infoSource()->boolForKey(name());
}

void TXEffect::setSelected(bool selected)
{
    infoSource()->setBool(selected, name());
}

TXEffectInfoSource *TXEffect::infoSource() const
{
    // The pointer is borrowed, so the info source must outlive the transform.
    QV_ASSERT(_infoSource, "Effects/TXEffect");
    return _infoSource;
}
