/*
 * Turns each entry of kParameters into a JUCE parameter, either a two-way choice or a float with
 * its own range and text, and returns them in table order as the layout an
 * AudioProcessorValueTreeState is built from.
 */
#include "Parameters.h"

#include "ParameterRange.h"
#include "readout/ReadoutText.h"

namespace vexil
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& p : kParameters)
    {
        const juce::ParameterID id { p.id, 1 };

        if (p.isChoice())
        {
            // The default is an index here, so 1.0 selects choices[1].
            layout.add (std::make_unique<juce::AudioParameterChoice> (
                id, p.name, juce::StringArray { p.choices[0], p.choices[1] }, (int) p.defaultValue));
        }
        else
        {
            // JUCE's own value text goes through an iostream, which follows the host's C++ locale.
            const int decimals = p.step >= 1.0f ? 0 : 1;
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                id, p.name, rangeOf (p), p.defaultValue,
                juce::AudioParameterFloatAttributes().withLabel (p.label).withStringFromValueFunction (
                    [decimals] (float value, int maximumLength)
                    {
                        const auto text = readout::fixedText (value, decimals);
                        // A maximumLength of 0 or less means no limit; with 4, "-12.5" is cut to
                        // "-12.".
                        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
                    })));
        }
    }

    return layout;
}

} // namespace vexil
