/*
 * Renders built-in music and voice into a folder as a self-contained demonstration: the two
 * inputs, the ducked music, a picture and a short text on what was done. The meters are wired into
 * the sources and the sink before the render, so a single pass both writes the file and feeds the
 * measurements, and their results are read only afterwards. The folder is checked and created
 * before any material is made. Failures leave runDemo as exceptions.
 */
#include "DemoCommand.h"

#include "DemoMaterial.h"
#include "JobReport.h"
#include "ParameterAccess.h"
#include "ParameterTable.h"
#include "ProgressBar.h"
#include "RenderJob.h"
#include "common/CliError.h"
#include "common/Interruption.h"
#include "common/StatusLine.h"
#include "render/audio/AudioFiles.h"
#include "render/audio/BufferSource.h"
#include "render/audio/OutputFile.h"

#include <algorithm>

namespace vexil::cli
{
namespace
{
// What the demo's reduction did, in a few lines.
juce::String summarise (const TimeFrequencyMap& reduction, const DemoMaterial& demo, double seconds, float lo,
                        float hiEff)
{
    // The bins run from 0 Hz to half the sample rate, so there is one step fewer than there are
    // bins: 1025 bins at 48 kHz would lie 48000 / 2048, about 23.4 Hz, apart.
    const double binHz = DemoMaterial::sampleRate / (2.0 * (reduction.bins - 1));
    // The middle of the column: with 100 columns over 10 s, column 0 stands for 0.05 s.
    const auto columnTime = [&] (int c) { return (c + 0.5) * seconds / reduction.columns; };
    const auto voiced = [&] (int c)
    {
        const double t = columnTime (c);
        // A phrase includes its start but not its end, so a column is voiced when its middle falls
        // inside a phrase.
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
        // Bin 0, the constant part, is left out here and in the loops below, so it counts neither
        // as a cell nor towards the peak.
        for (int k = 1; k < reduction.bins; ++k)
        {
            const float r = reduction.at (c, k);
            columnPeak = std::max (columnPeak, r);
            untouched += r < 0.5f ? 1 : 0;
            cells += 1;
            if (voiced (c))
                perBin[(size_t) k] += r;
        }
        // The peak is taken over all columns, whereas the average takes each voiced column's
        // largest reduction only.
        peak = std::max (peak, columnPeak);
        if (voiced (c))
        {
            voicedSum += columnPeak;
            ++voicedColumns;
        }
    }

    const double strongest = *std::max_element (perBin.begin(), perBin.end());
    int first = -1, last = -1;
    // Finds the lowest and highest bins with at least half the strongest bin's sum; weaker bins
    // between them do not split the range. Sums of 2, 6, 10, 7 and 4 in bins 1 to 5 give a
    // threshold of 5, so first is 2 and last is 4. Without the test for strongest > 0, a map with
    // no reduction would pass every bin.
    for (int k = 1; k < reduction.bins; ++k)
        if (strongest > 0 && perBin[(size_t) k] >= 0.5 * strongest)
        {
            first = first < 0 ? k : first;
            last = k;
        }

    float outsideBand = 0.0f;
    // A margin of a tenth on either side keeps the band's edges out of this figure: with lo at 200
    // Hz, only bins below 180 Hz count on the low side.
    for (int c = 0; c < reduction.columns; ++c)
        for (int k = 1; k < reduction.bins; ++k)
            if (k * binHz < 0.9 * lo || k * binHz > 1.1 * hiEff)
                outsideBand = std::max (outsideBand, reduction.at (c, k));

    juce::String s;
    // With no voiced column the divisor becomes 1 and the average reads 0 instead of dividing by
    // zero.
    s << "taken out: up to " << juce::String (peak, 1) << " dB, on average "
      << juce::String (voicedSum / std::max (1, voicedColumns), 1)
      << " dB at the strongest frequency while the voice sounds" << juce::newLine;
    // first is still -1 when nothing was reduced while the voice sounded, and the line is then
    // left out.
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
} // namespace

int runDemo (const ParsedOptions& options, std::ostream& out, std::ostream& err)
{
    const auto& folders = options.operands;
    if (folders.size() > 1)
        throw CliError ("demo takes at most one folder (see 'vexil --help')");
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (
        folders.isEmpty() ? juce::String ("vexil-demo") : folders[0]);
    if (dir.existsAsFile())
        throw CliError ((dir.getFullPathName() + " is a file, not a folder").toStdString());
    if (!dir.createDirectory())
        throw CliError (("cannot create " + dir.getFullPathName()).toStdString());

    const auto demo = makeDemoMaterial();
    const bool quiet = options.has (OptionId::quiet);
    const auto chosenPlot = options.file (OptionId::plot);
    // An empty File stands for no chosen plot; the picture then goes beside the audio files.
    const auto plotFile = chosenPlot != juce::File() ? chosenPlot : dir.getChildFile ("vexil-demo.png");

    VexilProcessor processor;
    const std::pair<const char*, float> settings[] = { { idOf (Param::amt), 9.0f },
                                                       { idOf (Param::thr), -50.0f },
                                                       { idOf (Param::lo), 200.0f },
                                                       { idOf (Param::hi), 8000.0f } };
    // These must be set before the render. The values for amount and band are repeated as text in
    // the plot's title below, so change both together.
    for (auto [id, value] : settings)
        setPlainValue (processor.apvts, id, value);

    writeAudioFile (dir.getChildFile ("music.wav"), demo.music, DemoMaterial::sampleRate, 24);
    writeAudioFile (dir.getChildFile ("voice.wav"), demo.voice, DemoMaterial::sampleRate, 24);

    const auto length = demo.music.getNumSamples();
    const double seconds = length / DemoMaterial::sampleRate;
    const int channels = demo.music.getNumChannels();
    // The voice gets two sources because loudestVoiceFrame goes over it before the render does;
    // with its own source, that pass leaves the render's one untouched.
    BufferSource music (demo.music), voice (demo.voice), voiceAlone (demo.voice);

    // What the ducking does for the voice and to the music, measured as the render does.
    IntelligibilityMeter intelligibility (DemoMaterial::sampleRate, length, channels,
                                          loudestVoiceFrame (voiceAlone, length, DemoMaterial::sampleRate,
                                                             [] (double) { throwIfInterrupted(); }));
    auto musicTapped = intelligibility.musicFrom (music);
    auto voiceTapped = intelligibility.voiceFrom (voice);
    LoudnessMeter musicLoudness (channels, DemoMaterial::sampleRate, LoudnessMeter::Measures::integratedOnly);
    // The original music is measured at once from its buffer, the ducked music during the render
    // through duckedMusic.
    musicLoudness.add (demo.music, 0, 0, length);
    MeasuredSink duckedMusic (intelligibility.ducked(), channels, DemoMaterial::sampleRate,
                              LoudnessMeter::Measures::integratedOnly);

    OutputFile ducked (dir.getChildFile ("music-ducked.wav"), DemoMaterial::sampleRate, channels, 24);
    // The bar appears only on a terminal, without --quiet, and for material longer than 5 s.
    ProgressBar bar (err, !quiet && seconds > 5.0 && isTerminal (err));
    RenderOptions rendering;
    rendering.mapColumns = plotColumns;
    rendering.aligned = &duckedMusic;
    // Also the place where an interruption takes effect: the exception passes out through
    // renderOffline, so commit is not reached.
    rendering.progress = [&bar] (double fraction)
    {
        throwIfInterrupted();
        bar.update (fraction);
    };
    const auto result = renderOffline (processor, musicTapped, voiceTapped, length, DemoMaterial::sampleRate,
                                       ducked, rendering);
    ducked.commit();
    // 1.0 is full scale, so a peak of 1.122 is reported as +1.0 dBFS. The warning is given even
    // with --quiet, which silences only the summary below.
    if (result.peak > 1.0f)
        err << "warning: the output peaks at +"
            << juce::String (juce::Decibels::gainToDecibels (result.peak), 1) << " dBFS and clips\n";

    const auto data =
        plotDataFor (processor, result, DemoMaterial::sampleRate, seconds,
                     "ZK Vexil demo: music ducked under a voice (amount 9 dB, band 200 to 8000 Hz)");
    writePlot (data, plotFile);

    if (!quiet)
    {
        out << "demo written to " << dir.getFullPathName() << ": music.wav, voice.wav, music-ducked.wav\n";
        out << "picture: " << plotFile.getFullPathName() << "\n";
        out << summarise (result.reduction, demo, seconds, data.bandLo, data.bandHi);
        // Ducked minus original loudness, so music that became quieter gives a negative number:
        // from -16 to -18 is -2.
        out << describeDucking (intelligibility.finish(),
                                duckedMusic.figures().integrated - musicLoudness.figures().integrated)
            << "\n";
    }
    return 0;
}
} // namespace vexil::cli
