#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexil::cli
{
// High-quality sample-rate conversion (libsoxr); returns the input unchanged
// when the rates are equal.
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate);
} // namespace vexil::cli
