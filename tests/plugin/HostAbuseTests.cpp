// What careless or unusual hosts do between and around blocks. Whatever they do,
// the output stays finite and no louder than the input with the output gain.
#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using Signal = ProcessorRig::Signal;

constexpr float kMaxOutputGain = 3.9810717f; // +12 dB

// Trailing silence long enough to flush the largest analysis out of the output.
Signal withFlush (Signal s)
{
    for (auto& ch : s)
        ch.resize (ch.size() + 4096, 0.0f);
    return s;
}

double energy (const Signal& s)
{
    double sum = 0.0;
    for (const auto& ch : s)
        for (float x : ch)
            sum += (double) x * x;
    return sum;
}

float peak (const Signal& s)
{
    float m = 0.0f;
    for (const auto& ch : s)
        for (float x : ch)
            m = std::max (m, std::abs (x));
    return m;
}

bool allFinite (const Signal& s)
{
    for (const auto& ch : s)
        for (float x : ch)
            if (!std::isfinite (x))
                return false;
    return true;
}

// Every bin is only ever scaled down and the windows form a tight frame, so the
// output's energy cannot exceed the input's times the output gain squared, however
// the gains move from frame to frame. The peak bound is a loose sanity check:
// lowering some bins can raise a waveform's crest a little.
void expectFiniteAndBounded (const Signal& in, const Signal& out, float maxGain = kMaxOutputGain)
{
    ASSERT_TRUE (allFinite (out));
    EXPECT_LE (energy (out), energy (in) * maxGain * maxGain * 1.001);
    EXPECT_LE (peak (out), peak (in) * maxGain * 2.0f);
}

// A scene that ducks hard with the defaults: loud noise on both inputs.
struct Scene
{
    Signal main, sidechain;
};

Scene loudScene (int length, int mainChannels = 2)
{
    return { withFlush (noiseSignal (mainChannels, length, 0.5f, 3)),
             withFlush (noiseSignal (2, length, 0.9f, 9)) };
}

TEST (HostAbuse, EveryParameterJumpingBetweenExtremesEveryBlock)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        ProcessorRig rig (2, 2, rate);
        auto& params = rig.processor.getParameters();
        std::mt19937 rng (17);
        std::uniform_int_distribution<int> sizes (0, 1500);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);

        const auto scene = loudScene ((int) rate * 3);
        const auto out =
            rig.run (scene.main, scene.sidechain,
                     [&]
                     {
                         for (auto* p : params)
                         {
                             const int pick = (int) (rng() % 3);
                             p->setValueNotifyingHost (pick == 0 ? 0.0f : pick == 1 ? 1.0f : unit (rng));
                         }
                         return sizes (rng);
                     });
        SCOPED_TRACE (rate);
        expectFiniteAndBounded (scene.main, out);
    }
}

TEST (HostAbuse, StateRestoredBetweenBlocksWhileAudioRuns)
{
    ProcessorRig rig;
    const auto stateWith = [&rig] (std::initializer_list<std::pair<Param, float>> settings)
    {
        for (auto [param, value] : settings)
            rig.set (param, value);
        juce::MemoryBlock block;
        rig.processor.getStateInformation (block);
        return block;
    };
    const juce::MemoryBlock states[] = {
        stateWith ({ { Param::amt, 18 },
                     { Param::thr, -80 },
                     { Param::out, 12 },
                     { Param::listen, 0 },
                     { Param::bypass, 0 } }),
        stateWith ({ { Param::amt, 0 },
                     { Param::lo, 10000 },
                     { Param::hi, 60 },
                     { Param::listen, 1 },
                     { Param::out, -12 } }),
        stateWith ({ { Param::bypass, 1 }, { Param::att, 1 }, { Param::rel, 20 }, { Param::relAuto, 0 } }),
    };

    int block = 0;
    const auto scene = loudScene (48000 * 2);
    const auto out = rig.run (scene.main, scene.sidechain,
                              [&]
                              {
                                  const auto& state = states[(size_t) (block++ % 3)];
                                  rig.processor.setStateInformation (state.getData(), (int) state.getSize());
                                  return 300;
                              });
    expectFiniteAndBounded (scene.main, out);
}

TEST (HostAbuse, SidechainBusDisabledAndEnabledBetweenBlocks)
{
    ProcessorRig rig;
    rig.set (Param::thr, -60.0f);
    rig.set (Param::amt, 12.0f);

    int block = 0;
    const auto scene = loudScene (48000 * 2);
    const auto out = rig.run (scene.main, scene.sidechain,
                              [&]
                              {
                                  const bool enabled = (block++ / 5) % 2 == 0;
                                  rig.setLayout (2, enabled ? 2 : 0);
                                  return 480;
                              });
    expectFiniteAndBounded (scene.main, out);

    // Back on for good: the sidechain is seen and ducks again.
    rig.setLayout (2, 2);
    rig.run (noiseSignal (2, 24000, 0.5f, 3), noiseSignal (2, 24000, 0.9f, 9));
    EXPECT_TRUE (rig.processor.scConnected.load());
    EXPECT_GT (rig.processor.grDb.load(), 6.0f);
}

// Buffers with fewer channels than the layout promises (stereo main, stereo
// sidechain): whatever is there is processed, nothing past it is touched.
TEST (HostAbuse, BuffersWithFewerChannelsThanTheLayout)
{
    for (int channels : { 0, 1, 2, 3 })
    {
        ProcessorRig rig;
        rig.set (Param::thr, -60.0f);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> original (channels, 512);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 512; ++i)
                original.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (i + 100 * ch)));

        Signal in ((size_t) std::min (channels, 2)), out ((size_t) std::min (channels, 2));
        for (int b = 0; b < 200; ++b)
        {
            juce::AudioBuffer<float> buffer (original);
            rig.processor.processBlock (buffer, midi);
            for (int ch = 0; ch < std::min (channels, 2); ++ch)
            {
                in[(size_t) ch].insert (in[(size_t) ch].end(), original.getReadPointer (ch),
                                        original.getReadPointer (ch) + 512);
                out[(size_t) ch].insert (out[(size_t) ch].end(), buffer.getReadPointer (ch),
                                         buffer.getReadPointer (ch) + 512);
            }
        }
        SCOPED_TRACE (channels);
        expectFiniteAndBounded (in, out, 1.0f);
        if (channels > 0)
        {
            EXPECT_GT (peak (out), 0.1f); // the main channels really pass
        }
    }
}

TEST (HostAbuse, BlocksBeforeAnyPreparationPassTheMainInputAndLaterPreparationWorks)
{
    VexilProcessor processor;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (4, 256);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, 0.25f * (float) (ch + 1));

    for (int n : { 0, 1, 256 })
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 4, n);
        processor.processBlock (block, midi);
    }
    EXPECT_EQ (buffer.getSample (0, 100), 0.25f);
    EXPECT_EQ (buffer.getSample (1, 100), 0.5f);
    EXPECT_EQ (processor.grDb.load(), 0.0f);

    processor.prepareToPlay (48000.0, 256);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getLatencySamples(), 1024);
    EXPECT_LT (buffer.getMagnitude (0, 0, 256),
               1.0e-6f); // the latency's silence, to the transform's rounding
}
} // namespace
