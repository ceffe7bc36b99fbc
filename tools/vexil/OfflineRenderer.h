#pragma once

#include "TimeFrequencyMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

class VexilProcessor;

namespace vexil::cli
{
struct RenderOptions
{
    bool keepLatency = false; // write the host-like, delayed output
    int blockSize = 512;
    int mapColumns = 0;                    // > 0: record the reduction over time for a plot
    std::function<void (double)> progress; // fraction done, called now and then
};

struct RenderResult
{
    juce::AudioBuffer<float> output;
    TimeFrequencyMap reduction; // dB taken out per analysis bin, the most in each column
    int latency = 0;
};

// Runs the processor (parameters already set) over main with sidechain, which
// must be at the same rate; a shorter sidechain is silent past its end. The
// output lines up sample for sample with main unless keepLatency is set.
RenderResult renderOffline (VexilProcessor& processor, const juce::AudioBuffer<float>& main,
                            const juce::AudioBuffer<float>& sidechain, double sampleRate,
                            const RenderOptions& options);
} // namespace vexil::cli
