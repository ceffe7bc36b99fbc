#pragma once

#include "ParameterTable.h"

#include <juce_core/juce_core.h>

namespace vexil
{
// A continuous parameter's range, steps and skew, as the plug-in declares it.
inline juce::NormalisableRange<float> rangeOf (const ParameterRow& row)
{
    return { row.start, row.end, row.step, row.skew };
}

// The raw value the signal path reads once a host has set the parameter to
// value (in its units; a switch: its choice index): a continuous one snapped
// to its steps and range, as the plug-in's parameter stores it.
inline float rawValueFor (const ParameterRow& row, float value)
{
    if (row.isChoice())
        return value > 0.5f ? 1.0f : 0.0f;
    const auto range = rangeOf (row);
    return range.snapToLegalValue (
        range.convertFrom0to1 (range.convertTo0to1 (range.snapToLegalValue (value))));
}
} // namespace vexil
