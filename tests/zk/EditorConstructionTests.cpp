/*
 * Checks the geometry and structure an editor works out from its control list: columns, window
 * size, cell positions, section bands and groups. The tests build an editor and read the results
 * straight from its fields, without painting or input. The expected sizes follow one scheme: a
 * column is 104 wide and a plain row 126 high, with 260 added to the width and 56 to the height,
 * which is at least 220. A change to one of these measures therefore shifts many expected values
 * at once.
 */
#include "EditorRig.h"

#include <gtest/gtest.h>

namespace
{
struct SizeCase
{
    const char* name;
    juce::StringArray list;
    int columns, width, height;
    std::vector<juce::Point<int>> cells; // grid x, y of each cell in list order
};

TEST (EditorConstruction, ColumnsSizeAndGridPositions)
{
    // Six columns give 260 + 6 * 104 = 884. Two rows give 2 * 126 + 56 = 308, while one gives 182
    // and is raised to 220. In the case with two sections the second row starts at 30 + 126 + 10 +
    // 30 = 196, and 196 + 126 + 56 = 378. Its four cells make four columns, although neither
    // section holds more than three.
    const SizeCase cases[] = {
        { "empty list", {}, 1, 364, 220, {} },
        { "seven cells wrap into a second row",
          { "gain", "drive", "mix", "mode", "mute", "hold", "speed" },
          6,
          884,
          308,
          { { 0, 0 }, { 104, 0 }, { 208, 0 }, { 312, 0 }, { 416, 0 }, { 520, 0 }, { 0, 126 } } },
        { "a fader makes its row 210 high",
          { "|gain", "drive", "mix" },
          3,
          572,
          266,
          { { 0, 0 }, { 104, 0 }, { 208, 0 } } },
        { "sections add a header band and a gap",
          { "#A", "gain", "drive", "mix", "#B", "mode" },
          4,
          676,
          378,
          { { 0, 30 }, { 104, 30 }, { 208, 30 }, { 0, 196 } } },
        { "a group adds 7 pixels",
          { "[gain", "drive]", "mix", "mode", "mute", "hold", "speed" },
          6,
          884,
          315,
          { { 0, 0 }, { 104, 0 }, { 208, 0 }, { 312, 0 }, { 416, 0 }, { 520, 0 }, { 0, 126 } } },
        { "a spacer counts like a cell", { "_", "gain" }, 2, 468, 220, { { 104, 0 } } },
        { "a trailing spacer still opens its row",
          { "gain", "drive", "mix", "mode", "mute", "hold", "_" },
          6,
          884,
          308,
          { { 0, 0 }, { 104, 0 }, { 208, 0 }, { 312, 0 }, { 416, 0 }, { 520, 0 } } },
        { "power buttons and sections take no column",
          { "!mute", "#A", "gain" },
          1,
          364,
          220,
          { { 0, 30 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig rig (c.list);
        auto& e = *rig.editor;
        EXPECT_EQ (e.columns, c.columns);
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        // Stops the test before the loop would index past the end. Spacers, sections and power
        // buttons have no entry in controls, so the expected cells leave them out.
        ASSERT_EQ (e.controls.size(), (int) c.cells.size());
        for (size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ (juce::Point<int> (e.controls[(int) i]->x, e.controls[(int) i]->y), c.cells[i]) << i;
    }
}

TEST (EditorConstruction, ThisProgramsListIsOneRowOfSixUnderAPowerButton)
{
    ThisProgramsRig rig;
    auto& e = *rig.editor;
    EXPECT_EQ (e.columns, 6);
    EXPECT_EQ (e.getWidth(), 884);
    EXPECT_EQ (e.getHeight(), 220);
    EXPECT_TRUE (e.isTimerRunning());
    // An interval of 33 ms is about 30 ticks a second.
    EXPECT_EQ (e.getTimerInterval(), 33);
    EXPECT_TRUE (e.logo.isValid());
    EXPECT_NE (&e.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());

    // List order is layout order: out, at index 5, sits at x 520. The bypass control is not among
    // these cells, as it is the power button checked below.
    const char* ids[] = { "amt", "thr", "att", "rel", "listen", "out" };
    ASSERT_EQ (e.controls.size(), 6);
    for (int i = 0; i < 6; ++i)
    {
        auto& c = *e.controls[i];
        SCOPED_TRACE (ids[i]);
        EXPECT_EQ (c.id, ids[i]);
        EXPECT_EQ (c.y, 0);
        EXPECT_EQ (c.x, 104 * i);
        EXPECT_EQ (c.slider != nullptr, c.id != "listen");
        EXPECT_EQ (c.button != nullptr, c.id == "listen");
        if (c.slider != nullptr)
        {
            EXPECT_EQ (c.slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        }
    }
    ASSERT_NE (e.powerButton, nullptr);
    EXPECT_EQ (e.powerButton->getButtonText(), "BYPASS");
}

TEST (EditorConstruction, SectionsAndGroupsAsListed)
{
    {
        SCOPED_TRACE ("a first section has no gap; a later one after a partial row does");
        EditorRig rig ({ "#Main", "gain", "drive", "mix", "#More", "mode" });
        const auto& s = rig.editor->sections;
        ASSERT_EQ (s.size(), 2u);
        EXPECT_EQ (s[0].title, "Main");
        EXPECT_EQ (s[0].y, 0);
        EXPECT_EQ (s[1].title, "More");
        // The y of a section is the top of its header band, here after the first header, one row
        // and the gap: 166.
        EXPECT_EQ (s[1].y, 30 + 126 + 10);
    }
    {
        SCOPED_TRACE ("bracket group of three");
        EditorRig rig ({ "[gain", "drive", "mix]", "mode" });
        auto& e = *rig.editor;
        ASSERT_EQ (e.groups.size(), 1u);
        // A group is a pair of first and last cell index, both included, so 0 and 2 cover three
        // cells.
        EXPECT_EQ (e.groups[0], std::make_pair (0, 2));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (e.controls[i]->grouped, i < 3) << i;
        // The closing bracket must end the group, or mode would join it. It must also be cut from
        // the id, as the next check shows.
        EXPECT_FALSE (e.groupOpen);
        EXPECT_EQ (e.controls[2]->id, "mix");
    }
    {
        SCOPED_TRACE ("group of one");
        EditorRig rig ({ "gain", "[drive]" });
        ASSERT_EQ (rig.editor->groups.size(), 1u);
        // A cell that both opens and closes a group gives the same index twice.
        EXPECT_EQ (rig.editor->groups[0], std::make_pair (1, 1));
        EXPECT_EQ (rig.editor->controls[1]->id, "drive");
    }
    {
        SCOPED_TRACE ("fader row: its cell 206 high, the others keep 122");
        EditorRig rig ({ "gain", "|drive" });
        // Each height is 4 less than the row it is made for: 126 - 4 and 210 - 4. The knob does
        // not grow with the taller row.
        EXPECT_EQ (rig.editor->controls[0]->height, 122);
        EXPECT_EQ (rig.editor->controls[1]->height, 206);
    }
}

TEST (EditorConstruction, MiniToggleNeedsBothControlAndParameter)
{
    EditorRig rig ({ "gain" });
    auto& e = *rig.editor;
    // Each of these two calls has one unknown id. Neither may leave a button behind, hence the
    // child count as well as the empty list.
    e.addMiniToggle ("missing", "mode", "M");
    e.addMiniToggle ("gain", "missing", "M");
    EXPECT_TRUE (e.minis.empty());
    EXPECT_EQ (e.getNumChildComponents(), 2); // the label and the knob

    e.addMiniToggle ("gain", "mode", "M");
    ASSERT_EQ (e.minis.size(), 1u);
    // The toggle points at the control in the list itself, not at a copy.
    EXPECT_EQ (e.minis[0].control, e.controls[0]);
    EXPECT_EQ (e.minis[0].button->getParentComponent(), &e);
    EXPECT_FALSE (e.minis[0].button->getBounds().isEmpty()); // placed at once
}
} // namespace
