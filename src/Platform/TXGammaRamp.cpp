#include "Platform/TXGammaRamp.h"

#include <algorithm>
#include <cmath>

void TXGammaRampExpand(const float *in, std::uint32_t inCount, double *out, std::uint32_t outCount)
{
    if (outCount == 0)
        return;
    if (inCount == 0) {
        std::fill(out, out + outCount, 0.0);
        return;
    }
    if (inCount == 1 || outCount == 1) {
        std::fill(out, out + outCount, static_cast<double>(in[0]));
        return;
    }
    const double step = static_cast<double>(inCount - 1) / static_cast<double>(outCount - 1);
    for (std::uint32_t j = 0; j < outCount; ++j) {
        const double x = j == outCount - 1 ? static_cast<double>(inCount - 1) : j * step;
        const auto i = std::min<std::uint32_t>(static_cast<std::uint32_t>(x), inCount - 2);
        const double t = x - i;
        out[j] = static_cast<double>(in[i]) + t * (static_cast<double>(in[i + 1]) - static_cast<double>(in[i]));
    }
}

void TXGammaRampSample(const double *ramp, std::uint32_t rampCount, float *out, std::uint32_t outCount)
{
    if (outCount == 0)
        return;
    if (rampCount == 0) {
        std::fill(out, out + outCount, 0.0f);
        return;
    }
    if (rampCount == 1 || outCount == 1) {
        std::fill(out, out + outCount, static_cast<float>(std::clamp(ramp[0], 0.0, 1.0)));
        return;
    }
    const double step = static_cast<double>(rampCount - 1) / static_cast<double>(outCount - 1);
    // With at least two ramp entries per table step, both neighbours on one side of a table
    // entry lie within one straight piece of the expanded table.
    const bool extrapolate = step >= 2.0;
    for (std::uint32_t i = 0; i < outCount; ++i) {
        const double x = i == outCount - 1 ? static_cast<double>(rampCount - 1) : i * step;
        auto j = std::min<std::uint32_t>(static_cast<std::uint32_t>(x), rampCount - 1);
        const double u = x - j;
        double value;
        if (u <= 1e-9) {
            value = ramp[j];
        } else if (!extrapolate) {
            value = ramp[j] + u * (ramp[j + 1] - ramp[j]);
        } else if ((u < 0.5 && j >= 1) || j + 2 >= rampCount) {
            value = ramp[j] + u * (ramp[j] - ramp[j - 1]);
        } else {
            const double v = (j + 1) - x;
            value = ramp[j + 1] + v * (ramp[j + 1] - ramp[j + 2]);
        }
        out[i] = static_cast<float>(std::clamp(value, 0.0, 1.0));
    }
}
