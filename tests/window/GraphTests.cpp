/*
 * Checks the graph along two routes. One feeds hand-made bins straight to the static snapshot
 * function and compares the points it fills; the other drives a graph attached to a real processor
 * by calling timerCallback, the painting and the mouse handlers directly, so no message loop or
 * clock takes part. State set on the processor reaches the warning text and repaint checks through
 * a tick, whereas the mouse checks work on the parameters without one. The pixel positions in the
 * paint and mouse checks rest on the rig's size of 884 by 230, apart from the one narrow case.
 */
#include "ParameterAccess.h"
#include "ParameterTable.h"
#include "VexilProcessor.h"
#include "readout/ReadoutText.h"
#include "window/VexilGraph.h"

#include "ComponentProbes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <vector>

using vexil::Param;
using vexil::detail::GraphGeometry;
using vexil::detail::VexilGraph;

namespace
{
// Published bins of our own, described like the processor's at 48 kHz with N = 1024.
struct Bins
{
    // The defaults stand for silence: no reduction and a level of -120 dB. A transform of 1024
    // gives 1024 / 2 + 1 = 513 bins, from 0 Hz up to and including half the sample rate.
    explicit Bins (float reductionDb = 0.0f, float levelDb = -120.0f)
        : gr (513)
        , main (513)
    {
        // Atomics can't be copied, so the vectors can't be built from a fill value; they are sized
        // first and each element is then stored.
        for (int k = 0; k < 513; ++k)
        {
            gr[(size_t) k].store (reductionDb);
            main[(size_t) k].store (levelDb);
        }
    }

    // The view holds bare pointers into this object's vectors, so it must not outlive the Bins it
    // came from. Neighbouring bins are 48000 / 1024 = 46.875 Hz apart, which the expected bin
    // numbers below depend on.
    vexil::PublishedSpectrum::View view() const { return { gr.data(), main.data(), 513, 1024, 48000.0 }; }

    std::vector<std::atomic<float>> gr, main;
};

// The slope expected on top of the spectrum in dB: 4.5 per octave around 1 kHz, so +4.5 at 2 kHz,
// -4.5 at 500 Hz and about -22.8 at 30 Hz. The reduction points carry no such slope.
float tilt (int i)
{
    return 4.5f * std::log2 (GraphGeometry::pointFrequency (i) / 1000.0f);
}

// The processor must stay declared before the graph: the graph's initialiser takes it, and members
// are destroyed in reverse, so the graph goes first.
struct GraphRig
{
    GraphRig() { graph.setBounds (0, 0, 884, 230); }

    // Takes plain units such as Hz or dB, not the host's 0 to 1 range, and doesn't tick the graph.
    void set (Param p, float value) { vexil::setPlainValue (processor.apvts, idOf (p), value); }

    VexilProcessor processor;
    VexilGraph graph { processor };
};

// Asks for red and green both clearly above blue, with margins that tolerate blending. An
// unpainted pixel, with all channels at 0, fails the test.
bool isOrange (juce::Colour c)
{
    return c.getRed() > c.getBlue() + 50 && c.getGreen() > c.getBlue() + 15;
}
} // namespace

TEST (GraphRefresh, LowestPointInterpolatesBetweenTheFirstTwoBins)
{
    Bins bins;
    // The second bin reads 10 and the first stays at 0, so the point's share of bin 1 can be read
    // straight off the result.
    bins.gr[1].store (10.0f);
    bins.main[0].store (-60.0f);
    bins.main[1].store (-40.0f);
    VexilGraph::Points reduction {}, spectrum {};
    VexilGraph::snapshot (bins.view(), reduction, spectrum);

    EXPECT_NEAR (reduction[0], 6.4f, 1e-4f); // 30 Hz sits at bin 0.64
    // Bin 0.64 lies 64 % of the way from -60 to -40, and -60 + 0.64 * 20 = -47.2; the slope is
    // added after interpolating.
    EXPECT_NEAR (spectrum[0], -47.2f + tilt (0), 1e-3f);
}

