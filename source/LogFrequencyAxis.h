#pragma once

#include "dsp/BandLimits.h"

#include <cmath>

namespace vexil
{
// Frequency on a log scale from the band's lowest edge up to a top frequency:
// the band graph's axis and the rendered pictures' one.
struct LogFrequencyAxis
{
    explicit LogFrequencyAxis (float topHz = band::kHighestHz) noexcept
        : highHz (topHz)
        , ratio (topHz / lowHz)
        , logSpan (std::log (ratio))
    {
    }

    // 0 at the lowest frequency, logSpan at the top one.
    float logOf (float hz) const noexcept { return std::log (hz / lowHz); }

    // 0 at the lowest frequency, 1 at the top one.
    float fractionOf (float hz) const noexcept { return logOf (hz) / logSpan; }
    float hzAt (float fraction) const noexcept { return lowHz * std::pow (ratio, fraction); }

    static constexpr float lowHz = band::kLowestHz;
    float highHz, ratio, logSpan;
};
} // namespace vexil
