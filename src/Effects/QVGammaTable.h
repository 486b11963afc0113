#pragma once

#include <cstdint>

// One display transfer table. Only entries below sampleCount are meaningful; 0 means no table.
struct QVGammaTable
{
    static constexpr std::uint32_t MaxSamples = 256;

    float redTable[MaxSamples] = {};
    float greenTable[MaxSamples] = {};
    float blueTable[MaxSamples] = {};
    std::uint32_t sampleCount = 0;

    float *channel(int c) { return c == 0 ? redTable : c == 1 ? greenTable : blueTable; }
    const float *channel(int c) const { return c == 0 ? redTable : c == 1 ? greenTable : blueTable; }

    // Entry i = i / (n - 1) in single precision.
    static QVGammaTable identity(std::uint32_t sampleCount = MaxSamples);
};

bool operator==(const QVGammaTable &a, const QVGammaTable &b);  // bit-exact over the valid entries

void QVGammaTableMixTowardColor(QVGammaTable *table, const float target[3], const float amount[3]);
void QVGammaTableMixTowardColor(QVGammaTable *table, float target, float amount);
void QVGammaTableMapToRange(QVGammaTable *table, float lo, float hi);
void QVGammaTableLimitToOne(QVGammaTable *table);
// destination = amount * source + (1 - amount) * destination over the destination's entries.
void QVGammaTableMixTowardTable(const QVGammaTable *source, QVGammaTable *destination, float amount);
// What a display may receive: entries above 0 are limited to 1.0, the rest (NaN included) become 0.0.
void QVGammaTableClamp(QVGammaTable *table);
