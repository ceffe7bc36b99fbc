#pragma once

// The band a producer can choose: its edges' range and how close they may come.
namespace vexil::band
{
inline constexpr float kLowestHz = 30.0f;
inline constexpr float kHighestHz = 20000.0f;

// The upper edge stays at least this factor above the lower one.
inline constexpr float kMinRatio = 1.5f;

// An edge this close to the end of its range opens the band to 0 Hz or to half
// the sample rate (the values come through a parameter's rounding).
inline constexpr float kOpenBelowHz = kLowestHz + 0.5f;
inline constexpr float kOpenAboveHz = kHighestHz - 10.0f;
} // namespace vexil::band
