#pragma once

#include "TimeFrequencyMap.h"
#include "dsp/BandLimits.h"

#include <juce_graphics/juce_graphics.h>

namespace vexil::cli
{
constexpr int plotColumns = 1000; // time steps recorded for a picture's maps

struct PlotData
{
    TimeFrequencyMap input, output; // spectrograms, dB
    TimeFrequencyMap reduction;     // dB taken out per analysis bin
    double sampleRate = 48000.0;
    double seconds = 0.0;
    float bandLo = band::kLowestHz, bandHi = band::kHighestHz; // the band, with its effective upper edge
    float maxReductionDb = 6.0f;                               // top of the reduction colour scale
    juce::String title;
};

// Input and output spectrograms and the reduction over time and frequency,
// on a log-frequency axis with the band edges marked.
juce::Image drawPlot (const PlotData& data);

// Writes the plot as PNG through a temporary file.
void writePlot (const PlotData& data, const juce::File& png);
} // namespace vexil::cli
