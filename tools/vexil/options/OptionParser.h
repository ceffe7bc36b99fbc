#pragma once

#include "options/OptionTable.h"

namespace vexil::cli
{
// Reads the words after a command's name through the option table: each
// option with its value, where a --config file stands its options, and the
// operands. Throws CliError for an option the command does not take, a
// missing value, or a value the option's check refuses.
ParsedOptions parseOptions (Command command, const juce::StringArray& words);
} // namespace vexil::cli
