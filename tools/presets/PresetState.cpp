#include "PresetState.h"

#include "ParameterAccess.h"
#include "VexilProcessor.h"

namespace vexil::presets
{
juce::MemoryBlock stateFor (const FactoryPreset& preset)
{
    VexilProcessor processor;
    for (const auto& [id, value] : preset.values)
    {
        auto* parameter = processor.apvts.getParameter (juce::String (id.data(), id.size()));
        if (parameter == nullptr)
            throw std::runtime_error ("preset " + std::string (preset.name) + " names no parameter " +
                                      std::string (id));
        setPlainValue (*parameter, value);
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace vexil::presets
