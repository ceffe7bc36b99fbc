#pragma once

#include "RenderJob.h"

#include <vector>

namespace vexil::cli
{
// Reads a job list: one "MAIN SIDECHAIN OUT" per line, names with spaces in
// quotes, relative names from the current folder; blank lines and lines
// starting with # are skipped. Throws CliError naming the file and line.
std::vector<JobFiles> readJobList (const juce::File& list);
} // namespace vexil::cli
