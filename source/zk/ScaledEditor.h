#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zk
{
// The user's remembered window scale, shared by every instance; creates nothing.
juce::File uiScaleFile();

// What the host receives: the plug-in's window drawn at 100, 85 or 75 % below a
// strip with a button that cycles the factor and remembers it in uiScaleFile().
class ScaledEditor final : public juce::AudioProcessorEditor
{
public:
    // Takes ownership of inner, also when construction throws.
    ScaledEditor (juce::AudioProcessor& owner, juce::AudioProcessorEditor* inner);
    ~ScaledEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    // Brings the inner window's transform, the button text and this size in line with scale.
    void apply();

    static constexpr int kStrip = 26;

    std::unique_ptr<juce::AudioProcessorEditor> inner;
    juce::TextButton sizeButton;
    float scale = 1.0f;

    // Shows the controls' tooltips; a child, so it stays inside the host's window.
    juce::TooltipWindow tooltips { this };

private:
    ScaledEditor (juce::AudioProcessor& owner, std::unique_ptr<juce::AudioProcessorEditor> owned);
    void cycle();

    bool applying = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaledEditor)
};
} // namespace zk
