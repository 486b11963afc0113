#pragma once

#include "Guard/TXGuardTables.h"

#include <string>
#include <vector>

// Gives every output named in `tables` (by its RandR name) its table back on the X display. Returns
// the connectors that got theirs; the others are named on standard error.
std::vector<std::string> TXGuardRestoreX11(const std::string &displayName, const std::vector<TXGuardTable> &tables);
