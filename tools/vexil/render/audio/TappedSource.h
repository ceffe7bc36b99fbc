#pragma once

#include "SampleStreams.h"

#include <functional>

namespace vexil::cli
{
// A source that shows what is read from it to a meter as well.
class TappedSource final : public SampleSource
{
public:
    // tap gets the block, the first channel filled and how many samples.
    using Tap = std::function<void (const juce::AudioBuffer<float>&, int firstChannel, int numSamples)>;

    TappedSource (SampleSource& source, Tap onRead)
        : input (source)
        , tap (std::move (onRead))
    {
    }

    int getNumChannels() const override { return input.getNumChannels(); }

    void read (juce::AudioBuffer<float>& block, int firstChannel, int numSamples) override
    {
        input.read (block, firstChannel, numSamples);
        tap (block, firstChannel, numSamples);
    }

private:
    SampleSource& input;
    Tap tap;
};
} // namespace vexil::cli
