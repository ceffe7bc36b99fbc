#include "VexilProcessor.h"

// The plug-in formats play the processor itself; the Standalone has an entry of
// its own (formats/standalone).
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VexilProcessor();
}
