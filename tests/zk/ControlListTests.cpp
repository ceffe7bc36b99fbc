/*
 * Checks how the text entries of a control list turn into widgets, and how widgets and parameters
 * keep each other up to date. A test builds an editor on a small rig, changes a value through the
 * rig's host or calls a button's onClick, and reads the result back from the other side. Marks in
 * an entry steer the choice of widget, together with the choices its parameter has. Presses are
 * also checked as complete gestures, for which the log has to exist before the press it measures.
 */
#include "EditorRig.h"

#include "zk/Palette.h"

#include <gtest/gtest.h>

namespace
{
// A host needs begin before the value and end after it to take a press as one edit, so the order
// counts as well as the contents.
const juce::StringArray completeGesture { "begin", "value", "end" };

TEST (ControlList, EachEntryKindBuildsItsWidget)
{
    struct Case
    {
        const char* entry;
        const char* id;
        bool slider, combo, button;
        juce::Slider::SliderStyle style;
    };
    // Without a mark, mode with its two choices becomes a button, while speed and curve become
    // combos. A ~ turns speed into a button but leaves the four choices of curve in a combo, and =
    // gives a combo even for mode. A > adds a button to a knob, and the cell's id is then the part
    // before it.
    const Case cases[] = {
        { "gain", "gain", true, false, false, juce::Slider::RotaryHorizontalVerticalDrag },
        { "|gain", "gain", true, false, false, juce::Slider::LinearVertical },
        { "?gain", "gain", true, false, false, juce::Slider::RotaryHorizontalVerticalDrag },
        { "mode", "mode", false, false, true, {} },
        { "~mode", "mode", false, false, true, {} },
        { "=mode", "mode", false, true, false, {} },
        { "speed", "speed", false, true, false, {} },
        { "~speed", "speed", false, false, true, {} },
        { "curve", "curve", false, true, false, {} },
        { "~curve", "curve", false, true, false, {} },
        { "gain>mode", "gain", true, false, true, juce::Slider::RotaryHorizontalVerticalDrag },
        { "=|gain", "|gain", false, false, false, {} }, // only one mark is recognised
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        EditorRig rig ({ c.entry });
        auto& cell = *rig.editor->controls[0];
        EXPECT_EQ (cell.id, c.id);
        EXPECT_EQ (cell.slider != nullptr, c.slider);
        EXPECT_EQ (cell.combo != nullptr, c.combo);
        EXPECT_EQ (cell.button != nullptr, c.button);
        EXPECT_EQ (cell.sliderAttachment != nullptr, c.slider);
        EXPECT_EQ (cell.comboAttachment != nullptr, c.combo);
        // The style column counts for sliders alone; the other rows leave it at its default.
        if (c.slider)
        {
            EXPECT_EQ (cell.slider->getSliderStyle(), c.style);
            EXPECT_EQ (cell.slider->getParentComponent(), rig.editor.get());
        }
        // In the last case the id keeps the second mark and so matches no parameter, which leaves
        // no name to compare.
        if (auto* p = rig.editor->state.getParameter (cell.id))
        {
            EXPECT_EQ (cell.label.getText(), p->getName (64));
        }
    }
}

TEST (ControlList, KnobsAndCombosFollowTheirParameters)
{
    EditorRig rig ({ "gain", "curve", "|mix" });
    rig.host.set ("gain", 3.0f);
    EXPECT_DOUBLE_EQ (rig.control ("gain").slider->getValue(), 3.0);
    // The synchronous notification makes sure that the parameter has the value by the next line.
    rig.control ("gain").slider->setValue (-6.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.host.value ("gain"), -6.0f);

    auto& combo = *rig.control ("curve").combo;
    EXPECT_EQ (combo.getNumItems(), 4);
    EXPECT_EQ (combo.getItemText (3), "D");
    // Combo item ids start at 1, because JUCE keeps 0 for no selection, so choice index 2 is item
    // id 3.
    rig.host.set ("curve", 2.0f);
    EXPECT_EQ (combo.getSelectedId(), 3);

    EXPECT_EQ (rig.control ("mix").slider->findColour (juce::Slider::trackColourId), zk::kCyan);
    EXPECT_EQ (rig.control ("gain").slider->getTextBoxPosition(), juce::Slider::TextBoxBelow);
}

TEST (ControlList, TogglesWriteCompleteGestures)
{
    struct Case
    {
        const char* entry;
        const char* id;
        const char* text0;
        bool on0;
        const char* text1;
        bool on1;
    };
    // The ~ changes what lights the button, not its text or the value written: after one click
    // both rows hold 1 and read On, but the second is unlit.
    const Case cases[] = {
        { "mode", "mode", "Off", false, "On", true },
        { "~mode", "mode", "Off", true, "On", false }, // inverted: lit at choice 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        EditorRig rig ({ c.entry });
        auto& button = *rig.control (c.id).button;
        EXPECT_EQ (button.getButtonText(), c.text0);
        EXPECT_EQ (button.getToggleState(), c.on0);

        GestureLog log (rig.host.parameter (c.id));
        button.onClick();
        EXPECT_EQ (log.events, completeGesture);
        EXPECT_FLOAT_EQ (rig.host.value (c.id), 1.0f);
        EXPECT_EQ (button.getButtonText(), c.text1);
        EXPECT_EQ (button.getToggleState(), c.on1);

        // The second press goes back to choice 0, so a button with two choices alternates.
        button.onClick();
        EXPECT_FLOAT_EQ (rig.host.value (c.id), 0.0f);
    }
}

TEST (ControlList, PowerButtonBypassesThisProgram)
{
    ThisProgramsRig rig;
    auto& power = *rig.editor->powerButton;
    EXPECT_TRUE (power.getProperties().contains ("zkFlat"));
    EXPECT_TRUE (power.getProperties().contains ("zkPower"));
    EXPECT_EQ (power.findColour (juce::TextButton::buttonOnColourId), zk::kBlue);
    EXPECT_FALSE (power.getToggleState());

    auto& bypass = *rig.host.state.getParameter ("bypass");
    GestureLog log (bypass);
    power.onClick();
    // The button is lit while bypass is on, so a press takes it from unlit to lit and the
    // parameter past one half.
    EXPECT_EQ (log.events, completeGesture);
    EXPECT_GT (bypass.getValue(), 0.5f);
    EXPECT_TRUE (power.getToggleState());

    // The listen toggle shows the choice's name and edits listen only.
    auto& listen = *rig.control ("listen").button;
    EXPECT_EQ (listen.getButtonText(), "Off");
    listen.onClick();
    EXPECT_EQ (listen.getButtonText(), "On");
    EXPECT_GT (rig.host.state.getRawParameterValue ("listen")->load(), 0.5f);
}

TEST (ControlList, ThreeStateButtonsCycle)
{
    struct Case
    {
        const char* entry;
        const char* id;
        std::vector<int> cycle;
    };
    // With an Off choice, presses go from 0 to the last choice and then downwards: 0, 2, 1, 0.
    // Without one they go upwards and wrap round.
    const Case cases[] = {
        { "~speed", "speed", { 0, 2, 1, 0 } }, // has an "Off" choice
        { "~range", "range", { 0, 1, 2, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        EditorRig rig ({ c.entry });
        auto& button = *rig.control (c.id).button;
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&rig.host.parameter (c.id));
        // Starts at 1 because entry 0 is the index the parameter opens with. A new log for each
        // press keeps it to one gesture.
        for (size_t i = 1; i < c.cycle.size(); ++i)
        {
            GestureLog log (*choice);
            button.onClick();
            EXPECT_EQ (log.events, completeGesture);
            EXPECT_EQ (choice->getIndex(), c.cycle[i]);
            EXPECT_EQ (button.getButtonText(), choice->choices[c.cycle[i]]);
            // The light means "not Off", so a parameter without such a choice stays lit all round
            // its cycle.
            EXPECT_EQ (button.getToggleState(), choice->choices[c.cycle[i]] != "Off");
        }
    }

    EditorRig rig ({ "~speed" });
    auto& button = *rig.control ("speed").button;
    // Choices 1 and 2 both light the button, so the lit colour is what tells them apart.
    rig.host.set ("speed", 2.0f);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFFFF9F43));
    rig.host.set ("speed", 1.0f);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), zk::kCyan);
}

