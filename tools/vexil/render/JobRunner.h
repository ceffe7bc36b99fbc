#pragma once

#include "JobReport.h"

#include <functional>

namespace vexil::cli
{
// What a running job reports: the fraction done, and how long its output is.
// It may throw to stop the job.
using JobProgress = std::function<void (double fraction, double outputSeconds)>;

// Runs one job to its end, as the single render and every job of a batch do.
// Any exception ends only this job: the outcome says why it failed, and
// nothing of its output is left behind. Interrupted (SIGINT or SIGTERM under
// an InterruptionGuard) is not the job's failure and goes on to the caller.
JobOutcome runJob (const JobFiles& files, const JobSettings& settings, const JobProgress& progress);
} // namespace vexil::cli
