#pragma once

#include <juce_core/juce_core.h>

#include <soxr.h>

#include <memory>
#include <vector>

namespace vexil::cli
{
// One channel converted to another rate as it is written, in order (libsoxr,
// high quality): ceil (input length * toRate / fromRate) samples come out in
// all, the last of them at finish().
class PushResampler
{
public:
    PushResampler (double fromRate, double toRate);

    // Converts numSamples and appends what comes out to converted.
    void add (const float* samples, int numSamples, std::vector<float>& converted);

    // Flushes the filters into converted after the last add.
    void finish (std::vector<float>& converted);

private:
    void collect (const float* samples, int numSamples, std::vector<float>& converted);

    struct Delete
    {
        void operator() (soxr* s) const { soxr_delete (s); }
    };

    double ratio;
    std::unique_ptr<soxr, Delete> converter;
    juce::int64 taken = 0, given = 0;
};
} // namespace vexil::cli
