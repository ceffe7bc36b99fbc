#include "GainComputer.h"

#include "WideVectors.h"

#include <algorithm>
#include <cmath>

namespace vexil
{
namespace
{
// The largest of start and the values x[k] with counts(k), exactly as one running
// maximum gives it, in eight interleaved maxima the compiler can vectorise: a
// value only replaces a strictly smaller one, so NaNs and ties are skipped
// either way and the order of comparison cannot change the result.
template <typename Counts>
VEXIL_KERNEL float largestOf (const float* x, size_t n, float start, Counts counts) noexcept
{
    constexpr size_t lanes = 8;
    float lane[lanes];
    std::fill (lane, lane + lanes, start);
    size_t k = 0;
    for (; k + lanes <= n; k += lanes)
        for (size_t j = 0; j < lanes; ++j)
            lane[j] = counts (k + j) && x[k + j] > lane[j] ? x[k + j] : lane[j];

    float largest = start;
    for (; k < n; ++k)
        largest = counts (k) && x[k] > largest ? x[k] : largest;
    for (const float v : lane)
        largest = v > largest ? v : largest;
    return largest;
}
} // namespace

void GainComputer::prepare (int numBins, int hopSize, double sampleRate)
{
    grEnv.assign ((size_t) numBins, 0.0f);
    holdEnv.assign ((size_t) numBins, 0.0f);
    hop = (float) hopSize;
    sampleRateHz = (float) sampleRate;
    holdRise = coefficient (200.0f);
    holdFall = coefficient (600.0f);
    autoReleaseCoeff = coefficient (120.0f);
}

float GainComputer::coefficient (float timeMs) const noexcept
{
    return std::exp (-hop / (timeMs * sampleRateHz * 0.001f));
}

VEXIL_KERNEL float GainComputer::processBins (const float* levels, const float* bandWeights,
                                              const GainSettings& s) noexcept
{
    const auto n = grEnv.size();

    const float peak =
        largestOf (levels, n, -200.0f, [bandWeights] (size_t k) { return bandWeights[k] > 0.5f; });

    // Reduction starts at the threshold and reaches the full amount 12 dB above it;
    // bins 24 dB or more below the in-band peak are left alone.
    const float depth = std::clamp ((peak - s.threshold) / 12.0f, 0.0f, 1.0f) * s.amount;
    const float floorDb = peak - 24.0f;
    const float gate = s.bypass ? 0.0f : 1.0f;

    const float attack = coefficient (s.attackMs);
    const float release = s.autoRelease ? autoReleaseCoeff : coefficient (s.releaseMs);
    const float holdShare = s.autoRelease ? 0.5f : 0.0f;

    for (size_t k = 0; k < n; ++k)
    {
        const float target =
            std::clamp ((levels[k] - floorDb) / 24.0f, 0.0f, 1.0f) * depth * bandWeights[k] * gate;

        const float h = target > holdEnv[k] ? holdRise : holdFall;
        holdEnv[k] = holdEnv[k] * h + target * (1.0f - h);

        const float held = holdShare * holdEnv[k];
        const float eff = target < held ? held : target;

        const float a = eff > grEnv[k] ? attack : release;
        grEnv[k] = grEnv[k] * a + eff * (1.0f - a);
    }

    // A separate pass: a running maximum would keep the loop above from vectorising.
    return largestOf (grEnv.data(), n, 0.0f, [] (size_t) { return true; });
}

VEXIL_WIDE_TARGET float GainComputer::processWide (const float* levels, const float* bandWeights,
                                                   const GainSettings& s) noexcept
{
    return processBins (levels, bandWeights, s);
}

float GainComputer::process (const float* levels, const float* bandWeights, const GainSettings& s) noexcept
{
    return wideVectors::inUse() ? processWide (levels, bandWeights, s) : processBins (levels, bandWeights, s);
}
} // namespace vexil
