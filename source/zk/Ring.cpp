#include "zk/Ring.h"

#include "zk/Palette.h"

namespace zk
{
Ring::Ring (std::function<float()> valueSource, float fullScaleValue)
    : source (std::move (valueSource))
    , fullScale (fullScaleValue)
{
    // The knob under the ring must keep its mouse.
    setInterceptsMouseClicks (false, false);
}

void Ring::paint (juce::Graphics& g)
{
    if (level <= 0.0f)
        return;

    const auto area = getLocalBounds().toFloat().reduced (1.5f);
    const float radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;
    if (radius <= 0.0f)
        return;

    // Fills clockwise from 12 o'clock, thin enough to leave the knob's own arcs readable.
    juce::Path arc;
    arc.addCentredArc (area.getCentreX(), area.getCentreY(), radius, radius, 0.0f, 0.0f,
                       level * juce::MathConstants<float>::twoPi, true);
    g.setColour (kCyan.withAlpha ((juce::uint8) 0xB0));
    g.strokePath (arc, { 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}
} // namespace zk
