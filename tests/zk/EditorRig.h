/*
 * Builds an editor for tests over a bare processor whose parameters come from a layout function. A
 * control list names the cells by parameter id, so list and layout have to agree; EditorRig pairs
 * a caller's list with everyKindOfCell() by default, and ThisProgramsRig fixes both. The rig holds
 * the processor, the reduction value and the editor in that order, because the editor refers to
 * the other two. Tests reach cells through control(), which throws for an unknown id.
 */
#pragma once

#include "ComponentProbes.h"
#include "zk/Editor.h"

#include <BinaryData.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <stdexcept>
#include <vector>

// A processor that only holds the parameters it is given.
class ParameterHost final : public juce::AudioProcessor
{
public:
    explicit ParameterHost (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state (*this, nullptr, "TEST", std::move (layout))
    {
    }

    const juce::String getName() const override { return "host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // The id must be in the layout: getParameter() returns null for others, and the result is
    // dereferenced at once. The same holds for value(), which reads in the parameter's own units,
    // or the index for a choice.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *state.getParameter (id); }
    float value (const juce::String& id) { return state.getRawParameterValue (id)->load(); }
    // Takes a value in the parameter's own units and converts it, because the host call expects 0
    // to 1. For gain, running from -12 to 12, 6 becomes (6 + 12) / 24 = 0.75.
    void set (const juce::String& id, float v)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (v));
    }

    juce::AudioProcessorValueTreeState state;
};

// Parameters of every kind of cell the framework builds, which this plug-in's own
// list never does.
inline juce::AudioProcessorValueTreeState::ParameterLayout everyKindOfCell()
{
    using Float = juce::AudioParameterFloat;
    using Choice = juce::AudioParameterChoice;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<Float> (juce::ParameterID { "gain", 1 }, "Gain",
                                         juce::NormalisableRange<float> (-12.0f, 12.0f, 0.1f), 0.0f));
    layout.add (std::make_unique<Float> (juce::ParameterID { "drive", 1 }, "Drive",
                                         juce::NormalisableRange<float> (0.0f, 10.0f, 0.1f), 2.0f));
    layout.add (std::make_unique<Float> (juce::ParameterID { "mix", 1 }, "Mix",
                                         juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 50.0f));
    layout.add (std::make_unique<Choice> (juce::ParameterID { "mode", 1 }, "Mode",
                                          juce::StringArray { "Off", "On" }, 0));
    layout.add (std::make_unique<Choice> (juce::ParameterID { "mute", 1 }, "Mute",
                                          juce::StringArray { "Active", "Bypass" }, 0));
    // Which index means on depends on the order of the choices: 0 here, but 1 for mode.
    layout.add (std::make_unique<Choice> (juce::ParameterID { "hold", 1 }, "Hold",
                                          juce::StringArray { "On", "Off" }, 0));
    layout.add (std::make_unique<Choice> (juce::ParameterID { "speed", 1 }, "Speed",
                                          juce::StringArray { "Off", "Slow", "Fast" }, 0));
    layout.add (std::make_unique<Choice> (juce::ParameterID { "range", 1 }, "Range",
                                          juce::StringArray { "Low", "Mid", "High" }, 0));
    // With four choices the editor shows a combo box, where the two of mode give a button.
    layout.add (std::make_unique<Choice> (juce::ParameterID { "curve", 1 }, "Curve",
                                          juce::StringArray { "A", "B", "C", "D" }, 0));
    return layout;
}

// This plug-in's control list, and parameters with its names, kinds and defaults:
// the framework's own cases for the list it ships with, without the plug-in.
inline juce::StringArray thisProgramsList()
{
    // The leading "!" makes bypass the power button instead of a grid cell; the other six fill the
    // columns from left to right in this order. relauto is absent, so its parameter has no cell,
    // and a test can add a mini toggle for it.
    return { "!bypass", "amt", "thr", "att", "rel", "listen", "out" };
}

inline juce::AudioProcessorValueTreeState::ParameterLayout thisProgramsKinds()
{
    using Float = juce::AudioParameterFloat;
    using Choice = juce::AudioParameterChoice;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const auto knob = [&layout] (const char* id, const char* name, float start, float end, float initial)
    {
        layout.add (std::make_unique<Float> (juce::ParameterID { id, 1 }, name,
                                             juce::NormalisableRange<float> (start, end, 0.1f), initial));
    };
    // initial is an index into choices, so 1 for relauto means On and 0 for bypass means Active.
    const auto onOff = [&layout] (const char* id, const char* name, juce::StringArray choices, int initial) {
        layout.add (std::make_unique<Choice> (juce::ParameterID { id, 1 }, name, choices, initial));
    };

    onOff ("bypass", "Bypass", { "Active", "Bypass" }, 0);
    knob ("amt", "Amount", 0.0f, 18.0f, 6.0f);
    knob ("thr", "Threshold", -80.0f, -20.0f, -50.0f);
    knob ("att", "Attack", 1.0f, 100.0f, 10.0f);
    knob ("rel", "Release", 20.0f, 1000.0f, 150.0f);
    onOff ("relauto", "Release Auto", { "Off", "On" }, 1);
    onOff ("listen", "Listen", { "Off", "On" }, 0);
    knob ("out", "Output", -12.0f, 12.0f, 0.0f);
    return layout;
}

// Turns a missing control into an exception that names the id, which fails the test with a clear
// message instead of a null dereference. The reference points into the editor and must not outlive
// it.
inline zk::Editor::Control& requireControl (zk::Editor& editor, const juce::String& id)
{
    if (auto* c = editor.findControl (id))
        return *c;
    throw std::runtime_error ("no control " + id.toStdString());
}

// Owns an editor built from a control list over the host's parameters (every kind
// of cell unless given others), showing this program's logo as the plug-in's does;
// the gain-reduction source reads `reduction`.
struct EditorRig
{
    // The source lambda captures this and reads reduction at call time, so a test can change the
    // value after construction. 18 is the meter's full scale in decibels.
    explicit EditorRig (juce::StringArray list,
                        juce::AudioProcessorValueTreeState::ParameterLayout layout = everyKindOfCell())
        : host (std::move (layout))
        , editor (std::make_unique<zk::Editor> (
              host, host.state, std::move (list), "Test", "GR", [this] { return reduction; }, 18.0f, nullptr,
              0, 0))
    {
        editor->setLogo (juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize));
    }

    zk::Editor::Control& control (const juce::String& id) { return requireControl (*editor, id); }

    // Declared first so that it is destroyed last: the editor refers to the processor and its
    // state for as long as it lives.
    ParameterHost host;
    // Initialised ahead of the editor, so a read during the editor's construction already finds 0.
    float reduction = 0.0f;
    std::unique_ptr<zk::Editor> editor;
};

// This plug-in's list, as its window builds the editor.
struct ThisProgramsRig : EditorRig
{
    ThisProgramsRig()
        : EditorRig (thisProgramsList(), thisProgramsKinds())
    {
    }
};
