#pragma once

#include "common/ParsedOptions.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

namespace vexil::cli
{
enum class Command
{
    render,
    demo,
    live,
    info,
};

// The commands that take an option.
class Commands
{
public:
    constexpr Commands (std::initializer_list<Command> commands)
    {
        for (const auto command : commands)
            bits |= 1u << (unsigned) command;
    }

    constexpr bool contains (Command command) const { return (bits & (1u << (unsigned) command)) != 0; }

private:
    unsigned bits = 0;
};

enum class Takes
{
    nothing,       // a switch
    value,         // the next word
    optionalValue, // the next word unless it is an option, else whenOmitted
};

// Where `vexil --help` lists an option; a hidden one shows in the synopsis, if at all.
enum class HelpSection
{
    hidden,
    render,
    episodes,
    live,
};

// One option of one or more commands: what parsing, --help and the manual page know of it.
struct OptionRow
{
    OptionId id {};
    std::string_view name {};  // "--quiet"
    std::string_view alias {}; // "-q", or none
    Commands commands {};
    Takes takes = Takes::nothing;
    std::string_view value {};       // the value as --help names it: "FILE"
    std::string_view whenOmitted {}; // an optional value's default
    bool isFile = false;             // relative to the current folder, or to the config file that names it
    void (*check) (const juce::String& option, const juce::String& value) = nullptr; // throws CliError
    HelpSection section = HelpSection::hidden;
    std::string_view help {}; // one or more lines
};

// Every option of every command, in the order --help lists them.
std::span<const OptionRow> optionTable();

// "--plot PNG", "--sink [NAME]", "--force": the option as --help shows it.
juce::String optionTerm (const OptionRow& row);

std::string_view commandName (Command command);
std::optional<Command> commandNamed (const juce::String& name);

// The row of the option so spelled that command takes; throws CliError,
// naming both, when the command takes no such option.
const OptionRow& optionFor (Command command, const juce::String& spelling);
} // namespace vexil::cli
