#pragma once

#include "zk/Editor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zk
{
// One wavy bundle of strands from start to end that swells in the middle.
struct Ribbon
{
    juce::Point<float> start, end;
    float amplitude = 0.0f, frequency = 0.0f, phase = 0.0f;
    int strands = 2;
    float spread = 0.0f, intensity = 1.0f;

    // Point of strand j at t in [0, 1].
    juce::Point<float> strandPoint (int j, float t) const noexcept;
};

// Glows and two neon ribbons behind an editor, rendered once per size into an
// image at twice the resolution because the ribbons are far too costly to draw
// on every 33 ms repaint.
class NeonBackdrop final
{
public:
    NeonBackdrop (const Editor& editor, bool opaque);

    void paint (juce::Graphics& g, juce::Rectangle<int> area);

    // The rendered picture, 2w × 2h, or null before the first paint.
    juce::Image cache;

private:
    void render (juce::Rectangle<float> area);

    const Editor& editor;
    const bool opaque;
};

// Whether the environment asks for the backdrop; only the variable's presence counts.
bool neonRequested();
} // namespace zk
