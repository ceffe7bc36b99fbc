/*
 * Opens an audio file through the shared formats and hands it out in consecutive blocks. The
 * constructor refuses what read() cannot handle, and each read moves the position on by the full
 * amount asked for, filling up with silence after the end.
 */
#include "InputFile.h"

#include "AudioFiles.h"
#include "common/CliError.h"

namespace vexil::cli
{
InputFile::InputFile (const juce::File& file, const char* role)
    : name (role + juce::String (" file ") + file.getFullPathName())
{
    if (!file.existsAsFile())
        throw CliError ((name + " does not exist").toStdString());

    reader.reset (audioFormats().createReaderFor (file));
    if (reader == nullptr)
        throw CliError ((name + " is not a readable WAV, AIFF or FLAC file").toStdString());

    const auto channels = (int) reader->numChannels;
    if (channels < 1 || channels > 2)
        throw CliError (
            (name + " has " + juce::String (channels) + " channels; only mono and stereo are supported")
                .toStdString());
}

void InputFile::read (juce::AudioBuffer<float>& block, int firstChannel, int numSamples)
{
    // Limited in 64 bits before the cast, as the rest of a long file may not fit an int.
    const auto available =
        (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, reader->lengthInSamples - position);
    const int channels = getNumChannels();
    // Two entries are enough because the constructor lets no more than two channels through.
    float* destinations[2] = {};
    for (int ch = 0; ch < channels; ++ch)
        destinations[ch] = block.getWritePointer (firstChannel + ch);

    if (available > 0 && !reader->read (destinations, channels, position, available))
        throw CliError ((name + " could not be read to its end").toStdString());
    for (int ch = 0; ch < channels; ++ch)
        block.clear (firstChannel + ch, available, numSamples - available);
    position += numSamples;
}
} // namespace vexil::cli
