/*
 * Declares the builder of the layout made from the parameter table.
 */
#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexil
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace vexil
