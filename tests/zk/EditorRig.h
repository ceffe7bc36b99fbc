#pragma once

#include "VexilProcessor.h"
#include "window/VexilWindow.h"
#include "zk/Editor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <stdexcept>
#include <vector>

// A processor whose parameters exercise every kind of cell the framework builds,
// which this plug-in's own list never does.
class ParameterHost final : public juce::AudioProcessor
{
public:
    ParameterHost()
        : state (*this, nullptr, "TEST", makeLayout())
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

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *state.getParameter (id); }
    float value (const juce::String& id) { return state.getRawParameterValue (id)->load(); }
    void set (const juce::String& id, float v)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (v));
    }

    juce::AudioProcessorValueTreeState state;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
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
        layout.add (std::make_unique<Choice> (juce::ParameterID { "hold", 1 }, "Hold",
                                              juce::StringArray { "On", "Off" }, 0));
        layout.add (std::make_unique<Choice> (juce::ParameterID { "speed", 1 }, "Speed",
                                              juce::StringArray { "Off", "Slow", "Fast" }, 0));
        layout.add (std::make_unique<Choice> (juce::ParameterID { "range", 1 }, "Range",
                                              juce::StringArray { "Low", "Mid", "High" }, 0));
        layout.add (std::make_unique<Choice> (juce::ParameterID { "curve", 1 }, "Curve",
                                              juce::StringArray { "A", "B", "C", "D" }, 0));
        return layout;
    }
};

inline zk::Editor::Control& requireControl (zk::Editor& editor, const juce::String& id)
{
    if (auto* c = editor.findControl (id))
        return *c;
    throw std::runtime_error ("no control " + id.toStdString());
}

// Owns an editor built from a control list over ParameterHost's parameters;
// the gain-reduction source reads `reduction`.
struct EditorRig
{
    explicit EditorRig (juce::StringArray list)
        : editor (std::make_unique<zk::Editor> (
              host, host.state, std::move (list), "Test", "GR", [this] { return reduction; }, 18.0f, nullptr,
              0, 0))
    {
    }

    zk::Editor::Control& control (const juce::String& id) { return requireControl (*editor, id); }

    ParameterHost host;
    float reduction = 0.0f;
    std::unique_ptr<zk::Editor> editor;
};

// This plug-in's own list over the real processor.
struct VexilEditorRig
{
    VexilEditorRig()
        : editor (std::make_unique<zk::Editor> (
              processor, processor.apvts, vexil::detail::controlList(), "Vexil", "Vexil",
              [this] { return reduction; }, 18.0f, nullptr, 0, 0))
    {
    }

    zk::Editor::Control& control (const juce::String& id) { return requireControl (*editor, id); }

    VexilProcessor processor;
    float reduction = 0.0f;
    std::unique_ptr<zk::Editor> editor;
};

// What a host sees of one parameter: gesture brackets and value changes, in order.
class GestureLog final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureLog (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~GestureLog() override { parameter.removeListener (this); }

    // "begin", "value", "end" entries in arrival order.
    juce::StringArray events;

private:
    void parameterValueChanged (int, float) override { events.add ("value"); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
};

// Collects the areas a component asks to repaint (it must be visible).
class RepaintLog
{
public:
    explicit RepaintLog (juce::Component& c)
        : component (c)
    {
        component.setCachedComponentImage (new Recorder (*this));
        everything = false; // installing it repaints
    }
    ~RepaintLog() { component.setCachedComponentImage (nullptr); }

    std::vector<juce::Rectangle<int>> areas;
    bool everything = false;

private:
    struct Recorder final : juce::CachedComponentImage
    {
        explicit Recorder (RepaintLog& l)
            : log (l)
        {
        }
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            log.everything = true;
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            log.areas.push_back (area);
            return false;
        }
        void releaseResources() override {}
        RepaintLog& log;
    };

    juce::Component& component;
};

inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<int> p)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             p.toFloat(),
             {},
             juce::MouseInputSource::defaultPressure,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             now,
             p.toFloat(),
             now,
             1,
             false };
}

inline bool takesClicks (const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self && children;
}

inline juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}
