#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vexil::cli
{
// Demonstration material, synthesised the same way every time.
struct DemoMaterial
{
    static constexpr double sampleRate = 48000.0;

    juce::AudioBuffer<float> music;                 // stereo bed: chords, bass and hats
    juce::AudioBuffer<float> voice;                 // mono voice-like phrases with pauses
    std::vector<std::pair<double, double>> phrases; // when the voice sounds, in seconds
};

DemoMaterial makeDemoMaterial();
} // namespace vexil::cli
