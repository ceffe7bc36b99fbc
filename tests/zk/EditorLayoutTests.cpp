/*
 * Pins the pixel rectangles that an editor gives its knobs, buttons, combos, meters, mini toggles
 * and rings. Every test builds a rig from a control list and reads bounds back from the live
 * components. Some then alter public fields of the editor, which show after the next layout pass:
 * resized() or setSize() for the grid and meters, placeRings() for rings and mini toggles. Grid
 * cells are 104 pixels wide and start at x = 190.
 */
#include "EditorRig.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;

TEST (EditorLayout, ThisProgramsPixelPositions)
{
    ThisProgramsRig rig;
    auto& e = *rig.editor;
    // The blank keeps the index equal to the column, as the fifth column holds the listen button,
    // checked further down. "!bypass" takes no column, so out stands at 190 + 104 * 5 = 710.
    const char* knobs[] = { "amt", "thr", "att", "rel", "", "out" };
    for (int i = 0; i < 6; ++i)
    {
        if (*knobs[i] == 0)
            continue;
        SCOPED_TRACE (knobs[i]);
        EXPECT_EQ (rig.control (knobs[i]).slider->getBounds(), R (190 + 104 * i, 66, 104, 104));
        EXPECT_EQ (rig.control (knobs[i]).label.getBounds(), R (190 + 104 * i, 48, 104, 18));
    }
    EXPECT_EQ (rig.control ("listen").button->getBounds(), R (612, 104, 92, 28));
    EXPECT_EQ (rig.control ("listen").label.getBounds(), R (606, 82, 104, 18));
    EXPECT_EQ (e.powerButton->getBounds(), R (708, 11, 98, 24));
    EXPECT_EQ (e.grMeterBounds, R (838, 66, 22, 128));
    EXPECT_EQ (e.overlayArea, R (190, 48, 624, 164));

    e.addMiniToggle ("rel", "relauto", "AUTO");
    const auto label = rig.control ("rel").label.getBounds();
    const auto mini = e.minis.at (0).button->getBounds();
    EXPECT_EQ (mini.getWidth(), 32);
    EXPECT_EQ (mini.getHeight(), 14);
    EXPECT_EQ (mini.getY(), label.getY() + 2);
    EXPECT_GE (mini.getX(), label.getX() + 76);
}

TEST (EditorLayout, MiniToggleWidthsAndSides)
{
    EditorRig rig ({ "gain" });
    auto& e = *rig.editor;
    e.addMiniToggle ("gain", "mode", "X");
    e.addMiniToggle ("gain", "mute", "ABCDE");
    const auto label = rig.control ("gain").label.getBounds();
    const auto first = e.minis[0].button->getBounds();
    const auto second = e.minis[1].button->getBounds();
    // The widths expected here and for "AUTO" fit 8 pixels a character with a floor of 18: "X" 18,
    // "AUTO" 32, "ABCDE" 40.
    EXPECT_EQ (first.getWidth(), 18);
    EXPECT_EQ (second.getWidth(), 40);
    EXPECT_GT (first.getX(), label.getCentreX()); // right of the text
    EXPECT_LE (second.getX(), label.getX() - 4);  // left of the label

    // A longer label text pushes the first toggle right within one placement.
    rig.control ("gain").label.setText ("A much longer caption", juce::dontSendNotification);
    e.placeRings();
    EXPECT_GT (e.minis[0].button->getX(), first.getX());

    e.overlayActive = true;
    e.placeRings();
    EXPECT_FALSE (e.minis[0].button->isVisible());
    EXPECT_FALSE (e.minis[1].button->isVisible());
}

TEST (EditorLayout, OverrideCellsCombosAndGroupedButtons)
{
    {
        SCOPED_TRACE ("override button under a shrunken knob");
        EditorRig rig ({ "gain>mode" });
        auto& c = rig.control ("gain");
        EXPECT_EQ (c.label.getBounds(), R (190, 48, 104, 18));
        // The knob gives up 20 of its 104 pixels in height, and the button takes that strip, from
        // 66 + 84 = 150.
        EXPECT_EQ (c.slider->getBounds(), R (190, 66, 104, 84));
        EXPECT_EQ (c.button->getBounds(), R (204, 150, 76, 20));
    }
    {
        SCOPED_TRACE ("combo widening to the left, and narrowing never below zero");
        EditorRig rig ({ "curve" });
        auto& e = *rig.editor;
        auto& c = rig.control ("curve");
        EXPECT_EQ (c.combo->getBounds(), R (196, 105, 92, 26));
        EXPECT_EQ (c.label.getBounds(), R (190, 82, 104, 18));
        e.comboWidening.push_back ({ "curve", 20 });
        e.resized();
        // The right edge stays at 288 while the left moves by 20. The label moves by half of that,
        // which keeps both centred on x = 232.
        EXPECT_EQ (c.combo->getBounds(), R (176, 105, 112, 26));
        EXPECT_EQ (c.label.getBounds(), R (180, 82, 104, 18));
        e.comboWidening = { { "curve", -200 } };
        e.resized();
        EXPECT_EQ (c.combo->getWidth(), 0);
    }
    {
        SCOPED_TRACE ("a grouped button narrows");
        EditorRig rig ({ "[gain", "mode]" });
        auto& c = rig.control ("mode");
        // Inside a group the inset on either side is 10 pixels rather than 6: 294 + 10 = 304 and
        // 104 - 20 = 84.
        EXPECT_EQ (c.button->getBounds(), R (304, 104, 84, 28));
        EXPECT_EQ (c.label.getBounds(), R (294, 82, 104, 18));
    }
}

TEST (EditorLayout, MetersFromTheRightAndTinyEditors)
{
    EditorRig rig ({ "gain" });
    auto& e = *rig.editor;
    e.meters.resize (2);
    e.setSize (500, 220);
    // Meters take 76-pixel columns from the right, the last one outermost.
    EXPECT_EQ (e.meters[1].bounds, R (190 + 310 - 76 + 27, 66, 22, 128));
    EXPECT_EQ (e.meters[0].bounds, R (190 + 234 - 76 + 27, 66, 22, 128));
    // The two meter columns leave 310 - 2 * 76 = 158 pixels, and the gain-reduction column takes
    // the last 70 of them.
    EXPECT_EQ (e.grMeterBounds, R (190 + 158 - 70 + 24, 66, 22, 128));

    e.setSize (100, 40);
    EXPECT_EQ (e.grMeterBounds.getWidth(), 0);
    EXPECT_EQ (e.grMeterBounds.getHeight(), 0);
    for (const auto& m : e.meters)
        EXPECT_TRUE (m.bounds.isEmpty());
    EXPECT_EQ (e.controls[0]->label.getBounds(), R (100, 40, 104, 18)); // grid follows the shrunken header

    e.grMeterHidden = true;
    e.setSize (364, 220);
    EXPECT_EQ (e.grMeterBounds, R());
}

TEST (EditorLayout, RingsFollowTheirKnobs)
{
    EditorRig rig ({ "gain" });
    auto& e = *rig.editor;
    e.rings.push_back ({ std::make_unique<zk::Ring> ([] { return 0.5f; }, 1.0f), e.controls[0] });
    // Added without being shown, so the visibility checked below is the work of placeRings().
    e.addChildComponent (*e.rings[0].ring);
    e.placeRings();
    EXPECT_EQ (e.rings[0].ring->getBounds(), e.controls[0]->slider->getBounds().expanded (4));
    EXPECT_TRUE (e.rings[0].ring->isVisible());
    e.overlayActive = true;
    e.placeRings();
    EXPECT_FALSE (e.rings[0].ring->isVisible());
}
} // namespace
