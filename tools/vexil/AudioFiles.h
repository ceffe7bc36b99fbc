#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vexil::cli
{
struct AudioData
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 24;
};

// Reads WAV, AIFF or FLAC; throws CliError naming the file on any problem.
AudioData readAudioFile (const juce::File& file, const char* role);

// Writes in the format OUT's extension names, through a temporary file that
// replaces OUT only when complete, so a failure leaves nothing behind.
void writeAudioFile (const juce::File& out, const juce::AudioBuffer<float>& samples, double sampleRate,
                     int bitsPerSample);
} // namespace vexil::cli
