#pragma once

#include "Displays/TXDisplayServer.h"

// The two simulated displays the application's tests run on.
inline constexpr TXDisplayID A = 11;
inline constexpr TXDisplayID B = 22;
