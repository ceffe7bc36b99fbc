#pragma once

#include "TimeFrequencyMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexil::cli
{
// Level in dB of the channels' mix per bin (2048-point Hann), one column per
// equal slice of the buffer: the loudest frame in each slice.
TimeFrequencyMap spectrogram (const juce::AudioBuffer<float>& audio, int columns);
} // namespace vexil::cli
