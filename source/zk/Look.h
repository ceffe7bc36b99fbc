#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zk
{
// The editor's look: flat and raised text buttons, the power button, combo boxes
// and rotary knobs. Everything is derived from the component being drawn, so one
// look can serve any number of controls. A button is drawn flat when its
// properties contain "zkFlat", and with a power symbol when they contain "zkPower".
class Look final : public juce::LookAndFeel_V4
{
public:
    Look();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};
} // namespace zk
