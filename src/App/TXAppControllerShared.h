#pragma once

#include "Effects/TXEffectManager.h"
#include "Foundation/QVUserDefaults.h"
#include "Screens/TXScreenManager.h"

#include <QString>

// What the source files of TXAppController share; nothing else includes this.
namespace TXAppControllerShared {

inline const QString kShowHotKeyOverlay = QStringLiteral("TXShowHotKeyOverlay");

inline QVUserDefaults &defaults()
{
    return QVUserDefaults::standardUserDefaults();
}

inline TXScreenManager &screenManager()
{
    return TXScreenManager::sharedScreenManager();
}

inline TXEffectManager &library()
{
    return TXEffectManager::sharedEffectManager();
}

} // namespace TXAppControllerShared
