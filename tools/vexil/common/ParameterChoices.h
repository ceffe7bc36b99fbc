#pragma once

#include "common/ParsedOptions.h"

class VexilProcessor;

namespace vexil::cli
{
// Where a command's parameters come from: a saved state, then a factory
// preset's values over it, then single settings over both.
struct ParameterChoices
{
    juce::File state;           // none if empty
    juce::String preset;        // none if empty
    juce::StringArray settings; // "id=value", applied in order

    // What --state, --preset and --set chose.
    static ParameterChoices from (const ParsedOptions& options);
};

// Sets processor's parameters as chosen; throws CliError for the first that cannot be.
void applyChoices (VexilProcessor& processor, const ParameterChoices& choices);
} // namespace vexil::cli
