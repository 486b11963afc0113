#pragma once

// What several of the preferences window's sources reach the same way: the settings, the effect
// library, the screen manager and the setting that turns the effect on. Kept here once so that
// each source does not carry its own copy.

#include "Effects/TXEffectManager.h"
#include "Foundation/QVUserDefaults.h"
#include "Screens/TXScreenManager.h"

#include <QString>

namespace TXPreferencesShared {

inline const QString kEffectActive = QStringLiteral("EffectActive");

inline QVUserDefaults &defaults()
{
    return QVUserDefaults::standardUserDefaults();
}

inline TXEffectManager &library()
{
    return TXEffectManager::sharedEffectManager();
}

inline TXScreenManager &screenManager()
{
    return TXScreenManager::sharedScreenManager();
}

} // namespace TXPreferencesShared
