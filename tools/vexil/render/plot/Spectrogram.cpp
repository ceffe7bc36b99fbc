/*
 * Mixes blocks down to mono in pending and analyses a frame whenever 2048 samples have gathered. A
 * frame raises the map column its centre falls in to the loudest level seen, then 512 samples make
 * way for the next. finish() pads with silence until the frame start reaches the end.
 */
#include "Spectrogram.h"

#include <new>

namespace vexil::cli
{
Spectrogram::Spectrogram (int numChannels, juce::int64 totalLength, int columns)
    : channels (numChannels)
    , length (totalLength)
    , map (columns, bins, -120.0f)
{
    if (fft == nullptr)
        throw std::bad_alloc();

    double windowSum = 0;
    for (int i = 0; i < size; ++i)
    {
        window[(size_t) i] =
            0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) size);
        windowSum += window[(size_t) i];
    }
    // In an unscaled transform a full-scale sine on a bin centre has magnitude windowSum / 2, so
    // this factor puts it at 0 dB.
    norm = (float) (2.0 / windowSum);
    pending.reserve ((size_t) (2 * size));
    pending.assign ((size_t) (size / 2), 0.0f); // the first frame is centred on the first sample
}

void Spectrogram::add (const juce::AudioBuffer<float>& block, int startSample, int numSamples)
{
    const float channelScale = 1.0f / (float) channels;
    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        float mix = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            mix += block.getSample (ch, i);
        pending.push_back (mix * channelScale);
        if (pending.size() == (size_t) size)
            analyse();
    }
}

const TimeFrequencyMap& Spectrogram::finish()
{
    while (length > 0 && map.columns > 0 && frameStart < length)
    {
        pending.resize ((size_t) size, 0.0f); // silence past the end
        analyse();
    }
    return map;
}

void Spectrogram::analyse()
{
    if (length > 0 && map.columns > 0 && frameStart < length)
    {
        for (int i = 0; i < size; ++i)
            frame[(size_t) i] = pending[(size_t) i] * window[(size_t) i];
        fft->forward (frame.data(), spectrum.data());

        // Late frames can be centred past the end, so the centre is clamped to keep the column in
        // range. Of 480000 samples in 1000 columns, centre 240000 gives column 500.
        const auto centre = juce::jlimit ((juce::int64) 0, length - 1, frameStart + size / 2);
        const auto column = (int) (centre * map.columns / length);
        for (int k = 0; k < bins; ++k)
        {
            const float re = spectrum[(size_t) (2 * k)] * norm, im = spectrum[(size_t) (2 * k + 1)] * norm;
            // The tiny term keeps the logarithm finite: silence comes to -140 dB, and the map
            // stays at its initial -120.
            const float db = 10.0f * std::log10 (re * re + im * im + 1e-14f);
            map.at (column, k) = std::max (map.at (column, k), db);
        }
    }
    pending.erase (pending.begin(), pending.begin() + hop);
    frameStart += hop;
}
} // namespace vexil::cli