TEST (GraphRefresh, HighestPointTakesTheMaximumOfBins418To436)
{
    // (bin, value, whether the 20 kHz point sees it)
    struct Case
    {
        int bin;
        bool seen;
    };
    // 20 kHz falls at 20000 / 46.875 = bin 426.7. The cases probe both ends of the range, the bins
    // just outside them and the bin nearest the centre, so a range shifted or resized by one bin
    // fails.
    for (const auto c : { Case { 417, false }, Case { 418, true }, Case { 427, true }, Case { 436, true },
                          Case { 437, false } })
    {
        SCOPED_TRACE (c.bin);
        Bins bins;
        // A single raised bin among silent ones: a maximum shows it at full height wherever it
        // sits in the range, where an average would dilute it.
        bins.gr[(size_t) c.bin].store (9.0f);
        bins.main[(size_t) c.bin].store (-30.0f);
        VexilGraph::Points reduction {}, spectrum {};
        VexilGraph::snapshot (bins.view(), reduction, spectrum);
        EXPECT_FLOAT_EQ (reduction[299], c.seen ? 9.0f : 0.0f);
        EXPECT_NEAR (spectrum[299], (c.seen ? -30.0f : -120.0f) + tilt (299), 1e-3f);
    }
}

TEST (GraphRefresh, VeryQuietBinsAreHeldAtMinus120OnlyWhereTheMaximumIsTaken)
{
    // The level is below the floor in every bin, so the two points differ only by the way they are
    // computed. The floor acts before the slope: the top point is -120 plus its tilt, not a tilted
    // -150 cut at -120.
    const Bins bins (0.0f, -150.0f);
    VexilGraph::Points reduction {}, spectrum {};
    VexilGraph::snapshot (bins.view(), reduction, spectrum);
    EXPECT_NEAR (spectrum[0], -150.0f + tilt (0), 1e-3f);     // interpolated
    EXPECT_NEAR (spectrum[299], -120.0f + tilt (299), 1e-3f); // maximum, floored
}

TEST (GraphRefresh, NegativeReductionsAreFlooredOnlyWhereTheMaximumIsTaken)
{
    // Only the top point starts its maximum from 0; the interpolated one passes -3 through
    // unchanged.
    const Bins bins (-3.0f);
    VexilGraph::Points reduction {}, spectrum {};
    VexilGraph::snapshot (bins.view(), reduction, spectrum);
    EXPECT_FLOAT_EQ (reduction[0], -3.0f);
    EXPECT_FLOAT_EQ (reduction[299], 0.0f);
}

TEST (GraphRefresh, WithoutArraysThePointsKeepTheirValues)
{
    VexilGraph::Points reduction {}, spectrum {};
    reduction.fill (5.0f);
    spectrum.fill (-7.0f);
    // An empty view has null arrays. The odd fill values 5 and -7 would be lost if snapshot reset
    // its outputs instead of leaving them alone.
    VexilGraph::snapshot ({}, reduction, spectrum);
    EXPECT_FLOAT_EQ (reduction[150], 5.0f);
    EXPECT_FLOAT_EQ (spectrum[150], -7.0f);

    // The processor itself before its first preparation.
    VexilProcessor processor;
    const VexilGraph graph (processor);
    // These are the values a graph starts with. The spectrum is a plain -120 here, without the
    // slope, because no snapshot has been taken yet.
    EXPECT_FLOAT_EQ (graph.reduction[0], 0.0f);
    EXPECT_FLOAT_EQ (graph.inputSpectrum[299], -120.0f);
}

TEST (GraphRefresh, FollowsTheProcessorAcrossRePreparation)
{
    VexilProcessor processor;
    VexilGraph graph (processor);
    // The rates go up and down on one graph, so values kept from an earlier preparation would
    // show. No audio is processed, hence zero reduction and the silent level plus slope each time.
    for (const double rate : { 44100.0, 96000.0, 48000.0, 192000.0 })
    {
        processor.prepareToPlay (rate, 512);
        graph.timerCallback();
        for (const float r : graph.reduction)
            EXPECT_FLOAT_EQ (r, 0.0f);
        EXPECT_NEAR (graph.inputSpectrum[299], -120.0f + tilt (299), 1e-3f);
    }
}

TEST (GraphRefresh, SidechainWarnings)
{
    struct Case
    {
        float levelDb;
        bool connected;
        const char* text;
    };
    // The level alone decides whether there is a warning, and exactly -80 is still quiet enough to
    // pass without one; the connected flag only picks the wording. That is why an unconnected
    // sidechain at -20 dB gives no text.
    const Case cases[] = {
        { -80.0f, true, "" },
        { -80.0f, false, "" },
        { -80.1f, true, "NO SIDECHAIN SIGNAL  -  send the other track to this plugin's sidechain" },
        { -120.0f, false, "SIDECHAIN NOT CONNECTED  -  send the other track to this plugin's sidechain" },
        { -20.0f, false, "" },
    };
    GraphRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.levelDb);
        rig.processor.scLevelDb.store (c.levelDb);
        rig.processor.scConnected.store (c.connected);
        rig.graph.timerCallback();
        EXPECT_EQ (rig.graph.warningText(), juce::String (c.text));
    }
}