TEST (ControlList, ResetButtonRestoresDefaults)
{
    // The caption ends at the colon, and the ids follow, separated by commas with optional spaces.
    // An id without a parameter is passed over, and an entry without a colon makes a button that
    // resets nothing.
    EditorRig rig ({ "*Reset:gain, drive,missing", "*Nothing" });
    auto& reset = *rig.editor->controls[0];
    EXPECT_TRUE (reset.id.isEmpty());
    EXPECT_FALSE (reset.label.isVisible());
    EXPECT_EQ (reset.button->getButtonText(), "Reset");
    EXPECT_EQ (rig.editor->controls[1]->button->getButtonText(), "Nothing");

    rig.host.set ("gain", 5.0f);
    rig.host.set ("drive", 7.0f);
    // Pressed while gain is away from its default, so that an unwanted reset would show.
    rig.editor->controls[1]->button->onClick();
    EXPECT_FLOAT_EQ (rig.host.value ("gain"), 5.0f);

    GestureLog log (rig.host.parameter ("drive"));
    reset.button->onClick();
    // The defaults are 0 for gain and 2 for drive, so a reset to plain zero would fail on drive.
    EXPECT_FLOAT_EQ (rig.host.value ("gain"), 0.0f);
    EXPECT_FLOAT_EQ (rig.host.value ("drive"), 2.0f);
    EXPECT_EQ (log.events, completeGesture);
}

