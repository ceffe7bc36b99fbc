#pragma once

#include <bit>
#include <cstdint>

// Branch-free logarithm and power of two for the per-bin loops, written so the
// compiler vectorises them. Both stay within 1e-4 dB of the libm formulas over
// the ranges used here; neither is meant for zero, denormal or non-finite input.
namespace vexil::fastmath
{
// log2 for positive normal floats: split off the exponent, bring the mantissa
// into [sqrt(1/2), sqrt(2)) and use log2(m) = 2/ln2 · atanh((m-1)/(m+1)).
inline float log2 (float x) noexcept
{
    const auto bits = std::bit_cast<std::int32_t> (x);
    auto exponent = ((bits >> 23) & 0xff) - 127;
    auto mantissa = std::bit_cast<float> ((bits & 0x007fffff) | 0x3f800000);
    const bool high = mantissa > 1.41421356f;
    mantissa = high ? mantissa * 0.5f : mantissa;
    exponent = high ? exponent + 1 : exponent;

    const float t = (mantissa - 1.0f) / (mantissa + 1.0f);
    const float t2 = t * t;
    const float series = t * (2.88539008f + t2 * (0.961796694f + t2 * (0.577078016f + t2 * 0.412198583f)));
    return (float) exponent + series;
}

// 2^x for x in [-126, 127]: round to an integer n, 2^n from the exponent bits,
// and a degree-6 polynomial for 2^f with |f| <= 1/2.
inline float exp2 (float x) noexcept
{
    x = x < -126.0f ? -126.0f : (x > 127.0f ? 127.0f : x);
    constexpr float roundingShift = 12582912.0f; // 1.5 · 2^23 rounds to the nearest integer
    const float n = (x + roundingShift) - roundingShift;
    const float f = (x - n) * 0.693147181f;
    const float p =
        1.0f + f * (1.0f + f * (0.5f + f * (0.166666667f + f * (0.0416666667f +
                                                                f * (0.00833333333f + f * 0.00138888889f)))));
    const auto scale = std::bit_cast<float> (((std::int32_t) n + 127) << 23);
    return p * scale;
}

// 10 · log10 (power)
inline float powerToDb (float power) noexcept
{
    return 3.01029996f * log2 (power);
}

// 10^(-db / 20): the linear gain that takes db decibels out
inline float reductionToGain (float db) noexcept
{
    return exp2 (db * -0.166096404f);
}
} // namespace vexil::fastmath
