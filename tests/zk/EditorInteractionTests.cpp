/*
 * Drives an editor by hand, calling its mouse handlers and timer callback directly, and checks
 * what changes in its meters, knobs, labels and buttons. Reduction, captions, enable conditions
 * and button states come from functions or variables that a tick looks up, so a test changes a
 * variable, calls timerCallback and then compares. State carries over between ticks: the shown
 * level decays, and enabling and repainting respond to changes. The order of calls within a test
 * therefore matters.
 */
#include "EditorRig.h"

#include "zk/Palette.h"

#include <gtest/gtest.h>

namespace
{
// Gives an editor one draggable meter that reads and writes value and notes the start and end of
// each gesture. The callbacks capture this, so the object must stay where it was built.
struct DragRig
{
    DragRig()
    {
        rig.editor->meters.push_back ({});
        auto& m = rig.editor->meters.back();
        m.value = [this] { return value; };
        m.minimum = -60.0f;
        m.maximum = 0.0f;
        m.setValue = [this] (float v) { value = v; };
        m.gesture = [this] (bool starting) { gestures.push_back (starting); };
        // Comes after the meter is added. An editor with one knob opens at 364 by 220, so 500 is a
        // real change of size and JUCE lays the editor out again, now with the meter.
        rig.editor->setSize (500, 220);
    }

    zk::Editor::Meter& meter() { return rig.editor->meters.back(); }

