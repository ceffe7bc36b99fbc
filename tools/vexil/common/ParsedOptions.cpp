/*
 * Answers questions about the given options by searching one list in command-line order. Repeats
 * are kept, so a caller can take the last or all of them.
 */
#include "ParsedOptions.h"

#include <algorithm>

namespace vexil::cli
{
// The way to test a switch, whose empty value looks the same as none from value().
bool ParsedOptions::has (OptionId id) const
{
    return std::any_of (given.begin(), given.end(), [id] (const auto& g) { return g.first == id; });
}

juce::String ParsedOptions::value (OptionId id) const
{
    // Searched from the back, so a repeated option's last value wins.
    const auto last =
        std::find_if (given.rbegin(), given.rend(), [id] (const auto& g) { return g.first == id; });
    return last != given.rend() ? last->second : juce::String();
}

juce::StringArray ParsedOptions::values (OptionId id) const
{
    juce::StringArray all;
    for (const auto& [option, value] : given)
        if (option == id)
            all.add (value);
    return all;
}

juce::File ParsedOptions::file (OptionId id) const
{
    const auto path = value (id);
    return path.isEmpty() ? juce::File() : juce::File (path);
}
} // namespace vexil::cli
