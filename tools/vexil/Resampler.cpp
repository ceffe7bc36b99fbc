/*
 * Converts a whole buffer to another sample rate by one soxr call per channel. The output length
 * is fixed from the rates beforehand, and an error from soxr becomes a CliError.
 */
#include "Resampler.h"

#include "CliError.h"

#include <soxr.h>

namespace vexil::cli
{
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate)
{
    if (juce::exactlyEqual (fromRate, toRate))
        return input;

    const int channels = input.getNumChannels();
    const auto inLength = (size_t) input.getNumSamples();
    // Rounded up so that a last partial sample has room: 1000 samples from 44100 to 48000 Hz make
    // 1088.4, so 1089.
    const auto outLength = (size_t) std::ceil ((double) inLength * toRate / fromRate);
    juce::AudioBuffer<float> output (channels, (int) outLength);

    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I); // one channel at a time
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    for (int ch = 0; ch < channels; ++ch)
    {
        size_t done = 0;
        const auto error =
            soxr_oneshot (fromRate, toRate, 1, input.getReadPointer (ch), inLength, nullptr,
                          output.getWritePointer (ch), outLength, &done, &io, &quality, nullptr);
        if (error != nullptr)
            throw CliError (std::string ("resampling the sidechain failed: ") + error);
        // soxr may deliver fewer samples than there is room for, and a new AudioBuffer is not
        // zeroed, so the rest is silenced here.
        output.clear (ch, (int) done, (int) (outLength - done));
    }
    return output;
}
} // namespace vexil::cli
