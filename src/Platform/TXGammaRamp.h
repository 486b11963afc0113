#pragma once

#include <cstdint>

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
