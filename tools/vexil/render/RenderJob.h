#pragma once

#include "OfflineRenderer.h"
#include "VexilProcessor.h"
#include "render/audio/InputFile.h"
#include "render/audio/IntelligibilityMeter.h"
#include "render/audio/LoudnessTarget.h"
#include "render/plot/Plot.h"

#include <optional>

namespace vexil::cli
{
// The files of one render.
struct JobFiles
{
    juce::File main, sidechain, out;
    juce::File plot; // a picture of the render as well, unless empty
};

// What every job of one command shares.
struct JobSettings
{
    std::function<void (VexilProcessor&)> configure; // sets the parameters; may throw CliError
    std::vector<juce::File> otherInputs;             // read by every job, so never written over
    bool keepLatency = false, asFloat = false, force = false;
    bool mix = false;                       // write the ducked main with the sidechain added
    float voiceGainDb = 0.0f;               // the sidechain's level in the mix
    std::optional<LoudnessTarget> loudness; // one gain for the whole output, to land on it
    bool measure = false; // measure the inputs and the output in full (always with mix or loudness)
};

// What a finished job found and did.
struct JobResult
{
    juce::String warning;                                   // for the user, or empty
    std::optional<LoudnessFigures> main, sidechain, output; // when measured
    std::optional<StaticGain> gain;                         // with a loudness target
    // What the ducking did, always measured: the voice's ESTOI over the music
    // and over the ducked music, and the ducked music's integrated loudness
    // minus main's, before the mix and before a target's gain (the ducker's
    // own change). Not finite where unmeasurable: a silent voice, a silent music.
    Intelligibility intelligibility { std::nan (""), std::nan ("") };
    double musicLoudnessChangeDb = std::nan ("");
};

// One render from files to files, in constant memory whatever the length.
class RenderJob
{
public:
    // Checks the targets, sets the parameters and opens the inputs; throws
    // CliError for the first problem.
    RenderJob (const JobFiles& files, const JobSettings& settings);

    // How long OUT is: MAIN's length, or the voice's where a mix runs longer.
    double getSeconds() const { return (double) outputLength / main->getSampleRate(); }

    // Renders and writes OUT (and the picture). progress gets the fraction
    // done and may throw to stop.
    JobResult run (const std::function<void (double)>& progress);

private:
    JobFiles files;
    const JobSettings& settings;
    VexilProcessor processor;
    std::optional<InputFile> main, sidechain;
    juce::int64 outputLength = 0;
};

// The picture of a finished render.
PlotData plotDataFor (VexilProcessor& processor, const RenderResult& result, double sampleRate,
                      double seconds, const juce::String& title);
} // namespace vexil::cli
