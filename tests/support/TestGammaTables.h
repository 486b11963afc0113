#pragma once

#include "Effects/QVGammaTable.h"

#include <initializer_list>

// A table of as many samples as there are entries, each channel the same.
inline QVGammaTable withEntries(std::initializer_list<float> entries)
{
    QVGammaTable table;
    for (float v : entries) {
        table.redTable[table.sampleCount] = table.greenTable[table.sampleCount] = table.blueTable[table.sampleCount] = v;
        ++table.sampleCount;
    }
    return table;
}
