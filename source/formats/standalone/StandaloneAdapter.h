#pragma once

#include "VexilProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The processor as the Standalone plays it. JUCE's standalone wrapper feeds a
// device only to the main bus and turns every other bus off, so this adapter
// offers one input bus of four channels (main left and right, then sidechain left
// and right) and hands them to a VexilProcessor whose sidechain stays on. With a
// mono or stereo input the sidechain is off and the music passes through.
class StandaloneAdapter final : public juce::AudioProcessor
{
public:
    // The widest input: main left and right, then sidechain left and right.
    static constexpr int kInputChannels = 4;

    // The inner processor's buses for an input of inputChannels (1, 2 or 4): as its
    // process buffer holds them, the main pair in channels 0-1 and, with all four,
    // the sidechain pair in 2-3. vexil live feeds its JACK ports in the same way.
    static BusesLayout innerLayout (int inputChannels);

    StandaloneAdapter();

    VexilProcessor& getInner() noexcept { return inner; }

    const juce::String getName() const override { return inner.getName(); }

    // Prepares the inner processor only for a new rate or input layout; any
    // block size is processed as it comes.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return inner.getTailLengthSeconds(); }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return inner.getNumPrograms(); }
    int getCurrentProgram() override { return inner.getCurrentProgram(); }
    void setCurrentProgram (int index) override { inner.setCurrentProgram (index); }
    const juce::String getProgramName (int index) override { return inner.getProgramName (index); }
    void changeProgramName (int index, const juce::String& name) override
    {
        inner.changeProgramName (index, name);
    }

    void getStateInformation (juce::MemoryBlock& destData) override { inner.getStateInformation (destData); }
    void setStateInformation (const void* data, int sizeInBytes) override
    {
        inner.setStateInformation (data, sizeInBytes);
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

private:
    VexilProcessor inner;
    bool monoInput = false;
    double preparedRate = 0.0;
    int preparedInputs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneAdapter)
};
