// Builds the editor from an arbitrary control list (one entry per line), lays
// it out, refreshes and paints it: no mark-up may crash the framework.
#include "VexilProcessor.h"
#include "zk/Editor.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Never destroyed: at exit JUCE's own statics go first, and tearing down
    // after them frees memory twice.
    [[maybe_unused]] static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new VexilProcessor();

    // The list is the program's own text, always a valid string: each byte
    // stands for the character with its code (Latin-1).
    juce::String text;
    text.preallocateBytes (2 * size);
    for (std::size_t i = 0; i < size; ++i)
        text += juce::String::charToString ((juce::juce_wchar) data[i]);
    const auto entries = juce::StringArray::fromLines (text);

    zk::Editor editor (
        processor, processor.apvts, entries, "Fuzz", "Fuzz", [] { return 3.0f; }, 18.0f, nullptr, 0, 0);
    if (entries.size() > 1)
        editor.addMiniToggle (entries[0], entries[1], "AUTO");
    editor.timerCallback();
    editor.placeRings();

    // A fixed canvas: clipping keeps huge lists cheap while every paint path runs.
    juce::Image canvas (juce::Image::ARGB, 320, 240, true);
    juce::Graphics g (canvas);
    editor.paintEntireComponent (g, false);
    return 0;
}
