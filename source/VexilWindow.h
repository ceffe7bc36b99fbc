#pragma once

#include "VexilGraph.h"
#include "VexilProcessor.h"
#include "zk/Editor.h"
#include "zk/Palette.h"

#include <memory>

namespace vexil::detail
{
// The framework's editor with this plug-in's controls, stacked above the band graph.
class VexilWindow final : public juce::AudioProcessorEditor
{
public:
    static constexpr int kGraphHeight = 230;

    VexilWindow (VexilProcessor& p, std::unique_ptr<zk::Editor> configured)
        : juce::AudioProcessorEditor (p)
        , editor (std::move (configured))
        , graph (p)
    {
        addAndMakeVisible (*editor);
        addAndMakeVisible (graph);
        setBounds (getX(), getY(), editor->getWidth(), editor->getHeight() + kGraphHeight);
    }

    ~VexilWindow() override = default;

    void paint (juce::Graphics& g) override { g.fillAll (zk::kBg); }

    void resized() override
    {
        editor->setBounds (0, 0, editor->getWidth(), editor->getHeight());
        graph.setBounds (0, editor->getHeight(), getWidth(), kGraphHeight);
    }

    std::unique_ptr<zk::Editor> editor;
    VexilGraph graph;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexilWindow)
};

// This plug-in's controls, in the framework's control-list mark-up.
inline juce::StringArray controlList()
{
    return { "!bypass", "amt", "thr", "att", "rel", "listen", "out" };
}

// The framework's editor configured for this plug-in: AUTO beside the release
// knob, an orange amount knob, meter ticks every 3 dB.
inline std::unique_ptr<zk::Editor> makeVexilEditor (VexilProcessor& p)
{
    auto editor = std::make_unique<zk::Editor> (p, p.apvts, controlList(), "Vexil", "Vexil",
                                                p.makeGainReductionGetter(), 18.0f, nullptr, 0, 0);

    editor->addMiniToggle ("rel", "relauto", "AUTO");

    if (auto* amount = editor->findControl ("amt"); amount != nullptr && amount->slider != nullptr)
    {
        amount->slider->setColour (juce::Slider::rotarySliderFillColourId, kOrange);
        amount->label.setColour (juce::Label::textColourId, kOrange);
        amount->slider->repaint();
    }

    editor->grTickStep = 3.0f;
    editor->grAlertSource = nullptr;

    return editor;
}

inline std::unique_ptr<VexilWindow> makeVexilWindow (VexilProcessor& p)
{
    return std::make_unique<VexilWindow> (p, makeVexilEditor (p));
}
} // namespace vexil::detail
