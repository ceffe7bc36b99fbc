/*
 * Holds the shared list of audio formats and moves whole files to and from memory. Reading and
 * writing go through InputFile and OutputFile, so both follow the same rules as the block by block
 * render.
 */
#include "AudioFiles.h"

#include "InputFile.h"
#include "OutputFile.h"
#include "common/CliError.h"

namespace vexil::cli
{
juce::AudioFormatManager& audioFormats()
{
    // built once, before any job thread can ask for it
    static const auto manager = []
    {
        auto m = std::make_unique<juce::AudioFormatManager>();
        // The flag makes WAV the default format; the other two are registered as alternatives.
        m->registerFormat (new juce::WavAudioFormat(), true);
        m->registerFormat (new juce::AiffAudioFormat(), false);
        m->registerFormat (new juce::FlacAudioFormat(), false);
        return m;
    }();
    return *manager;
}

AudioData readAudioFile (const juce::File& file, const char* role)
{
    InputFile input (file, role);
    // An AudioBuffer counts its samples in int, so a longer file has to be refused before the
    // length is narrowed below.
    if (input.getLength() > std::numeric_limits<int>::max())
        throw CliError ((file.getFullPathName() + " is too long to read at once").toStdString());

    AudioData data;
    data.sampleRate = input.getSampleRate();
    data.bitsPerSample = input.getBitsPerSample();
    data.samples.setSize (input.getNumChannels(), (int) input.getLength());
    input.read (data.samples, 0, data.samples.getNumSamples());
    return data;
}

void writeAudioFile (const juce::File& out, const juce::AudioBuffer<float>& samples, double sampleRate,
                     int bitsPerSample)
{
    OutputFile file (out, sampleRate, samples.getNumChannels(), bitsPerSample);
    file.write (samples, 0, samples.getNumSamples());
    file.commit();
}
} // namespace vexil::cli
