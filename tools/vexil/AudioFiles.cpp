/*
 * Moves audio between files and float buffers for the command-line tools. Both directions share
 * one table of formats, so what can be read can also be named as output. Reading picks the format
 * by trying the file, writing by the extension alone. Each failure found here becomes a CliError
 * with the file's full path.
 */
#include "AudioFiles.h"

#include "CliError.h"

namespace vexil::cli
{
namespace
{
juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
    {
        manager.registerFormat (new juce::WavAudioFormat(), true);
        manager.registerFormat (new juce::AiffAudioFormat(), false);
        manager.registerFormat (new juce::FlacAudioFormat(), false);
    }
    return manager;
}
} // namespace

AudioData readAudioFile (const juce::File& file, const char* role)
{
    const auto name = role + juce::String (" file ") + file.getFullPathName();
    if (!file.existsAsFile())
        throw CliError ((name + " does not exist").toStdString());

    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file));
    if (reader == nullptr)
        throw CliError ((name + " is not a readable WAV, AIFF or FLAC file").toStdString());

    const auto channels = (int) reader->numChannels;
    if (channels < 1 || channels > 2)
        throw CliError (
            (name + " has " + juce::String (channels) + " channels; only mono and stereo are supported")
                .toStdString());
    // Sample counts are ints from here on. The limit is 1073741823 samples, a little over six
    // hours at 48 kHz.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        throw CliError ((name + " is too long").toStdString());

    AudioData data;
    data.sampleRate = reader->sampleRate;
    // Floating-point files count as 32 bits, so a caller that passes this depth on when writing
    // asks for 32 again.
    data.bitsPerSample = reader->usesFloatingPointData ? 32 : (int) reader->bitsPerSample;
    data.samples.setSize (channels, (int) reader->lengthInSamples);
    if (!reader->read (&data.samples, 0, (int) reader->lengthInSamples, 0, true, true))
        throw CliError ((name + " could not be read to its end").toStdString());
    return data;
}

void writeAudioFile (const juce::File& out, const juce::AudioBuffer<float>& samples, double sampleRate,
                     int bitsPerSample)
{
    auto* format = formats().findFormatForFileExtension (out.getFileExtension());
    if (format == nullptr)
        throw CliError (
            ("cannot write " + out.getFullPathName() + ": use a .wav, .aiff or .flac name").toStdString());

    auto depths = format->getPossibleBitDepths();
    // A depth the format lacks becomes 24 if it has that, else the last one it lists. A request
    // for 32 thus turns into 24 for FLAC.
    if (!depths.contains (bitsPerSample))
        bitsPerSample = depths.contains (24) ? 24 : depths.getLast();

    const juce::TemporaryFile temp (out);
    {
        // This scope closes the writer, which finishes the header and the file, before the
        // temporary file is moved into place.
        auto stream = temp.getFile().createOutputStream();
        if (stream == nullptr)
            throw CliError (("cannot write " + out.getFullPathName()).toStdString());

        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
            stream.get(), sampleRate, (unsigned) samples.getNumChannels(), bitsPerSample, {}, 0));
        // When createWriterFor fails it does not take the stream, which is why the unique_ptr
        // keeps it until after this check.
        if (writer == nullptr)
            throw CliError (("cannot write " + out.getFullPathName() + " as " + juce::String (bitsPerSample) +
                             "-bit " + format->getFormatName())
                                .toStdString());
        stream.release(); // the writer owns it now

        if (!writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
            throw CliError (("writing " + out.getFullPathName() + " failed").toStdString());
    }

    if (!temp.overwriteTargetFileWithTemporary())
        throw CliError (("cannot replace " + out.getFullPathName()).toStdString());
}
} // namespace vexil::cli
