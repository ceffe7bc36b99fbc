#include "BandMask.h"

#include <algorithm>
#include <functional>

namespace vexil
{
namespace
{
// A NaN ratio (0/0 cannot occur here, but a NaN edge can) counts as 0.
float clampUnit (float x) noexcept
{
    return x > 0.0f ? std::min (x, 1.0f) : 0.0f;
}
} // namespace

void BandMask::prepare (int numBins)
{
    mask.assign ((size_t) numBins, 0.0f);
    maskLo = maskHi = -1.0f;
}

bool BandMask::update (float lo, float hi, float binHz) noexcept
{
    const float hiEff = effectiveUpperEdge (lo, hi);

    // Exact comparison on purpose: any change of an edge rebuilds.
    const std::equal_to<float> same;
    if (same (lo, maskLo) && same (hiEff, maskHi))
        return false;

    const bool openBelow = lo <= band::kOpenBelowHz;    // the band reaches down to 0 Hz
    const bool openAbove = hiEff >= band::kOpenAboveHz; // ... and up to half the sample rate

    for (size_t k = 0; k < mask.size(); ++k)
    {
        const float f = (float) k * binHz;
        const float lower = openBelow ? 1.0f : clampUnit ((f - 0.9f * lo) / (0.1f * lo + 1.0f));
        const float upper = openAbove ? 1.0f : clampUnit ((1.1f * hiEff - f) / (0.1f * hiEff));
        mask[k] = lower * upper;
    }

    maskLo = lo;
    maskHi = hiEff;
    return true;
}
} // namespace vexil
