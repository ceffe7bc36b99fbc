/*
 * Reads as many voice samples as each bed block holds, mixes them into a copy and passes that on,
 * so the two stay in step whatever the block sizes.
 */
#include "VoiceMix.h"

namespace vexil::cli
{
VoiceMix::VoiceMix (SampleSink& next, int numChannels, SampleSource& voiceSource, float voiceGain)
    : output (next)
    , voice (voiceSource)
    , gain (voiceGain)
    , mixed (numChannels, 0)
    , voiceBlock (voiceSource.getNumChannels(), 0)
{
}

void VoiceMix::write (const juce::AudioBuffer<float>& block, int startSample, int numSamples)
{
    if (numSamples <= 0)
        return;
    // Smaller blocks reuse the memory already held; old contents need no keeping, as both buffers
    // are overwritten.
    mixed.setSize (mixed.getNumChannels(), numSamples, false, false, true);
    voiceBlock.setSize (voiceBlock.getNumChannels(), numSamples, false, false, true);
    voice.read (voiceBlock, 0, numSamples);

    const int voiceChannels = voiceBlock.getNumChannels();
    for (int ch = 0; ch < mixed.getNumChannels(); ++ch)
    {
        mixed.copyFrom (ch, 0, block, ch, startSample, numSamples);
        // A stereo voice into a mono bed at gain 0.5 adds 0.25 of each side.
        if (voiceChannels > mixed.getNumChannels())
            for (int v = 0; v < voiceChannels; ++v)
                mixed.addFrom (ch, 0, voiceBlock, v, 0, numSamples, gain / (float) voiceChannels);
        else
            mixed.addFrom (ch, 0, voiceBlock, std::min (ch, voiceChannels - 1), 0, numSamples, gain);
        peak = std::max (peak, mixed.getMagnitude (ch, 0, numSamples));
    }
    output.write (mixed, 0, numSamples);
}
} // namespace vexil::cli
