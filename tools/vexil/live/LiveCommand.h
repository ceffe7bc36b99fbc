#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace vexil::cli
{
// `vexil live [options]` (args after the word "live"): ducks as a JACK client
// until SIGINT or SIGTERM, taking "id=value" lines on standard input. Returns
// the exit code; throws CliError for what the user can fix.
int runLive (const juce::StringArray& args, std::ostream& out, std::ostream& err);
} // namespace vexil::cli
