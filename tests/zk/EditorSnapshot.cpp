// Renders this program's editor with a given gain reduction into a PNG, headless:
//   editor_snapshot out.png [reductionDb]
#include "SnapshotFile.h"
#include "VexilProcessor.h"
#include "window/VexilWindow.h"
#include "zk/Editor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: editor_snapshot out.png [reductionDb]\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const float reduction = argc > 2 ? juce::String (argv[2]).getFloatValue() : 6.0f;

    VexilProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    zk::Editor editor (
        processor, processor.apvts, vexil::detail::controlList(), "Vexil", "Vexil",
        [reduction] { return reduction; }, 18.0f, {}, 0, 0);
    editor.setLogo (vexil::detail::logo());
    // The framework's own look: the plug-in's accents and AUTO toggle come with its window.
    editor.grTickStep = 3.0f;
    editor.timerCallback();

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    return writeSnapshot (image, argv[1]) ? 0 : 1;
}
