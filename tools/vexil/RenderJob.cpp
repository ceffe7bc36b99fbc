/*
 * Turns one set of file names and the shared settings into a rendered file and, if asked, a
 * picture. The constructor checks the targets before it configures the processor or opens the
 * inputs. run then brings the sidechain to main's rate, renders, commits the audio and only
 * afterwards draws the picture, for which plotDataFor reads the band and amount back from the same
 * processor. The settings are held by reference and must outlive the job.
 */
#include "RenderJob.h"

#include "CliError.h"
#include "OutputFile.h"
#include "ParameterIds.h"
#include "Resampler.h"
#include "dsp/BandMask.h"

namespace vexil::cli
{
namespace
{
// Following links catches an output that is a link to an input. A target that does not exist yet
// can match by path only.
bool sameFile (const juce::File& a, const juce::File& b)
{
    return a == b || (a.exists() && b.exists() && a.getLinkedTarget() == b.getLinkedTarget());
}

// Refuses to write over an input, and over an existing file unless forced.
void checkTarget (const juce::File& target, const std::vector<juce::File>& inputs, bool force)
{
    // force is not consulted here, so --force never allows writing over an input.
    for (const auto& input : inputs)
        if (sameFile (target, input))
            throw CliError (
                ("output " + target.getFullPathName() + " is one of the inputs; choose another name")
                    .toStdString());
    if (target.exists() && !force)
        throw CliError ((target.getFullPathName() + " exists; add --force to overwrite it").toStdString());
    // An existing folder gets this far only with force; without it the test above has already
    // thrown.
    if (target.isDirectory())
        throw CliError ((target.getFullPathName() + " is a folder").toStdString());
}

// id must name a parameter of p's state, as the pointer is used untested.
float raw (VexilProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}
} // namespace

RenderJob::RenderJob (const JobFiles& jobFiles, const JobSettings& jobSettings)
    : files (jobFiles)
    , settings (jobSettings)
{
    // A copy, because the settings are shared and must not collect this job's own files.
    auto inputs = settings.otherInputs;
    inputs.push_back (files.main);
    inputs.push_back (files.sidechain);
    checkTarget (files.out, inputs, settings.force);
    if (files.plot != juce::File())
    {
        // Counting the audio output as an input keeps the picture from taking the same name, even
        // with force.
        inputs.push_back (files.out);
        checkTarget (files.plot, inputs, settings.force);
    }

    settings.configure (processor);
    main.emplace (files.main, "main");
    sidechain.emplace (files.sidechain, "sidechain");
}

juce::String RenderJob::run (const std::function<void (double)>& progress)
{
    const double rate = main->getSampleRate();
    std::optional<Resampler> resampled;
    // Points at the file itself or at the resampler, which is declared outside the branch so that
    // it lives through the render.
    SampleSource* sidechainAtRate = &*sidechain;
    if (!juce::exactlyEqual (sidechain->getSampleRate(), rate))
        sidechainAtRate =
            &resampled.emplace (*sidechain, sidechain->getLength(), sidechain->getSampleRate(), rate);

    OutputFile out (files.out, rate, main->getNumChannels(),
                    settings.asFloat ? 32 : main->getBitsPerSample());
    RenderOptions options;
    options.keepLatency = settings.keepLatency;
    options.mapColumns = files.plot != juce::File() ? plotColumns : 0;
    options.progress = progress;
    const auto result =
        renderOffline (processor, *main, *sidechainAtRate, main->getLength(), rate, out, options);
    // An exception from the render, one thrown by progress included, skips this, so an unfinished
    // output is never committed.
    out.commit();

    if (files.plot != juce::File())
        writePlot (plotDataFor (processor, result, rate, getSeconds(),
                                "ZK Vexil: " + files.main.getFileName() + " ducked under " +
                                    files.sidechain.getFileName()),
                   files.plot);

    // Full scale is 1.0 and still passes. A peak of 2.0 is reported as +6.0 dBFS, and the clipping
    // advice is left out for float output, which can hold such values.
    if (result.peak <= 1.0f)
        return {};
    return "the output peaks at +" + juce::String (juce::Decibels::gainToDecibels (result.peak), 1) +
           " dBFS" +
           (settings.asFloat ? "" : " and clips; lower '" + juce::String (ids::out) + "' or write --float");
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
    data.bandLo = raw (processor, ids::lo);
    data.bandHi = BandMask::effectiveUpperEdge (data.bandLo, raw (processor, ids::hi));
    // At least 1, so an amount of 0 dB still gives the picture a scale with some height.
    data.maxReductionDb = std::max (1.0f, raw (processor, ids::amt));
    data.title = title;
    return data;
}
} // namespace vexil::cli
