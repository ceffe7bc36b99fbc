/*
 * Covers the backdrop from the switch that asks for it to the geometry of its ribbons. The
 * painting tests borrow an editor from EditorRig, paint into an image and then look at the pixels
 * or directly at the backdrop's cache. The cache is filled by the first paint with a real size and
 * replaced when the size changes. The ribbon test needs no editor, and the environment test
 * changes state shared by the whole process.
 */
#include "zk/NeonBackdrop.h"
#include "zk/Palette.h"

#include "EditorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

TEST (NeonBackdrop, OnlyThePresenceOfTheVariableCounts)
{
    // Cleared first in case the shell running the tests has set it, and again at the end so that
    // later tests start without it.
    unsetenv ("ZK_NEON");
    EXPECT_FALSE (zk::neonRequested());
    setenv ("ZK_NEON", "", 1);
    EXPECT_TRUE (zk::neonRequested());
    // The last argument lets setenv replace the empty value set before; with 0 the old value would
    // stay and this case would test nothing new.
    setenv ("ZK_NEON", "0", 1);
    EXPECT_TRUE (zk::neonRequested());
    unsetenv ("ZK_NEON");
}

TEST (NeonBackdrop, RendersOncePerSize)
{
    EditorRig rig ({ "gain" });
    for (const bool opaque : { false, true })
    {
        SCOPED_TRACE (opaque);
        zk::NeonBackdrop backdrop (*rig.editor, opaque);
        juce::Image target (juce::Image::ARGB, 400, 300, true);
        juce::Graphics g (target);

        backdrop.paint (g, { 0, 0, 300, 200 });
        ASSERT_TRUE (backdrop.cache.isValid());
        // The cache has twice the painted size in each direction: 300 by 200 gives 600 by 400, and
        // one more pixel of width gives 602.
        EXPECT_EQ (backdrop.cache.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
        const auto first = backdrop.cache.getPixelData();

        backdrop.paint (g, { 0, 0, 300, 200 });
        // The same pixel data object means that the second paint reused the image instead of
        // rendering it again.
        EXPECT_EQ (backdrop.cache.getPixelData(), first);

        backdrop.paint (g, { 0, 0, 301, 200 });
        EXPECT_NE (backdrop.cache.getPixelData(), first);
        EXPECT_EQ (backdrop.cache.getBounds(), juce::Rectangle<int> (0, 0, 602, 400));
    }
}

TEST (NeonBackdrop, ZeroSizeWithoutCacheDrawsNothing)
{
    EditorRig rig ({ "gain" });
    zk::NeonBackdrop backdrop (*rig.editor, true);
    juce::Image target (juce::Image::ARGB, 10, 10, true);
    {
        // The inner scope ends the Graphics before the pixels are read, so any drawing it still
        // holds is finished.
        juce::Graphics g (target);
        backdrop.paint (g, {});
    }
    EXPECT_FALSE (backdrop.cache.isValid());
    // The target starts out fully transparent, so an alpha of 0 shows that nothing was painted
    // there.
    EXPECT_EQ (target.getPixelAt (5, 5).getAlpha(), 0);
}

TEST (NeonBackdrop, TranslucentBackdropFadesIntoTheBackgroundAtTheBottom)
{
    EditorRig rig ({ "gain" });
    zk::NeonBackdrop backdrop (*rig.editor, false);
    juce::Image target (juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g (target);
        g.fillAll (zk::kBg);
        backdrop.paint (g, { 0, 0, 300, 200 });
    }
    // The lower-left ribbon glows; the last rows are the plain background.
    bool lit = false;
    // One differing pixel in the left half of row 150 is enough, so the test does not depend on
    // where a strand lies exactly.
    for (int x = 0; x < 150; ++x)
        lit = lit || target.getPixelAt (x, 150) != zk::kBg;
    EXPECT_TRUE (lit);
    for (int x = 0; x < 300; x += 7)
    {
        const auto c = target.getPixelAt (x, 199);
        // The three channel differences are summed, which leaves room for a rounding error of one
        // step in each.
        EXPECT_LE (std::abs (c.getRed() - zk::kBg.getRed()) + std::abs (c.getGreen() - zk::kBg.getGreen()) +
                       std::abs (c.getBlue() - zk::kBg.getBlue()),
                   3)
            << x;
    }
}

TEST (NeonBackdrop, InstallingItDiscardsTheOldPainter)
{
    EditorRig rig ({ "gain" });
    EXPECT_FALSE (rig.editor->backdropPainter);
    rig.editor->setNeonBackdrop (false);
    ASSERT_TRUE (rig.editor->backdropPainter);
    const auto before = render (*rig.editor);
    rig.editor->setNeonBackdrop (true);
    const auto after = render (*rig.editor);
    // The middle of the bottom row tells the two settings apart; if the first painter stayed in
    // place, both renders would match there.
    EXPECT_NE (before.getPixelAt (rig.editor->getWidth() / 2, rig.editor->getHeight() - 1),
               after.getPixelAt (rig.editor->getWidth() / 2, rig.editor->getHeight() - 1));
}

TEST (NeonBackdrop, EveryStrandRunsFromStartToEndAndSwellsBetween)
{
    const zk::Ribbon ribbons[] = {
        { { -50.0f, 95.0f }, { 290.0f, 260.0f }, 16.0f, 0.62f, 2.5f, 7, 56.0f, 0.85f },
        { { -50.0f, 130.0f }, { 186.0f, 206.0f }, 10.0f, 0.62f, 2.5f, 6, 34.0f, 0.47f },
        { { 364.0f, 34.0f }, { 924.0f, 2.0f }, 16.0f, 1.0f, 0.3f, 6, 26.0f, 0.8f },
        { { 554.0f, 34.0f }, { 924.0f, 2.0f }, 11.0f, 1.0f, 0.3f, 6, 16.0f, 0.44f },
    };
    for (const auto& r : ribbons)
    {
        for (int j = 0; j < r.strands; ++j)
        {
            // The comparison is exact, so the ends must come out as the stored points without
            // rounding error, for each strand.
            EXPECT_EQ (r.strandPoint (j, 0.0f), r.start) << j;
            EXPECT_EQ (r.strandPoint (j, 1.0f), r.end) << j;
        }
        // Between the ends the outer strands part.
        EXPECT_GT (r.strandPoint (0, 0.5f).getDistanceFrom (r.strandPoint (r.strands - 1, 0.5f)), 1.0f);
    }
}
