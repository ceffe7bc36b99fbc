#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

enum class PluginFormat
{
    vst3,
    lv2
};

const char* formatName (PluginFormat format);

// Loads the built bundle of one format through JUCE's hosting; fails the
// calling test (and returns null) if it cannot.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (PluginFormat format, double sampleRate = 48000.0,
                                                            int blockSize = 512);

// The parameter of a hosted instance whose name is given (hosts see names, not ids).
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name);

// Sets a hosted parameter from a value in its own units, through its text.
void setFromText (juce::AudioProcessorParameter& param, const juce::String& text);

// Prepares (if needed) and runs one silent block: LV2 hosts learn latency and
// restored parameter values from what the plug-in reports while it runs.
void runOneBlock (juce::AudioPluginInstance& plugin, double sampleRate = 48000.0);
