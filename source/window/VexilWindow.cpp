/*
 * Stacks the configured framework editor above the band graph in one window whose size comes from
 * that editor. makeVexilWindow builds and configures the editor first, then hands its ownership to
 * the window, whose constructor reads the editor's width and height. Later layout only positions
 * the editor and never resizes it.
 */
#include "VexilWindow.h"

#include "ParameterTable.h"
#include "VexilProcessor.h"
#include "zk/Palette.h"

#include <BinaryData.h>

namespace vexil::detail
{
VexilWindow::VexilWindow (VexilProcessor& p, std::unique_ptr<zk::Editor> configured)
    : juce::AudioProcessorEditor (p)
    , editor (std::move (configured))
    , graph (p)
{
    addAndMakeVisible (*editor);
    addAndMakeVisible (graph);
    // Comes after both children are added, since a change of size runs resized(), which places
    // them. The six cells make the editor 884 by 220, so the window becomes 884 by 450.
    setBounds (getX(), getY(), editor->getWidth(), editor->getHeight() + kGraphHeight);
}

VexilWindow::~VexilWindow() = default;

void VexilWindow::paint (juce::Graphics& g)
{
    g.fillAll (zk::kBg);
}

void VexilWindow::resized()
{
    editor->setBounds (0, 0, editor->getWidth(), editor->getHeight());
    graph.setBounds (0, editor->getHeight(), getWidth(), kGraphHeight);
}

juce::StringArray controlList()
{
    // The bypass entry takes no column, so the other six ids fill one row.
    return { juce::String ("!") + idOf (Param::bypass),
             idOf (Param::amt),
             idOf (Param::thr),
             idOf (Param::att),
             idOf (Param::rel),
             idOf (Param::listen),
             idOf (Param::out) };
}

juce::Image logo()
{
    return juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize);
}

std::unique_ptr<zk::Editor> makeVexilEditor (VexilProcessor& p)
{
    auto editor = std::make_unique<zk::Editor> (p, p.apvts, controlList(), "Vexil", "Vexil",
                                                p.makeGainReductionGetter(), 18.0f, nullptr, 0, 0);
    editor->setLogo (logo());

    editor->addMiniToggle (idOf (Param::rel), idOf (Param::relAuto), "AUTO");

    // The cell is missing if the list lacks the id, and its slider if the parameter does not
    // exist.
    if (auto* amount = editor->findControl (idOf (Param::amt));
        amount != nullptr && amount->slider != nullptr)
    {
        amount->slider->setColour (juce::Slider::rotarySliderFillColourId, zk::kOrange);
        amount->label.setColour (juce::Label::textColourId, zk::kOrange);
        amount->slider->repaint();
    }

    editor->grTickStep = 3.0f;
    editor->grAlertSource = nullptr;

    return editor;
}

std::unique_ptr<VexilWindow> makeVexilWindow (VexilProcessor& p)
{
    return std::make_unique<VexilWindow> (p, makeVexilEditor (p));
}
} // namespace vexil::detail