TEST (ControlList, OverrideButtonRefreshRule)
{
    // In each entry the button belongs to the parameter after the >. While that is off, the button
    // stands in for the knob's text box; while it is on, the button shows the on-text, and the
    // knob is faded and lets clicks through.
    EditorRig rig ({ "gain>mode", "drive>mute", "mix>hold" });
    auto& gain = rig.control ("gain");
    EXPECT_TRUE (gain.hasSuffixButton);
    EXPECT_EQ (gain.suffixParameter, &rig.host.parameter ("mode"));
    EXPECT_EQ (gain.slider->getTextBoxPosition(), juce::Slider::NoTextBox);

    // Off: the button follows the knob's value text.
    EXPECT_EQ (gain.button->getButtonText(), gain.slider->getTextFromValue (0.0));
    gain.slider->setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (gain.button->getButtonText(), gain.slider->getTextFromValue (4.0));
    EXPECT_FALSE (gain.button->getToggleState());

    GestureLog log (rig.host.parameter ("mode"));
    gain.button->onClick();
    EXPECT_EQ (log.events, completeGesture);
    EXPECT_EQ (gain.button->getButtonText(), "ON");
    EXPECT_TRUE (gain.button->getToggleState());
    // JUCE keeps alpha in 8 bits, so 0.35 comes back as a multiple of 1/255; the tolerance is a
    // little over one such step of 0.0039.
    EXPECT_NEAR (gain.slider->getAlpha(), 0.35f, 0.005f);
    EXPECT_FALSE (takesClicks (*gain.slider));

    // A change that comes from the host must undo the fade, just as a press on the button would.
    rig.host.set ("mode", 0.0f);
    EXPECT_FLOAT_EQ (gain.slider->getAlpha(), 1.0f);
    EXPECT_TRUE (takesClicks (*gain.slider));

    rig.host.set ("mute", 1.0f);
    EXPECT_EQ (rig.control ("drive").button->getButtonText(), "BYPASS");
    EXPECT_EQ (rig.control ("drive").button->findColour (juce::TextButton::buttonOnColourId), zk::kBlue);

    // An on-text of "OFF" gets a muted colour.
    auto& mix = rig.control ("mix");
    // The colour is already in place while hold is off, before the text appears.
    EXPECT_EQ (mix.button->findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFF3A4050));
    rig.host.set ("hold", 1.0f);
    EXPECT_EQ (mix.button->getButtonText(), "OFF");
}

TEST (ControlList, MiniToggleEditsItsOwnParameter)
{
    ThisProgramsRig rig;
    // The first id names the control the toggle belongs to, the second the parameter it edits.
    rig.editor->addMiniToggle ("rel", "relauto", "AUTO");
    // The call to at() throws if the toggle was not added, rather than reading past the end.
    auto& auto_ = *rig.editor->minis.at (0).button;
    auto& relauto = *rig.host.state.getParameter ("relauto");
    // Kept to show that switching the toggle off leaves the knob's own value alone.
    const float release = rig.host.state.getRawParameterValue ("rel")->load();
    EXPECT_TRUE (auto_.getToggleState()); // relauto defaults to on
    EXPECT_EQ (auto_.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFFFF9F43));

    GestureLog log (relauto);
    auto_.onClick();
    EXPECT_EQ (log.events, completeGesture);
    EXPECT_FALSE (auto_.getToggleState());
    EXPECT_LT (relauto.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (rig.host.state.getRawParameterValue ("rel")->load(), release);
}
} // namespace
