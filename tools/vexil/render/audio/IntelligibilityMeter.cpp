/*
 * Scores a voice against two versions of its music from three streams that arrive piecemeal.
 * Tapped reads and writes to the ducked sink all end in add, which mixes to mono, resamples and
 * queues the result, then has measureWaiting score whatever both partners hold. The two scores
 * share one voice queue, each with its own position in it. loudestVoiceFrame runs beforehand, as
 * its result is needed to construct the meter.
 */
#include "IntelligibilityMeter.h"

namespace vexil::cli
{
namespace
{
// The mean of numChannels from firstChannel, startSample onwards.
void mixToMono (const juce::AudioBuffer<float>& block, int firstChannel, int numChannels, int startSample,
                int numSamples, std::vector<float>& mono)
{
    mono.assign ((size_t) numSamples, 0.0f);
    const float scale = 1.0f / (float) numChannels;
    for (int ch = firstChannel; ch < firstChannel + numChannels; ++ch)
    {
        const float* from = block.getReadPointer (ch, startSample);
        for (int i = 0; i < numSamples; ++i)
            mono[(size_t) i] += from[i] * scale;
    }
}
} // namespace

// Both scores get the same threshold and the same voice, so they drop the same frames as silent
// and stay comparable.
IntelligibilityMeter::IntelligibilityMeter (double sampleRate, juce::int64 length, int channels,
                                            double loudestVoiceFrame)
    : musicChannels (channels)
    , voice { PushResampler (sampleRate, Estoi::sampleRate), length, {} }
    , music { PushResampler (sampleRate, Estoi::sampleRate), length, {} }
    , duckedMusic { PushResampler (sampleRate, Estoi::sampleRate), length, {} }
    , before (loudestVoiceFrame)
    , after (loudestVoiceFrame)
{
}

TappedSource IntelligibilityMeter::tapInto (Stream& stream, SampleSource& source)
{
    // The tap keeps a pointer to this meter and a reference to its stream, so the meter must
    // outlive it and stay where it is.
    return TappedSource (source, [this, &stream, channels = source.getNumChannels()] (
                                     const juce::AudioBuffer<float>& block, int firstChannel, int numSamples)
                         { add (stream, block, firstChannel, channels, 0, numSamples); });
}

void IntelligibilityMeter::DuckedInput::write (const juce::AudioBuffer<float>& block, int startSample,
                                               int numSamples)
{
    meter.add (meter.duckedMusic, block, 0, meter.musicChannels, startSample, numSamples);
}

void IntelligibilityMeter::add (Stream& stream, const juce::AudioBuffer<float>& block, int firstChannel,
                                int numChannels, int startSample, int numSamples)
{
    // Cuts every stream at the same length: with 100 samples left, a block of 8192 counts 100 and
    // later blocks nothing.
    const auto counted = (int) std::min ((juce::int64) numSamples, stream.left);
    if (counted <= 0)
        return;
    stream.left -= counted;
    mixToMono (block, firstChannel, numChannels, startSample, counted, mono);
    stream.resampler.add (mono.data(), counted, stream.converted);
    measureWaiting();
}

void IntelligibilityMeter::measureWaiting()
{
    measure (before, music, beforeAt);
    measure (after, duckedMusic, afterAt);
    // Voice samples may go only once both scores have used them. With positions 500 and 300, the
    // first 300 are erased and the positions become 200 and 0.
    const auto taken = std::min (beforeAt, afterAt);
    voice.converted.erase (voice.converted.begin(), voice.converted.begin() + (std::ptrdiff_t) taken);
    beforeAt -= taken;
    afterAt -= taken;
}

// Whatever of the voice and this music both have arrived.
void IntelligibilityMeter::measure (Estoi& estoi, Stream& withMusic, size_t& voiceAt)
{
    // voiceAt never passes the end of the voice queue, so this unsigned subtraction cannot wrap.
    const auto n = std::min (voice.converted.size() - voiceAt, withMusic.converted.size());
    if (n == 0)
        return;
    mixed.resize (n);
    for (size_t i = 0; i < n; ++i)
        mixed[i] = voice.converted[voiceAt + i] + withMusic.converted[i];
    estoi.add (voice.converted.data() + voiceAt, mixed.data(), (int) n);
    // The music has one reader and is erased at once; the voice only advances, since the other
    // score may still need it.
    withMusic.converted.erase (withMusic.converted.begin(), withMusic.converted.begin() + (std::ptrdiff_t) n);
    voiceAt += n;
}

Intelligibility IntelligibilityMeter::finish()
{
    // The resamplers hold back a tail, so all three are drained before the last samples are
    // paired.
    for (auto* stream : { &voice, &music, &duckedMusic })
        stream->resampler.finish (stream->converted);
    measureWaiting();
    return { before.finish(), after.finish() };
}

double loudestVoiceFrame (SampleSource& voice, juce::int64 length, double sampleRate,
                          const std::function<void (double)>& progress)
{
    constexpr int blockSize = 8192;
    juce::AudioBuffer<float> block (voice.getNumChannels(), blockSize);
    PushResampler resampler (sampleRate, Estoi::sampleRate);
    LoudestFrame loudest;
    std::vector<float> mono, converted;
    for (juce::int64 start = 0; start < length; start += blockSize)
    {
        const auto n = (int) std::min ((juce::int64) blockSize, length - start);
        voice.read (block, 0, n);
        mixToMono (block, 0, voice.getNumChannels(), 0, n, mono);
        resampler.add (mono.data(), n, converted);
        loudest.add (converted.data(), (int) converted.size());
        converted.clear();
        if ((start / blockSize) % 16 == 0)
            progress ((double) start / (double) length);
    }
    // converted was cleared after the last block, so only the resampler's tail is added here.
    resampler.finish (converted);
    loudest.add (converted.data(), (int) converted.size());
    return loudest.energy();
}
} // namespace vexil::cli
