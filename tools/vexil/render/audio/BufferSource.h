/*
 * Serves a buffer in memory as a SampleSource, with silence after its end. It only refers to the
 * buffer, which must outlive it and keep its contents while being read.
 */
#pragma once

#include "SampleStreams.h"

namespace vexil::cli
{
// Audio already in memory, read as a stream.
class BufferSource final : public SampleSource
{
public:
    explicit BufferSource (const juce::AudioBuffer<float>& audio)
        : buffer (audio)
    {
    }

    int getNumChannels() const override { return buffer.getNumChannels(); }

    void read (juce::AudioBuffer<float>& block, int firstChannel, int numSamples) override
    {
        // With 1000 samples, position 768 and 512 wanted, 232 are copied and 280 cleared. Past the
        // end the difference is negative and becomes 0.
        const auto available =
            (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, buffer.getNumSamples() - position);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            if (available > 0)
                block.copyFrom (firstChannel + ch, 0, buffer, ch, (int) position, available);
            block.clear (firstChannel + ch, available, numSamples - available);
        }
        position += numSamples;
    }

private:
    const juce::AudioBuffer<float>& buffer;
    juce::int64 position = 0;
};
} // namespace vexil::cli
