/*
 * Drives the plug-in's processor over whole sources without a host, block by block, in the order
 * set layout, prepare, process, release. Each block is filled from both sources, processed in
 * place, and the part that belongs to the output is cut out and passed to the sinks. To line the
 * output up with the input, the first latency samples are dropped and as many extra ones are run
 * through at the end. For a plot, an observer gathers the reduction while blocks are processed,
 * next to spectrograms of the input and output.
 */
#include "OfflineRenderer.h"

#include "VexilProcessor.h"
#include "common/CliError.h"
#include "render/plot/Spectrogram.h"

#include <optional>

namespace vexil::cli
{
namespace
{
// Any count other than one asks for stereo; the processor may still refuse the layout.
juce::AudioChannelSet setFor (int channels)
{
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

// Keeps, per column of the map, the most each bin was reduced in any frame
// centred in that column's stretch of the input.
class ReductionColumns final : public ReductionObserver
{
public:
    ReductionColumns (VexilProcessor& p, TimeFrequencyMap& columns, juce::int64 inputLength, int latency)
        : processor (p)
        , map (columns)
        , length (inputLength)
        , halfFrame (latency / 2)
    {
        // The processor now holds a pointer to this object, which is why it cannot be copied and
        // must not outlive the processor.
        processor.setReductionObserver (this);
    }

    // Runs also when a progress callback throws out of the render, so the processor is not left
    // with a dangling observer.
    ~ReductionColumns() override { processor.setReductionObserver (nullptr); }

    ReductionColumns (const ReductionColumns&) = delete;
    ReductionColumns& operator= (const ReductionColumns&) = delete;

    // Where in the input the next block starts.
    void blockStarts (juce::int64 start) noexcept { blockStart = start; }

    void frameReduced (const float* reductionDb, int numBins, int samplesIntoBlock) noexcept override
    {
        // A frame is as long as the latency; it shows the time at its centre.
        const auto centre = blockStart + samplesIntoBlock - halfFrame;
        if (centre >= length)
            return; // the flushed tail
        // Multiplying before dividing keeps the integer division exact enough. With a latency of
        // 1024, a block starting at 1024 and a frame 256 samples into it, the centre is 768; over
        // 48000 samples and 100 columns that is column 1. Centres before the start count as 0, and
        // an empty input divides by 1.
        const auto column =
            std::max ((juce::int64) 0, centre) * map.columns / std::max ((juce::int64) 1, length);
        const auto c = (int) juce::jlimit ((juce::int64) 0, (juce::int64) map.columns - 1, column);
        for (int k = 0; k < std::min (numBins, map.bins); ++k)
            map.at (c, k) = std::max (map.at (c, k), reductionDb[k]);
    }

private:
    VexilProcessor& processor;
    TimeFrequencyMap& map;
    const juce::int64 length;
    const int halfFrame;
    juce::int64 blockStart = 0;
};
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

    // The layout has to be settled before preparing, and the latency is read only afterwards, when
    // the processor knows its rate and block size.
    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, options.blockSize);

    RenderResult result;
    result.latency = processor.getLatencySamples();
    const int skip = options.keepLatency ? 0 : result.latency;
    const auto total = length + skip; // flush the tail so the aligned output is complete

    std::optional<Spectrogram> inputSpectrum, outputSpectrum;
    std::optional<ReductionColumns> reductionColumns;
    if (options.mapColumns > 0)
    {
        // The analysis is as long as the latency (none when the processor could not prepare).
        const int bins = result.latency > 0 ? result.latency / 2 + 1 : 0;
        // Created before the observer, which keeps a reference to it. A latency of 1024 gives 513
        // bins, and the 0 dB fill stands wherever nothing was reduced.
        result.reduction = TimeFrequencyMap (options.mapColumns, bins, 0.0f);
        reductionColumns.emplace (processor, result.reduction, length, result.latency);
        inputSpectrum.emplace (mainCh, length, options.mapColumns);
        outputSpectrum.emplace (mainCh, length, options.mapColumns);
    }

    juce::AudioBuffer<float> block (mainCh + scCh, options.blockSize);
    juce::MidiBuffer midi;
    for (juce::int64 start = 0; start < total; start += options.blockSize)
    {
        const auto n = (int) std::min ((juce::int64) options.blockSize, total - start);
        // The last block may be shorter; the final argument lets the buffer shrink without
        // allocating again.
        block.setSize (mainCh + scCh, n, false, false, true);
        block.clear();
        // Past the end of main this is 0 and the cleared block feeds silence, while the sidechain
        // is read on through the tail.
        const auto mainAvailable = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, length - start);
        main.read (block, 0, mainAvailable);
        sidechain.read (block, mainCh, n);
        // Has to happen before processing, which overwrites main's channels in place.
        if (inputSpectrum)
            inputSpectrum->add (block, 0, mainAvailable);

        if (reductionColumns)
            reductionColumns->blockStarts (start);
        processor.processBlock (block, midi);

        // output sample i of the block is input sample start + i - delay; where
        // it is sample 0 .. length - 1, from and count of the block
        const auto span = [&] (int delay)
        {
            // With length 1000, delay 256 and blocks of 512, the run is 1256 samples. The first
            // block yields 256 samples from position 256, the second all 512, and the last, 232
            // long, all of it: 1000 together.
            const auto from = (int) std::clamp (delay - start, (juce::int64) 0, (juce::int64) n);
            return std::pair (from, (int) juce::jlimit ((juce::int64) 0, (juce::int64) (n - from),
                                                        length + delay - start - from));
        };
        const auto [from, count] = span (skip);
        // Uses the full latency as delay even when out keeps it; otherwise both spans are the
        // same.
        if (options.aligned != nullptr)
            if (const auto [alignedFrom, alignedCount] = span (result.latency); alignedCount > 0)
                options.aligned->write (block, alignedFrom, alignedCount);
        if (count > 0)
        {
            out.write (block, from, count);
            if (outputSpectrum)
                outputSpectrum->add (block, from, count);
            // Only samples that belong to the output count, so what is dropped at the start cannot
            // raise the peak.
            for (int ch = 0; ch < mainCh; ++ch)
                result.peak = std::max (result.peak, block.getMagnitude (ch, from, count));
        }

        if (options.progress && (start / options.blockSize) % 64 == 0)
            options.progress ((double) start / (double) total);
    }

    if (inputSpectrum)
    {
        result.input = inputSpectrum->finish();
        result.output = outputSpectrum->finish();
    }
    // The loop reports the start of a block and so stays below 1; this completes the count.
    if (options.progress)
        options.progress (1.0);
    processor.releaseResources();
    return result;
}
} // namespace vexil::cli
