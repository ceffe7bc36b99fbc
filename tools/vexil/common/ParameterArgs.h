#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexil::cli
{
// Applies "id=value" (value in the parameter's own units; a switch also takes
// its choice name, e.g. relauto=Off). Throws CliError for an unknown id, a
// value that is not a number or a choice, or one outside the range. Returns
// what the parameter now holds, snapped to its steps, with its unit: "amt = 9.0 dB".
juce::String applySetting (juce::AudioProcessorValueTreeState& state, const juce::String& assignment);

// Sets the values of a factory preset, found by its name or its short name in
// any case ("Deep", "kick-over-bass"). Throws CliError, listing them, for none.
void applyPreset (juce::AudioProcessorValueTreeState& state, const juce::String& name);

// One line per factory preset: short name, name, what it is for, its values.
juce::String describePresets();

// Loads a state block saved by a host (binary) or an XML file of the plug-in's tree.
void applyStateFile (juce::AudioProcessor& processor, const juce::File& file);

// One line per parameter: id, name, range, default, unit or choices.
juce::String describeParameters (juce::AudioProcessor& processor);
} // namespace vexil::cli
