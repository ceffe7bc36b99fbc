/*
 * Feeds one windowed frame through the real FFT and the analyser, then recomputes each level from
 * 4 kHz up out of the same spectrum in doubles. Since both sides read identical bins, a difference
 * comes from the analyser's band sums, tilt or logarithm and not from the transform.
 */
#include "dsp/AlignedBuffer.h"
#include "dsp/RealFft.h"
#include "dsp/SidechainAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace vexil;

// A loud low tone next to quiet treble: the band levels must match a direct
// sum over each band, bin by bin, even 50 dB below the tone.
TEST (SidechainAnalyser, QuietBinsBesideALoudLowToneMatchADirectSum)
{
    constexpr int order = 10, n = 1 << order, bins = n / 2 + 1;
    constexpr double rate = 48000.0;
    AlignedFloats frame (n, 0.0f), spectrum (n + 2, 0.0f), window (n);
    double windowSum = 0;
    for (int i = 0; i < n; ++i)
    {
        window[(size_t) i] = std::sqrt (0.5f - 0.5f * std::cos (6.2831855f * (float) i / (float) n));
        windowSum += window[(size_t) i];
    }
    // Scales by the window's sum, so a sine of amplitude 1 centred on a bin reads about 1 there.
    const auto norm = (float) (2.0 / windowSum);

    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double x = std::sin (2 * M_PI * 60 * t) + 0.00316 * std::sin (2 * M_PI * 6000 * t) +
                         0.00316 * std::sin (2 * M_PI * 9500 * t + 1);
        frame[(size_t) i] = (float) x * window[(size_t) i];
    }
    const auto fft = RealFft::create (order);
    ASSERT_NE (fft, nullptr);
    fft->forward (frame.data(), spectrum.data());

    SidechainAnalyser analyser;
    analyser.prepare (bins, rate / n, norm);
    analyser.analyse (spectrum.data());

    const double binHz = rate / n;
    double worst = 0;
    for (int k = (int) (4000 / binHz); k < bins; ++k)
    {
        // The band widens with frequency: k starts at 85 (4000 / 46.875), where h is 10 and bins
        // 75 to 95 are summed. At k = 512 the upper half is cut off at the last bin.
        const int h = std::max (1, (int) std::nearbyint (0.115f * (float) k));
        double power = 0;
        for (int j = std::max (k - h, 0); j <= std::min (k + h, bins - 1); ++j)
            power += (double) spectrum[(size_t) (2 * j)] * spectrum[(size_t) (2 * j)] +
                     (double) spectrum[(size_t) (2 * j + 1)] * spectrum[(size_t) (2 * j + 1)];
        // The tilt adds 3 dB per octave above 1 kHz, so 6 dB at 4 kHz; 1e-20 keeps the logarithm
        // finite for an empty band.
        const double level = 10 * std::log10 (power * norm * norm * 0.6667 + 1e-20) +
                             3 * std::log2 (std::max (k * binHz, 50.0) / 1000);
        worst = std::max (worst, std::abs (analyser.levels()[k] - level));
    }
    EXPECT_LT (worst, 0.01);
}
} // namespace
