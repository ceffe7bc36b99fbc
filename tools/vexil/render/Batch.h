#pragma once

#include "JobReport.h"

#include <ostream>
#include <vector>

namespace vexil::cli
{
struct BatchOptions
{
    int threads = 1;           // jobs running at once
    bool quiet = false;        // only failures and warnings
    bool showProgress = false; // a line per running job, redrawn in place (a terminal)
};

// Runs every job (throwing CliError first if two write the same file, or one
// writes what another reads), each with its own processor and files; a failing job does
// not stop the others. Says what each job wrote or why it failed as it ends,
// then sums up. Returns how each job ended, in the jobs' order; after
// SIGINT or SIGTERM (under an InterruptionGuard) the running jobs stop,
// remove their temporary files, and Interrupted is thrown.
std::vector<JobOutcome> runBatch (const std::vector<JobFiles>& jobs, const JobSettings& settings,
                                  const BatchOptions& options, std::ostream& out, std::ostream& err);
} // namespace vexil::cli