TEST (GraphRefresh, EdgeReadOuts)
{
    struct Case
    {
        float hz;
        const char* text;
    };
    // The format follows the value before rounding: 9999 is below 10000 and so gets two decimals,
    // which round up to "10.00 kHz", while 10000 itself gets one.
    for (const auto c :
         { Case { 250.0f, "250 Hz" }, Case { 999.0f, "999 Hz" }, Case { 999.4f, "999 Hz" },
           Case { 1000.0f, "1.00 kHz" }, Case { 1500.0f, "1.50 kHz" }, Case { 9999.0f, "10.00 kHz" },
           Case { 10000.0f, "10.0 kHz" }, Case { 12500.0f, "12.5 kHz" } })
        EXPECT_EQ (VexilGraph::edgeText (c.hz), juce::String (c.text)) << c.hz;
}

namespace
{
// Switches both the C and the C++ locale to one that writes "1,50", as some
// hosts run; restores both when it goes.
class CommaLocale
{
public:
    CommaLocale()
    {
        for (const auto* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "it_IT.UTF-8" })
        {
            // setlocale returns null and changes nothing when a name isn't installed, so the next
            // one is tried. The std::locale constructor throws for an unknown name, so it is
            // reached only after this succeeds.
            if (std::setlocale (LC_ALL, name) != nullptr)
            {
                std::locale::global (std::locale (name));
                found = name;
                return;
            }
        }
    }

    ~CommaLocale()
    {
        std::setlocale (LC_ALL, savedC.c_str());
        std::locale::global (savedCpp);
    }

    // Stays null when none of the names could be set; the test must check it before relying on the
    // comma.
    const char* found = nullptr;

private:
    // Initialised before the constructor body runs, so it holds the earlier locale. The text is
    // copied because a later setlocale call may overwrite the returned buffer.
    std::string savedC = std::setlocale (LC_ALL, nullptr);
    // A default-constructed std::locale is a copy of the global one at that moment, here the one
    // in force before the switch.
    std::locale savedCpp;
};
} // namespace

// The graph's edges, the header's read-outs and the parameters' value texts.
TEST (GraphRefresh, NumberTextsKeepAFullStopUnderACommaLocale)
{
    // Lives to the end of the test, so every text below is made under the comma, and its
    // destructor also runs when the test skips or an assertion returns early.
    const CommaLocale locale;
    if (locale.found == nullptr)
        GTEST_SKIP() << "this machine has no comma-decimal locale; scripts/setup.sh generates de_DE.UTF-8";
    // Without a comma in force the comparisons below would pass and prove nothing.
    ASSERT_STREQ (std::localeconv()->decimal_point, ",") << locale.found;

    VexilProcessor processor;
    vexil::setPlainValue (processor.apvts, idOf (Param::thr), -42.5f);
    struct Case
    {
        juce::String text, expected;
    };
    // The latency is 128 / 44100 = 2.90 ms. -3.25 is exactly representable and lies halfway
    // between two one-decimal texts; the expected one is -3.2. The low edge was never set, so it
    // reads its default of 30.
    for (const auto& c :
         { Case { VexilGraph::edgeText (1500.0f), "1.50 kHz" },
           Case { VexilGraph::edgeText (12500.0f), "12.5 kHz" },
           Case { readout::latencyText (128, 44100.0), "LATENCY 2.9 ms" },
           Case { readout::decibelText (-3.25f), "-3.2 dB" },
           Case { processor.apvts.getParameter (idOf (Param::thr))->getCurrentValueAsText(), "-42.5" },
           Case { processor.apvts.getParameter (idOf (Param::lo))->getCurrentValueAsText(), "30" } })
        EXPECT_EQ (c.text, c.expected);
}

TEST (GraphPaint, BypassHidesTheReductionButNotTheSpectrum)
{
    GraphRig rig;
    for (const bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed);
        rig.set (Param::bypass, bypassed ? 1.0f : 0.0f);
        rig.graph.timerCallback();
        // Filled after the tick, so that the tick can't replace the values about to be painted.
        rig.graph.reduction.fill (12.0f);
        rig.graph.inputSpectrum.fill (-30.0f);
        const auto image = render (rig.graph);
        // Away from the scale labels: the middle of the plot, above the spectrum.
        EXPECT_EQ (isOrange (image.getPixelAt (440, 40)), !bypassed);
        EXPECT_TRUE (image.getPixelAt (440, 200).getGreen() > image.getPixelAt (440, 200).getRed() + 20);
    }
}

