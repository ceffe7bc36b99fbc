#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexil::cli
{
// Audio read in order, one block at a time, so nothing needs the whole file.
class SampleSource
{
public:
    virtual ~SampleSource() = default;

    virtual int getNumChannels() const = 0;

    // Fills the next numSamples into channels firstChannel onwards of block,
    // from its start; silence past the end.
    virtual void read (juce::AudioBuffer<float>& block, int firstChannel, int numSamples) = 0;
};

// Audio written in order, one block at a time.
class SampleSink
{
public:
    virtual ~SampleSink() = default;

    // Appends numSamples from startSample of block's first channels.
    virtual void write (const juce::AudioBuffer<float>& block, int startSample, int numSamples) = 0;
};
} // namespace vexil::cli
