#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace vexil::cli
{
// What an option means, whatever its spelling and whichever command takes
// it; the option table (options/OptionTable.h) gives each its names and help.
enum class OptionId
{
    output,
    set,
    state,
    preset,
    plot,
    keepLatency,
    asFloat,
    force,
    quiet,
    list,
    jobs,
    mix,
    voiceGain,
    loudness,
    truePeak,
    report,
    clientName,
    mainPorts,
    sidechainPorts,
    outPorts,
    sink,
    wait,
    config,
    presets,
};

// The rest of a command line once read: its operands, and the options given,
// in order, each with its value (a file's made absolute; a switch's empty).
class ParsedOptions
{
public:
    juce::StringArray operands;

    void add (OptionId id, const juce::String& value) { given.emplace_back (id, value); }

    bool has (OptionId id) const;
    juce::String value (OptionId id) const;       // the last given, or empty
    juce::StringArray values (OptionId id) const; // every one given, in order
    juce::File file (OptionId id) const;          // the last given, or none when that is empty

private:
    std::vector<std::pair<OptionId, juce::String>> given;
};
} // namespace vexil::cli
