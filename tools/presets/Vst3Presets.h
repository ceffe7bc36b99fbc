#pragma once

#include <juce_core/juce_core.h>

namespace vexil::presets
{
// Writes one NAME.vstpreset per factory preset into folder.
void writeVst3Presets (const juce::File& folder);
} // namespace vexil::presets
