#pragma once

#include "ParameterAccess.h"
#include "ParameterTable.h"
#include "TestSignals.h"
#include "VexilProcessor.h"

#include <functional>
#include <vector>

// Tests name a parameter as the code does.
using vexil::Param;

// Drives a VexilProcessor the way a host does: a bus layout, a preparation and
// blocks of audio, with the sidechain in the channels after the main ones.
struct ProcessorRig
{
    using Signal = std::vector<std::vector<float>>; // [channel][sample]

    explicit ProcessorRig (int mainChannels = 2, int sidechainChannels = 2, double rate = 48000.0)
        : sampleRate (rate)
    {
        setLayout (mainChannels, sidechainChannels);
        processor.prepareToPlay (sampleRate, 512);
    }

    void setLayout (int mainChannels, int sidechainChannels)
    {
        const auto set = [] (int n) {
            return n == 0 ? juce::AudioChannelSet::disabled()
                          : juce::AudioChannelSet::canonicalChannelSet (n);
        };
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set (mainChannels));
        layout.inputBuses.add (set (sidechainChannels));
        layout.outputBuses.add (set (mainChannels));
        const bool ok = processor.setBusesLayout (layout);
        jassertquiet (ok);
        numMain = mainChannels;
        numSidechain = sidechainChannels;
    }

    // value in the parameter's own units.
    void set (Param p, float value) { vexil::setPlainValue (processor.apvts, idOf (p), value); }

    // Processes main (numMain channels) with sidechain (numSidechain channels,
    // or silence when empty) in blocks whose sizes come from nextBlockSize,
    // which is called before each block and may act as the host in between.
    Signal run (const Signal& main, const Signal& sidechain, const std::function<int()>& nextBlockSize)
    {
        const int total = (int) main[0].size();
        Signal out ((size_t) numMain, std::vector<float> ((size_t) total));
        juce::MidiBuffer midi;

        for (int start = 0; start < total;)
        {
            const int n = std::min (nextBlockSize(), total - start); // may change the layout
            juce::AudioBuffer<float> block (numMain + numSidechain, n);
            block.clear();
            for (int ch = 0; ch < numMain; ++ch)
                block.copyFrom (ch, 0, main[(size_t) ch].data() + start, n);
            for (int ch = 0; ch < numSidechain && !sidechain.empty(); ++ch)
                block.copyFrom (numMain + ch, 0, sidechain[(size_t) ch].data() + start, n);

            processor.processBlock (block, midi);

            for (int ch = 0; ch < numMain; ++ch)
                std::copy_n (block.getReadPointer (ch), n, out[(size_t) ch].data() + start);
            lastBlock = block;
            start += n;
        }
        return out;
    }

    Signal run (const Signal& main, const Signal& sidechain, int blockSize = 512)
    {
        return run (main, sidechain, [blockSize] { return blockSize; });
    }

    int latency() const { return processor.getLatencySamples(); }

    VexilProcessor processor;
    double sampleRate;
    int numMain = 2, numSidechain = 2;
    juce::AudioBuffer<float> lastBlock;
};

inline std::vector<float> noise (int length, float amplitude, unsigned seed)
{
    juce::Random random ((juce::int64) seed);
    std::vector<float> s ((size_t) length);
    for (auto& x : s)
        x = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return s;
}

inline ProcessorRig::Signal noiseSignal (int channels, int length, float amplitude, unsigned seed)
{
    ProcessorRig::Signal s;
    for (int ch = 0; ch < channels; ++ch)
        s.push_back (noise (length, amplitude, seed + (unsigned) ch));
    return s;
}
