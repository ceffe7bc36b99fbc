/*
 * These tests feed plain sample arrays through the adapter block by block and compare what comes
 * out with a reference: the processor run with a real sidechain, an uninterrupted run, or the
 * delayed input. The adapter takes main and sidechain channels side by side on one input bus,
 * channels 0 and 1 being the main pair and 2 and 3 the sidechain. Parameters are set on the inner
 * processor before playing, and the layout is set before prepareToPlay. The last tests cover saved
 * state and the accepted bus layouts.
 */
#include "ProcessorRig.h"
#include "StandaloneAdapter.h"

#include <gtest/gtest.h>

namespace
{
using Signal = ProcessorRig::Signal;

// Plays samples [from, to) of deviceInputs through the adapter as prepared, in
// blocks as wide as the larger of the inputs and the two outputs, into out.
void playRange (StandaloneAdapter& adapter, const Signal& deviceInputs, Signal& out, int from, int to,
                int blockSize)
{
    // The block serves as input and output at once, hence at least two channels: a mono input
    // still needs room for a stereo result.
    const int ins = (int) deviceInputs.size();
    juce::AudioBuffer<float> block (std::max (ins, 2), blockSize);
    juce::MidiBuffer midi;
    for (int start = from; start < to; start += blockSize)
    {
        const int n = std::min (blockSize, to - start);
        // The last block may be shorter. The final argument keeps the memory already allocated, as
        // n never exceeds blockSize.
        block.setSize (block.getNumChannels(), n, false, false, true);
        // Processing overwrites the block, so without this an output channel with no input of its
        // own would still hold the previous block's result.
        block.clear();
        for (int ch = 0; ch < ins; ++ch)
            block.copyFrom (ch, 0, deviceInputs[(size_t) ch].data() + start, n);
        adapter.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (block.getReadPointer (ch), n, out[(size_t) ch].data() + start);
    }
}

// Plays the adapter as JUCE's standalone player does: a layout of deviceInputs
// in and two out, then the whole signal.
Signal playAdapter (StandaloneAdapter& adapter, const Signal& deviceInputs, int blockSize = 256,
                    double rate = 48000.0)
{
    // The first input sets the length, so all inputs must be equally long.
    const int total = (int) deviceInputs[0].size();
    adapter.setPlayConfigDetails ((int) deviceInputs.size(), 2, rate, blockSize);
    adapter.prepareToPlay (rate, blockSize);
    Signal out (2, std::vector<float> ((size_t) total));
    playRange (adapter, deviceInputs, out, 0, total, blockSize);
    return out;
}

// Used for the adapter and its reference alike, so that both run with the same low threshold and
// deep cut.
void setDeepCuts (juce::AudioProcessorValueTreeState& state)
{
    vexil::setPlainValue (state, idOf (Param::thr), -60.0f);
    vexil::setPlainValue (state, idOf (Param::amt), 18.0f);
}

TEST (StandaloneAdapter, FourInputsDuckTheMainPairLikeTheProcessorWithItsSidechain)
{
    constexpr double rate = 48000.0;
    constexpr int length = 48000;
    // 400 Hz is a harmonic of the 200 Hz voice; 9 kHz lies above all of them.
    const auto music =
        noise (length, 0.05f, 3) + sine (400.0, rate, length, 0.1f) + sine (9000.0, rate, length, 0.1f);
    // Ten harmonics from 200 to 2000 Hz, each quieter than the one below.
    std::vector<float> voice ((size_t) length);
    for (int h = 1; h <= 10; ++h)
        voice = voice + sine (200.0 * h, rate, length, 0.3f / (float) h);
    const Signal main { music, music }, sidechain { voice, voice };

    StandaloneAdapter adapter;
    setDeepCuts (adapter.getInner().apvts);
    const auto output = playAdapter (adapter, { music, music, voice, voice });

    ProcessorRig rig (2, 2, rate);
    setDeepCuts (rig.processor.apvts);
    // The same block size as playAdapter's default, and the samples must then match exactly,
    // without any tolerance.
    const auto expected = rig.run (main, sidechain, 256);

    EXPECT_EQ (adapter.getLatencySamples(), 1024);
    EXPECT_TRUE (adapter.getInner().scConnected.load());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (output[(size_t) ch][(size_t) i], expected[(size_t) ch][(size_t) i])
                << "channel " << ch << ", sample " << i;

    // Measures 12000 samples from the middle on, when the duck has settled. The input window
    // starts 1024 samples earlier to make up for the latency, so both levels are taken from the
    // same stretch of music.
    const int from = length / 2, span = length / 4;
    const auto drop = [&] (double freq)
    {
        return toneLevelDb (music, freq, rate, from - 1024, span) -
               toneLevelDb (output[0], freq, rate, from, span);
    };
    EXPECT_GT (drop (400.0), 10.0);
    EXPECT_LT (std::abs (drop (9000.0)), 1.0);
}

struct RestartCase
{
    const char* name;
    double rate;   // of the second start; the first is at 48 kHz
    int blockSize; // of the second start; the first plays 256
    // True if the second start must sound as if there had been no break, false if it must sound
    // like a new adapter.
    bool continues;
};

TEST (StandaloneAdapter, StartedAgainAtTheSameRateCarriesOnAndAtAnotherPreparesAgain)
{
    // JUCE's player prepares again whenever a JACK connection changes or the
    // device restarts; only a new rate may reset the duck.
    const RestartCase cases[] = {
        { "same rate, same period", 48000.0, 256, true },
        { "same rate, larger period", 48000.0, 1024, true },
        { "same rate, smaller period", 48000.0, 64, true },
        { "another rate", 44100.0, 256, false },
    };
    constexpr int length = 24000, half = 12000;
    auto voice = sine (200.0, 48000.0, length, 0.3f);
    // The voice is silent for the first 6000 samples and then sounds to the end, so the duck is
    // engaged at the restart at 12000 and a reset would show.
    for (int i = 0; i < half / 2; ++i)
        voice[(size_t) i] = 0.0f;
    const Signal inputs { noise (length, 0.1f, 4), noise (length, 0.1f, 5), voice, voice };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StandaloneAdapter adapter;
        setDeepCuts (adapter.getInner().apvts);
        adapter.setPlayConfigDetails (4, 2, 48000.0, 256);
        adapter.prepareToPlay (48000.0, 256);
        Signal output (2, std::vector<float> ((size_t) length));
        // 12000 is not a multiple of 256: 46 full blocks are followed by one of 224, so the break
        // also comes after a partial block.
        playRange (adapter, inputs, output, 0, half, 256);
        adapter.releaseResources();
        adapter.setPlayConfigDetails (4, 2, c.rate, c.blockSize);
        adapter.prepareToPlay (c.rate, c.blockSize);
        playRange (adapter, inputs, output, half, length, c.blockSize);

        Signal expected;
        if (c.continues)
        {
            // The reference plays in blocks of 256 throughout, even where the second start uses
            // 1024 or 64, so the result must not depend on the block size either.
            StandaloneAdapter uninterrupted;
            setDeepCuts (uninterrupted.getInner().apvts);
            expected = playAdapter (uninterrupted, inputs);
        }
        else
        {
            // A fresh start at the new rate from the second half on.
            Signal secondHalf;
            for (const auto& channel : inputs)
                secondHalf.emplace_back (channel.begin() + half, channel.end());
            StandaloneAdapter fresh;
            setDeepCuts (fresh.getInner().apvts);
            const auto played = playAdapter (fresh, secondHalf, c.blockSize, c.rate);
            // Only the second half is compared below; copying the output merely gives expected its
            // full length before that half is replaced.
            expected = output;
            for (int ch = 0; ch < 2; ++ch)
                std::copy (played[(size_t) ch].begin(), played[(size_t) ch].end(),
                           expected[(size_t) ch].begin() + half);
        }
        EXPECT_EQ (adapter.getLatencySamples(), 1024);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = half; i < length; ++i)
                ASSERT_EQ (output[(size_t) ch][(size_t) i], expected[(size_t) ch][(size_t) i])
                    << "channel " << ch << ", sample " << i;
    }
}

