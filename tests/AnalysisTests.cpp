/*
 * Checks the signal analysis classes against answers worked out inside the tests: a direct DFT for
 * the transform, listed weights for the band mask, closed-form exponentials for the gain computer
 * and a plain power sum for the analyser. Each class is set up with its sizes before the first
 * data goes in. The gain tests share a small fixture whose computer keeps its envelopes from one
 * run to the next, so the order of runs within a test is part of what is measured. The analyser
 * test takes its spectrum from the real transform.
 */
#include "dsp/AlignedBuffer.h"
#include "dsp/BandMask.h"
#include "dsp/GainComputer.h"
#include "dsp/RealFft.h"
#include "dsp/SidechainAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace
{
using namespace vexil;

// Both analysis sizes plan from the shipped wisdom or an estimate; either way
// the transforms must be the ones a direct DFT computes.
TEST (RealFft, MatchesADirectDftForwardAndBackAtBothSizes)
{
    for (const int order : { 10, 11 })
    {
        const int n = 1 << order;
        SCOPED_TRACE (n);
        const auto fft = RealFft::create (order);
        ASSERT_NE (fft, nullptr);
        ASSERT_EQ (fft->getSize(), n);

        // The spectrum is stored as real and imaginary pairs for bins 0 to n/2, which takes n + 2
        // floats. For n = 1024 that is 513 pairs, with the last pair at indices 1024 and 1025.
        AlignedFloats samples ((size_t) n, 0.0f), bins ((size_t) (n + 2), 0.0f);
        std::vector<double> x ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            // The sine turns 0.37 rad per sample, which at n = 1024 is bin 60.3. Lying between
            // bins, it leaks across the spectrum, so the bins tested below hold more than rounding
            // noise.
            x[(size_t) i] = std::sin (0.37 * i) + 0.5 * std::cos (0.011 * i * i / n + 1.0);
            samples[(size_t) i] = (float) x[(size_t) i];
        }
        fft->forward (samples.data(), bins.data());

        double worst = 0.0;
        // A direct sum costs n steps per bin, so a few bins stand for the rest: both ends, where
        // the imaginary part of a real signal's spectrum is zero, and some between. For n = 1024
        // they are 0, 1, 7, 131, 511 and 512.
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
        // The forward sums are not divided by n, so the error allowed grows with the size: 1.024
        // at 1024 points and 2.048 at 2048.
        EXPECT_LT (worst, 1e-3 * n);

        // the inverse leaves out 1/N
        fft->inverseUnscaled (bins.data(), samples.data());
        double roundTrip = 0.0;
        for (int i = 0; i < n; ++i)
            roundTrip = std::max (roundTrip, std::abs ((double) samples[(size_t) i] / n - x[(size_t) i]));
        EXPECT_LT (roundTrip, 1e-5);
    }
}

TEST (BandMask, WeightsFollowTheEdgesWithTheirRamps)
{
    struct Case
    {
        float lo, hi, f, weight;
    };
    // one bin per hertz, so every frequency below is a bin
    const Case cases[] = {
        { 30, 20000, 0, 1 },          { 30, 20000, 20000, 1 }, // defaults: all of it
        { 30.5f, 20000, 0, 1 },       { 31, 20000, 0, 0 },     // open below up to 30.5 Hz
        { 1000, 1200, 899, 0 },       { 1000, 1200, 900, 0 },  // hi 1200 is widened to 1500
        { 1000, 1200, 950.5f, 0.5f }, { 1000, 1200, 1001, 1 },  { 1000, 1200, 1500, 1 },
        { 1000, 1200, 1575, 0.5f },   { 1000, 1200, 1650, 0 },  { 1000, 1200, 1700, 0 },
        { 100, 19990, 21000, 1 },     { 100, 19000, 20900, 0 }, // open above from 19990 Hz
    };

    for (const auto& c : cases)
    {
        BandMask mask;
        // 44001 bins of 0.5 Hz reach 22000 Hz, which covers the highest case, 21000 Hz at index
        // 42000.
        mask.prepare (44001);
        // half-hertz bins so the ramp midpoints are bins too
        mask.update (c.lo, c.hi, 0.5f);
        EXPECT_NEAR (mask.weights()[(int) (c.f * 2)], c.weight, 1e-4f)
            << c.lo << ".." << c.hi << " at " << c.f;
    }
}

