#pragma once

#include "render/audio/SampleStreams.h"
#include "render/plot/TimeFrequencyMap.h"

#include <functional>

class VexilProcessor;

namespace vexil::cli
{
struct RenderOptions
{
    bool keepLatency = false; // write the host-like, delayed output
    int blockSize = 512;
    int mapColumns = 0; // > 0: record spectrograms and the reduction over time for a plot
    // Gets the output lined up with main as well, whatever keepLatency says
    // (with it, the tail is not flushed, so this ends the latency short).
    SampleSink* aligned = nullptr;
    // Fraction done, called now and then; may throw to stop the render.
    std::function<void (double)> progress;
};

struct RenderResult
{
    TimeFrequencyMap input, output; // spectrograms, dB
    TimeFrequencyMap reduction;     // dB taken out per analysis bin, the most in each column
    float peak = 0.0f;              // of the output
    int latency = 0;
};

// Runs the processor (parameters already set) over length samples of main
// with sidechain, which must be at the same rate and is silent past its end,
// and writes as many samples to out, block by block. The output lines up
// sample for sample with main unless keepLatency is set.
RenderResult renderOffline (VexilProcessor& processor, SampleSource& main, SampleSource& sidechain,
                            juce::int64 length, double sampleRate, SampleSink& out,
                            const RenderOptions& options);
} // namespace vexil::cli
