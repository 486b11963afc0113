#pragma once

#include <QString>

// Where the shipped map and place files are: $TENEBRIX_GEODATA_DIR when set, else
// share/tenebrix-pro/geodata next to the program's bin folder (the build tree and an installed
// prefix alike), else the data folders of the system, else the build tree's copy. Empty when the
// file is nowhere.
QString TXGeoDataPath(const QString &fileName);
