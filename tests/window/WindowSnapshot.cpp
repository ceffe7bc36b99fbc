// Renders the window a host receives, after a few seconds of music ducked under a
// loud sidechain, into a PNG, headless:
//   window_snapshot out.png [percent]      (ZK_NEON in the environment adds the backdrop)
#include "ParameterAccess.h"
#include "ParameterTable.h"
#include "SnapshotFile.h"
#include "VexilProcessor.h"
#include "VoiceOverNoise.h"
#include "zk/ScaledEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

using vexil::Param;
namespace
{
void run (VexilProcessor& processor, double rate, int blocks)
{
    VoiceOverNoise material (rate);
    juce::AudioBuffer<float> block (4, 512);
    juce::MidiBuffer midi;
    for (int n = 0; n < blocks; ++n)
    {
        material.fill (block);
        processor.processBlock (block, midi);
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: window_snapshot out.png [percent]\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const int percent = argc > 2 ? juce::String (argv[2]).getIntValue() : 100;

    VexilProcessor processor;
    const double rate = 48000.0;
    processor.setRateAndBufferSizeDetails (rate, 512);
    processor.prepareToPlay (rate, 512);
    vexil::setPlainValue (processor.apvts, idOf (Param::lo), 200.0f);
    vexil::setPlainValue (processor.apvts, idOf (Param::hi), 5000.0f);
    vexil::setPlainValue (processor.apvts, idOf (Param::amt), 12.0f);

    // The window is open while the music plays, as in a host: the spectrum it
    // draws is only worked out while a window watches.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& scaled = dynamic_cast<zk::ScaledEditor&> (*editor);
    // Set directly rather than through the button, which would rewrite the user's scale file.
    scaled.scale = (float) percent / 100.0f;
    scaled.apply();
    run (processor, rate, 200);
    for (auto* child : scaled.inner->getChildren())
        for (int i = 0; i < 30; ++i)
            if (auto* timer = dynamic_cast<juce::Timer*> (child))
                timer->timerCallback();

    const auto image = scaled.createComponentSnapshot (scaled.getLocalBounds(), true, 1.0f);
    return writeSnapshot (image, argv[1]) ? 0 : 1;
}
