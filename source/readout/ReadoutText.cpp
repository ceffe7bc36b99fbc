/*
 * Turns latency and level values into display strings, with every fractional number going through
 * one locale-independent formatter.
 */
#include "readout/ReadoutText.h"

#include <charconv>

namespace readout
{
juce::String fixedText (double value, int decimals)
{
    // std::to_chars never consults a locale, unlike printf and iostreams.
    char buffer[64];
    const auto result =
        std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
    // std::to_chars writes no terminating null, so the length comes from its end pointer; a number
    // too long for the buffer gives an empty string.
    return result.ec == std::errc() ? juce::String (buffer, (size_t) (result.ptr - buffer)) : juce::String();
}

juce::String latencyText (int latencySamples, double sampleRate)
{
    if (latencySamples <= 0)
        return "ZERO LATENCY";

    const double ms = sampleRate > 0.0 ? latencySamples * 1000.0 / sampleRate : 0.0;
    return "LATENCY " + (ms < 10.0 ? fixedText (ms, 1) : juce::String (juce::roundToInt (ms))) + " ms";
}

juce::String decibelText (float decibels)
{
    return fixedText (decibels, 1) + " dB";
}
} // namespace readout
