#pragma once

#include "VexilGraph.h"
#include "zk/Editor.h"

#include <memory>

class VexilProcessor;

namespace vexil::detail
{
// The framework's editor with this plug-in's controls, stacked above the band graph.
class VexilWindow final : public juce::AudioProcessorEditor
{
public:
    static constexpr int kGraphHeight = 230;

    VexilWindow (VexilProcessor& p, std::unique_ptr<zk::Editor> configured);
    ~VexilWindow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::unique_ptr<zk::Editor> editor;
    VexilGraph graph;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexilWindow)
};

// This plug-in's controls, in the framework's control-list mark-up.
juce::StringArray controlList();

// This plug-in's logo, for the framework's header.
juce::Image logo();

// The framework's editor configured for this plug-in: AUTO beside the release
// knob, an orange amount knob, meter ticks every 3 dB.
std::unique_ptr<zk::Editor> makeVexilEditor (VexilProcessor& p);

std::unique_ptr<VexilWindow> makeVexilWindow (VexilProcessor& p);
} // namespace vexil::detail
