#pragma once

#include <juce_core/juce_core.h>

namespace vexil::presets
{
// Adds the factory presets to the LV2 bundle: their states in presets.ttl and
// an entry for each in manifest.ttl. Safe to run on the same bundle again.
void writeLv2Presets (const juce::File& bundle, const juce::String& pluginUri);
} // namespace vexil::presets
