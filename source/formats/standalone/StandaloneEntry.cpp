#include "StandaloneAdapter.h"

// The Standalone's wrapper plays only a main bus; the adapter carries the sidechain in it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new StandaloneAdapter();
}
