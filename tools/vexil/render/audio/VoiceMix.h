#pragma once

#include "SampleStreams.h"

namespace vexil::cli
{
// Adds the voice, times one gain, to what is written through it, sample for
// sample from the start: a mono voice goes to both channels of a stereo bed,
// a stereo voice into a mono bed at its mean.
class VoiceMix final : public SampleSink
{
public:
    VoiceMix (SampleSink& output, int numChannels, SampleSource& voice, float voiceGain);

    void write (const juce::AudioBuffer<float>& block, int startSample, int numSamples) override;

    // The largest sample written so far.
    float getPeak() const { return peak; }

private:
    SampleSink& output;
    SampleSource& voice;
    const float gain;
    juce::AudioBuffer<float> mixed, voiceBlock;
    float peak = 0.0f;
};
} // namespace vexil::cli
