#include "OfflineRenderer.h"

#include "CliError.h"
#include "VexilProcessor.h"

namespace vexil::cli
{
namespace
{
juce::AudioChannelSet setFor (int channels)
{
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}
} // namespace

RenderResult renderOffline (VexilProcessor& processor, const juce::AudioBuffer<float>& main,
                            const juce::AudioBuffer<float>& sidechain, double sampleRate,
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
    result.latency = processor.getLatencySamples();
    const int length = main.getNumSamples();
    const int skip = options.keepLatency ? 0 : result.latency;
    const int total = length + skip; // flush the tail so the aligned output is complete
    result.output.setSize (mainCh, length);

    const auto view = processor.getPublishedSpectrum().view();
    if (options.mapColumns > 0)
        result.reduction = TimeFrequencyMap (options.mapColumns, view.numBins, 0.0f);

    juce::AudioBuffer<float> block (mainCh + scCh, options.blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += options.blockSize)
    {
        const int n = std::min (options.blockSize, total - start);
        block.setSize (mainCh + scCh, n, false, false, true);
        block.clear();
        const int mainAvailable = juce::jlimit (0, n, length - start);
        const int scAvailable = juce::jlimit (0, n, sidechain.getNumSamples() - start);
        for (int ch = 0; ch < mainCh; ++ch)
            if (mainAvailable > 0)
                block.copyFrom (ch, 0, main, ch, start, mainAvailable);
        for (int ch = 0; ch < scCh; ++ch)
            if (scAvailable > 0)
                block.copyFrom (mainCh + ch, 0, sidechain, ch, start, scAvailable);

        processor.processBlock (block, midi);

        // output sample i of the block is input sample start + i - skip
        const int from = std::max (0, skip - start);
        for (int i = from; i < n; ++i)
        {
            const int target = start + i - skip;
            if (target >= length)
                break;
            for (int ch = 0; ch < mainCh; ++ch)
                result.output.setSample (ch, target, block.getSample (ch, i));
        }

        if (!result.reduction.empty() && start < length)
        {
            const int column = (int) ((juce::int64) std::max (0, start + n - result.latency / 2) *
                                      options.mapColumns / std::max (1, length));
            const int c = juce::jlimit (0, options.mapColumns - 1, column);
            for (int k = 0; k < view.numBins; ++k)
                result.reduction.at (c, k) = std::max (result.reduction.at (c, k), view.grBins[k].load());
        }

        if (options.progress && (start / options.blockSize) % 64 == 0)
            options.progress ((double) start / total);
    }

    if (options.progress)
        options.progress (1.0);
    processor.releaseResources();
    return result;
}
} // namespace vexil::cli
