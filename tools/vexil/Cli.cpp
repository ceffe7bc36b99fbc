/*
 * Turns the command line into work: runCli picks the command, parse fills an Arguments, and render
 * or demo runs from that, while live gets its words unparsed. Render first turns the arguments
 * into a list of jobs and one set of settings shared by them, then takes either the single-job
 * path or the batch path. Mistakes are thrown as CliError from any depth and printed in one place,
 * which also sets the exit status. Results go to the out stream, and messages and progress to the
 * error side.
 */
#include "Cli.h"

#include "AudioFiles.h"
#include "Batch.h"
#include "BufferSource.h"
#include "CliError.h"
#include "DemoMaterial.h"
#include "Interruption.h"
#include "JobList.h"
#include "JobReport.h"
#include "LiveCommand.h"
#include "OutputFile.h"
#include "ParameterAccess.h"
#include "ParameterArgs.h"
#include "ParameterTable.h"
#include "ProgressBar.h"
#include "RenderJob.h"
#include "Version.h"

#include <thread>
#include <utility>

#include <unistd.h>

namespace vexil::cli
{
namespace
{
// Printed for --help and when no command is given. The render and demo options are matched by hand
// in parse, so a new one has to be added in both places.
constexpr const char* usage = R"(usage:
  vexil render MAIN SIDECHAIN -o OUT [options]   duck MAIN where SIDECHAIN is loud
  vexil render MAIN SIDECHAIN [MAIN SIDECHAIN ...] -o DIR [options]
  vexil render --list JOBS [options]             several jobs at once, on every core
  vexil demo [DIR] [--plot PNG] [--quiet]        render built-in material into DIR (default ./vexil-demo)
  vexil live [options]                           duck in real time as a JACK client (see below)
  vexil info [--presets]                         list the parameters, or the factory presets
  vexil --help
  vexil --version                                print the version, and the commit built from

render options:
  --set id=value    set a parameter in its own units (repeatable), e.g. --set amt=9 --set relauto=Off
  --state FILE      start from a state saved by a host, or an XML file of the ZKVexil tree
  --preset NAME     then take a factory preset's values (see 'vexil info --presets'); --set still applies
  --plot PNG        also draw spectrograms and the reduction into PNG (one job only)
  --keep-latency    write the raw output, delayed by the plug-in's latency, as a host would
  --float           write 32-bit float instead of MAIN's bit depth
  --force           overwrite OUT if it exists
  --quiet           no progress or summary
  --list FILE       also run the jobs in FILE, one "MAIN SIDECHAIN OUT" per line
  --jobs N          run N jobs at once (default: one per core)

episodes:
  --mix             write the ducked MAIN with SIDECHAIN added (at MAIN's rate and
                    channels, as long as the longer of the two)
  --voice-gain DB   the sidechain's level in the mix (default 0)
  --loudness LUFS   one gain for the whole output so its integrated loudness lands
                    on LUFS (e.g. -16 for podcasts, -23 for broadcast)
  --true-peak DBTP  the ceiling that gain stops at (default -1); never clips
  --report FILE     write a JSON report of every job: files, settings, loudness
                    and true peak in and out, gain applied, time taken

MAIN and SIDECHAIN are mono or stereo WAV, AIFF or FLAC of any length; a sidechain
at another sample rate is resampled, and is silent past its end. OUT's extension
picks its format; when OUT is a folder (always with several pairs) each output
takes its MAIN's name. A failing job does not stop the others; the exit status is
0 only if every job succeeded. With --mix, --loudness or --report, each job's line
gives the integrated loudness, loudness range and true peak of MAIN and of OUT.

live options (and --set, --state, --preset as for render):
  --name NAME       the JACK client's name (default vexil)
  --main A,B        connect the music from ports A and B (one port feeds both channels)
  --sidechain A,B   connect the voice from ports A and B
  --out A,B         connect the ducked output to ports A and B
  --sink [NAME]     PipeWire: make an output device NAME (default: ZK Vexil (music))
                    for players to play into; the music comes from it, and without
                    --out goes on to the sound hardware; it is removed on exit
  --wait            wait for a server, and for it to come back when it stops
  --config FILE     read options from FILE, one "option = value" a line (e.g. main = Firefox:*)
  --quiet           no status line

Ports are JACK's client:port names or shell-style patterns ('Firefox:*',
'alsa_input*:capture_FL'), connected whenever matching ports appear, so a
player that starts later or restarts is connected within a second; with one
pattern, each client's first port feeds the first channel and its second the
second. live has the inputs main_1, main_2, sidechain_1, sidechain_2 and the
outputs out_1, out_2, delays by 1024 samples (2048 above 50 kHz) and reports it
to JACK. A change of period changes nothing audible; a change of sample rate
prepares again. Lines id=value on standard input change a parameter while it
runs; Ctrl-C stops it. On PipeWire, start it as 'pw-jack vexil live' unless
PipeWire's JACK layer is the system's libjack.
)";