TEST (GraphPaint, LargeReductionsAreCutAtThePlotBottom)
{
    GraphRig rig;
    rig.graph.reduction.fill (40.0f);
    // Far below anything visible, so the spectrum's colour can't decide the pixels tested here.
    rig.graph.inputSpectrum.fill (-200.0f);
    const auto image = render (rig.graph);
    EXPECT_TRUE (isOrange (image.getPixelAt (440, 200)));
    EXPECT_FALSE (isOrange (image.getPixelAt (440, 212))); // among the frequency labels
}

TEST (GraphPaint, NarrowGraphCollapsesOntoTheLeftMargin)
{
    GraphRig rig;
    rig.graph.setBounds (0, 0, 20, 230);
    // With no width left for the plot, 5 kHz lands on the left margin at 14 instead of at a
    // negative or reversed position.
    EXPECT_FLOAT_EQ (GraphGeometry (20, 230).xOf (5000.0f), 14.0f);
    const auto image = render (rig.graph);
    // The 6 dB scale line would cross row 48; only the collapsed verticals at x = 14 remain.
    for (int x = 16; x < 20; ++x)
        EXPECT_EQ (image.getPixelAt (x, 48).getAlpha(), 0) << x;
}

TEST (GraphPaint, OnlyTheWarningTextChangesBelowMinus80)
{
    GraphRig rig;
    rig.processor.scLevelDb.store (-80.0f);
    rig.graph.timerCallback();
    const auto quiet = render (rig.graph);
    rig.processor.scLevelDb.store (-80.1f);
    rig.graph.timerCallback();
    const auto warned = render (rig.graph);

    int changedInWarningArea = 0, changedElsewhere = 0;
    // Rows 132 to 185 are the band the warning may touch. The conditional picks one of the two
    // counters and the increment applies to that one; the threshold of 100 pixels makes sure text
    // was really drawn.
    for (int y = 0; y < 230; ++y)
        for (int x = 0; x < 884; ++x)
            if (quiet.getPixelAt (x, y) != warned.getPixelAt (x, y))
                ++(y >= 132 && y < 186 ? changedInWarningArea : changedElsewhere);
    EXPECT_GT (changedInWarningArea, 100);
    EXPECT_EQ (changedElsewhere, 0);
}

// ---- interaction

namespace
{
struct DragCase
{
    const char* name;
    float lo, hi;
    int edge;     // 0 lo, 1 hi
    int toX;      // pointer position of the drag
    float expect; // the dragged edge afterwards, Hz
};

float value (VexilProcessor& processor, Param p)
{
    return processor.apvts.getRawParameterValue (idOf (p))->load();
}

// Rounds to the whole pixel a mouse event needs, so it can be up to half a pixel off the true
// edge. The size must match the rig's bounds.
int edgeX (GraphRig& rig, int edge)
{
    return juce::roundToInt (
        GraphGeometry (884, 230).xOf (value (rig.processor, edge == 0 ? Param::lo : Param::hi)));
}
} // namespace

