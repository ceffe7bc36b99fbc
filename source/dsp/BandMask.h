#pragma once

#include "BandLimits.h"

#include <vector>

namespace vexil
{
// Weight 0 .. 1 per bin of the band between lo and hi, with short linear ramps
// outside each edge. Rebuilt only when an edge changes.
class BandMask final
{
public:
    void prepare (int numBins);

    // Rebuilds the weights if lo or the effective upper edge moved; true if it did.
    bool update (float lo, float hi, float binHz) noexcept;

    const float* weights() const noexcept { return mask.data(); }
    float effectiveHi() const noexcept { return maskHi; }

    // The band is always at least a ratio of 1.5 wide.
    static float effectiveUpperEdge (float lo, float hi) noexcept
    {
        return hi > band::kMinRatio * lo ? hi : band::kMinRatio * lo;
    }

private:
    std::vector<float> mask;
    float maskLo = -1.0f, maskHi = -1.0f;
};
} // namespace vexil
