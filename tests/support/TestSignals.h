#pragma once

#include <cmath>
#include <numbers>
#include <vector>

// Test signals and their measurement, with nothing but the standard library so
// that tests of the plain signal-path classes can use them too.

inline std::vector<float> sine (double freq, double rate, int length, float amplitude, double phase = 0.0)
{
    std::vector<float> s ((size_t) length);
    for (int i = 0; i < length; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * freq * i / rate + phase);
    return s;
}

inline std::vector<float> operator+ (std::vector<float> a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

// Level in dB of one frequency in x[from, from + length), by correlation.
inline double toneLevelDb (const std::vector<float>& x, double freq, double rate, int from, int length)
{
    double re = 0, im = 0;
    for (int i = from; i < from + length; ++i)
    {
        const double w = 2.0 * std::numbers::pi * freq * i / rate;
        re += x[(size_t) i] * std::cos (w);
        im += x[(size_t) i] * std::sin (w);
    }
    return 20.0 * std::log10 (2.0 * std::sqrt (re * re + im * im) / length + 1e-30);
}
