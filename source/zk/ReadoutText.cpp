/*
 * Turns latency and level numbers into short display strings.
 */
#include "zk/ReadoutText.h"

namespace zk
{
juce::String latencyText (int latencySamples, double sampleRate)
{
    if (latencySamples <= 0)
        return "ZERO LATENCY";

    // At 48000 Hz, 64 samples read as 1.3 ms and 512 as 11 ms; an unknown rate of 0 reads as 0.0
    // ms.
    const double ms = sampleRate > 0.0 ? latencySamples * 1000.0 / sampleRate : 0.0;
    return "LATENCY " + (ms < 10.0 ? juce::String (ms, 1) : juce::String (juce::roundToInt (ms))) + " ms";
}

juce::String decibelText (float decibels)
{
    return juce::String (decibels, 1) + " dB";
}
} // namespace zk
