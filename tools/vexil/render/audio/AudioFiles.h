#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vexil::cli
{
// WAV (read and written as RF64 beyond 4 GB), AIFF and FLAC.
juce::AudioFormatManager& audioFormats();

struct AudioData
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 24;
};

// Reads a whole file; throws CliError naming the file on any problem.
AudioData readAudioFile (const juce::File& file, const char* role);

// Writes a whole buffer through an OutputFile.
void writeAudioFile (const juce::File& out, const juce::AudioBuffer<float>& samples, double sampleRate,
                     int bitsPerSample);
} // namespace vexil::cli
