#pragma once

#include "SampleStreams.h"

#include <soxr.h>

#include <memory>
#include <vector>

namespace vexil::cli
{
// Another source converted to a new sample rate as it is read (libsoxr, very
// high quality, each channel on its own): ceil (length * toRate / fromRate)
// samples long, silent after that.
class Resampler final : public SampleSource
{
public:
    Resampler (SampleSource& input, juce::int64 inputLength, double fromRate, double toRate);

    int getNumChannels() const override { return input.getNumChannels(); }
    void read (juce::AudioBuffer<float>& block, int firstChannel, int numSamples) override;

private:
    // Feeds the next chunk of input, or the end of it, and collects what comes out.
    void refill();

    struct Delete
    {
        void operator() (soxr* s) const { soxr_delete (s); }
    };

    SampleSource& input;
    juce::int64 inputLeft, outputLeft;
    std::vector<std::unique_ptr<soxr, Delete>> channels;
    juce::AudioBuffer<float> chunk, converted;
    int convertedStart = 0, convertedEnd = 0;
    bool drained = false;
};
} // namespace vexil::cli
