/*
 * Measures loudness with libebur128 while audio streams past. LoudnessMeter interleaves each block
 * for the library and turns its results into figures; MeasuredSource and MeasuredSink each own a
 * meter and feed it with what passes through them. The measures chosen at construction decide
 * which figures can be read later.
 */
#include "LoudnessMeter.h"

#include "common/CliError.h"

#include <ebur128.h>

#include <limits>
#include <vector>

namespace vexil::cli
{
namespace
{
// Histograms rather than a list of every block, so memory does not grow with the length.
constexpr int allModes = EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK |
                         EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_HISTOGRAM;
constexpr int integratedModes = EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM;
// Bounds the scratch buffer whatever the block size: 10000 samples go in as 4096, 4096 and 1808.
constexpr int interleavedFrames = 4096;

double toDecibels (double gain)
{
    // Zero gain has no finite logarithm, so digital silence reads as minus infinity; a gain of 0.5
    // gives about -6.02 dB.
    return gain > 0.0 ? 20.0 * std::log10 (gain) : -std::numeric_limits<double>::infinity();
}
} // namespace

struct LoudnessMeter::State
{
    ebur128_state* meter = nullptr;
    std::vector<float> interleaved;
};

LoudnessMeter::LoudnessMeter (int numChannels, double sampleRate, Measures measures)
    : state (std::make_unique<State>())
{
    state->meter = ebur128_init ((unsigned) numChannels, (unsigned long) sampleRate,
                                 measures == Measures::all ? allModes : integratedModes);
    if (state->meter == nullptr)
        throw CliError ("cannot measure the loudness of " + std::to_string (numChannels) + " channels at " +
                        std::to_string ((long) sampleRate) + " Hz");
    state->interleaved.resize ((size_t) (interleavedFrames * numChannels));
}

// Defined here because State is incomplete in the header and the unique_ptr needs the whole type
// to delete it.
LoudnessMeter::~LoudnessMeter()
{
    ebur128_destroy (&state->meter);
}

void LoudnessMeter::add (const juce::AudioBuffer<float>& block, int firstChannel, int startSample,
                         int numSamples)
{
    const auto channels = (int) state->meter->channels;
    for (int done = 0; done < numSamples; done += interleavedFrames)
    {
        const int n = std::min (interleavedFrames, numSamples - done);
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* from = block.getReadPointer (firstChannel + ch, startSample + done);
            // Frame i of channel ch lands at i * channels + ch, so in stereo frame 3 fills slots 6
            // and 7.
            for (int i = 0; i < n; ++i)
                state->interleaved[(size_t) (i * channels + ch)] = from[i];
        }
        if (ebur128_add_frames_float (state->meter, state->interleaved.data(), (size_t) n) != EBUR128_SUCCESS)
            throw CliError ("measuring the loudness failed");
    }
}

LoudnessFigures LoudnessMeter::figures() const
{
    LoudnessFigures f;
    double value = 0.0;
    f.integrated = ebur128_loudness_global (state->meter, &value) == EBUR128_SUCCESS
                       ? value
                       : -std::numeric_limits<double>::infinity();
    // Without the loudness range mode the library returns an error here, which leaves the range at
    // 0.
    f.range = ebur128_loudness_range (state->meter, &value) == EBUR128_SUCCESS ? value : 0.0;

    // The library's mode constants share bits, so the whole mask is compared; a plain non-zero
    // test would also pass for integrated loudness alone.
    if ((state->meter->mode & EBUR128_MODE_TRUE_PEAK) != EBUR128_MODE_TRUE_PEAK)
        return f;
    // Peaks are compared as linear gains and converted once at the end, so a silent channel needs
    // no special case.
    double truePeak = 0.0, samplePeak = 0.0;
    for (unsigned ch = 0; ch < state->meter->channels; ++ch)
    {
        if (ebur128_true_peak (state->meter, ch, &value) == EBUR128_SUCCESS)
            truePeak = std::max (truePeak, value);
        if (ebur128_sample_peak (state->meter, ch, &value) == EBUR128_SUCCESS)
            samplePeak = std::max (samplePeak, value);
    }
    f.truePeak = toDecibels (truePeak);
    f.samplePeak = toDecibels (samplePeak);
    return f;
}

MeasuredSource::MeasuredSource (SampleSource& source, double sampleRate, LoudnessMeter::Measures measures)
    : input (source)
    , meter (source.getNumChannels(), sampleRate, measures)
{
}

void MeasuredSource::read (juce::AudioBuffer<float>& block, int firstChannel, int numSamples)
{
    // The read comes first, as the block holds the new samples only afterwards; they start at
    // index 0.
    input.read (block, firstChannel, numSamples);
    meter.add (block, firstChannel, 0, numSamples);
}

MeasuredSink::MeasuredSink (SampleSink& next, int numChannels, double sampleRate,
                            LoudnessMeter::Measures measures)
    : output (next)
    , meter (numChannels, sampleRate, measures)
{
}

void MeasuredSink::write (const juce::AudioBuffer<float>& block, int startSample, int numSamples)
{
    // Measured before it is passed on, so if measuring throws, the next sink does not receive this
    // block.
    meter.add (block, 0, startSample, numSamples);
    output.write (block, startSample, numSamples);
}
} // namespace vexil::cli