// What parse found, not yet checked for options that contradict each other; jobsFor and
// settingsFor do that for render. Empty strings mean that the option was not given.
struct Arguments
{
    juce::StringArray positional, settings;
    juce::String out, state, preset, plot;
    bool keepLatency = false, asFloat = false, force = false, quiet = false;
    juce::String jobList;
    int jobs = 0; // 0: one per core
    bool mix = false;
    // Optional rather than defaulted, so that settingsFor can tell --voice-gain 0 from no
    // --voice-gain and refuse it without --mix.
    std::optional<double> voiceGain, loudness, truePeak;
    juce::String report;
};

int jobCount (const juce::String& text)
{
    const auto t = text.trim();
    // Digits only, so a sign or a decimal point is refused; 0 passes that test and fails the last
    // one.
    if (!t.containsOnly ("0123456789") || t.isEmpty() || t.getIntValue() < 1)
        throw CliError (("--jobs needs a whole number of at least 1, not '" + text + "'").toStdString());
    return t.getIntValue();
}

double decibels (const juce::String& option, const juce::String& text, double lowest, double highest)
{
    const auto t = text.trim();
    const auto value = t.getDoubleValue();
    // getDoubleValue gives 0 for text that is no number, which would lie inside the ranges used
    // here, so the characters are checked too. The limits themselves are allowed.
    if (t.isEmpty() || !t.containsOnly ("0123456789.-+") || value < lowest || value > highest)
        throw CliError ((option + " needs a number from " + juce::String (lowest) + " to " +
                         juce::String (highest) + ", not '" + text + "'")
                            .toStdString());
    return value;
}

// Reads the words from index from onwards. Options and files may be mixed in any order; a repeated
// option overwrites the earlier value, except --set, which collects them.
Arguments parse (const juce::StringArray& args, int from)
{
    Arguments a;
    // Moves the caller's index on to the value, so the loop does not read it as an option. The
    // next word is taken whatever it looks like, because '--loudness -16' needs a value that
    // starts with a dash.
    const auto valueAfter = [&] (int& i) -> juce::String
    {
        if (i + 1 >= args.size())
            throw CliError ((args[i] + " needs a value").toStdString());
        return args[++i];
    };

    for (int i = from; i < args.size(); ++i)
    {
        // Stays bound to the option's own word while valueAfter moves i on, so the error from
        // decibels names the option and not its value.
        const auto& arg = args[i];
        if (arg == "-o" || arg == "--out")
            a.out = valueAfter (i);
        else if (arg == "--set")
            a.settings.add (valueAfter (i));
        else if (arg == "--state")
            a.state = valueAfter (i);
        else if (arg == "--preset")
            a.preset = valueAfter (i);
        else if (arg == "--plot")
            a.plot = valueAfter (i);
        else if (arg == "--keep-latency")
            a.keepLatency = true;
        else if (arg == "--float")
            a.asFloat = true;
        else if (arg == "--force")
            a.force = true;
        else if (arg == "--quiet" || arg == "-q")
            a.quiet = true;
        else if (arg == "--list")
            a.jobList = valueAfter (i);
        else if (arg == "--jobs")
            a.jobs = jobCount (valueAfter (i));
        else if (arg == "--mix")
            a.mix = true;
        else if (arg == "--voice-gain")
            a.voiceGain = decibels (arg, valueAfter (i), -60.0, 24.0);
        else if (arg == "--loudness")
            a.loudness = decibels (arg, valueAfter (i), -60.0, 0.0);
        else if (arg == "--true-peak")
            a.truePeak = decibels (arg, valueAfter (i), -30.0, 0.0);
        else if (arg == "--report")
            a.report = valueAfter (i);
        else if (arg.startsWith ("-") && arg.length() > 1)
            throw CliError (("unknown option " + arg + " (see 'vexil --help')").toStdString());
        else
            a.positional.add (arg);
    }
    return a;
}

