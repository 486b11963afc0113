#pragma once

#include "Effects/QVGammaTable.h"

#include <cstdint>
#include <vector>

// Moving a table between the program's size (up to 256 entries) and the size of a display's
// hardware ramp. Both read a table as the piecewise-linear curve through its entries, entry i
// standing for input i / (count - 1).

// out[j], j < outCount = the curve through in[0 .. inCount-1] at j / (outCount - 1).
void TXGammaRampExpand(const float *in, std::uint32_t inCount, double *out, std::uint32_t outCount);

// The outCount-entry table that TXGammaRampExpand would have turned into ramp. Where a table
// entry falls between two ramp entries, it is taken from the line through the two nearest
// entries on one side: the expansion of a table is straight between table entries, so that line
// is the table's own and a corner at the entry is kept. Values are clamped to 0 ... 1.
void TXGammaRampSample(const double *ramp, std::uint32_t rampCount, float *out, std::uint32_t outCount);

// Hardware ramps of 16-bit entries, as servers take and give them: red, then green, then blue,
// `size` entries each.

// The table expanded to ramps of `size` entries; values outside 0 ... 1 are clamped, NaN is 0.
std::vector<std::uint16_t> TXGammaRampsFromTable(const QVGammaTable &table, std::uint32_t size);
// The table (at most 256 entries) that ramps of `size` entries per channel stand for.
QVGammaTable TXGammaTableFromRamps(const std::uint16_t *red, const std::uint16_t *green, const std::uint16_t *blue,
                                   std::uint32_t size);
// Ramps kept at one length, at `size` entries: a display may be driven by another CRTC than the
// one they were read from. Ramps that do not hold three channels come back as they are.
std::vector<std::uint16_t> TXGammaRampsFitted(const std::vector<std::uint16_t> &ramps, std::uint32_t size);
