#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zk
{
// Shared by every surface the plug-in paints, so editor, graph and window match.
inline const juce::Colour kBg { 0xFF10131C };
inline const juce::Colour kPanel { 0xFF181D2A };
inline const juce::Colour kCyan { 0xFF19F0D8 };
inline const juce::Colour kCream { 0xFFF7ECD2 };
inline const juce::Colour kBlue { 0xFF3D8BFF };
inline const juce::Colour kOrange { 0xFFFF9F43 };

// Shades that more than one surface uses.
inline const juce::Colour kShadow =
    juce::Colours::black.withAlpha ((juce::uint8) 0x73);                      // under knobs, across meters
inline const juce::Colour kHairline = kCream.withAlpha ((juce::uint8) 0x0F);  // dividing and grid lines
inline const juce::Colour kCreamMark = kCream.withAlpha ((juce::uint8) 0x8C); // ticks and threshold arcs
inline const juce::Colour kCreamDim = kCream.withAlpha ((juce::uint8) 0x99);  // quiet text, level arcs
inline const juce::Colour kCreamText = kCream.withAlpha ((juce::uint8) 0xCC); // text on dark fills
} // namespace zk
