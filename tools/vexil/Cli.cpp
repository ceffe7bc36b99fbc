#include "Cli.h"

#include "AudioFiles.h"
#include "CliError.h"
#include "DemoMaterial.h"
#include "OfflineRenderer.h"
#include "ParameterArgs.h"
#include "Plot.h"
#include "ProgressBar.h"
#include "Resampler.h"
#include "Spectrogram.h"
#include "VexilProcessor.h"
#include "dsp/BandMask.h"

#include <unistd.h>

namespace vexil::cli
{
namespace
{
constexpr const char* usage = R"(usage:
  vexil render MAIN SIDECHAIN -o OUT [options]   duck MAIN where SIDECHAIN is loud
  vexil demo [DIR] [--plot PNG] [--quiet]        render built-in material into DIR (default ./vexil-demo)
  vexil info [--presets]                         list the parameters, or the factory presets
  vexil --help

render options:
  --set id=value    set a parameter in its own units (repeatable), e.g. --set amt=9 --set relauto=Off
  --state FILE      start from a state saved by a host, or an XML file of the ZKVexil tree
  --preset NAME     then take a factory preset's values (see 'vexil info --presets'); --set still applies
  --plot PNG        also draw spectrograms and the reduction into PNG
  --keep-latency    write the raw output, delayed by the plug-in's latency, as a host would
  --float           write 32-bit float instead of MAIN's bit depth
  --force           overwrite OUT if it exists
  --quiet           no progress bar or summary

MAIN and SIDECHAIN are mono or stereo WAV, AIFF or FLAC; a sidechain at another
sample rate is resampled, and is silent past its end. OUT's extension picks its format.
)";

constexpr int columnsForPlot = 1000;

struct Arguments
{
    juce::StringArray positional, settings;
    juce::String out, state, preset, plot;
    bool keepLatency = false, asFloat = false, force = false, quiet = false;
};

Arguments parse (const juce::StringArray& args, int from)
{
    Arguments a;
    const auto valueAfter = [&] (int& i) -> juce::String
    {
        if (i + 1 >= args.size())
            throw CliError ((args[i] + " needs a value").toStdString());
        return args[++i];
    };

    for (int i = from; i < args.size(); ++i)
    {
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
        else if (arg.startsWith ("-") && arg.length() > 1)
            throw CliError (("unknown option " + arg + " (see 'vexil --help')").toStdString());
        else
            a.positional.add (arg);
    }
    return a;
}

juce::File fileFor (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    return a == b || (a.exists() && b.exists() && a.getLinkedTarget() == b.getLinkedTarget());
}

// Refuses to write over an input, and over an existing file unless forced.
void checkTarget (const juce::File& target, const std::vector<juce::File>& inputs, bool force)
{
    for (const auto& input : inputs)
        if (sameFile (target, input))
            throw CliError (
                ("output " + target.getFullPathName() + " is one of the inputs; choose another name")
                    .toStdString());
    if (target.exists() && !force)
        throw CliError ((target.getFullPathName() + " exists; add --force to overwrite it").toStdString());
    if (target.isDirectory())
        throw CliError ((target.getFullPathName() + " is a folder").toStdString());
}

bool stderrIsTerminal()
{
    return isatty (STDERR_FILENO) != 0;
}

float peakOf (const juce::AudioBuffer<float>& b)
{
    float peak = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        peak = std::max (peak, b.getMagnitude (ch, 0, b.getNumSamples()));
    return peak;
}

float raw (VexilProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

PlotData plotDataFor (VexilProcessor& processor, const juce::AudioBuffer<float>& main,
                      const RenderResult& result, double rate, const juce::String& title)
{
    PlotData data;
    data.input = spectrogram (main, columnsForPlot);
    data.output = spectrogram (result.output, columnsForPlot);
    data.reduction = result.reduction;
    data.sampleRate = rate;
    data.seconds = main.getNumSamples() / rate;
    data.bandLo = raw (processor, "lo");
    data.bandHi = BandMask::effectiveUpperEdge (data.bandLo, raw (processor, "hi"));
    data.maxReductionDb = std::max (1.0f, raw (processor, "amt"));
    data.title = title;
    return data;
}

RenderResult render (VexilProcessor& processor, const AudioData& main, const AudioData& sidechain,
                     bool keepLatency, bool wantMap, bool quiet)
{
    const auto resampled = resample (sidechain.samples, sidechain.sampleRate, main.sampleRate);
    const double seconds = main.samples.getNumSamples() / main.sampleRate;
    ProgressBar bar (std::cerr, !quiet && seconds > 5.0 && stderrIsTerminal());

    RenderOptions options;
    options.keepLatency = keepLatency;
    options.mapColumns = wantMap ? columnsForPlot : 0;
    options.progress = [&bar] (double fraction) { bar.update (fraction); };
    return renderOffline (processor, main.samples, resampled, main.sampleRate, options);
}

void warnIfClipping (const juce::AudioBuffer<float>& out, bool asFloat, std::ostream& err)
{
    const float peak = peakOf (out);
    if (peak > 1.0f)
        err << "warning: the output peaks at +" << juce::String (juce::Decibels::gainToDecibels (peak), 1)
            << " dBFS" << (asFloat ? "" : " and clips; lower 'out' or write --float") << "\n";
}

int runRender (const Arguments& a, std::ostream& out, std::ostream& err)
{
    if (a.positional.size() != 2 || a.out.isEmpty())
        throw CliError ("render needs MAIN SIDECHAIN -o OUT (see 'vexil --help')");

    const auto mainFile = fileFor (a.positional[0]), sidechainFile = fileFor (a.positional[1]);
    const auto outFile = fileFor (a.out);
    std::vector<juce::File> inputs { mainFile, sidechainFile };
    if (a.state.isNotEmpty())
        inputs.push_back (fileFor (a.state));
    checkTarget (outFile, inputs, a.force);
    if (a.plot.isNotEmpty())
    {
        inputs.push_back (outFile);
        checkTarget (fileFor (a.plot), inputs, a.force);
    }

    VexilProcessor processor;
    if (a.state.isNotEmpty())
        applyStateFile (processor, fileFor (a.state));
    if (a.preset.isNotEmpty())
        applyPreset (processor.apvts, a.preset);
    for (const auto& setting : a.settings)
        applySetting (processor.apvts, setting);

    const auto main = readAudioFile (mainFile, "main");
    const auto sidechain = readAudioFile (sidechainFile, "sidechain");
    const auto result = render (processor, main, sidechain, a.keepLatency, a.plot.isNotEmpty(), a.quiet);

    warnIfClipping (result.output, a.asFloat, err);
    writeAudioFile (outFile, result.output, main.sampleRate, a.asFloat ? 32 : main.bitsPerSample);
    if (a.plot.isNotEmpty())
        writePlot (plotDataFor (processor, main.samples, result, main.sampleRate,
                                "ZK Vexil: " + mainFile.getFileName() + " ducked under " +
                                    sidechainFile.getFileName()),
                   fileFor (a.plot));

    if (!a.quiet)
        out << "wrote " << outFile.getFullPathName()
            << (a.plot.isNotEmpty() ? " and " + fileFor (a.plot).getFullPathName() : "") << "\n";
    return 0;
}

// What the demo's reduction did, in a few lines.
juce::String summarise (const TimeFrequencyMap& reduction, const DemoMaterial& demo, double seconds, float lo,
                        float hiEff)
{
    const double binHz = DemoMaterial::sampleRate / (2.0 * (reduction.bins - 1));
    const auto columnTime = [&] (int c) { return (c + 0.5) * seconds / reduction.columns; };
    const auto voiced = [&] (int c)
    {
        const double t = columnTime (c);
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
        for (int k = 1; k < reduction.bins; ++k)
        {
            const float r = reduction.at (c, k);
            columnPeak = std::max (columnPeak, r);
            untouched += r < 0.5f ? 1 : 0;
            cells += 1;
            if (voiced (c))
                perBin[(size_t) k] += r;
        }
        peak = std::max (peak, columnPeak);
        if (voiced (c))
        {
            voicedSum += columnPeak;
            ++voicedColumns;
        }
    }

    const double strongest = *std::max_element (perBin.begin(), perBin.end());
    int first = -1, last = -1;
    for (int k = 1; k < reduction.bins; ++k)
        if (strongest > 0 && perBin[(size_t) k] >= 0.5 * strongest)
        {
            first = first < 0 ? k : first;
            last = k;
        }

    float outsideBand = 0.0f;
    for (int c = 0; c < reduction.columns; ++c)
        for (int k = 1; k < reduction.bins; ++k)
            if (k * binHz < 0.9 * lo || k * binHz > 1.1 * hiEff)
                outsideBand = std::max (outsideBand, reduction.at (c, k));

    juce::String s;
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

int runDemo (const Arguments& a, std::ostream& out, std::ostream& err)
{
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
    for (const auto* setting : { "amt=9", "thr=-50", "lo=200", "hi=8000" })
        applySetting (processor.apvts, setting);

    const AudioData music { demo.music, DemoMaterial::sampleRate, 24 };
    const AudioData voice { demo.voice, DemoMaterial::sampleRate, 24 };
    const auto result = render (processor, music, voice, false, true, a.quiet);
    warnIfClipping (result.output, false, err);

    writeAudioFile (dir.getChildFile ("music.wav"), demo.music, DemoMaterial::sampleRate, 24);
    writeAudioFile (dir.getChildFile ("voice.wav"), demo.voice, DemoMaterial::sampleRate, 24);
    writeAudioFile (dir.getChildFile ("music-ducked.wav"), result.output, DemoMaterial::sampleRate, 24);
    const double seconds = demo.music.getNumSamples() / DemoMaterial::sampleRate;
    const auto data =
        plotDataFor (processor, demo.music, result, DemoMaterial::sampleRate,
                     "ZK Vexil demo: music ducked under a voice (amount 9 dB, band 200 to 8000 Hz)");
    writePlot (data, plotFile);

    if (!a.quiet)
    {
        out << "demo written to " << dir.getFullPathName() << ": music.wav, voice.wav, music-ducked.wav\n";
        out << "picture: " << plotFile.getFullPathName() << "\n";
        out << summarise (result.reduction, demo, seconds, data.bandLo, data.bandHi);
    }
    return 0;
}
} // namespace

int runCli (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    const auto command = args[0];
    if (args.isEmpty())
    {
        err << usage;
        return 2;
    }
    if (command == "--help" || command == "-h" || command == "help")
    {
        out << usage;
        return 0;
    }

    try
    {
        if (command == "info")
        {
            if (args.contains ("--presets"))
            {
                out << describePresets();
                return 0;
            }
            VexilProcessor processor;
            out << describeParameters (processor);
            return 0;
        }
        if (command == "render")
            return runRender (parse (args, 1), out, err);
        if (command == "demo")
            return runDemo (parse (args, 1), out, err);
        throw CliError (("unknown command '" + command + "' (see 'vexil --help')").toStdString());
    }
    catch (const CliError& e)
    {
        err << "vexil: " << e.what() << "\n";
        return 1;
    }
}
} // namespace vexil::cli
