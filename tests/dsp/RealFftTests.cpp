/*
 * Checks the real FFT in both directions at each analysis size. Six bins of the forward transform
 * are compared with a sum worked out in doubles, then the same spectrum goes back through the
 * inverse and must return the input once divided by n.
 */
#include "dsp/AlignedBuffer.h"
#include "dsp/AnalysisSize.h"
#include "dsp/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace vexil;

// Both analysis sizes plan from the shipped wisdom or an estimate; either way
// the transforms must be the ones a direct DFT computes.
TEST (RealFft, MatchesADirectDftForwardAndBackAtBothSizes)
{
    for (const int order : { analysis::kOrder, analysis::kHighRateOrder })
    {
        const int n = 1 << order;
        SCOPED_TRACE (n);
        const auto fft = RealFft::create (order);
        ASSERT_NE (fft, nullptr);
        ASSERT_EQ (fft->getSize(), n);

        // n real samples give n / 2 + 1 complex bins, stored as re, im pairs, hence n + 2 floats:
        // bin n / 2 lies at indices n and n + 1.
        AlignedFloats samples ((size_t) n, 0.0f), bins ((size_t) (n + 2), 0.0f);
        std::vector<double> x ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            x[(size_t) i] = std::sin (0.37 * i) + 0.5 * std::cos (0.011 * i * i / n + 1.0);
            samples[(size_t) i] = (float) x[(size_t) i];
        }
        fft->forward (samples.data(), bins.data());

        double worst = 0.0;
        for (const int k : { 0, 1, 7, n / 8 + 3, n / 2 - 1, n / 2 })
        {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const double w = 2.0 * M_PI * (double) k * i / n;
                re += x[(size_t) i] * std::cos (w);
                im -= x[(size_t) i] * std::sin (w);
            }
            worst = std::max ({ worst, std::abs (bins[(size_t) (2 * k)] - re),
                                std::abs (bins[(size_t) (2 * k + 1)] - im) });
        }
        // Neither side divides by n, so the tolerance grows with it: 1.024 for n = 1024.
        EXPECT_LT (worst, 1e-3 * n);

        // the inverse leaves out 1/N
        fft->inverseUnscaled (bins.data(), samples.data());
        double roundTrip = 0.0;
        for (int i = 0; i < n; ++i)
            roundTrip = std::max (roundTrip, std::abs ((double) samples[(size_t) i] / n - x[(size_t) i]));
        EXPECT_LT (roundTrip, 1e-5);
    }
}
} // namespace
