#pragma once

#include "InputFile.h"
#include "OfflineRenderer.h"
#include "Plot.h"
#include "VexilProcessor.h"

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
};

// One render from files to files, in constant memory whatever the length.
class RenderJob
{
public:
    // Checks the targets, sets the parameters and opens the inputs; throws
    // CliError for the first problem.
    RenderJob (const JobFiles& files, const JobSettings& settings);

    double getSeconds() const { return (double) main->getLength() / main->getSampleRate(); }

    // Renders and writes OUT (and the picture), then returns a warning for the
    // user or nothing. progress gets the fraction done and may throw to stop.
    juce::String run (const std::function<void (double)>& progress);

private:
    JobFiles files;
    const JobSettings& settings;
    VexilProcessor processor;
    std::optional<InputFile> main, sidechain;
};

// The picture of a finished render.
PlotData plotDataFor (VexilProcessor& processor, const RenderResult& result, double sampleRate,
                      double seconds, const juce::String& title);
} // namespace vexil::cli
