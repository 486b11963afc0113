/*
 * Resamples gamma curves between float tables and 16-bit hardware ramps, with the first and last
 * entries of both lined up. TXGammaRampExpand goes from table to ramp by linear interpolation;
 * TXGammaRampSample goes back and, where the ramp is long enough, extends lines from one side
 * instead of averaging across a corner. The functions for whole tables apply these per channel,
 * and rampsFromCurves clamps and rounds to 16 bits for both of its callers.
 */
#include "Platform/TXGammaRamp.h"

#include <algorithm>
#include <cmath>

namespace {

std::vector<std::uint16_t> rampsFromCurves(const float *const channels[3], std::uint32_t count, std::uint32_t size)
{
    std::vector<std::uint16_t> ramps(3 * static_cast<std::size_t>(size));
    std::vector<double> ramp(size);
    for (int c = 0; c < 3; ++c) {
        TXGammaRampExpand(channels[c], count, ramp.data(), size);
        for (std::uint32_t j = 0; j < size; ++j) {
            // NaN is tested first because clamp would let it through to lround, whose result for
            // it is unspecified. A value of 0.5 becomes lround(32767.5) = 32768.
            const double v = std::isnan(ramp[j]) ? 0.0 : std::clamp(ramp[j], 0.0, 1.0);
            ramps[c * size + j] = static_cast<std::uint16_t>(std::lround(v * 65535.0));
        }
    }
    return ramps;
}

} // namespace

void TXGammaRampExpand(const float *in, std::uint32_t inCount, double *out, std::uint32_t outCount)
{
    if (outCount == 0)
        return;
    if (inCount == 0) {
        std::fill(out, out + outCount, 0.0);
        return;
    }
    // With one entry on either side there is no step to compute: the first entry fills the output,
    // and the division by outCount - 1 below cannot be by zero.
    if (inCount == 1 || outCount == 1) {
        std::fill(out, out + outCount, static_cast<double>(in[0]));
        return;
    }
    // From 3 entries to 5 the step is 2 / 4 = 0.5: j = 3 gives x = 1.5, i = 1 and t = 0.5, halfway
    // between in[1] and in[2].
    const double step = static_cast<double>(inCount - 1) / static_cast<double>(outCount - 1);
    for (std::uint32_t j = 0; j < outCount; ++j) {
        // The last position is set outright, since j * step may be off by a rounding. Capping i at
        // inCount - 2 keeps in[i + 1] inside the input; at the end t is then 1.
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
    // A ramp of 1024 sampled to 256 has a step of 1023 / 255, about 4.01. Entry 50 falls at x =
    // 200.59, nearer to 201, so it is taken from the line through ramp[201] and ramp[202],
    // extended back by 0.41.
    const double step = static_cast<double>(rampCount - 1) / static_cast<double>(outCount - 1);
    // With at least two ramp entries per table step, both neighbours on one side of a table
    // entry lie within one straight piece of the expanded table.
    const bool extrapolate = step >= 2.0;
    for (std::uint32_t i = 0; i < outCount; ++i) {
        const double x = i == outCount - 1 ? static_cast<double>(rampCount - 1) : i * step;
        auto j = std::min<std::uint32_t>(static_cast<std::uint32_t>(x), rampCount - 1);
        const double u = x - j;
        double value;
        // A position on a ramp entry, give or take rounding, takes it unchanged. The last position
        // ends here too, where ramp[j + 1] would be past the end.
        if (u <= 1e-9) {
            value = ramp[j];
        } else if (!extrapolate) {
            value = ramp[j] + u * (ramp[j + 1] - ramp[j]);
        } else if ((u < 0.5 && j >= 1) || j + 2 >= rampCount) {
            // Near the end of the ramp this side is used even for u of 0.5 or more, as ramp[j + 2]
            // does not exist there. ramp[j - 1] does: a step of 2 needs at least 3 ramp entries.
            value = ramp[j] + u * (ramp[j] - ramp[j - 1]);
        } else {
            const double v = (j + 1) - x;
            value = ramp[j + 1] + v * (ramp[j + 1] - ramp[j + 2]);
        }
        out[i] = static_cast<float>(std::clamp(value, 0.0, 1.0));
    }
}

std::vector<std::uint16_t> TXGammaRampsFromTable(const QVGammaTable &table, std::uint32_t size)
{
    const float *const channels[3] = {table.channel(0), table.channel(1), table.channel(2)};
    return rampsFromCurves(channels, table.sampleCount, size);
}

QVGammaTable TXGammaTableFromRamps(const std::uint16_t *red, const std::uint16_t *green, const std::uint16_t *blue,
                                   std::uint32_t size)
{
    const std::uint16_t *const channels[3] = {red, green, blue};
    QVGammaTable table;
    // Up to MaxSamples the table gets one entry per ramp entry, a step of 1 that copies values;
    // longer ramps are sampled down.
    table.sampleCount = std::min(size, QVGammaTable::MaxSamples);
    std::vector<double> ramp(size);
    for (int c = 0; c < 3; ++c) {
        for (std::uint32_t j = 0; j < size; ++j)
            ramp[j] = channels[c][j] / 65535.0;
        TXGammaRampSample(ramp.data(), size, table.channel(c), table.sampleCount);
    }
    return table;
}

std::vector<std::uint16_t> TXGammaRampsFitted(const std::vector<std::uint16_t> &ramps, std::uint32_t size)
{
    const std::size_t kept = ramps.size() / 3;
    // Ramps that already fit are returned as they are, which spares them the trip through float
    // and back.
    if (kept == size || kept == 0 || ramps.size() % 3 != 0)
        return ramps;
    std::vector<float> channels[3];
    for (int c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < kept; ++i)
            channels[c].push_back(static_cast<float>(ramps[c * kept + i] / 65535.0));
    const float *const curves[3] = {channels[0].data(), channels[1].data(), channels[2].data()};
    return rampsFromCurves(curves, static_cast<std::uint32_t>(kept), size);
}
