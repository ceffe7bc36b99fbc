/*
 * Feeds a gain computer with steady levels and compares its reduction with values worked out from
 * the depth rule and the exponential envelopes. The fixture sets one peak and two quieter
 * neighbours, placed relative to the threshold in its settings. Envelopes live on in the computer
 * between runs, so the release tests first drive it to a steady state, then change levels or
 * settings and count frames from there.
 */
#include "dsp/GainComputer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace
{
using namespace vexil;

// A gain computer fed the same levels frame after frame, with a 1 ms attack.
struct SteadyComputer
{
    static constexpr int bins = 64, peakBin = 20;

    explicit SteadyComputer (float peakOverThreshold, GainSettings s = {})
        : settings (s)
        , levels (bins, -200.0f)
        , weights (bins, 1.0f)
    {
        // Each frame stands for 128 samples at 48 kHz, or 2.67 ms, which is the frameMs the tests
        // use to turn frames into time.
        computer.prepare (bins, 128, 48000.0);
        settings.attackMs = 1.0f;
        levels[peakBin] = settings.threshold + peakOverThreshold;
        levels[peakBin + 1] = levels[peakBin] - 12.0f; // half way down to the floor
        levels[peakBin + 2] = levels[peakBin] - 24.0f; // at the floor
    }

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
    for (const auto& c : { Case { -3, 0 }, Case { 0, 0 }, Case { 6, 0.5f }, Case { 12, 1 }, Case { 20, 1 } })
    {
        SteadyComputer steady (c.overThreshold);
        // 100 frames are 267 ms, long enough for a 1 ms attack to settle, so the depth is read
        // with no visible trace of the envelope.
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
    // If the bin outside the band set the peak, this one would sit 8 dB below it and get less than
    // its full share.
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
    // Set again because the constructor put the attack at 1 ms.
    steady.settings.attackMs = 20.0f;

    const double frameMs = 128.0 / 48.0;
    const int frames = 30;
    steady.runFrames (frames);
    const float amount = steady.settings.amount;
    // 30 frames are 80 ms, four attack times, so about 98 % of the amount is reached.
    const double attacked = amount * (1.0 - std::exp (-frames * frameMs / 20.0));
    EXPECT_NEAR (steady.computer.reduction()[SteadyComputer::peakBin], attacked, 1e-3);

    steady.runFrames (500); // settle
    steady.levels.assign (SteadyComputer::bins, -200.0f);
    steady.runFrames (frames);
    // The fall starts from the full amount, which the 500 frames before it made sure of. 80 ms of
    // 300 leaves exp(-0.27), about 77 %.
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
            EXPECT_NEAR (gr, 0.5 * hold * 1.25, 0.03 * hold);
        }
        else
        {
            afterManual = gr;
        }
    }
    // The manual release has had five time constants of 120 ms and is down to 0.7 % of the amount.
    // The automatic one still holds about 23 %, some 34 times as much.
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
    // 38 frames are 101 ms, so about 36 % of the amount is left. A bypass that cut the reduction
    // at once would give 0.
    EXPECT_NEAR (largest, steady.settings.amount * std::exp (-38 * frameMs / 100.0), 1e-3);
}
} // namespace