TEST (BandMask, RebuildsOnlyWhenAnEdgeMoves)
{
    BandMask mask;
    mask.prepare (513);
    EXPECT_TRUE (mask.update (1000, 1200, 46.875f));
    EXPECT_FLOAT_EQ (mask.effectiveHi(), 1500.0f);
    EXPECT_FALSE (mask.update (1000, 1200, 46.875f));
    EXPECT_FALSE (mask.update (1000, 1400, 46.875f)); // still widened to 1500
    // 1600 lies above the widened edge of 1500, so this time the effective edge moves and the
    // weights change.
    EXPECT_TRUE (mask.update (1000, 1600, 46.875f));
}

// A gain computer fed the same levels frame after frame, with a 1 ms attack.
struct SteadyComputer
{
    static constexpr int bins = 64, peakBin = 20;

    // The settings passed in lose their attack time to the 1 ms below. A test of the attack has to
    // set steady.settings.attackMs again after construction.
    explicit SteadyComputer (float peakOverThreshold, GainSettings s = {})
        : settings (s)
        , levels (bins, -200.0f)
        , weights (bins, 1.0f)
    {
        computer.prepare (bins, 128, 48000.0);
        settings.attackMs = 1.0f;
        levels[peakBin] = settings.threshold + peakOverThreshold;
        levels[peakBin + 1] = levels[peakBin] - 12.0f; // half way down to the floor
        levels[peakBin + 2] = levels[peakBin] - 24.0f; // at the floor
    }

    // Returns the value of the last frame, or 0 for no frames. The computer is not reset here, so
    // a second call carries on from where the first stopped.
    float runFrames (int frames)
    {
        float largest = 0.0f;
        for (int i = 0; i < frames; ++i)
            largest = computer.process (levels.data(), weights.data(), settings);
        return largest;
    }

    GainSettings settings;
    std::vector<float> levels, weights;
    GainComputer computer;
};

TEST (GainComputer, DepthGrowsOverTwelveDecibelsAboveTheThreshold)
{
    struct Case
    {
        float overThreshold, share;
    };
    // The share is the height above the threshold divided by 12 dB and held between 0 and 1, so 6
    // dB gives 0.5 and 20 dB gives no more than 12 dB does.
    for (const auto& c : { Case { -3, 0 }, Case { 0, 0 }, Case { 6, 0.5f }, Case { 12, 1 }, Case { 20, 1 } })
    {
        SteadyComputer steady (c.overThreshold);
        const float largest = steady.runFrames (100);
        const float* gr = steady.computer.reduction();
        const float depth = c.share * steady.settings.amount;
        SCOPED_TRACE (c.overThreshold);
        EXPECT_NEAR (gr[SteadyComputer::peakBin], depth, 1e-4f);
        EXPECT_NEAR (gr[SteadyComputer::peakBin + 1], 0.5f * depth, 1e-4f);
        EXPECT_EQ (gr[SteadyComputer::peakBin + 2], 0.0f);
        EXPECT_EQ (gr[0], 0.0f);
        EXPECT_FLOAT_EQ (largest, gr[SteadyComputer::peakBin]);
    }
}

TEST (GainComputer, OnlyInBandBinsSetThePeakAndGetReduction)
{
    // The loudest bin lies outside the band; the band's own peak, on its ramp
    // with a weight of 0.6, sits 12 dB above the threshold.
    SteadyComputer steady (20);
    std::fill (steady.weights.begin(), steady.weights.end(), 0.0f);
    steady.weights[SteadyComputer::peakBin + 1] = 0.6f;
    steady.levels[SteadyComputer::peakBin + 1] = steady.settings.threshold + 12.0f;
    steady.runFrames (100);
    const float* gr = steady.computer.reduction();
    EXPECT_EQ (gr[SteadyComputer::peakBin], 0.0f);
    EXPECT_NEAR (gr[SteadyComputer::peakBin + 1], steady.settings.amount * 0.6f, 1e-4f);
}

