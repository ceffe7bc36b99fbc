/*
 * Pulls blocks from a main and a sidechain source through the processor, writes the processed main
 * channels to a sink, and gathers latency, peak and, on request, maps over time. The bus layout
 * comes before prepareToPlay, and the latency read after it decides how many leading samples are
 * dropped. Each pass reads, measures the input, processes in place, then keeps only the part of
 * the block that lines up with the input.
 */
#include "OfflineRenderer.h"

#include "CliError.h"
#include "Spectrogram.h"
#include "VexilProcessor.h"

#include <optional>

namespace vexil::cli
{
namespace
{
juce::AudioChannelSet setFor (int channels)
{
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}
} // namespace

RenderResult renderOffline (VexilProcessor& processor, SampleSource& main, SampleSource& sidechain,
                            juce::int64 length, double sampleRate, SampleSink& out,
                            const RenderOptions& options)
{
    const int mainCh = main.getNumChannels(), scCh = sidechain.getNumChannels();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (setFor (mainCh));
    layout.inputBuses.add (setFor (scCh));
    layout.outputBuses.add (setFor (mainCh));
    if (!processor.setBusesLayout (layout))
        throw CliError ("the plug-in refused a " + std::to_string (mainCh) + "-channel main with a " +
                        std::to_string (scCh) + "-channel sidechain");

    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, options.blockSize);

    RenderResult result;
    // Read only after prepareToPlay, since a plug-in may set its latency there.
    result.latency = processor.getLatencySamples();
    const int skip = options.keepLatency ? 0 : result.latency;
    // A length of 1000 with a latency of 100 runs 1100 samples, in blocks of 512, 512 and 76. With
    // keepLatency it runs 1000, and what is still inside the delay at the end is not written.
    const auto total = length + skip; // flush the tail so the aligned output is complete

    const auto view = processor.display.spectrum.view();
    std::optional<Spectrogram> inputSpectrum, outputSpectrum;
    std::optional<PublishedSpectrum::Watch> reductionWatch;
    if (options.mapColumns > 0)
    {
        reductionWatch.emplace (processor.display.spectrum);
        result.reduction = TimeFrequencyMap (options.mapColumns, view.numBins, 0.0f);
        inputSpectrum.emplace (mainCh, length, options.mapColumns);
        outputSpectrum.emplace (mainCh, length, options.mapColumns);
    }

    juce::AudioBuffer<float> block (mainCh + scCh, options.blockSize);
    juce::MidiBuffer midi;
    for (juce::int64 start = 0; start < total; start += options.blockSize)
    {
        const auto n = (int) std::min ((juce::int64) options.blockSize, total - start);
        // Only a shorter last block changes the size, and it reuses the memory. The clear keeps
        // the last block's output out of the samples that main no longer fills.
        block.setSize (mainCh + scCh, n, false, false, true);
        block.clear();
        // Falls to 0 once start passes the end of main: with length 1000, the block at 512 takes
        // 488 samples and the one at 1024 takes none, so the flush runs on silence.
        const auto mainAvailable = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, length - start);
        main.read (block, 0, mainAvailable);
        sidechain.read (block, mainCh, n);
        // Has to come before processBlock, which overwrites main's channels with the output.
        if (inputSpectrum)
            inputSpectrum->add (block, 0, mainAvailable);

        processor.processBlock (block, midi);

        // output sample i of the block is input sample start + i - skip
        const auto from = (int) std::clamp (skip - start, (juce::int64) 0, (juce::int64) n);
        // With length 1000 and skip 100, the block at 0 gives from 100 and count 412, the next 0
        // and 512, the last 0 and 76: 1000 in all. A block wholly inside the latency gives 0.
        const auto count =
            (int) juce::jlimit ((juce::int64) 0, (juce::int64) (n - from), length + skip - start - from);
        if (count > 0)
        {
            out.write (block, from, count);
            if (outputSpectrum)
                outputSpectrum->add (block, from, count);
            for (int ch = 0; ch < mainCh; ++ch)
                result.peak = std::max (result.peak, block.getMagnitude (ch, from, count));
        }

        if (!result.reduction.empty() && start < length)
        {
            // Dates the block's reading at its end less half the latency. With 10 columns, length
            // 1000 and latency 100, the first block gives (512 - 50) * 10 / 1000 = column 4.
            const auto column = std::max ((juce::int64) 0, start + n - result.latency / 2) *
                                options.mapColumns / std::max ((juce::int64) 1, length);
            // The block's end can lie past length, which would give a column one too far. Blocks
            // that share a column keep the largest value of each bin.
            const auto c = (int) juce::jlimit ((juce::int64) 0, (juce::int64) options.mapColumns - 1, column);
            for (int k = 0; k < view.numBins; ++k)
                result.reduction.at (c, k) = std::max (result.reduction.at (c, k), view.grBins[k].load());
        }

        if (options.progress && (start / options.blockSize) % 64 == 0)
            options.progress ((double) start / (double) total);
    }

    // Both spectra are made together, so testing one is enough.
    if (inputSpectrum)
    {
        result.input = inputSpectrum->finish();
        result.output = outputSpectrum->finish();
    }
    if (options.progress)
        options.progress (1.0);
    processor.releaseResources();
    return result;
}
} // namespace vexil::cli
