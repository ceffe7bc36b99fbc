#include "StandaloneAdapter.h"

juce::AudioProcessor::BusesLayout StandaloneAdapter::innerLayout (int inputChannels)
{
    BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (inputChannels == kInputChannels ? juce::AudioChannelSet::stereo()
                                                           : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return layout;
}

StandaloneAdapter::StandaloneAdapter()
    : juce::AudioProcessor (
          BusesProperties()
              .withInput ("Input", juce::AudioChannelSet::discreteChannels (kInputChannels), true)
              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

bool StandaloneAdapter::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // By count only: the player asks for its canonical set of four (quadraphonic).
    const int ins = layouts.getMainInputChannelSet().size();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo() &&
           (ins == 1 || ins == 2 || ins == kInputChannels);
}

void StandaloneAdapter::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int ins = getMainBusNumInputChannels();
    monoInput = ins == 1;

    // JUCE's device layer starts the player again whenever a JACK connection
    // changes, and a server may change its period under it; the signal path
    // depends on the rate alone, so the duck carries on unless that changed.
    if (juce::exactlyEqual (sampleRate, preparedRate) && ins == preparedInputs)
        return;
    preparedRate = sampleRate;
    preparedInputs = ins;

    // The wrapper's buffer holds the inner processor's buses as they stand.
    const bool ok = inner.setBusesLayout (innerLayout (ins));
    jassertquiet (ok);

    inner.setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);
    inner.prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    setLatencySamples (inner.getLatencySamples());
}

void StandaloneAdapter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (monoInput)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());

    inner.processBlock (buffer, midi);
}

juce::AudioProcessorEditor* StandaloneAdapter::createEditor()
{
    // The inner processor's own editor, so the window is the plug-in's; the
    // wrapper tracks it as this processor's active editor.
    return inner.createEditor();
}