struct FewerInputsCase
{
    const char* name;
    int inputs;
};

// Without channels for a sidechain nothing may be ducked, even with deep cuts set, and the output
// must be the input 1024 samples later.
TEST (StandaloneAdapter, FewerInputsPassTheMainInputThroughDelayed)
{
    const FewerInputsCase cases[] = { { "stereo", 2 }, { "mono", 1 } };
    constexpr int length = 8192, n = 1024;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = noiseSignal (c.inputs, length, 0.5f, 9);

        StandaloneAdapter adapter;
        setDeepCuts (adapter.getInner().apvts);
        const auto output = playAdapter (adapter, input);

        EXPECT_EQ (adapter.getLatencySamples(), n);
        EXPECT_FALSE (adapter.getInner().scConnected.load());
        double worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            // With a mono input both outputs are compared with its single channel, as min (1, 0)
            // is 0.
            const auto& source = input[(size_t) std::min (ch, c.inputs - 1)];
            // The first n output samples come before any input and are left out.
            for (int i = n; i < length; ++i)
                worst = std::max (
                    worst, (double) std::abs (output[(size_t) ch][(size_t) i] - source[(size_t) (i - n)]));
        }
        EXPECT_LT (worst, 2e-6);
    }
}

TEST (StandaloneAdapter, SavesTheSameStateAsThePlugIn)
{
    // A state the Standalone keeps loads into the plug-in, and the other way round.
    StandaloneAdapter adapter;
    vexil::setPlainValue (adapter.getInner().apvts, idOf (Param::amt), 12.5f);
    juce::MemoryBlock fromAdapter;
    adapter.getStateInformation (fromAdapter);

    // A new processor, so the value checked can only have come from the loaded state.
    VexilProcessor plugIn;
    plugIn.setStateInformation (fromAdapter.getData(), (int) fromAdapter.getSize());
    EXPECT_FLOAT_EQ (plugIn.apvts.getRawParameterValue (idOf (Param::amt))->load(), 12.5f);

    // For the way back a different parameter is changed, one the adapter was never given, so it
    // too must arrive through the state.
    vexil::setPlainValue (plugIn.apvts, idOf (Param::thr), -33.0f);
    juce::MemoryBlock fromPlugIn;
    plugIn.getStateInformation (fromPlugIn);
    adapter.setStateInformation (fromPlugIn.getData(), (int) fromPlugIn.getSize());
    EXPECT_FLOAT_EQ (adapter.getInner().apvts.getRawParameterValue (idOf (Param::thr))->load(), -33.0f);
}

TEST (StandaloneAdapter, TakesOneInputBusOfOneTwoOrFourChannelsAndAStereoOutput)
{
    StandaloneAdapter adapter;
    const auto supported = [&] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out) {
        // The braces build a layout with one input bus and one output bus.
        return adapter.checkBusesLayoutSupported ({ { in }, { out } });
    };
    const auto stereo = juce::AudioChannelSet::stereo();

    EXPECT_EQ (adapter.getBusCount (true), 1);
    EXPECT_EQ (adapter.getMainBusNumInputChannels(), 4);
    // Four channels must be accepted both as a named quadraphonic set and as plain discrete
    // channels, since JUCE treats these as different layouts.
    EXPECT_TRUE (supported (juce::AudioChannelSet::quadraphonic(), stereo));
    EXPECT_TRUE (supported (juce::AudioChannelSet::discreteChannels (4), stereo));
    EXPECT_TRUE (supported (stereo, stereo));
    EXPECT_TRUE (supported (juce::AudioChannelSet::mono(), stereo));
    EXPECT_FALSE (supported (juce::AudioChannelSet::createLCR(), stereo));
    EXPECT_FALSE (supported (juce::AudioChannelSet::discreteChannels (4), juce::AudioChannelSet::mono()));
}
} // namespace
