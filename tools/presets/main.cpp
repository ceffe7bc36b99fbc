/*
 * Runs the preset writers its options name, in the order given, with paths taken from the current
 * directory. An option may be repeated. Work done before a bad option stays done. The exit status
 * is 2 for wrong usage and 1 when a writer throws.
 */
#include "Lv2Presets.h"
#include "Vst3Presets.h"

#include <juce_events/juce_events.h>

#include <iostream>

// vexil_presets [--lv2 BUNDLE PLUGIN_URI] [--vst3 FOLDER]
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce; // the processor's parameter tree wants a message manager
    const auto usage = []
    {
        std::cerr << "usage: vexil_presets [--lv2 BUNDLE PLUGIN_URI] [--vst3 FOLDER]\n";
        return 2;
    };
    if (argc < 2)
        return usage();

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    try
    {
        for (int i = 1; i < argc; ++i)
        {
            const juce::String option (argv[i]);
            // With too few words left the test fails, and the option ends in the usage text like
            // an unknown one.
            if (option == "--lv2" && i + 2 < argc)
            {
                vexil::presets::writeLv2Presets (cwd.getChildFile (argv[i + 1]), argv[i + 2]);
                i += 2;
            }
            else if (option == "--vst3" && i + 1 < argc)
            {
                vexil::presets::writeVst3Presets (cwd.getChildFile (argv[++i]));
            }
            else
            {
                return usage();
            }
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "vexil_presets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
