#include "dsp/AnalysisSize.h"
#include "dsp/SpectralDucker.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using vexil::Param;

// The ducker on its own, as a host-less caller drives it: its own control values
// (in the parameters' units) and outputs, stereo main, mono sidechain.
struct DuckerRig
{
    explicit DuckerRig (double rate)
        : sampleRate (rate)
    {
        set (Param::bypass, 0.0f);
        set (Param::amt, 12.0f);
        set (Param::thr, -60.0f);
        set (Param::att, 1.0f);
        set (Param::rel, 50.0f);
        set (Param::relAuto, 0.0f);
        set (Param::lo, 500.0f);
        set (Param::hi, 2000.0f);
        set (Param::listen, 0.0f);
        set (Param::out, 0.0f);
        ducker.prepare (rate);
    }

    void set (Param p, float value) { values[vexil::indexOf (p)].store (value); }

    // Runs main (both channels alike) against sidechain (empty: no sidechain
    // channel at all) in blocks of 512; returns the first output channel.
    std::vector<float> run (const std::vector<float>& main, const std::vector<float>& sidechain)
    {
        std::vector<float> left (main), right (main);
        const int total = (int) main.size();
        for (int start = 0; start < total; start += 512)
        {
            const int n = std::min (512, total - start);
            float* channels[] = { left.data() + start, right.data() + start };
            const float* sc[] = { sidechain.empty() ? nullptr : sidechain.data() + start };
            ducker.process (channels, 2, sc, sidechain.empty() ? 0 : 1, n);
        }
        EXPECT_EQ (left, right);
        return left;
    }

    double sampleRate;
    std::array<std::atomic<float>, vexil::kNumParameters> values {};
    std::atomic<float> grDb { 0.0f }, scLevelDb { 0.0f };
    vexil::PublishedSpectrum spectrum;
    vexil::SpectralDucker ducker { controls(), { &grDb, &scLevelDb, &spectrum } };

private:
    vexil::RawParameterValues controls()
    {
        vexil::RawParameterValues raw {};
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = &values[i];
        return raw;
    }
};

double worstDifference (const std::vector<float>& output, const std::vector<float>& input, int lag, int from)
{
    double worst = 0.0;
    for (size_t i = (size_t) from; i < output.size(); ++i)
        worst = std::max (
            worst, (double) std::abs (output[i] - (i < (size_t) lag ? 0.0f : input[i - (size_t) lag])));
    return worst;
}

TEST (SpectralDucker, WithoutASidechainTheOutputIsTheInputDelayedByExactlyN)
{
    struct Case
    {
        double rate;
        int n;
        bool sidechainChannel; // a silent channel, or none
    };
    for (const auto c : { Case { 44100.0, 1024, false }, Case { 48000.0, 1024, true },
                          Case { 96000.0, 2048, false }, Case { 96000.0, 2048, true } })
    {
        DuckerRig rig (c.rate);
        ASSERT_EQ (rig.ducker.getFftSize(), c.n) << c.rate;
        ASSERT_EQ (vexil::analysis::orderForSampleRate (c.rate) == vexil::analysis::kHighRateOrder,
                   c.n == 2048);

        const int length = 4 * c.n + 300;
        const auto input = sine (997.0, c.rate, length, 0.5f) + sine (5003.0, c.rate, length, 0.25f);
        const auto output = rig.run (input, c.sidechainChannel ? std::vector<float> ((size_t) length)
                                                               : std::vector<float> {});

        // silence until exactly N, then the input sample for sample
        for (int i = 0; i < c.n; ++i)
            ASSERT_LT (std::abs (output[(size_t) i]), 1e-6f) << c.rate << ", " << i;
        EXPECT_LT (worstDifference (output, input, c.n, c.n), 2e-6) << c.rate;
        EXPECT_GT (std::abs (output[(size_t) c.n + 40]), 0.01f); // the signal did arrive
        EXPECT_EQ (rig.grDb.load(), 0.0f);
    }
}

TEST (SpectralDucker, CutsInsideTheBandWhereTheSidechainIsLoudAndNowhereElse)
{
    // main: 1 kHz inside the band (500 .. 2000 Hz) and 300 Hz and 8 kHz outside;
    // the sidechain sounds at all three, well above the threshold
    constexpr double rate = 48000;
    constexpr int length = 48000;
    DuckerRig rig (rate);
    const auto main = sine (1000.0, rate, length, 0.1f) + sine (300.0, rate, length, 0.1f) +
                      sine (8000.0, rate, length, 0.1f);
    const auto voice = sine (1000.0, rate, length, 0.5f) + sine (300.0, rate, length, 0.5f) +
                       sine (8000.0, rate, length, 0.5f);
    const auto output = rig.run (main, voice);

    const int from = length / 2, span = 9600, n = 1024; // whole periods of every tone
    struct Tone
    {
        double freq, changeDb, tolerance;
    };
    for (const auto t :
         { Tone { 1000.0, -12.0, 0.3 }, Tone { 300.0, 0.0, 0.05 }, Tone { 8000.0, 0.0, 0.05 } })
    {
        const double change =
            toneLevelDb (output, t.freq, rate, from, span) - toneLevelDb (main, t.freq, rate, from - n, span);
        EXPECT_NEAR (change, t.changeDb, t.tolerance) << t.freq;
    }
    EXPECT_NEAR (rig.grDb.load(), 12.0f, 0.05f);
}

TEST (SpectralDucker, BypassCrossfadesToTheDelayedInputWithoutAStep)
{
    constexpr double rate = 48000;
    constexpr int length = 24000, switchAt = 12288, n = 1024, fade = 1440; // 30 ms
    DuckerRig rig (rate);
    rig.set (Param::out, -6.0f);
    const auto input = sine (1000.0, rate, length, 0.3f) + sine (8000.0, rate, length, 0.1f);
    const auto voice = sine (1000.0, rate, length, 0.5f);

    const std::vector<float> firstInput (input.begin(), input.begin() + switchAt),
        firstVoice (voice.begin(), voice.begin() + switchAt);
    auto output = rig.run (firstInput, firstVoice);
    EXPECT_GT (rig.grDb.load(), 11.0f);

    rig.set (Param::bypass, 1.0f);
    const std::vector<float> restInput (input.begin() + switchAt, input.end()),
        restVoice (voice.begin() + switchAt, voice.end());
    const auto rest = rig.run (restInput, restVoice);
    output.insert (output.end(), rest.begin(), rest.end());

    // after the fade: exactly the input, N samples late, without the output gain
    for (int i = switchAt + fade; i < length; ++i)
        ASSERT_EQ (output[(size_t) i], input[(size_t) (i - n)]) << i;

    // through the fade no sample jumps by more than the signals themselves move
    double largestStepIn = 0.0, largestStepOut = 0.0;
    for (int i = 1; i < length; ++i)
        largestStepIn =
            std::max (largestStepIn, (double) std::abs (input[(size_t) i] - input[(size_t) i - 1]));
    for (int i = switchAt - 256; i < switchAt + fade + 256; ++i)
        largestStepOut =
            std::max (largestStepOut, (double) std::abs (output[(size_t) i] - output[(size_t) i - 1]));
    EXPECT_LE (largestStepOut, largestStepIn * 1.001);
    // and half way through it is still partly the processed signal
    EXPECT_NE (output[(size_t) (switchAt + fade / 2)], input[(size_t) (switchAt + fade / 2 - n)]);
}
} // namespace
