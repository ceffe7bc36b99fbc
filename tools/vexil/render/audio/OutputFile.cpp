/*
 * Writes audio to a temporary file and swaps it over the target at the end. The constructor opens
 * everything and throws if the name, place or format rules it out, so a finished object has a
 * working writer. write() then takes blocks in playing order, and commit() comes once, last.
 */
#include "OutputFile.h"

#include "AudioFiles.h"
#include "common/CliError.h"

#include <mutex>

namespace vexil::cli
{
OutputFile::OutputFile (const juce::File& targetFile, double sampleRate, int numChannels, int bitsPerSample)
    : target (targetFile)
{
    emplaceTemporaryFile (temp, target);

    auto* format = audioFormats().findFormatForFileExtension (target.getFileExtension());
    if (format == nullptr)
        throw CliError (
            ("cannot write " + target.getFullPathName() + ": use a .wav, .aiff or .flac name").toStdString());

    auto depths = format->getPossibleBitDepths();
    // FLAC stores 16 and 24 bits, so a request for 32 becomes 24 there.
    if (!depths.contains (bitsPerSample))
        bitsPerSample = depths.contains (24) ? 24 : depths.getLast();

    target.getParentDirectory().createDirectory(); // a job list may name folders still to be made
    auto stream = temp->getFile().createOutputStream();
    if (stream == nullptr)
        throw CliError (("cannot write " + target.getFullPathName()).toStdString());

    // Until the writer exists, stream keeps ownership, so a refused format closes the file on the
    // way out.
    writer.reset (
        format->createWriterFor (stream.get(), sampleRate, (unsigned) numChannels, bitsPerSample, {}, 0));
    if (writer == nullptr)
        throw CliError (("cannot write " + target.getFullPathName() + " as " + juce::String (bitsPerSample) +
                         "-bit " + format->getFormatName())
                            .toStdString());
    stream.release(); // the writer owns it now
}

void OutputFile::write (const juce::AudioBuffer<float>& block, int startSample, int numSamples)
{
    if (numSamples <= 0)
        return;

    // The zeroed spare entry ends the list with a null, which JUCE's writers look for.
    const float* channels[3] = {};
    for (int ch = 0; ch < (int) writer->getNumChannels(); ++ch)
        channels[ch] = block.getReadPointer (ch, startSample);

    if (!writer->writeFromFloatArrays (channels, (int) writer->getNumChannels(), numSamples))
        throw CliError (("writing " + target.getFullPathName() + " failed").toStdString());
}

void emplaceTemporaryFile (std::optional<juce::TemporaryFile>& temp, const juce::File& target)
{
    // JUCE names it with its shared random generator, which is not safe across job threads
    static std::mutex naming;
    // Held for the naming alone, so jobs still write their audio in parallel.
    const std::scoped_lock lock (naming);
    temp.emplace (target);
}

void OutputFile::commit()
{
    // This also closes the file before it is moved. write() uses the writer unchecked, so no block
    // may follow.
    writer.reset(); // completes the header
    if (!temp->overwriteTargetFileWithTemporary())
        throw CliError (("cannot replace " + target.getFullPathName()).toStdString());
}
} // namespace vexil::cli
