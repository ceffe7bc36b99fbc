/*
 * Pulls audio through one soxr stream per channel. read() copies from converted, and when that
 * runs dry refill() reads a chunk of input, converts it channel by channel and restarts the
 * converted range at 0. outputLeft caps the total length, while drained records that the filters
 * have nothing more to give. Blocks come out in order, as nothing here can rewind.
 */
#include "Resampler.h"

#include "common/CliError.h"

namespace vexil::cli
{
namespace
{
constexpr int chunkSize = 8192;

void check (soxr_error_t error)
{
    if (error != nullptr)
        throw CliError (std::string ("resampling the sidechain failed: ") + error);
}
} // namespace

// From 44100 to 48000 Hz, 44100 input samples make outputLeft 48000, and converted holds ceil
// (8916.5) + 64 = 8981 samples.
Resampler::Resampler (SampleSource& source, juce::int64 inputLength, double fromRate, double toRate)
    : input (source)
    , inputLeft (inputLength)
    , outputLeft ((juce::int64) std::ceil ((double) inputLength * toRate / fromRate))
    , chunk (source.getNumChannels(), chunkSize)
    // room for a whole chunk's output, so every call takes all of its input
    , converted (source.getNumChannels(), (int) std::ceil (chunkSize * toRate / fromRate) + 64)
{
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I); // one channel at a time
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    for (int ch = 0; ch < source.getNumChannels(); ++ch)
    {
        soxr_error_t error = nullptr;
        channels.emplace_back (soxr_create (fromRate, toRate, 1, &error, &io, &quality, nullptr));
        check (error);
    }
}

void Resampler::refill()
{
    // Once the input is used up n is 0: the source is left alone and soxr is asked for its tail
    // instead.
    const auto n = (int) std::min ((juce::int64) chunkSize, inputLeft);
    if (n > 0)
        input.read (chunk, 0, n);
    inputLeft -= n;

    size_t produced = 0;
    for (int ch = 0; ch < (int) channels.size(); ++ch)
    {
        size_t used = 0, done = 0;
        // no input pointer tells soxr the input has ended, so it flushes its filters
        check (soxr_process (channels[(size_t) ch].get(), n > 0 ? chunk.getReadPointer (ch) : nullptr,
                             (size_t) n, n > 0 ? &used : nullptr, converted.getWritePointer (ch),
                             (size_t) converted.getNumSamples(), &done));
        jassert (used == (size_t) n && (ch == 0 || done == produced));
        produced = done;
    }
    convertedStart = 0;
    convertedEnd = (int) produced;
    // The tail can take several calls, so only a flush that yields nothing ends the stream.
    drained = n == 0 && produced == 0;
}

void Resampler::read (juce::AudioBuffer<float>& block, int firstChannel, int numSamples)
{
    int written = 0;
    while (written < numSamples && outputLeft > 0 && !drained)
    {
        if (convertedStart == convertedEnd)
        {
            // Early refills may yield nothing while the filters fill, so the range is checked
            // again before any copy.
            refill();
            continue;
        }
        const auto n = (int) std::min ({ (juce::int64) (numSamples - written),
                                         (juce::int64) (convertedEnd - convertedStart), outputLeft });
        for (int ch = 0; ch < getNumChannels(); ++ch)
            block.copyFrom (firstChannel + ch, written, converted, ch, convertedStart, n);
        written += n;
        convertedStart += n;
        outputLeft -= n;
    }
    for (int ch = 0; ch < getNumChannels(); ++ch)
        block.clear (firstChannel + ch, written, numSamples - written);
}
} // namespace vexil::cli
