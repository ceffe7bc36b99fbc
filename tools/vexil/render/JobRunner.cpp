/*
 * Wraps a RenderJob so that its end, good or bad, becomes a JobOutcome with the time it took.
 */
#include "JobRunner.h"

#include "common/Interruption.h"

namespace vexil::cli
{
JobOutcome runJob (const JobFiles& files, const JobSettings& settings, const JobProgress& progress)
{
    JobOutcome outcome;
    outcome.files = files;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    try
    {
        RenderJob job (files, settings);
        // Stored before run(), so that a job failing midway still reports its length and the
        // callback can pass it on.
        outcome.audioSeconds = job.getSeconds();
        outcome.result = job.run (
            [&] (double fraction)
            {
                throwIfInterrupted();
                progress (fraction, outcome.audioSeconds);
            });
        outcome.ok = true;
    }
    catch (const std::exception& e) // CliError, or anything else (memory, the file system); not Interrupted
    {
        outcome.error = e.what();
    }
    outcome.elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    return outcome;
}
} // namespace vexil::cli
