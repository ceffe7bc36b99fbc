#include "ProcessorRig.h"
#include "render/audio/LoudnessMeter.h"

#include <gtest/gtest.h>

namespace
{
using vexil::cli::LoudnessFigures;

// One stretch of a stereo tone, the same in both channels.
struct Stretch
{
    double dbfs, seconds;
};

// Measures a 1 kHz tone (peak level per stretch) in both channels at 48 kHz,
// fed in blocks longer than the meter's own chunk so that chunking shows.
LoudnessFigures measureTone (const std::vector<Stretch>& stretches, double freq = 1000.0, double phase = 0.0)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 5000;
    vexil::cli::LoudnessMeter meter (2, rate);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::int64 t = 0;
    for (const auto& s : stretches)
    {
        const auto length = (juce::int64) std::llround (s.seconds * rate);
        const auto amplitude = std::pow (10.0, s.dbfs / 20.0);
        for (juce::int64 done = 0; done < length; done += blockSize)
        {
            const int n = (int) std::min ((juce::int64) blockSize, length - done);
            for (int i = 0; i < n; ++i, ++t)
            {
                const auto x = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * freq *
                                                                  (double) t / rate +
                                                              phase));
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }
            meter.add (block, 0, 0, n);
        }
    }
    return meter.figures();
}

TEST (LoudnessMeter, IntegratedLoudnessOfTheEbuReferenceSignals)
{
    // EBU Tech 3341's cases for the integrated loudness, each to read -23.0 (or -33.0) +- 0.1 LUFS:
    // levels in dBFS, with the gates cutting off the quiet stretches
    struct Case
    {
        const char* what;
        std::vector<Stretch> stretches;
        double lufs;
    };
    const Case cases[] = {
        { "1: -23 dBFS for 20 s", { { -23, 20 } }, -23.0 },
        { "2: -33 dBFS for 20 s", { { -33, 20 } }, -33.0 },
        { "3: -36, -23, -36 dBFS (relative gate)", { { -36, 10 }, { -23, 60 }, { -36, 10 } }, -23.0 },
        { "4: -72 to -23 and back (both gates)",
          { { -72, 10 }, { -36, 10 }, { -23, 60 }, { -36, 10 }, { -72, 10 } },
          -23.0 },
        { "5: -26, -20, -26 dBFS (the loud stretch ungated)",
          { { -26, 20 }, { -20, 20.1 }, { -26, 20 } },
          -23.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (measureTone (c.stretches).integrated, c.lufs, 0.1) << c.what;
}

TEST (LoudnessMeter, LoudnessRangeOfTheEbuReferenceSignals)
{
    // EBU Tech 3342's cases, each to read +- 1 LU
    struct Case
    {
        std::vector<Stretch> stretches;
        double lu;
    };
    const Case cases[] = {
        { { { -20, 20 }, { -30, 20 } }, 10.0 },
        { { { -20, 20 }, { -15, 20 } }, 5.0 },
        { { { -40, 20 }, { -20, 20 } }, 20.0 },
        { { { -50, 20 }, { -35, 20 }, { -20, 20 }, { -35, 20 }, { -50, 20 } }, 15.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (measureTone (c.stretches).range, c.lu, 1.0) << c.lu << " LU";
}

TEST (LoudnessMeter, TruePeakSeesBetweenTheSamples)
{
    // After EBU Tech 3341's true-peak cases: a -6 dBFS tone at a quarter of the
    // sample rate, sampled on its peaks or 45 degrees off them (where every
    // sample is 3 dB below the peak), reads -6 dBTP within +0.2 / -0.4 dB.
    for (const double phaseDegrees : { 0.0, 45.0 })
    {
        const auto f =
            measureTone ({ { -6.0, 5.0 } }, 12000.0, phaseDegrees * juce::MathConstants<double>::pi / 180.0);
        EXPECT_GT (f.truePeak, -6.4) << phaseDegrees;
        EXPECT_LT (f.truePeak, -5.8) << phaseDegrees;
        EXPECT_NEAR (f.samplePeak, phaseDegrees > 0 ? -9.0 : -6.0, 0.05) << phaseDegrees;
    }
}
} // namespace
