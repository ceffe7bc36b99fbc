#pragma once

#include "SampleStreams.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vexil::cli
{
// A mono or stereo WAV, AIFF or FLAC file, read from its start block by block.
class InputFile final : public SampleSource
{
public:
    // Throws CliError naming the file and its role (e.g. "main") if it is
    // missing, unreadable, or neither mono nor stereo.
    InputFile (const juce::File& file, const char* role);

    int getNumChannels() const override { return (int) reader->numChannels; }
    void read (juce::AudioBuffer<float>& block, int firstChannel, int numSamples) override;

    double getSampleRate() const { return reader->sampleRate; }
    int getBitsPerSample() const { return reader->usesFloatingPointData ? 32 : (int) reader->bitsPerSample; }
    juce::int64 getLength() const { return reader->lengthInSamples; }

private:
    juce::String name;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 position = 0;
};
} // namespace vexil::cli
