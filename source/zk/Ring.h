#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zk
{
// An arc drawn around a knob showing a computed value; the editor places it
// around its knob and refreshes level from source on every tick.
class Ring final : public juce::Component
{
public:
    Ring (std::function<float()> valueSource, float fullScaleValue);

    void paint (juce::Graphics& g) override;

    std::function<float()> source;
    float fullScale = 1.0f;
    float level = 0.0f; // displayed fraction of full scale, 0..1
};
} // namespace zk
