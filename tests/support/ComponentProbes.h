#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Probes for components under test, shared by the framework's and the window's
// tests: gestures a host would see, repaint requests, synthetic mouse events
// and offscreen pictures.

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
