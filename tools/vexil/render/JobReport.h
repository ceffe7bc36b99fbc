#pragma once

#include "RenderJob.h"

namespace vexil::cli
{
// How one job of a command ended.
struct JobOutcome
{
    JobFiles files;
    bool ok = false;
    juce::String error; // why it failed
    JobResult result;   // when it succeeded
    double audioSeconds = 0.0, elapsedSeconds = 0.0;
};

// "wrote OUT", with the loudness of the main input and of the output when
// they were measured, and what the ducking did.
juce::String describe (const JobOutcome& outcome);

// "voice intelligibility (ESTOI) 0.489 -> 0.571 (+0.082), music -1.0 dB".
juce::String describeDucking (const Intelligibility& intelligibility, double musicLoudnessChangeDb);

// Throws CliError if the report would replace a file that a job reads or
// writes, or an existing file without force.
void checkReportTarget (const juce::File& file, const std::vector<JobFiles>& jobs,
                        const JobSettings& settings);

// Writes a JSON report of every job: its files, whether it succeeded (or
// why not), the loudness figures, the gain applied, what the ducking did, the time taken, and the
// settings all jobs shared, among them processor's parameter values. The
// report replaces FILE only once complete.
void writeReport (const juce::File& file, const std::vector<JobOutcome>& outcomes,
                  const JobSettings& settings, juce::AudioProcessor& configured);
} // namespace vexil::cli
