/*
 * Loads a freshly built VST3 or LV2 bundle through JUCE's hosting and gives the tests a few
 * shortcuts for driving the instance. Tests first load an instance, then look up parameters by
 * name and set them through their text, and run a block where the host has to hear back from the
 * plug-in. Failed loads and lookups are recorded as test failures and also return null, so callers
 * must still check before using the pointer.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

const char* formatName (PluginFormat format)
{
    return format == PluginFormat::vst3 ? "VST3" : "LV2";
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (PluginFormat format, double sampleRate,
                                                            int blockSize)
{
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::String bundle;
    if (format == PluginFormat::vst3)
    {
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
        bundle = VEXIL_VST3_BUNDLE;
    }
    else
    {
        // JUCE's LV2 host also loads every bundle in ~/.lv2, and an installed
        // copy with the same URI would stand in for the one just built.
        static const juce::TemporaryFile emptyHome;
        // HOME has to point at the empty folder before the LV2 format object is created below, and
        // it stays changed for the rest of the process.
        emptyHome.getFile().createDirectory();
        setenv ("HOME", emptyHome.getFile().getFullPathName().toRawUTF8(), 1);
        pluginFormat = std::make_unique<juce::LV2PluginFormat>();
        bundle = VEXIL_LV2_BUNDLE;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, bundle);
    if (found.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in " << bundle;
        return nullptr;
    }

    juce::String error;
    auto instance = pluginFormat->createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << "cannot load " << bundle << ": " << error;
    return instance;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

void setFromText (juce::AudioProcessorParameter& param, const juce::String& text)
{
    // getValueForText returns the normalised 0 to 1 value that the setter expects.
    param.setValueNotifyingHost (param.getValueForText (text));
}

void runOneBlock (juce::AudioPluginInstance& plugin, double sampleRate)
{
    plugin.prepareToPlay (sampleRate, 512);
    // Input and output share one buffer, so it needs the larger of the two channel counts.
    juce::AudioBuffer<float> block (
        juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 512);
    block.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);
}
