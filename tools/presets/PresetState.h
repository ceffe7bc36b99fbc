#pragma once

#include "FactoryPresets.h"

#include <juce_core/juce_core.h>

namespace vexil::presets
{
// The plug-in's state block (as a host saves it) with the preset's values set
// and every other parameter at its default.
juce::MemoryBlock stateFor (const FactoryPreset& preset);
} // namespace vexil::presets