// An absolute path comes back unchanged; a relative one starts at the current directory.
juce::File fileFor (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Keeps progress bars out of logs when standard error is redirected.
bool stderrIsTerminal()
{
    return isatty (STDERR_FILENO) != 0;
}

// The parameters every job starts from.
void configure (VexilProcessor& processor, const Arguments& a)
{
    // The order sets the precedence, as later steps overwrite earlier ones: with --preset and
    // --set amt=9 together, amt ends at 9 whatever the preset says.
    if (a.state.isNotEmpty())
        applyStateFile (processor, fileFor (a.state));
    if (a.preset.isNotEmpty())
        applyPreset (processor.apvts, a.preset);
    for (const auto& setting : a.settings)
        applySetting (processor.apvts, setting);
}

// The pairs on the command line, then the job list's.
std::vector<JobFiles> jobsFor (const Arguments& a)
{
    // Refuses an odd number of files, neither pairs nor a list, and pairs without -o.
    if (a.positional.size() % 2 != 0 || (a.positional.isEmpty() && a.jobList.isEmpty()) ||
        (a.positional.size() >= 2 && a.out.isEmpty()))
        throw CliError ("render needs MAIN SIDECHAIN -o OUT (see 'vexil --help')");
    if (a.positional.isEmpty() && a.out.isNotEmpty())
        throw CliError ("-o names the output of MAIN SIDECHAIN pairs; a job list names its own");

    std::vector<JobFiles> jobs;
    if (a.positional.size() >= 2)
    {
        const auto out = fileFor (a.out);
        // With one pair, an existing folder as OUT makes 'render a.wav v.wav -o mixes' write
        // mixes/a.wav; if there is no such folder, mixes is taken as the file's name.
        const bool intoFolder = a.positional.size() > 2 || out.isDirectory();
        // Only several pairs can get here with a file, since a path that is a folder is not one.
        if (intoFolder && out.existsAsFile())
            throw CliError (("with several pairs, -o names a folder, not the file " + out.getFullPathName())
                                .toStdString());
        for (int i = 0; i < a.positional.size(); i += 2)
        {
            const auto main = fileFor (a.positional[i]);
            jobs.push_back ({ main,
                              fileFor (a.positional[i + 1]),
                              intoFolder ? out.getChildFile (main.getFileName()) : out,
                              {} });
        }
    }
    if (a.jobList.isNotEmpty())
    {
        const auto listed = readJobList (fileFor (a.jobList));
        jobs.insert (jobs.end(), listed.begin(), listed.end());
    }
    return jobs;
}

// Turns down options that would have no effect or contradict each other, before any audio is
// opened. The result is shared by all jobs of the run.
JobSettings settingsFor (const Arguments& a)
{
    if (a.voiceGain && !a.mix)
        throw CliError ("--voice-gain sets the voice's level in the mix; add --mix");
    if (a.truePeak && !a.loudness)
        throw CliError ("--true-peak is the ceiling for --loudness; add --loudness");
    if (a.mix && a.keepLatency)
        throw CliError ("--mix lines the voice up with the aligned output; leave out --keep-latency");

    JobSettings settings;
    // Holds a reference to the arguments, so the settings must not be used after them. In
    // runRender both live until the jobs are done.
    settings.configure = [&a] (VexilProcessor& processor) { configure (processor, a); };
    if (a.state.isNotEmpty())
        settings.otherInputs.push_back (fileFor (a.state));
    settings.keepLatency = a.keepLatency;
    settings.asFloat = a.asFloat;
    settings.force = a.force;
    settings.mix = a.mix;
    settings.voiceGainDb = (float) a.voiceGain.value_or (0.0);
    // Without --true-peak the gain stops at -1 dBTP. Without --loudness the target stays unset.
    if (a.loudness)
        settings.loudness = LoudnessTarget { *a.loudness, a.truePeak.value_or (-1.0) };
    settings.measure = a.report.isNotEmpty();
    return settings;
}

// One job in the foreground, with a progress bar; a CliError becomes the outcome's error.
JobOutcome runSingle (const JobFiles& files, const JobSettings& settings, bool quiet)
{
    JobOutcome outcome;
    outcome.files = files;
    // Timing starts before the files are opened, so elapsedSeconds covers the whole job, failed or
    // not.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    try
    {
        // Built inside the try, so a CliError from opening the files ends up in the outcome like
        // one from rendering.
        RenderJob job (files, settings);
        outcome.audioSeconds = job.getSeconds();
        // The bar appears only for more than 5 seconds of audio, and only on a terminal.
        ProgressBar bar (std::cerr, !quiet && job.getSeconds() > 5.0 && stderrIsTerminal());
        outcome.result = job.run (
            [&bar] (double fraction)
            {
                // The progress callback is also where Ctrl-C takes effect: the exception leaves
                // through the render, and runCli has a handler for Interrupted.
                throwIfInterrupted();
                bar.update (fraction);
            });
        outcome.ok = true;
    }
    catch (const CliError& e)
    {
        outcome.error = e.what();
    }
    outcome.elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    return outcome;
}

// Checks the arguments, the parameters and the report's target before the first job starts, so a
// typing mistake costs no rendering time. The report is written after the jobs and before their
// errors decide the exit status.
int runRender (const Arguments& a, std::ostream& out, std::ostream& err)
{
    auto jobs = jobsFor (a);
    const auto settings = settingsFor (a);
    // A job list counts as a batch even with a single line in it, so its output and exit status do
    // not depend on its length.
    const bool batch = jobs.size() > 1 || a.jobList.isNotEmpty();
    if (batch && a.plot.isNotEmpty())
        throw CliError ("--plot draws one job; render several jobs without it");
    // Not a batch means no list, and then jobsFor has made exactly one job from one pair, so
    // front() exists.
    if (!batch && a.plot.isNotEmpty())
        jobs.front().plot = fileFor (a.plot);
    VexilProcessor configured; // a bad setting is one error, not one per job
    configure (configured, a);
    const auto report = a.report.isNotEmpty() ? fileFor (a.report) : juce::File();
    // An empty File stands for no report.
    if (report != juce::File())
        checkReportTarget (report, jobs, settings);

    std::vector<JobOutcome> outcomes;
    if (batch)
    {
        BatchOptions options;
        // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of
        // 1.
        options.threads = a.jobs > 0 ? a.jobs : (int) std::max (1u, std::thread::hardware_concurrency());
        options.quiet = a.quiet;
        options.showProgress = !a.quiet && stderrIsTerminal();
        outcomes = runBatch (jobs, settings, options, out, err);
    }
    else
    {
        outcomes.push_back (runSingle (jobs.front(), settings, a.quiet));
    }
    // Comes before the single job's error is thrown below, so a failed job is reported as well.
    if (report != juce::File())
        writeReport (report, outcomes, settings, configured);
    // runBatch was given both streams, so only the exit status is left to settle: one failed job
    // is enough for 1.
    if (batch)
        return std::all_of (outcomes.begin(), outcomes.end(), [] (auto& o) { return o.ok; }) ? 0 : 1;

    const auto& single = outcomes.front();
    // Thrown again so that runCli prints it like other errors and returns 1.
    if (!single.ok)
        throw CliError (single.error.toStdString());
    if (single.result.warning.isNotEmpty())
        err << "warning: " << single.result.warning << "\n";
    if (!a.quiet)
        out << describe (single) << "\n";
    return 0;
}

// What the demo's reduction did, in a few lines.
juce::String summarise (const TimeFrequencyMap& reduction, const DemoMaterial& demo, double seconds, float lo,
                        float hiEff)
{
    // The bins run from 0 Hz to half the sample rate, both included, so there is one step fewer
    // than bins. With 1025 bins at 48 kHz that is 48000 / 2048, about 23.4 Hz.
    const double binHz = DemoMaterial::sampleRate / (2.0 * (reduction.bins - 1));
    // The middle of the column: with 10 seconds in 100 columns, column 0 stands for 0.05 s.
    const auto columnTime = [&] (int c) { return (c + 0.5) * seconds / reduction.columns; };
    const auto voiced = [&] (int c)
    {
        const double t = columnTime (c);
        // A phrase includes its start but not its end, so a column on the border of two adjoining
        // phrases belongs to the later one.
        return std::any_of (demo.phrases.begin(), demo.phrases.end(),
                            [t] (auto p) { return t >= p.first && t < p.second; });
    };

    float peak = 0.0f;
    double voicedSum = 0, untouched = 0, cells = 0;
    int voicedColumns = 0;
    std::vector<double> perBin ((size_t) reduction.bins, 0.0);
    for (int c = 0; c < reduction.columns; ++c)
    {
        float columnPeak = 0.0f;
        // Bin 0 is the constant part of the signal, not a tone, and is skipped in all the counts
        // here.
        for (int k = 1; k < reduction.bins; ++k)
        {
            const float r = reduction.at (c, k);
            columnPeak = std::max (columnPeak, r);
            untouched += r < 0.5f ? 1 : 0;
            cells += 1;
            // Only columns with voice add to the per-bin sums, so the range found from them shows
            // where the voice made room for itself.
            if (voiced (c))
                perBin[(size_t) k] += r;
        }
        peak = std::max (peak, columnPeak);
        if (voiced (c))
        {
            // Adds up each voiced column's strongest reduction; the average printed later is over
            // these and not over all cells.
            voicedSum += columnPeak;
            ++voicedColumns;
        }
    }

    const double strongest = *std::max_element (perBin.begin(), perBin.end());
    // The lowest and highest bins whose sum reaches half of the strongest one's. Bins between them
    // may lie below that. -1 means that none was found.
    int first = -1, last = -1;
    for (int k = 1; k < reduction.bins; ++k)
        if (strongest > 0 && perBin[(size_t) k] >= 0.5 * strongest)
        {
            first = first < 0 ? k : first;
            last = k;
        }

    float outsideBand = 0.0f;
    // A margin of 10 percent keeps the band's slopes out: for 200 to 8000 Hz, only bins below 180
    // or above 8800 Hz count.
    for (int c = 0; c < reduction.columns; ++c)
        for (int k = 1; k < reduction.bins; ++k)
            if (k * binHz < 0.9 * lo || k * binHz > 1.1 * hiEff)
                outsideBand = std::max (outsideBand, reduction.at (c, k));

    juce::String s;
    // The lower bound of 1 avoids dividing by zero when no column is voiced; the average is then
    // 0.
    s << "taken out: up to " << juce::String (peak, 1) << " dB, on average "
      << juce::String (voicedSum / std::max (1, voicedColumns), 1)
      << " dB at the strongest frequency while the voice sounds" << juce::newLine;
    if (first > 0)
        s << "where: mostly between " << juce::String (juce::roundToInt (first * binHz)) << " and "
          << juce::String (juce::roundToInt (last * binHz)) << " Hz, where the voice's formants are"
          << juce::newLine;
    s << "left alone: " << juce::String (juce::roundToInt (100.0 * untouched / std::max (1.0, cells)))
      << "% of the music's time-frequency cells lost less than 0.5 dB; outside the band ("
      << juce::String (juce::roundToInt (lo)) << " to " << juce::String (juce::roundToInt (hiEff))
      << " Hz) at most " << juce::String (outsideBand, 2) << " dB" << juce::newLine;
    return s;
}

// Makes its own music and voice, ducks one under the other with fixed settings, and leaves the
// sounds and a picture in the folder. Of the options parse accepts, it looks at --plot and
// --quiet.
int runDemo (const Arguments& a, std::ostream& out, std::ostream& err)
{
    // No folder given means vexil-demo in the current directory.
    if (a.positional.size() > 1)
        throw CliError ("demo takes at most one folder (see 'vexil --help')");
    const auto dir = fileFor (a.positional.isEmpty() ? juce::String ("vexil-demo") : a.positional[0]);
    if (dir.existsAsFile())
        throw CliError ((dir.getFullPathName() + " is a file, not a folder").toStdString());
    if (!dir.createDirectory())
        throw CliError (("cannot create " + dir.getFullPathName()).toStdString());

    const auto demo = makeDemoMaterial();
    const auto plotFile = a.plot.isNotEmpty() ? fileFor (a.plot) : dir.getChildFile ("vexil-demo.png");

    VexilProcessor processor;
    // The amount and the band are repeated in the plot's title below, so the two have to be
    // changed together.
    const std::pair<const char*, float> settings[] = { { idOf (Param::amt), 9.0f },
                                                       { idOf (Param::thr), -50.0f },
                                                       { idOf (Param::lo), 200.0f },
                                                       { idOf (Param::hi), 8000.0f } };
    for (auto [id, value] : settings)
        setPlainValue (processor.apvts, id, value);

    writeAudioFile (dir.getChildFile ("music.wav"), demo.music, DemoMaterial::sampleRate, 24);
    writeAudioFile (dir.getChildFile ("voice.wav"), demo.voice, DemoMaterial::sampleRate, 24);

    const auto length = demo.music.getNumSamples();
    const double seconds = length / DemoMaterial::sampleRate;
    // The render reads the buffers in memory, not the two files just written, so their rounding to
    // 24 bits does not enter into it.
    BufferSource music (demo.music), voice (demo.voice);
    OutputFile ducked (dir.getChildFile ("music-ducked.wav"), DemoMaterial::sampleRate,
                       demo.music.getNumChannels(), 24);
    ProgressBar bar (std::cerr, !a.quiet && seconds > 5.0 && stderrIsTerminal());
    RenderOptions options;
    // Asks for the reduction map, which both the picture and the printed summary are made from.
    options.mapColumns = plotColumns;
    options.progress = [&bar] (double fraction)
    {
        throwIfInterrupted();
        bar.update (fraction);
    };
    const auto result =
        renderOffline (processor, music, voice, length, DemoMaterial::sampleRate, ducked, options);
    // Reached only once the whole render has returned; an interruption or error leaves the
    // function before it.
    ducked.commit();
    // 1.0 is full scale. A peak of 2.0 would be reported as +6.0 dBFS.
    if (result.peak > 1.0f)
        err << "warning: the output peaks at +"
            << juce::String (juce::Decibels::gainToDecibels (result.peak), 1) << " dBFS and clips\n";

    const auto data =
        plotDataFor (processor, result, DemoMaterial::sampleRate, seconds,
                     "ZK Vexil demo: music ducked under a voice (amount 9 dB, band 200 to 8000 Hz)");
    writePlot (data, plotFile);

    if (!a.quiet)
    {
        out << "demo written to " << dir.getFullPathName() << ": music.wav, voice.wav, music-ducked.wav\n";
        out << "picture: " << plotFile.getFullPathName() << "\n";
        // The band limits come from the plot's data, so the text and the picture speak of the same
        // band.
        out << summarise (result.reduction, demo, seconds, data.bandLo, data.bandHi);
    }
    return 0;
}
} // namespace

