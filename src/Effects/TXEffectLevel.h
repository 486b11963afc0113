#pragma once

#include <cmath>

// A level stepped up and down (0.05 added in double to a stored float) comes back to zero only to
// within a few roundings, 7e-10 after one step each way. Nearer zero than a millionth is no effect:
// far below a slider's thousandths and a 16-bit table's step, and it must not keep a transform on.
inline float TXLevelWithoutRemainder(float level)
{
    return std::fabs(level) < 1e-6f ? 0.0f : level;
}
