#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexil
{
// Sets a parameter as a host's automation does, from a value in its own units
// (a switch: its choice index). Message thread.
inline void setPlainValue (juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

// The same for the parameter with this id (idOf in ParameterTable.h), which must exist.
inline void setPlainValue (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    auto* parameter = state.getParameter (id);
    jassert (parameter != nullptr);
    setPlainValue (*parameter, value);
}
} // namespace vexil
