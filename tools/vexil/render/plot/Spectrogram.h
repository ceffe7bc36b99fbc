#pragma once

#include "TimeFrequencyMap.h"
#include "dsp/AlignedBuffer.h"
#include "dsp/RealFft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace vexil::cli
{
// Level in dB of the channels' mix per bin (2048-point Hann, hop 512), one
// column per equal slice of a known length: the loudest frame in each slice.
// Audio arrives in order, block by block; only one frame is kept.
class Spectrogram
{
public:
    Spectrogram (int numChannels, juce::int64 length, int columns);

    // Appends numSamples from startSample of the block's first channels.
    void add (const juce::AudioBuffer<float>& block, int startSample, int numSamples);

    // Analyses the frames that reach past the end; call once, after the last add.
    const TimeFrequencyMap& finish();

private:
    void analyse(); // the frame at the front of pending, then moves on by a hop

    static constexpr int order = 11, size = 1 << order, bins = size / 2 + 1, hop = size / 4;

    int channels;
    juce::int64 length;
    TimeFrequencyMap map;
    std::unique_ptr<RealFft> fft = RealFft::create (order);
    AlignedFloats window = AlignedFloats ((size_t) size), frame = AlignedFloats ((size_t) size),
                  spectrum = AlignedFloats ((size_t) (size + 2));
    float norm = 0.0f;
    std::vector<float> pending; // mixed samples from frameStart on
    juce::int64 frameStart = -size / 2;
};
} // namespace vexil::cli
