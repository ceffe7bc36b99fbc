/*
 * Renders editors into images and samples single pixels to check what paint draws, next to checks
 * of the plain text helpers. The tests write the editor's level, scale and flag fields directly
 * and render again after a change, since an image shows the state at the time it was made.
 * Painting also changes state: it stores the latency it showed and moves the knob levels on, so
 * the number of render() calls matters.
 */
#include "EditorRig.h"

#include "readout/ReadoutText.h"
#include "zk/Palette.h"

#include <gtest/gtest.h>

namespace
{
TEST (EditorPainting, ReadoutTexts)
{
    // 128 samples at 44100 Hz are 2.90 ms and keep one decimal; 441 are 10 ms and 1024 at 48000 Hz
    // are 21.3, both shown whole. A sample rate of zero must give 0.0 and not the result of a
    // division.
    const std::tuple<int, double, const char*> latencies[] = {
        { 0, 44100.0, "ZERO LATENCY" },    { 128, 44100.0, "LATENCY 2.9 ms" },
        { 441, 44100.0, "LATENCY 10 ms" }, { 1024, 48000.0, "LATENCY 21 ms" },
        { 64, 0.0, "LATENCY 0.0 ms" },
    };
    for (const auto& [samples, rate, text] : latencies)
        EXPECT_EQ (readout::latencyText (samples, rate), text) << samples << " at " << rate;

    EXPECT_EQ (readout::decibelText (-0.0f), "-0.0 dB"); // the meter negates a zero reduction
    EXPECT_EQ (readout::decibelText (-3.0f), "-3.0 dB");
}

TEST (EditorPainting, PaintRecordsTheLatencyItShows)
{
    ThisProgramsRig rig;
    rig.host.setLatencySamples (1024);
    EXPECT_EQ (rig.editor->shownLatency, -1);
    render (*rig.editor);
    EXPECT_EQ (rig.editor->shownLatency, 1024);
}

// Compares the packed pixel values exactly, so even a faint blend over the background counts as
// drawn.
bool isBackground (juce::Colour c)
{
    return c.getPixelARGB().getNativeARGB() == zk::kBg.getPixelARGB().getNativeARGB();
}

TEST (EditorPainting, GainReductionBarHangsFromTheTopWithTicksBelowFullScale)
{
    ThisProgramsRig rig;
    auto& e = *rig.editor;
    const auto b = e.grMeterBounds; // (838, 66, 22, 128)
    // Half of the 18 dB scale fills 64 of the 128 pixels, so the probes at 10 and 60 lie in the
    // bar and the one at 70 just below it.
    e.grLevel = 9.0f;
    e.grTickStep = 3.0f;
    const auto image = render (e);

    const auto nearCyan = [] (juce::Colour c) { return c.getGreen() > 200 && c.getRed() < 80; };
    EXPECT_TRUE (nearCyan (image.getPixelAt (b.getCentreX(), b.getY() + 10)));
    EXPECT_TRUE (nearCyan (image.getPixelAt (b.getCentreX(), b.getY() + 60)));
    EXPECT_FALSE (nearCyan (image.getPixelAt (b.getCentreX(), b.getY() + 70)));

    // Tick marks left of the bar at 3 to 15 dB, none at full scale.
    const int tickX = b.getX() - 3;
    for (int t = 3; t < 18; t += 3)
        EXPECT_FALSE (isBackground (image.getPixelAt (tickX, b.getY() + t * b.getHeight() / 18))) << t;
    EXPECT_TRUE (isBackground (image.getPixelAt (tickX, b.getBottom() - 1)));
    // Row 128 / 12 = 10 is about 1.5 dB, midway between the top and the 3 dB tick at row 21.
    EXPECT_TRUE (isBackground (image.getPixelAt (tickX, b.getY() + b.getHeight() / 12))); // between ticks

    e.grTickStep = 0.0f;
    e.grAlertSource = [] { return 9.0f; }; // no ticks, so no alert mark either
    const auto plain = render (e);
    EXPECT_TRUE (isBackground (plain.getPixelAt (tickX, b.getY() + 3 * b.getHeight() / 18)));
    EXPECT_TRUE (isBackground (plain.getPixelAt (b.getX() - 2, b.getCentreY())));

    e.grTickStep = 3.0f;
    const auto alert = render (e);
    // The 9 dB tick shares this row, as 9 * 128 / 18 = 64, so the mark is told apart by its colour
    // and not by being drawn at all.
    const auto mark = alert.getPixelAt (b.getX() - 2, b.getCentreY());
    EXPECT_GT (mark.getRed(), 200);
    EXPECT_LT (mark.getBlue(), 120); // orange
}

TEST (EditorPainting, CentreZeroAndInvertedBars)
{
    EditorRig rig ({ "gain" });
    auto& e = *rig.editor;
    const auto b = e.grMeterBounds;
    const auto at = [&] (const juce::Image& image, int dy)
    { return image.getPixelAt (b.getCentreX(), b.getY() + dy); };

    e.grInverted = true;
    e.grLevel = 30.0f; // beyond the range: the whole bar
    auto image = render (e);
    EXPECT_GT (at (image, 5).getGreen(), 200);
    EXPECT_GT (at (image, b.getHeight() - 5).getGreen(), 200);

    e.grInverted = false;
    e.grLevel = -4.0f;
    e.grScaleSource = [] { return 8.0f; };
    image = render (e);
    // Row 128 * 3 / 4 - 5 = 91 lies 27 pixels under the centre at 64. Row 32, above it, must stay
    // panel-coloured, as a negative level fills downwards.
    const auto below = at (image, b.getHeight() * 3 / 4 - 5);
    EXPECT_GT (below.getRed(), 200); // orange under the centre line
    EXPECT_LT (below.getBlue(), 120);
    EXPECT_EQ (at (image, b.getHeight() / 4).getPixelARGB().getNativeARGB(),
               zk::kPanel.getPixelARGB().getNativeARGB());
}

TEST (EditorPainting, GroupPanelsAndSectionsGiveWayToTheOverlay)
{
    EditorRig rig ({ "#Main", "[gain", "mix]" });
    auto& e = *rig.editor;
    bool overlayPainted = false;
    e.overlayPainter = [&] (juce::Graphics&, juce::Rectangle<int> area)
    {
        overlayPainted = true;
        EXPECT_EQ (area, e.overlayArea);
    };
    // The section's underline row, and the group panel's left edge beside the first cell.
    const juce::Point<int> underline { 200, 71 }, panelEdge { 193, 30 + 47 + 60 };
    auto image = render (e);
    EXPECT_FALSE (isBackground (image.getPixelAt (underline.x, underline.y)));
    EXPECT_FALSE (isBackground (image.getPixelAt (panelEdge.x, panelEdge.y)));
    EXPECT_FALSE (overlayPainted);

    e.overlayActive = true;
    image = render (e);
    EXPECT_TRUE (isBackground (image.getPixelAt (underline.x, underline.y)));
    EXPECT_TRUE (isBackground (image.getPixelAt (panelEdge.x, panelEdge.y)));
    EXPECT_TRUE (overlayPainted);
}

TEST (EditorPainting, KnobLevelOverlayDecaysPerPaint)
{
    EditorRig rig ({ "gain" });
    auto& e = *rig.editor;
    float source = 0.5f;
    e.knobLevels.push_back ({ "gain", [&] { return source; }, 0.0f });
    e.knobMeters.push_back ({ "missing", [] { return 1.0f; }, 1.0f, 0.0f }); // matches no knob: skipped
    render (e);
    EXPECT_FLOAT_EQ (e.knobLevels[0].level, 0.5f);
    source = 0.0f;
    render (e);
    // A silent source leaves 0.85 of the last level, 0.5 * 0.85 = 0.425, which holds as long as
    // render() paints once.
    EXPECT_FLOAT_EQ (e.knobLevels[0].level, 0.425f);
    EXPECT_FLOAT_EQ (e.knobMeters[0].level, 0.0f);
}
} // namespace
