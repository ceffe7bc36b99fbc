/*
 * Mixes the channels to their average, transforms overlapping windowed frames of it, and keeps the
 * loudest level of each bin per column. An empty buffer gives a map left at -120 dB.
 */
#include "Spectrogram.h"

#include "dsp/AlignedBuffer.h"
#include "dsp/RealFft.h"

#include <new>

namespace vexil::cli
{
TimeFrequencyMap spectrogram (const juce::AudioBuffer<float>& audio, int columns)
{
    constexpr int order = 11, size = 1 << order, bins = size / 2 + 1, hop = size / 4;
    const int length = audio.getNumSamples();
    TimeFrequencyMap map (columns, bins, -120.0f);
    if (length == 0 || columns == 0)
        return map;

    // The frame is twice the window because the transform works in place and leaves real and
    // imaginary parts in pairs.
    AlignedFloats window ((size_t) size), frame ((size_t) (2 * size));
    double windowSum = 0;
    for (int i = 0; i < size; ++i)
    {
        window[(size_t) i] =
            0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) size);
        windowSum += window[(size_t) i];
    }
    // The window sums to 1024, so this is 1/512: with an unscaled transform, a full-scale sine
    // centred on a bin has magnitude 512 and reads 0 dB.
    const auto norm = (float) (2.0 / windowSum);
    const float channelScale = 1.0f / (float) audio.getNumChannels();

    const auto fft = RealFft::create (order);
    if (fft == nullptr)
        throw std::bad_alloc();
    // Starting half a window early centres the first frame on sample 0.
    for (int start = -size / 2; start < length; start += hop)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < size; ++i)
        {
            const int n = start + i;
            if (n < 0 || n >= length)
                continue;
            float mix = 0.0f;
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                mix += audio.getSample (ch, n);
            frame[(size_t) i] = mix * channelScale * window[(size_t) i];
        }
        fft->forward (frame.data());

        // The last frames can be centred past the end, and the limit puts them in the last column.
        // With length 48000 and 100 columns, centre 24064 falls in column 50; the product is
        // 64-bit so that long audio cannot overflow it.
        const int centre = juce::jlimit (0, length - 1, start + size / 2);
        const int column = (int) ((juce::int64) centre * columns / length);
        for (int k = 0; k < bins; ++k)
        {
            const float re = frame[(size_t) (2 * k)] * norm, im = frame[(size_t) (2 * k + 1)] * norm;
            // The small term keeps the logarithm off zero. Alone it gives -140 dB, so silence
            // stays at the map's -120.
            const float db = 10.0f * std::log10 (re * re + im * im + 1e-14f);
            map.at (column, k) = std::max (map.at (column, k), db);
        }
    }
    return map;
}
} // namespace vexil::cli
