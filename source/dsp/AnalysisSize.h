#pragma once

// The transform sizes of the analysis: N = 1024 up to 50 kHz, 2048 above, so a
// bin stays about as wide in Hz at every common rate.
namespace vexil::analysis
{
inline constexpr int kOrder = 10;
inline constexpr int kHighRateOrder = 11;
inline constexpr double kHighRateAboveHz = 50000.0;

constexpr int orderForSampleRate (double sampleRate) noexcept
{
    return sampleRate > kHighRateAboveHz ? kHighRateOrder : kOrder;
}

inline constexpr int kLargestSize = 1 << kHighRateOrder;
inline constexpr int kLargestBins = kLargestSize / 2 + 1;
} // namespace vexil::analysis
