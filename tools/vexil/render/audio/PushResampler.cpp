/*
 * Converts a mono stream between sample rates with libsoxr, appending the output to the caller's
 * vector. add and finish both go through collect, which keeps running totals of input and output.
 * finish comes after the last add, since it tells the converter that the input has ended.
 */
#include "PushResampler.h"

#include "common/CliError.h"

namespace vexil::cli
{
namespace
{
void check (soxr_error_t error)
{
    if (error != nullptr)
        throw CliError (std::string ("resampling for the intelligibility measure failed: ") + error);
}
} // namespace

PushResampler::PushResampler (double fromRate, double toRate)
    : ratio (toRate / fromRate)
{
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    converter.reset (soxr_create (fromRate, toRate, 1, &error, &io, &quality, nullptr));
    check (error);
}

void PushResampler::add (const float* samples, int numSamples, std::vector<float>& converted)
{
    if (numSamples > 0)
        collect (samples, numSamples, converted);
}

void PushResampler::finish (std::vector<float>& converted)
{
    auto before = converted.size();
    // Each draining call has room for only 64 samples, so it repeats until one adds nothing.
    do
    {
        before = converted.size();
        collect (nullptr, 0, converted); // no input pointer: the input has ended
    } while (converted.size() > before);
}

void PushResampler::collect (const float* samples, int numSamples, std::vector<float>& converted)
{
    // room for all the input's output, so every call takes all of its input
    const auto room = (size_t) std::ceil (numSamples * ratio) + 64;
    const auto start = converted.size();
    converted.resize (start + room);
    size_t used = 0, done = 0;
    check (soxr_process (converter.get(), samples, (size_t) numSamples, samples != nullptr ? &used : nullptr,
                         converted.data() + start, room, &done));
    jassert (used == (size_t) numSamples);
    taken += numSamples;
    // Caps the output by the running total, so rounding does not build up over calls: 100 samples
    // from 48000 to 10000 Hz allow 21.
    const auto wanted = (juce::int64) std::ceil ((double) taken * ratio);
    done = (size_t) std::min ((juce::int64) done, wanted - given);
    given += (juce::int64) done;
    converted.resize (start + done);
}
} // namespace vexil::cli