    EditorRig rig { { "gain" } };
    float value = -30.0f;
    std::vector<bool> gestures;
};

TEST (EditorInteraction, DraggingAMeterAroundItsHitRectangle)
{
    DragRig d;
    auto& e = *d.rig.editor;
    const auto b = d.meter().bounds;

    // The hit rectangle reaches 16 sideways and 8 upwards beyond the bar, so a press 20 above it
    // misses.
    e.mouseDown (mouseEventAt (e, { b.getX() - 16, b.getY() - 20 })); // above the hit rectangle
    EXPECT_TRUE (d.gestures.empty());
    EXPECT_EQ (e.dragMeter, -1);

    e.mouseDown (mouseEventAt (e, { b.getX() - 16, b.getY() - 8 })); // its top-left corner
    EXPECT_EQ (e.dragMeter, 0);
    EXPECT_FLOAT_EQ (d.value, 0.0f); // above the bar is the maximum
    // Positions beyond the bar are clamped, so 40 below the bottom gives the minimum. The middle
    // then gives -60 + 0.5 * 60 = -30.
    e.mouseDrag (mouseEventAt (e, { b.getX(), b.getBottom() + 40 }));
    EXPECT_FLOAT_EQ (d.value, -60.0f);
    e.mouseDrag (mouseEventAt (e, { b.getX(), b.getCentreY() }));
    EXPECT_FLOAT_EQ (d.value, -30.0f);
    e.mouseUp (mouseEventAt (e, { b.getX(), b.getCentreY() }));
    // The whole drag makes one pair, however many moves it has, and the press that missed added
    // nothing.
    EXPECT_EQ (d.gestures, (std::vector<bool> { true, false }));
    EXPECT_EQ (e.dragMeter, -1);

    // A JUCE rectangle does not contain its right edge, so 16 past the bar is the first miss.
    e.mouseDown (mouseEventAt (e, { b.getRight() + 16, b.getCentreY() })); // just outside on the right
    EXPECT_EQ (e.dragMeter, -1);

    // A flat bar divides by 1 rather than 0.
    d.meter().bounds = b.withHeight (0);
    // With no height, top and bottom coincide, so the distance from the bottom is 0 and 0 / 1
    // gives the minimum.
    e.mouseDown (mouseEventAt (e, { b.getX(), b.getY() }));
    EXPECT_FLOAT_EQ (d.value, -60.0f);
    e.mouseUp (mouseEventAt (e, { b.getX(), b.getY() }));

    // Without setValue the meter is only a display.
    d.meter().setValue = nullptr;
    d.meter().bounds = b;
    d.gestures.clear();
    e.mouseDown (mouseEventAt (e, b.getCentre()));
    EXPECT_TRUE (d.gestures.empty());
}

TEST (EditorInteraction, PressesUnlockDimmedKnobsAndSwitchOverridesOff)
{
    EditorRig rig ({ "?gain", "drive>mode" });
    auto& e = *rig.editor;
    auto& gain = rig.control ("gain");
    EXPECT_TRUE (gain.dimmed);
    EXPECT_FALSE (takesClicks (*gain.slider));

    // A dimmed slider lets clicks through, so the press goes to the editor, which finds the knob
    // by position. It unlocks the knob without moving its value.
    e.mouseDown (mouseEventAt (e, gain.slider->getBounds().getCentre()));
    EXPECT_FALSE (gain.dimmed);
    EXPECT_FLOAT_EQ (gain.slider->getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (gain.label.getAlpha(), 1.0f);
    EXPECT_TRUE (takesClicks (*gain.slider));
    EXPECT_FLOAT_EQ (rig.host.value ("gain"), 0.0f);

    rig.host.set ("mode", 1.0f);
    auto& drive = rig.control ("drive");
    GestureLog log (rig.host.parameter ("mode"));
    // On an overridden knob the press writes the override back to 0 as one gesture and leaves
    // drive at its default of 2.
    e.mouseDown (mouseEventAt (e, drive.slider->getBounds().getCentre()));
    EXPECT_EQ (log.events, (juce::StringArray { "begin", "value", "end" }));
    EXPECT_FLOAT_EQ (rig.host.value ("mode"), 0.0f);
    EXPECT_FLOAT_EQ (rig.host.value ("drive"), 2.0f);
    EXPECT_EQ (drive.button->getButtonText(), drive.slider->getTextFromValue (2.0));
}

TEST (EditorInteraction, GainReductionRisesAtOnceAndFallsByAFifth)
{
    ThisProgramsRig rig;
    auto& e = *rig.editor;
    rig.reduction = 6.0f;
    e.timerCallback();
    EXPECT_FLOAT_EQ (e.grLevel, 6.0f);
    rig.reduction = 0.0f;
    // Each tick keeps four fifths of the level: 6 * 0.8 = 4.8, then 3.84, then 3.072.
    for (float expected : { 4.8f, 3.84f, 3.072f })
    {
        e.timerCallback();
        EXPECT_NEAR (e.grLevel, expected, 1e-5f);
    }

    // Without a scale source a negative reduction is shown as 0. With one it keeps its sign, and
    // the level gets from 0 to -2 in a single tick.
    EditorRig negative ({});
    negative.reduction = -2.0f;
    negative.editor->timerCallback();
    EXPECT_FLOAT_EQ (negative.editor->grLevel, 0.0f);
    negative.editor->grScaleSource = [] { return 6.0f; };
    negative.editor->timerCallback();
    EXPECT_FLOAT_EQ (negative.editor->grLevel, -2.0f);
}

TEST (EditorInteraction, ThisProgramRepaintsTheMeterOnAChangeAndTheHeaderOnceAfterALatencyChange)
{
    ThisProgramsRig rig;
    auto& e = *rig.editor;
    // JUCE drops repaint requests for a hidden component, and a component is hidden until it is
    // made visible.
    e.setVisible (true);
    render (e); // records the latency on show
    // (808, 44, 82, 172) as JUCE keeps it: cut at the editor's right edge.
    const std::vector<juce::Rectangle<int>> meter { { 808, 44, 76, 172 } };
    {
        // The first tick repaints the meter even though the reduction is still 0.
        RepaintLog log (e);
        e.timerCallback();
        EXPECT_EQ (log.areas, meter);
        EXPECT_FALSE (log.everything);
    }
    {
        RepaintLog log (e);
        e.timerCallback(); // nothing changed
        EXPECT_TRUE (log.areas.empty());
        rig.reduction = 3.0f;
        e.timerCallback();
        EXPECT_EQ (log.areas, meter);
    }

    // Two causes meet in one tick: the level falls from 3 to 2.4, and the latency differs from the
    // one last drawn. The header's area must come first.
    rig.reduction = 0.0f;
    rig.host.setLatencySamples (64);
    {
        RepaintLog log (e);
        e.timerCallback();
        ASSERT_FALSE (log.areas.empty());
        EXPECT_EQ (log.areas.front(), juce::Rectangle<int> (0, 0, 884, 48));
    }
    // Drawing records the new latency, so the next tick asks for the meter alone, which falls from
    // 2.4 to 1.92.
    render (e);
    {
        RepaintLog log (e);
        e.timerCallback();
        EXPECT_EQ (log.areas.size(), 1u); // the meter still falls
    }

    // With an overlay display the whole editor is repainted instead.
    e.knobLevels.push_back ({ "amt", [] { return 0.5f; } });
    RepaintLog log (e);
    e.timerCallback();
    EXPECT_TRUE (log.everything);
}

TEST (EditorInteraction, LabelSourcesAndEnableConditions)
{
    EditorRig rig ({ "gain>mode", "mix" });
    auto& e = *rig.editor;
    juce::String caption = "Level";
    bool enabled = false;
    // Both functions refer to local variables, so no tick may run once those are gone.
    e.labelSources.push_back ({ "mix", [&] { return caption; } });
    e.enableWhens.push_back ({ "gain", [&] { return enabled; } });
    e.timerCallback();

    EXPECT_EQ (rig.control ("mix").label.getText(), "Level");
    auto& gain = rig.control ("gain");
    EXPECT_FALSE (gain.slider->isEnabled());
    EXPECT_FALSE (gain.button->isEnabled());
    EXPECT_NEAR (gain.slider->getAlpha(), 0.30f, 0.005f);
    EXPECT_NEAR (gain.label.getAlpha(), 0.45f, 0.005f);
    EXPECT_NEAR (gain.button->getAlpha(), 0.30f, 0.005f);

    // Applied only on a change: a knob enabled by someone else stays so.
    gain.slider->setEnabled (true);
    e.timerCallback();
    EXPECT_TRUE (gain.slider->isEnabled());

    enabled = true;
    caption = "Blend";
    e.timerCallback();
    EXPECT_EQ (rig.control ("mix").label.getText(), "Blend");
    EXPECT_TRUE (gain.button->isEnabled());
    EXPECT_FLOAT_EQ (gain.label.getAlpha(), 1.0f);
}

TEST (EditorInteraction, ButtonStatusTextAndBlink)
{
    EditorRig rig ({ "mode" });
    auto& e = *rig.editor;
    auto& button = *rig.control ("mode").button;
    // Saved before the first tick, because the alert overwrites both colours.
    const auto ownColour = button.findColour (juce::TextButton::buttonColourId);
    const auto ownTextOff = button.findColour (juce::TextButton::textColourOffId);
    juce::String status = "!";
    zk::Editor::ButtonStatus record;
    record.id = "mode";
    record.status = [&] { return status; };
    e.buttonStatuses.push_back (record);

    e.timerCallback();
    EXPECT_EQ (button.getButtonText(), "Off"); // a bare "!" alerts without new text
    // One hue and saturation at full and at 0.45 brightness. The test does not control which half
    // of the blink a tick falls in, so either is accepted.
    const auto bright = juce::Colour (0.08156028f, 0.7372549f, 1.0f, (juce::uint8) 255);
    const auto dim = juce::Colour (0.08156028f, 0.7372549f, 0.45f, (juce::uint8) 255);
    const auto blink = button.findColour (juce::TextButton::buttonColourId);
    EXPECT_TRUE (blink == bright || blink == dim);
    // On and off look alike during an alert, so it shows whichever state the button is in.
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), blink);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId),
               button.findColour (juce::TextButton::textColourOnId));

    // An empty status must hand the button back its own text and colours, or the last blink would
    // stay on it.
    status = "";
    e.timerCallback();
    EXPECT_EQ (button.getButtonText(), "Off");
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), ownColour);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), ownTextOff);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), zk::kCyan);

    status = "AUTO";
    e.timerCallback();
    EXPECT_EQ (button.getButtonText(), "AUTO");
}
} // namespace