TEST (GainComputer, AttackAndReleaseFollowTheirTimeConstants)
{
    GainSettings s;
    s.attackMs = 20.0f;
    s.releaseMs = 300.0f;
    s.autoRelease = false;
    SteadyComputer steady (12, s);
    steady.settings.attackMs = 20.0f;

    const double frameMs = 128.0 / 48.0;
    const int frames = 30;
    steady.runFrames (frames);
    const float amount = steady.settings.amount;
    const double attacked = amount * (1.0 - std::exp (-frames * frameMs / 20.0));
    EXPECT_NEAR (steady.computer.reduction()[SteadyComputer::peakBin], attacked, 1e-3);

    steady.runFrames (500); // settle
    steady.levels.assign (SteadyComputer::bins, -200.0f);
    steady.runFrames (frames);
    const double released = amount * std::exp (-frames * frameMs / 300.0);
    EXPECT_NEAR (steady.computer.reduction()[SteadyComputer::peakBin], released, 1e-3);
}

TEST (GainComputer, AutomaticReleaseLeansOnTheHoldEnvelopeAfterLongDucking)
{
    const double frameMs = 128.0 / 48.0;
    float afterAuto = 0, afterManual = 0;
    for (bool autoRelease : { true, false })
    {
        GainSettings s;
        s.autoRelease = autoRelease;
        s.releaseMs = 120.0f; // the same fast release both ways
        SteadyComputer steady (12, s);
        steady.runFrames ((int) (3000 / frameMs)); // three seconds of ducking
        steady.levels.assign (SteadyComputer::bins, -200.0f);
        const int frames = (int) (600 / frameMs);
        steady.runFrames (frames);
        const float gr = steady.computer.reduction()[SteadyComputer::peakBin];
        if (autoRelease)
        {
            afterAuto = gr;
            // half of the hold envelope, which falls with 600 ms; the 120 ms
            // release trails an exponential target by 1 / (1 - 120/600)
            const double hold = steady.settings.amount * std::exp (-frames * frameMs / 600.0);
            // After 600 ms the hold envelope is at exp(-1), 0.37 of the amount, so about 0.23 of
            // the amount should remain.
            EXPECT_NEAR (gr, 0.5 * hold * 1.25, 0.03 * hold);
        }
        else
        {
            afterManual = gr;
        }
    }
    EXPECT_GT (afterAuto, 20.0f * afterManual);
}

TEST (GainComputer, BypassReleasesInsteadOfDropping)
{
    GainSettings s;
    s.autoRelease = false;
    s.releaseMs = 100.0f;
    SteadyComputer steady (12, s);
    steady.runFrames (100);
    steady.settings.bypass = true;
    const double frameMs = 128.0 / 48.0;
    const float largest = steady.runFrames (38); // about 100 ms
    EXPECT_NEAR (largest, steady.settings.amount * std::exp (-38 * frameMs / 100.0), 1e-3);
}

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
    // A sine of amplitude A on a bin has a magnitude of A times windowSum / 2 there, so this
    // factor turns magnitudes back into amplitudes.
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
    // Bins are 46.875 Hz wide, so the check starts at bin 85, far above the 60 Hz tone. An
    // analyser that lost small values beside large ones, as running float sums can, would show it
    // here.
    for (int k = (int) (4000 / binHz); k < bins; ++k)
    {
        // The band reaches about 11.5 % of k to either side. Bin 85 gives 9.775, rounded to 10, so
        // bins 75 to 95 are summed; near the top the band is cut off at the last bin.
        const int h = std::max (1, (int) std::nearbyint (0.115f * (float) k));
        double power = 0;
        for (int j = std::max (k - h, 0); j <= std::min (k + h, bins - 1); ++j)
            power += (double) spectrum[(size_t) (2 * j)] * spectrum[(size_t) (2 * j)] +
                     (double) spectrum[(size_t) (2 * j + 1)] * spectrum[(size_t) (2 * j + 1)];
        // The second term tilts the level by 3 dB per octave around 1 kHz, so 4 kHz gains 6 dB.
        // The 1e-20 keeps the logarithm finite for an empty band.
        const double level = 10 * std::log10 (power * norm * norm * 0.6667 + 1e-20) +
                             3 * std::log2 (std::max (k * binHz, 50.0) / 1000);
        worst = std::max (worst, std::abs (analyser.levels()[k] - level));
    }
    EXPECT_LT (worst, 0.01);
}
} // namespace
