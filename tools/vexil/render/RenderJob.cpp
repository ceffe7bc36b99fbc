/*
 * Carries out one render from files to files. The constructor refuses bad targets, sets up the
 * processor and opens the inputs, so most user errors surface before any audio is processed. The
 * run then chains readers, meters and resamplers in front of the offline renderer, and the
 * optional voice mix, a meter and the output file behind it, so that one pass yields audio and
 * figures together. With a loudness target that pass goes to a temporary file, and a second one
 * copies it with a single gain. The picture comes last.
 */
#include "RenderJob.h"

#include "ParameterTable.h"
#include "common/CliError.h"
#include "dsp/BandMask.h"
#include "render/audio/OutputFile.h"
#include "render/audio/Resampler.h"
#include "render/audio/VoiceMix.h"

namespace vexil::cli
{
namespace
{
// Paths that differ may still meet through a link, so link targets are compared too. That takes
// two existing files; one yet to be written can match by path only.
bool sameFile (const juce::File& a, const juce::File& b)
{
    return a == b || (a.exists() && b.exists() && a.getLinkedTarget() == b.getLinkedTarget());
}

// Refuses to write over an input, and over an existing file unless forced.
void checkTarget (const juce::File& target, const std::vector<juce::File>& inputs, bool force)
{
    // Comes before the force test, so --force cannot allow writing over an input.
    for (const auto& input : inputs)
        if (sameFile (target, input))
            throw CliError (
                ("output " + target.getFullPathName() + " is one of the inputs; choose another name")
                    .toStdString());
    if (target.exists() && !force)
        throw CliError ((target.getFullPathName() + " exists; add --force to overwrite it").toStdString());
    // Reached for an existing target only with force, which does not extend to folders.
    if (target.isDirectory())
        throw CliError ((target.getFullPathName() + " is a folder").toStdString());
}

float raw (VexilProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// The source at the given rate, through a resampler when it has another.
SampleSource& atRate (SampleSource& source, const InputFile& file, double rate,
                      std::optional<Resampler>& resampler)
{
    // The result refers either to the source itself or to the resampler inside the caller's
    // optional, so both must stay alive and unmoved while it is read.
    if (juce::exactlyEqual (file.getSampleRate(), rate))
        return source;
    return resampler.emplace (source, file.getLength(), file.getSampleRate(), rate);
}

juce::int64 lengthAtRate (const InputFile& file, double rate)
{
    // Rounds up so that a partial last sample is kept: 44101 samples at 44100 Hz become 48002 at
    // 48000 Hz, not 48001.
    return (juce::int64) std::ceil ((double) file.getLength() * rate / file.getSampleRate());
}

// Copies the first pass into its target times one gain, measuring what is written.
LoudnessFigures copyWithGain (const juce::File& firstPass, OutputFile& out, double gainDb,
                              const std::function<void (double)>& progress)
{
    InputFile in (firstPass, "rendered");
    MeasuredSink measured (out, in.getNumChannels(), in.getSampleRate());
    // The floor of -1000 replaces the default of -100 dB, at or below which the gain would become
    // zero.
    const auto gain = (float) juce::Decibels::decibelsToGain (gainDb, -1000.0);
    constexpr int blockSize = 8192;
    juce::AudioBuffer<float> block (in.getNumChannels(), blockSize);
    for (juce::int64 start = 0; start < in.getLength(); start += blockSize)
    {
        const auto n = (int) std::min ((juce::int64) blockSize, in.getLength() - start);
        in.read (block, 0, n);
        block.applyGain (0, n, gain);
        // Metered after the gain, so the figures describe the samples as passed to the file rather
        // than the first pass.
        measured.write (block, 0, n);
        if ((start / blockSize) % 16 == 0)
            progress ((double) start / (double) in.getLength());
    }
    return measured.figures();
}

juce::String clippingWarning (float peak, const JobSettings& settings)
{
    // Exactly full scale is still fine. A peak of 2.0 is reported as +6.0 dBFS; a float file can
    // hold it, so there only the level is mentioned, without advice on clipping.
    if (peak <= 1.0f)
        return {};
    const auto level =
        "the output peaks at +" + juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dBFS";
    if (settings.asFloat)
        return level;
    if (settings.mix)
        return level + " and clips; lower '" + juce::String (idOf (Param::out)) +
               "' or --voice-gain, set --loudness or write --float";
    return level + " and clips; lower '" + juce::String (idOf (Param::out)) + "' or write --float";
}
} // namespace

RenderJob::RenderJob (const JobFiles& jobFiles, const JobSettings& jobSettings)
    : files (jobFiles)
    , settings (jobSettings)
{
    // Targets are checked before the processor is configured or an input opened. The settings are
    // held by reference and must outlive the job.
    auto inputs = settings.otherInputs;
    inputs.push_back (files.main);
    inputs.push_back (files.sidechain);
    checkTarget (files.out, inputs, settings.force);
    if (files.plot != juce::File())
    {
        // The picture must not replace the render either. OUT usually does not exist yet, so equal
        // paths are what catches this.
        inputs.push_back (files.out);
        checkTarget (files.plot, inputs, settings.force);
    }

    settings.configure (processor);
    main.emplace (files.main, "main");
    sidechain.emplace (files.sidechain, "sidechain");
    outputLength = main->getLength();
    // A voice that outlasts main extends the mix: with main at 10 s and 48000 Hz and a voice of
    // 529200 samples at 44100 Hz, the output is 576000 samples, or 12 s.
    if (settings.mix)
        outputLength = std::max (outputLength, lengthAtRate (*sidechain, main->getSampleRate()));
}

JobResult RenderJob::run (const std::function<void (double)>& progress)
{
    const double rate = main->getSampleRate();
    const int channels = main->getNumChannels();
    // A mix or a target needs the full figures whatever the caller asked for; the steps below that
    // read them rely on this.
    const bool measure = settings.measure || settings.mix || settings.loudness.has_value();
    using Measures = LoudnessMeter::Measures;

    // MAIN's integrated loudness is always measured, for the music's change.
    MeasuredSource measuredMain (*main, rate, measure ? Measures::all : Measures::integratedOnly);
    std::optional<MeasuredSource> measuredSidechain;
    SampleSource* sidechainSource = &*sidechain;
    // The meter sits ahead of the resampler, so the sidechain is measured at its file's own rate.
    if (measure)
        sidechainSource = &measuredSidechain.emplace (*sidechain, sidechain->getSampleRate());
    std::optional<Resampler> resampled;
    auto& sidechainAtRate = atRate (*sidechainSource, *sidechain, rate, resampled);

    // With a target, the render goes to a float file first, which is then
    // copied into OUT through the one gain that its loudness asks for.
    std::optional<juce::TemporaryFile> firstPass;
    if (settings.loudness)
        emplaceTemporaryFile (firstPass, files.out.withFileExtension ("wav"));
    // The first pass is always 32 bits wide, so peaks above full scale survive until the gain
    // brings them down. Without a target, OUT keeps main's bit depth unless float was asked for.
    OutputFile out (firstPass ? firstPass->getFile() : files.out, rate, channels,
                    firstPass || settings.asFloat ? 32 : main->getBitsPerSample());

    // What is written is measured, so the voice joins before the meter.
    // Without the voice, that is the ducked music, whose loudness is always wanted.
    MeasuredSink measuredOutput (out, channels, rate, measure ? Measures::all : Measures::integratedOnly);
    // The output chain is built from its end: each new stage wraps the current sink and becomes
    // the one the renderer writes to.
    SampleSink* sink = &measuredOutput;

    // The voice for the mix is read once more, from its own start.
    std::optional<InputFile> voiceFile;
    std::optional<Resampler> voiceResampled;
    std::optional<VoiceMix> mix;
    if (settings.mix)
    {
        // A separate reader is needed because the render is reading the sidechain at the same
        // time, and ahead of the mix by the processor's latency.
        voiceFile.emplace (files.sidechain, "sidechain");
        auto& voice = atRate (*voiceFile, *voiceFile, rate, voiceResampled);
        sink = &mix.emplace (*sink, channels, voice,
                             juce::Decibels::decibelsToGain (settings.voiceGainDb, -1000.0f));
    }

    // Dropping ESTOI's silent frames needs the voice's loudest frame from the
    // start: a first pass reads the voice alone, as the render will, and keeps
    // nothing but that frame's energy; the measure itself then streams.
    constexpr double voiceShare = 0.1;
    // With a target, progress runs to 0.1 for the voice scan, to 0.8 for the render and to 1 for
    // the copy, so halfway through the render reads 0.45. Without one, the render takes the whole
    // rest and halfway reads 0.55.
    const double renderEnd = firstPass ? 0.8 : 1.0;
    double loudestFrame = 0.0;
    {
        // The scan has its own reader and resampler, gone at the end of this block, so the
        // render's sources are still at their start.
        InputFile voice (files.sidechain, "sidechain");
        std::optional<Resampler> voiceAtRate;
        loudestFrame = loudestVoiceFrame (atRate (voice, voice, rate, voiceAtRate), outputLength, rate,
                                          [&] (double fraction) { progress (fraction * voiceShare); });
    }
    IntelligibilityMeter intelligibility (rate, outputLength, channels, loudestFrame);
    // The taps wrap the metered sources, so one read by the renderer feeds the processor, the
    // loudness meters and the intelligibility measure alike.
    auto mainTapped = intelligibility.musicFrom (measuredMain);
    auto sidechainTapped = intelligibility.voiceFrom (sidechainAtRate);
    // The music after ducking, lined up, before the voice joins it; measured
    // here only when the output is a mix.
    std::optional<MeasuredSink> duckedMusic;
    if (mix)
        duckedMusic.emplace (intelligibility.ducked(), channels, rate, Measures::integratedOnly);

    RenderOptions options;
    options.keepLatency = settings.keepLatency;
    options.mapColumns = files.plot != juce::File() ? plotColumns : 0;
    // This path carries the ducked music without the voice, lined up with main even when OUT keeps
    // the latency, as a comparison with the original music requires.
    options.aligned = duckedMusic ? &*duckedMusic : &intelligibility.ducked();
    options.progress = [&] (double fraction) { progress (voiceShare + fraction * (renderEnd - voiceShare)); };
    const auto rendered =
        renderOffline (processor, mainTapped, sidechainTapped, outputLength, rate, *sink, options);
    // The first pass has to be complete before the copy below opens it for reading.
    out.commit();

    JobResult result;
    if (measure)
    {
        result.main = measuredMain.figures();
        result.sidechain = measuredSidechain->figures();
        result.output = measuredOutput.figures();
    }
    result.intelligibility = intelligibility.finish();
    // before a target's gain: the ducker's own change
    result.musicLoudnessChangeDb =
        (duckedMusic ? duckedMusic->figures() : measuredOutput.figures()).integrated -
        measuredMain.figures().integrated;

    if (settings.loudness)
    {
        // True when OUT will hold integer samples, for instance with a 24-bit main and no float
        // option.
        const bool integerSamples = !settings.asFloat && main->getBitsPerSample() < 32;
        try
        {
            result.gain = gainFor (*result.output, *settings.loudness, integerSamples);
        }
        catch (const CliError& e)
        {
            // The prefix tells the user which signal the message is about, since with a mix the
            // target applies to music and voice together.
            throw CliError (std::string ("the ") + (settings.mix ? "mix" : "output") + " " + e.what());
        }
        // OUT is opened only once a gain has been found, so a target that cannot be met leaves it
        // untouched. The figures from the first pass are then replaced by those after the gain.
        OutputFile normalised (files.out, rate, channels, settings.asFloat ? 32 : main->getBitsPerSample());
        result.output =
            copyWithGain (firstPass->getFile(), normalised, result.gain->gainDb,
                          [&] (double fraction) { progress (renderEnd + fraction * (1.0 - renderEnd)); });
        normalised.commit();
        progress (1.0);
        // A limited gain is a warning, not a failure: the file is written, only quieter than
        // asked.
        if (result.gain->shortfall > 0.0)
            result.warning = "the " + juce::String (settings.loudness->truePeakCeiling, 1) +
                             " dBTP ceiling holds the gain at " + juce::String (result.gain->gainDb, 1) +
                             " dB, " + juce::String (result.gain->shortfall, 1) + " LU short of " +
                             juce::String (settings.loudness->integrated, 1) + " LUFS";
    }
    else
    {
        // In a mix the voice joins behind the renderer, so the mix's own peak decides rather than
        // the renderer's.
        result.warning = clippingWarning (mix ? mix->getPeak() : rendered.peak, settings);
    }

    // The maps were recorded during the render, so the picture shows levels before a target's
    // gain.
    if (files.plot != juce::File())
        writePlot (plotDataFor (processor, rendered, rate, getSeconds(),
                                "ZK Vexil: " + files.main.getFileName() + " ducked under " +
                                    files.sidechain.getFileName()),
                   files.plot);
    return result;
}

PlotData plotDataFor (VexilProcessor& processor, const RenderResult& result, double sampleRate,
                      double seconds, const juce::String& title)
{
    PlotData data;
    data.input = result.input;
    data.output = result.output;
    data.reduction = result.reduction;
    data.sampleRate = sampleRate;
    data.seconds = seconds;
    // Parameters are read from the processor as they stand now, so it must still have the settings
    // of the render. The lower edge comes first because the effective upper edge depends on it.
    data.bandLo = raw (processor, idOf (Param::lo));
    data.bandHi = BandMask::effectiveUpperEdge (data.bandLo, raw (processor, idOf (Param::hi)));
    // Stays at 1 dB or more, even when the parameter is 0.
    data.maxReductionDb = std::max (1.0f, raw (processor, idOf (Param::amt)));
    data.title = title;
    return data;
}
} // namespace vexil::cli
