#include "StandaloneAdapter.h"
#include "VexilProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The Standalone's wrapper plays only a main bus; the adapter carries the sidechain in it.
    if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone)
        return new StandaloneAdapter();

    return new VexilProcessor();
}
