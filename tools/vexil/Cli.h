#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace vexil::cli
{
// The whole command line of `vexil`: returns the process exit code.
// Errors are one line on err; progress and warnings go to err, results to out.
int runCli (const juce::StringArray& args, std::ostream& out, std::ostream& err);
} // namespace vexil::cli
