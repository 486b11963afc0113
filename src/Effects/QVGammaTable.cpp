/*
 * Fills, compares and edits the three colour channels of a gamma table in place. Each editing
 * function gets its loop bound from validCount and reaches the arrays through channel(), so the
 * channels go through the same arithmetic. The functions build on one another's results in
 * whatever order the caller picks. Mixing and range mapping may leave values outside 0...1, which
 * only QVGammaTableClamp fully brings back.
 */
#include "Effects/QVGammaTable.h"

#include <algorithm>
#include <cstring>

namespace {
// A count above the capacity is a damaged record; never run past the arrays.
std::uint32_t validCount(const QVGammaTable *table)
{
    return std::min(table->sampleCount, QVGammaTable::MaxSamples);
}
} // namespace

QVGammaTable QVGammaTable::identity(std::uint32_t sampleCount)
{
    QVGammaTable table;
    table.sampleCount = sampleCount > MaxSamples ? MaxSamples : sampleCount;
    // A single entry would divide 0 by 0, so the divisor becomes 1 and that entry is 0. With 256
    // samples the divisor is 255: entry 51 gets 0.2 and entry 255 exactly 1.
    const float last = table.sampleCount > 1 ? static_cast<float>(table.sampleCount - 1) : 1.0f;
    for (std::uint32_t i = 0; i < table.sampleCount; ++i) {
        const float v = static_cast<float>(i) / last;
        table.redTable[i] = table.greenTable[i] = table.blueTable[i] = v;
    }
    return table;
}

bool operator==(const QVGammaTable &a, const QVGammaTable &b)
{
    if (a.sampleCount != b.sampleCount)
        return false;
    // Leftovers past the count don't matter, and two empty tables are equal. Comparing bytes makes
    // 0.0 differ from -0.0, while NaNs with the same bits match.
    const size_t bytes = validCount(&a) * sizeof(float);
    return std::memcmp(a.redTable, b.redTable, bytes) == 0 && std::memcmp(a.greenTable, b.greenTable, bytes) == 0
        && std::memcmp(a.blueTable, b.blueTable, bytes) == 0;
}

void QVGammaTableMixTowardColor(QVGammaTable *table, const float target[3], const float amount[3])
{
    const std::uint32_t n = validCount(table);
    for (int c = 0; c < 3; ++c) {
        // The product is rounded to float before the sum is taken in double; another order can
        // change the last bits, which operator== would notice. Amount 0.25, target 1 and entry 0.5
        // give 0.25 + 0.75 * 0.5 = 0.625.
        const float product = amount[c] * target[c];
        const double keep = 1.0 - static_cast<double>(amount[c]);
        float *entries = table->channel(c);
        for (std::uint32_t i = 0; i < n; ++i)
            entries[i] = static_cast<float>(static_cast<double>(product) + keep * static_cast<double>(entries[i]));
    }
}

void QVGammaTableMixTowardColor(QVGammaTable *table, float target, float amount)
{
    const float targets[3] = {target, target, target};
    const float amounts[3] = {amount, amount, amount};
    QVGammaTableMixTowardColor(table, targets, amounts);
}

void QVGammaTableMapToRange(QVGammaTable *table, float lo, float hi)
{
    const std::uint32_t n = validCount(table);
    // With lo 0.25 and hi 0.75, entry 0 becomes 0.25 and entry 1 becomes 0.75. A lo above hi
    // reverses the curve: 1 and 0 turn x into 1 - x.
    const float range = hi - lo;
    for (int c = 0; c < 3; ++c) {
        float *entries = table->channel(c);
        for (std::uint32_t i = 0; i < n; ++i)
            entries[i] = entries[i] * range + lo;
    }
}

void QVGammaTableLimitToOne(QVGammaTable *table)
{
    const std::uint32_t n = validCount(table);
    for (int c = 0; c < 3; ++c) {
        float *entries = table->channel(c);
        for (std::uint32_t i = 0; i < n; ++i) {
            // Negative entries and NaN fail this test and stay as they are, unlike in
            // QVGammaTableClamp.
            if (entries[i] >= 1.0f)
                entries[i] = 1.0f;
        }
    }
}

void QVGammaTableMixTowardTable(const QVGammaTable *source, QVGammaTable *destination, float amount)
{
    // The source's own count is not consulted, so it needs at least as many meaningful entries as
    // the destination.
    const std::uint32_t n = validCount(destination);
    const double keep = 1.0 - static_cast<double>(amount);
    for (int c = 0; c < 3; ++c) {
        const float *from = source->channel(c);
        float *entries = destination->channel(c);
        for (std::uint32_t i = 0; i < n; ++i) {
            const float product = amount * from[i];
            entries[i] = static_cast<float>(static_cast<double>(product) + keep * static_cast<double>(entries[i]));
        }
    }
}

void QVGammaTableClamp(QVGammaTable *table)
{
    const std::uint32_t n = validCount(table);
    for (int c = 0; c < 3; ++c) {
        float *entries = table->channel(c);
        // The test against 0 has to come first: NaN fails it and becomes 0, whereas std::min would
        // hand a NaN first argument back.
        for (std::uint32_t i = 0; i < n; ++i)
            entries[i] = entries[i] > 0.0f ? std::min(entries[i], 1.0f) : 0.0f;
    }
}
