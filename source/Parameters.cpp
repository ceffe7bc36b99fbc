#include "Parameters.h"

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
            layout.add (std::make_unique<juce::AudioParameterChoice> (
                id, p.name, juce::StringArray { p.choices[0], p.choices[1] }, (int) p.defaultValue));
        }
        else
        {
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                id, p.name, juce::NormalisableRange<float> { p.start, p.end, p.step, p.skew }, p.defaultValue,
                juce::AudioParameterFloatAttributes().withLabel (p.label)));
        }
    }

    return layout;
}

} // namespace vexil
