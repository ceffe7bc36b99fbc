/*
 * Gathers the parameter choices of a command line and applies them from the broadest to the
 * narrowest.
 */
#include "ParameterChoices.h"

#include "ParameterArgs.h"
#include "VexilProcessor.h"

namespace vexil::cli
{
ParameterChoices ParameterChoices::from (const ParsedOptions& options)
{
    return { options.file (OptionId::state), options.value (OptionId::preset),
             options.values (OptionId::set) };
}

void applyChoices (VexilProcessor& processor, const ParameterChoices& choices)
{
    // Loaded first, since a state loaded later could replace what the preset and the settings had
    // set.
    if (choices.state != juce::File())
        applyStateFile (processor, choices.state);
    if (choices.preset.isNotEmpty())
        applyPreset (processor.apvts, choices.preset);
    // When an id is repeated, its last setting stands.
    for (const auto& setting : choices.settings)
        applySetting (processor.apvts, setting);
}
} // namespace vexil::cli
