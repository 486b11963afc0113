#pragma once

#include "Guard/TXGuardTables.h"

#include <string>
#include <vector>

// Gives every output named in `tables` (by its connector) its table back through GNOME's display
// service on the session bus. Returns the connectors that got theirs.
std::vector<std::string> TXGuardRestoreMutter(const std::vector<TXGuardTable> &tables);

// Asks the profile applicator to give every display that it remembers an own profile for (the
// "Display <id in hex>.json" files in memoryFolder) that profile back. Returns how many it did.
int TXGuardGiveBackProfiles(const std::string &memoryFolder);
