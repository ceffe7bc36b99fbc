/*
 * Turns the parsed command line into a list of jobs and the settings they share, then renders
 * them, either one in the foreground or a batch on several threads. Conflicting options, a bad
 * setting and the report's target are dealt with before rendering starts, so such mistakes cost no
 * render time. Both ways end in JobOutcome values, which feed the optional report. After that a
 * batch answers with an exit code, while a failed single job is thrown as a CliError.
 */
#include "RenderCommand.h"

#include "Batch.h"
#include "JobList.h"
#include "JobReport.h"
#include "JobRunner.h"
#include "ProgressBar.h"
#include "common/CliError.h"
#include "common/ParameterChoices.h"
#include "common/StatusLine.h"

#include <thread>

namespace vexil::cli
{
namespace
{
juce::File fileFor (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// The pairs on the command line, then the job list's.
std::vector<JobFiles> jobsFor (const ParsedOptions& options)
{
    const auto& pairs = options.operands;
    const auto out = options.file (OptionId::output), list = options.file (OptionId::list);
    // Operands must come in twos, there must be at least one pair or a job list, and pairs need
    // -o. Past the two checks here, the job list returned without --list has at least one entry.
    if (pairs.size() % 2 != 0 || (pairs.isEmpty() && list == juce::File()) ||
        (pairs.size() >= 2 && out == juce::File()))
        throw CliError ("render needs MAIN SIDECHAIN -o OUT (see 'vexil --help')");
    if (pairs.isEmpty() && out != juce::File())
        throw CliError ("-o names the output of MAIN SIDECHAIN pairs; a job list names its own");

    std::vector<JobFiles> jobs;
    if (pairs.size() >= 2)
    {
        // The size counts files, so more than 2 means at least two pairs. A single pair also goes
        // into a folder if -o names an existing one: song.wav with -o mixes then gives
        // mixes/song.wav.
        const bool intoFolder = pairs.size() > 2 || out.isDirectory();
        if (intoFolder && out.existsAsFile())
            throw CliError (("with several pairs, -o names a folder, not the file " + out.getFullPathName())
                                .toStdString());
        for (int i = 0; i < pairs.size(); i += 2)
        {
            const auto main = fileFor (pairs[i]);
            jobs.push_back ({ main,
                              fileFor (pairs[i + 1]),
                              intoFolder ? out.getChildFile (main.getFileName()) : out,
                              {} });
        }
    }
    if (list != juce::File())
    {
        const auto listed = readJobList (list);
        jobs.insert (jobs.end(), listed.begin(), listed.end());
    }
    return jobs;
}

double number (const ParsedOptions& options, OptionId id, double otherwise)
{
    return options.has (id) ? options.value (id).trim().getDoubleValue() : otherwise;
}

JobSettings settingsFor (const ParsedOptions& options)
{
    // These checks refuse options that would have no effect alone, or that contradict each other:
    // the mix reads the voice from its start, so a main delayed by the latency would no longer
    // line up with it.
    const bool mix = options.has (OptionId::mix), keepLatency = options.has (OptionId::keepLatency);
    if (options.has (OptionId::voiceGain) && !mix)
        throw CliError ("--voice-gain sets the voice's level in the mix; add --mix");
    if (options.has (OptionId::truePeak) && !options.has (OptionId::loudness))
        throw CliError ("--true-peak is the ceiling for --loudness; add --loudness");
    if (mix && keepLatency)
        throw CliError ("--mix lines the voice up with the aligned output; leave out --keep-latency");

    JobSettings settings;
    const auto choices = ParameterChoices::from (options);
    // The choices are captured by value because the callback is called after this function has
    // returned, once here for the check and again for each RenderJob.
    settings.configure = [choices] (VexilProcessor& processor) { applyChoices (processor, choices); };
    if (choices.state != juce::File())
        settings.otherInputs.push_back (choices.state);
    settings.keepLatency = keepLatency;
    settings.asFloat = options.has (OptionId::asFloat);
    settings.force = options.has (OptionId::force);
    settings.mix = mix;
    settings.voiceGainDb = (float) number (options, OptionId::voiceGain, 0.0);
    // The ceiling falls back to -1 when only --loudness is given. The 0.0 for the loudness itself
    // is never used, since this branch needs the option.
    if (options.has (OptionId::loudness))
        settings.loudness = LoudnessTarget { number (options, OptionId::loudness, 0.0),
                                             number (options, OptionId::truePeak, -1.0) };
    // A report needs the figures even when neither a mix nor a loudness target asks for measuring.
    settings.measure = options.file (OptionId::report) != juce::File();
    return settings;
}
} // namespace

int runRender (const ParsedOptions& options, std::ostream& out, std::ostream& err)
{
    auto jobs = jobsFor (options);
    const auto settings = settingsFor (options);
    const bool quiet = options.has (OptionId::quiet);
    const auto plot = options.file (OptionId::plot);
    // A job list makes a batch even if it holds one job, so errors, output and exit code don't
    // depend on how many entries the list has.
    const bool batch = jobs.size() > 1 || options.file (OptionId::list) != juce::File();
    if (batch && plot != juce::File())
        throw CliError ("--plot draws one job; render several jobs without it");
    // Without a list and with no more than one job, jobsFor guarantees exactly one entry, so
    // front() is valid.
    if (!batch)
        jobs.front().plot = plot;
    // It stays alive to the end because the report is written from it too.
    VexilProcessor configured; // a bad setting is one error, not one per job
    settings.configure (configured);
    const auto report = options.file (OptionId::report);
    if (report != juce::File())
        checkReportTarget (report, jobs, settings);

    std::vector<JobOutcome> outcomes;
    if (batch)
    {
        BatchOptions batchOptions;
        const auto jobCount = options.value (OptionId::jobs).trim().getIntValue(); // 0 when not given
        // hardware_concurrency() may return 0 when the number is unknown; the maximum with 1 keeps
        // at least one thread.
        batchOptions.threads =
            jobCount > 0 ? jobCount : (int) std::max (1u, std::thread::hardware_concurrency());
        batchOptions.quiet = quiet;
        batchOptions.showProgress = !quiet && isTerminal (err);
        outcomes = runBatch (jobs, settings, batchOptions, out, err);
    }
    else
    {
        ProgressBar bar (err, !quiet && isTerminal (err));
        outcomes.push_back (runJob (jobs.front(), settings,
                                    [&bar] (double fraction, double seconds)
                                    {
                                        if (seconds > 5.0) // a shorter job ends before a bar would help
                                            bar.update (fraction);
                                    }));
    }
    // Written before any failure is turned into an exit code or an exception, so the report is
    // also given the outcomes of failed jobs.
    if (report != juce::File())
        writeReport (report, outcomes, settings, configured);
    // One failed job is enough for exit code 1, though the outcomes of the others still reach the
    // report.
    if (batch)
        return std::all_of (outcomes.begin(), outcomes.end(), [] (auto& o) { return o.ok; }) ? 0 : 1;

    const auto& single = outcomes.front();
    if (!single.ok)
        throw CliError (single.error.toStdString());
    if (single.result.warning.isNotEmpty())
        err << "warning: " << single.result.warning << "\n";
    if (!quiet)
        out << describe (single) << "\n";
    return 0;
}
} // namespace vexil::cli
