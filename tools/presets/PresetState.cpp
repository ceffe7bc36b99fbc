/*
 * Sets a preset's values on a fresh processor and returns what that saves, so nothing carries over
 * from the preset before.
 */
#include "PresetState.h"

#include "ParameterAccess.h"
#include "ParameterTable.h"
#include "VexilProcessor.h"

namespace vexil::presets
{
juce::MemoryBlock stateFor (const FactoryPreset& preset)
{
    VexilProcessor processor;
    for (const auto& [param, value] : preset.values)
        setPlainValue (processor.apvts, idOf (param), value);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace vexil::presets
