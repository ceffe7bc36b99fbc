#pragma once

#include <juce_core/juce_core.h>

namespace readout
{
// A number with exactly that many decimals and a full stop as the decimal
// separator whatever the C or C++ locale of the host: "1.50", "-3.0", "150".
juce::String fixedText (double value, int decimals);

// Header read-out of the processor's latency: "ZERO LATENCY", "LATENCY 2.9 ms",
// "LATENCY 12 ms" (one decimal below 10 ms, whole milliseconds above).
juce::String latencyText (int latencySamples, double sampleRate);

// A level with one decimal, "-3.0 dB"; a negated zero keeps its sign, "-0.0 dB".
juce::String decibelText (float decibels);
} // namespace readout