// Returns the process's exit status: 0 for success, 1 for an error or a failed job, 2 when no
// command is given, and 128 plus the signal's number after an interruption.
int runCli (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    // A StringArray gives an empty string for an index past its end, so this may come before the
    // test for no arguments.
    const auto command = args[0];
    if (args.isEmpty())
    {
        // Help that was not asked for goes to the error stream, with a failing status; --help
        // writes the same text to out and succeeds.
        err << usage;
        return 2;
    }
    if (command == "--help" || command == "-h" || command == "help")
    {
        out << usage;
        return 0;
    }
    if (command == "--version")
    {
        out << versionText();
        return 0;
    }

    // Declared outside the try, so it is still in place while the handlers below run. The commands
    // above return at once and do without it.
    const InterruptionGuard interruptions;
    try
    {
        if (command == "info")
        {
            if (args.contains ("--presets"))
            {
                out << describePresets();
                return 0;
            }
            // Created only so that its parameters can be described; no audio passes through it.
            VexilProcessor processor;
            out << describeParameters (processor);
            return 0;
        }
        // Index 1 skips the command word itself.
        if (command == "render")
            return runRender (parse (args, 1), out, err);
        if (command == "demo")
            return runDemo (parse (args, 1), out, err);
        if (command == "live")
        {
            // runLive reads its options itself, so it gets a copy of the words without the
            // command.
            auto options = args;
            options.remove (0);
            return runLive (options, out, err);
        }
        // Thrown rather than printed, so it gets the same prefix and status as other errors.
        throw CliError (("unknown command '" + command + "' (see 'vexil --help')").toStdString());
    }
    catch (const CliError& e)
    {
        err << "vexil: " << e.what() << "\n";
        return 1;
    }
    catch (const Interrupted& e)
    {
        err << "vexil: interrupted; no output left half written\n";
        // The shell's convention for a process ended by a signal: Ctrl-C is signal 2 and gives
        // 130.
        return 128 + e.signal;
    }
}
} // namespace vexil::cli
