/*
 * Keeps the factory that create calls for a new panel; while it is empty, create returns null.
 */
#include "Screens/TXOverlay.h"

namespace {
TXOverlay::Factory &factory()
{
    static TXOverlay::Factory instance;
    return instance;
}
} // namespace

TXOverlay::~TXOverlay() = default;

void TXOverlay::setFactory(Factory f)
{
    factory() = std::move(f);
}

std::unique_ptr<TXOverlay> TXOverlay::create(TXDisplayID display)
{
    return factory() ? factory()(display) : nullptr;
}
