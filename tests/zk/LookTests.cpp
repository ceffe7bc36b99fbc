/*
 * Draws components through zk::Look into images and compares chosen pixels with the palette or
 * with another state of the same component. Except for the first test, which reads registered
 * colours, each test builds a look and a component, renders it through the shared helper, changes
 * one thing and renders again. The probed coordinates follow from the component's size, so a
 * change of size needs new coordinates. The look is declared before the component and so outlives
 * it.
 */
#include "zk/Look.h"
#include "zk/Palette.h"

#include <gtest/gtest.h>

namespace
{
// The snapshot is taken at scale 1, so image pixels match component coordinates. Taking the look
// off again leaves the component without a pointer to it between renders.
juce::Image renderWith (zk::Look& look, juce::Component& c)
{
    c.setLookAndFeel (&look);
    auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    c.setLookAndFeel (nullptr);
    return image;
}

TEST (Look, RegistersThePaletteColours)
{
    zk::Look look;
    // The cast picks the 8-bit overload of withAlpha, since a plain int fits the float one equally
    // well. 0x80 is 128 of 255, about half; 0x4C is 76 of 255, about 30 percent.
    const std::pair<int, juce::Colour> colours[] = {
        { juce::Slider::textBoxTextColourId, zk::kCream },
        { juce::Label::textColourId, zk::kCream },
        { juce::ComboBox::outlineColourId, zk::kCyan.withAlpha ((juce::uint8) 0x80) },
        { juce::PopupMenu::highlightedBackgroundColourId, zk::kCyan.withAlpha ((juce::uint8) 0x4C) },
        { juce::TextButton::buttonColourId, zk::kPanel },
        { juce::TextButton::buttonOnColourId, zk::kCyan },
        { juce::TextButton::textColourOnId, zk::kBg },
    };
    for (const auto& [id, colour] : colours)
        EXPECT_EQ (look.findColour (id), colour) << std::hex << id;
    // The same grey is expected, by its red and blue parts, of the knob's bare track further down.
    EXPECT_EQ (zk::kPanel.brighter (0.25f), juce::Colour (0xFF464A54));
}

TEST (Look, DisabledButtonsDrawTheirFaceAtHalfAlpha)
{
    zk::Look look;
    // The raised face lies over its drop shadow (black at alpha 0x61).
    const std::pair<bool, double> cases[] = { { true, 127.5 },
                                              { false, 255.0 * (1.0 - 0.5 * (1.0 - 0x61 / 255.0)) } };
    // Flat: half of 255 is 127.5. Raised: the shadow's alpha is 97, so a half-transparent face
    // leaves half of the missing 158 uncovered, and 255 - 79 = 176.
    for (const auto& [flat, expectedAlpha] : cases)
    {
        SCOPED_TRACE (flat ? "flat" : "raised");
        juce::TextButton button;
        button.setSize (100, 30);
        if (flat)
            button.getProperties().set ("zkFlat", true);
        // The enabled face must be opaque first, or the lower alpha below could not be put down to
        // disabling.
        EXPECT_GT (renderWith (look, button).getPixelAt (50, 8).getAlpha(), 250);
        button.setEnabled (false);
        EXPECT_NEAR (renderWith (look, button).getPixelAt (50, 8).getAlpha(), expectedAlpha, 3.0);
    }
}

TEST (Look, RaisedButtonOnShowsNoOutline)
{
    zk::Look look;
    juce::TextButton button;
    button.setSize (100, 30);
    button.setColour (juce::TextButton::buttonOnColourId, zk::kPanel); // same face either way
    // The left edge at half height, where the outline runs clear of the rounded corners.
    const auto off = renderWith (look, button).getPixelAt (0, 15);
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = renderWith (look, button).getPixelAt (0, 15);
    EXPECT_GT (off.getGreen(), on.getGreen() + 20); // the cyan outline is gone
}

TEST (Look, PowerSymbolIsWhiteWhenOnAndCyanWhenOff)
{
    zk::Look look;
    juce::TextButton power ("BYPASS");
    power.setSize (98, 24);
    power.getProperties().set ("zkFlat", true);
    power.getProperties().set ("zkPower", true);
    power.setColour (juce::TextButton::buttonOnColourId, zk::kBlue);
    // The stem of the symbol runs down from the top of its ring at x = 15.5.
    const auto off = renderWith (look, power).getPixelAt (15, 8);
    // Red tells the two states apart: cyan has little of it and white has much, while both are
    // strong in blue.
    EXPECT_GT (off.getGreen(), 180);
    EXPECT_LT (off.getRed(), 120);
    power.setToggleState (true, juce::dontSendNotification);
    const auto on = renderWith (look, power).getPixelAt (15, 8);
    EXPECT_GT (on.getRed(), 200);
    EXPECT_GT (on.getBlue(), 200);
}

TEST (Look, KnobValueArcTakesTheSlidersOwnFillColour)
{
    zk::Look look;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setSize (104, 104);
    knob.setRange (0.0, 1.0);
    // At full value the arc sweeps past the top of the ring, where the pixel is read: 52 - 43 = 9.
    knob.setValue (1.0);
    // Top of the value ring: centre (52, 52), radius 43.
    const auto cyan = renderWith (look, knob).getPixelAt (52, 9);
    EXPECT_GT (cyan.getGreen(), 200);
    EXPECT_LT (cyan.getRed(), 80);

    // A colour set on the component itself wins over the one the look registers.
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xFFFF9F43));
    const auto orange = renderWith (look, knob).getPixelAt (52, 9);
    EXPECT_GT (orange.getRed(), 200);
    EXPECT_LT (orange.getBlue(), 120);

    knob.setValue (0.0); // a zero-length arc leaves the track's grey
    const auto track = renderWith (look, knob).getPixelAt (52, 9);
    EXPECT_NEAR (track.getRed(), 0x46, 6);
    EXPECT_NEAR (track.getBlue(), 0x54, 6);
}

TEST (Look, DisabledComboDimsOnlyItsChevron)
{
    zk::Look look;
    juce::ComboBox box;
    box.setSize (92, 26);
    const auto enabled = renderWith (look, box);
    box.setEnabled (false);
    const auto disabled = renderWith (look, box);
    // On the chevron's middle point (width - 15, height / 2 + 2).
    EXPECT_GT (enabled.getPixelAt (77, 15).getGreen(), disabled.getPixelAt (77, 15).getGreen() + 60);
    // Exact equality, so dimming the whole box would fail here even if the chevron passed.
    EXPECT_EQ (enabled.getPixelAt (30, 13), disabled.getPixelAt (30, 13)); // same background
}
} // namespace
