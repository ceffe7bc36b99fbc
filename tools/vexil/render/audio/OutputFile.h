#pragma once

#include "SampleStreams.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace vexil::cli
{
// An audio file in the format its extension names, written block by block
// into a temporary file that replaces the target only on commit(): a failed
// or interrupted render leaves neither a partial target nor the temporary.
class OutputFile final : public SampleSink
{
public:
    // A depth the format cannot store becomes 24 bits, or its nearest.
    OutputFile (const juce::File& target, double sampleRate, int numChannels, int bitsPerSample);

    void write (const juce::AudioBuffer<float>& block, int startSample, int numSamples) override;

    // Completes the file and moves it into place.
    void commit();

private:
    juce::File target;
    std::optional<juce::TemporaryFile> temp;
    std::unique_ptr<juce::AudioFormatWriter> writer; // closed before temp goes
};

// Creates a temporary file beside target (safe from any job thread); it goes when temp does.
void emplaceTemporaryFile (std::optional<juce::TemporaryFile>& temp, const juce::File& target);
} // namespace vexil::cli