TEST (GraphInteraction, DragLimits)
{
    // Two limits act together: the edges keep a ratio of 1.5, and each parameter keeps its own
    // range. With hi at 3000, lo stops at 3000 / 1.5 = 2000; with hi at 20000 the ratio would
    // allow 13333, but lo's range ends at 10000. Likewise 30 * 1.5 = 45 is raised to hi's minimum
    // of 60.
    const DragCase cases[] = {
        { "lo stops at hi / 1.5", 500.0f, 3000.0f, 0, 2000, 2000.0f },
        { "hi stops at 1.5 lo", 2000.0f, 5000.0f, 1, -100, 3000.0f },
        { "lo left of the plot", 500.0f, 20000.0f, 0, 2, 30.0f },
        { "hi right of the plot", 30.0f, 5000.0f, 1, 880, 20000.0f },
        { "lo asks 13333 Hz, its range gives 10000", 500.0f, 20000.0f, 0, 2000, 10000.0f },
        { "hi asks 45 Hz, its range gives 60", 30.0f, 5000.0f, 1, -100, 60.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh rig per case, so no edge position or held edge carries over from the previous
        // drag.
        GraphRig rig;
        rig.set (Param::lo, c.lo);
        rig.set (Param::hi, c.hi);
        const int from = edgeX (rig, c.edge);
        rig.graph.mouseDown (mouseEventAt (rig.graph, { from, 100 }));
        rig.graph.mouseDrag (mouseEventAt (rig.graph, { c.toX, 100 }));
        rig.graph.mouseUp (mouseEventAt (rig.graph, { c.toX, 100 }));
        EXPECT_NEAR (value (rig.processor, c.edge == 0 ? Param::lo : Param::hi), c.expect, 0.5f);
        // The other edge must stay put: a dragged edge stops at the limit and doesn't push its
        // neighbour along.
        EXPECT_NEAR (value (rig.processor, c.edge == 0 ? Param::hi : Param::lo), c.edge == 0 ? c.hi : c.lo,
                     0.5f);
        // -1 means no edge is held; the release has to clear it.
        EXPECT_EQ (rig.graph.dragEdge, -1);
    }
}

TEST (GraphInteraction, NearestEdgeWithinReachAndTiesGoToLo)
{
    GraphRig rig;
    rig.set (Param::lo, 1000.0f);
    rig.set (Param::hi, 1000.0f); // both edges on one spot: every press is a tie
    const int x = edgeX (rig, 0);
    // Both sides are tried, since lo must win a tie whichever way the pointer is off.
    EXPECT_EQ (rig.graph.edgeAt (x + 5), 0);
    EXPECT_EQ (rig.graph.edgeAt (x - 5), 0);

    rig.set (Param::hi, 4000.0f);
    const int xHi = edgeX (rig, 1);
    // 15 pixels is within reach and 18 is not. The gap between them leaves room for the rounding
    // in edgeX.
    EXPECT_EQ (rig.graph.edgeAt (xHi - 15), 1);
    EXPECT_EQ (rig.graph.edgeAt (xHi + 18), -1);
    EXPECT_EQ (rig.graph.edgeAt (x - 18), -1);
}

TEST (GraphInteraction, TheEdgeJumpsUnderThePointerWithoutOffset)
{
    GraphRig rig;
    rig.set (Param::lo, 1000.0f);
    const float before = GraphGeometry (884, 230).xOf (value (rig.processor, Param::lo));
    // Ten pixels beside the edge: near enough to grab it, far enough to tell a jump from a drag
    // that keeps its offset.
    const int press = juce::roundToInt (before) + 10;
    rig.graph.mouseDown (mouseEventAt (rig.graph, { press, 50 }));
    EXPECT_NEAR (value (rig.processor, Param::lo), 1000.0f, 0.5f); // the press alone changes nothing
    rig.graph.mouseDrag (mouseEventAt (rig.graph, { press + 1, 50 }));
    // One pixel of movement carries the edge about 11 pixels, to the pointer itself; keeping the
    // offset would leave it 10 pixels short.
    EXPECT_NEAR (GraphGeometry (884, 230).xOf (value (rig.processor, Param::lo)), (float) press + 1.0f, 0.3f);
    rig.graph.mouseUp (mouseEventAt (rig.graph, { press + 1, 50 }));
}

TEST (GraphInteraction, HostSeesOneGesturePerPressAndTheResetAsItsOwn)
{
    struct Case
    {
        Param param;
        int edge;
        float moved, defaultHz;
    };
    for (const auto c : { Case { Param::lo, 0, 400.0f, 30.0f }, Case { Param::hi, 1, 6000.0f, 20000.0f } })
    {
        SCOPED_TRACE (idOf (c.param));
        GraphRig rig;
        rig.set (c.param, c.moved);
        // Made after the parameter is set, so that first change isn't in the log. The starting
        // value differs from the default, which lets the reset show up as a value event.
        GestureLog log (*rig.processor.apvts.getParameter (idOf (c.param)));
        const auto at = mouseEventAt (rig.graph, { edgeX (rig, c.edge), 100 });
        rig.graph.mouseDown (at);
        rig.graph.mouseUp (at);
        rig.graph.mouseDown (at);
        rig.graph.mouseUp (at);
        rig.graph.mouseDoubleClick (at);
        // Each of the two presses is an empty begin and end, as nothing was dragged. The reset
        // then opens and closes a third gesture around its single value change.
        EXPECT_EQ (log.events.joinIntoString (" "), "begin end begin end begin value end");
        EXPECT_NEAR (value (rig.processor, c.param), c.defaultHz, 0.5f);
    }
}

TEST (GraphInteraction, PressAwayFromBothEdgesGrabsNothing)
{
    GraphRig rig;
    rig.set (Param::lo, 200.0f);
    rig.set (Param::hi, 5000.0f);
    GestureLog lo (*rig.processor.apvts.getParameter (idOf (Param::lo)));
    GestureLog hi (*rig.processor.apvts.getParameter (idOf (Param::hi)));
    const auto far = mouseEventAt (rig.graph, { 440, 100 });
    rig.graph.mouseDown (far);
    // Moves towards lo with the button down: what is grabbed is settled at the press, so a later
    // drag can't pick up an edge.
    rig.graph.mouseDrag (mouseEventAt (rig.graph, { 300, 100 }));
    rig.graph.mouseUp (far);
    rig.graph.mouseDoubleClick (far);
    EXPECT_TRUE (lo.events.isEmpty());
    EXPECT_TRUE (hi.events.isEmpty());
}

TEST (GraphInteraction, HoverChangesCursorAndRepaintsOnlyOnAChangeOfEdge)
{
    GraphRig rig;
    rig.set (Param::lo, 1000.0f);
    // JUCE drops repaint requests from a component that isn't visible, so the log would stay empty
    // without this.
    rig.graph.setVisible (true);
    const int x = edgeX (rig, 0);
    const juce::MouseCursor resize (juce::MouseCursor::LeftRightResizeCursor);

    RepaintLog log (rig.graph);
    rig.graph.mouseMove (mouseEventAt (rig.graph, { x + 2, 60 }));
    EXPECT_EQ (rig.graph.hoverEdge, 0);
    EXPECT_TRUE (rig.graph.getMouseCursor() == resize);
    EXPECT_TRUE (log.everything);

    // A cursor set from elsewhere survives moves inside the same zone.
    rig.graph.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    log.everything = false;
    log.areas.clear();
    // Still within reach of the same edge, so neither the cursor nor the picture may be touched.
    rig.graph.mouseMove (mouseEventAt (rig.graph, { x - 7, 90 }));
    EXPECT_TRUE (rig.graph.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
    EXPECT_FALSE (log.everything);
    EXPECT_TRUE (log.areas.empty());

    rig.graph.mouseMove (mouseEventAt (rig.graph, { x + 40, 90 }));
    EXPECT_EQ (rig.graph.hoverEdge, -1);
    EXPECT_TRUE (rig.graph.getMouseCursor() == juce::MouseCursor());
    EXPECT_TRUE (log.everything);

    rig.graph.mouseMove (mouseEventAt (rig.graph, { x, 90 }));
    // The exit event still carries a position on the edge, yet the hover must end: leaving counts,
    // not where the pointer was.
    rig.graph.mouseExit (mouseEventAt (rig.graph, { x, 90 }));
    EXPECT_EQ (rig.graph.hoverEdge, -1);
}

TEST (GraphRefresh, RepaintsOnlyWhenWhatItShowsChanges)
{
    GraphRig rig;
    rig.processor.prepareToPlay (48000.0, 512);
    rig.graph.setVisible (true);
    // The first tick takes up the state left by the preparation, so the next one has nothing new
    // to show.
    rig.graph.timerCallback();

    RepaintLog log (rig.graph);
    rig.graph.timerCallback();
    EXPECT_FALSE (log.everything);
    EXPECT_TRUE (log.areas.empty());

    juce::MidiBuffer midi;
    // A fixed seed makes the noise the same on every run, while each block still differs from the
    // one before and so changes the spectrum.
    juce::Random random (3);
    juce::AudioBuffer<float> block (4, 512);
    for (int frame = 0; frame < 3; ++frame)
    {
        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 4; ++ch)
                block.setSample (ch, i, random.nextFloat() - 0.5f);
        rig.processor.processBlock (block, midi);
        // The flag stays set once raised, so it is cleared before each tick that is to be judged.
        log.everything = false;
        rig.graph.timerCallback();
        EXPECT_TRUE (log.everything) << frame;
    }

    // Edges moved by automation, bypass and warnings: one repaint each.
    const std::function<void()> changes[] = {
        [&] { rig.set (Param::hi, 4000.0f); },
        [&] { rig.set (Param::bypass, 1.0f); },
        [&] { rig.processor.scLevelDb.store (-100.0f); },
    };
    // Each change is followed by two ticks: the first must repaint, and the second must not, which
    // shows that the graph has remembered the new state.
    for (const auto& change : changes)
    {
        log.everything = false;
        change();
        rig.graph.timerCallback();
        EXPECT_TRUE (log.everything);
        log.everything = false;
        rig.graph.timerCallback();
        EXPECT_FALSE (log.everything);
    }
}
