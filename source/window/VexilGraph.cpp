/*
 * Draws the input spectrum, the gain reduction and the two band edges, and lets the mouse drag
 * those edges. A timer copies the processor's published values into members, gathers what would be
 * drawn into a Shown and repaints only when that differs from the last one. paint works from those
 * copies, but both it and the mouse code read the edges straight from the parameters, so host
 * automation shows without extra wiring. The mouse code picks an edge by distance, then writes its
 * parameter between a gesture's begin and end.
 */
#include "VexilGraph.h"

#include "ParameterAccess.h"
#include "ParameterTable.h"
#include "VexilProcessor.h"
#include "dsp/BandLimits.h"
#include "readout/ReadoutText.h"
#include "zk/Palette.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vexil::detail
{
namespace
{
// Nearest integer, halves to even (the default rounding mode).
int roundEven (float v) noexcept
{
    return (int) std::nearbyint (v);
}
} // namespace

VexilGraph::VexilGraph (VexilProcessor& processor)
    : feed (processor.display)
    , spectrumWatch (feed.spectrum)
    , loParameter (processor.apvts.getParameter (idOf (Param::lo)))
    , hiParameter (processor.apvts.getParameter (idOf (Param::hi)))
    , bypass (processor.apvts.getRawParameterValue (idOf (Param::bypass)))
{
    // snapshot leaves its outputs alone while no usable spectrum is published, so these fills are
    // what gets drawn until one arrives.
    inputSpectrum.fill (-120.0f);
    reduction.fill (0.0f);
    startTimer (33);
    // Runs once by hand so that level, bypass and connection are already read before the first
    // paint.
    timerCallback();
}

VexilGraph::~VexilGraph()
{
    stopTimer();
}

// Resamples linear FFT bins onto the graph's log-spaced points. Each point covers about 2 % either
// side of its frequency: where that spans neighbouring bins it interpolates, where it spans more
// it takes their maximum. At 48 kHz with an FFT of 2048 a bin is 23.44 Hz wide: 100 Hz lies at bin
// 4.27 and blends bins 4 and 5, while 1000 Hz lies at 42.67 and takes the peak of bins 41 to 44.
void VexilGraph::snapshot (const PublishedSpectrum::View& view, Points& reductionOut, Points& spectrumOut)
{
    const int n = view.numBins;
    if (!view.exists() || n < 2 || view.fftSize <= 0 || !(view.sampleRateHz > 0.0))
        return;

    const double binWidth = view.sampleRateHz / view.fftSize;
    // The bins are separate atomics read without ordering, so nothing here ties all values of one
    // snapshot to the same published frame.
    const auto at = [n] (const std::atomic<float>* bins, int k)
    { return bins[std::clamp (k, 0, n - 1)].load (std::memory_order_relaxed); };

    for (int i = 0; i < GraphGeometry::kPoints; ++i)
    {
        const float f = GraphGeometry::pointFrequency (i);
        const double p = f / binWidth;
        int l = (int) std::floor (p / 1.02);
        // Stopping at n - 2 leaves room for a second bin above l, which is why fewer than two bins
        // are refused at the top.
        l = l < 0 ? 0 : std::min (l, n - 2);
        const int h = (int) std::ceil (p * 1.02);
        const int u = l >= h ? l + 1 : std::min (h, n - 1);

        float r = 0.0f, s = -120.0f;
        if (u - l < 2)
        {
            // For a point beyond the last bin t would pass 1; the clamp holds the last bin's value
            // instead of extrapolating.
            const float t = std::clamp ((float) (p - l), 0.0f, 1.0f);
            r = at (view.grBins, l) + t * (at (view.grBins, u) - at (view.grBins, l));
            s = at (view.mainBins, l) + t * (at (view.mainBins, u) - at (view.mainBins, l));
        }
        else
        {
            // The maximum keeps a narrow peak at full height however many bins share the point.
            for (int k = l; k <= u; ++k)
            {
                r = std::max (r, at (view.grBins, k));
                s = std::max (s, at (view.mainBins, k));
            }
        }
        reductionOut[(size_t) i] = r;
        // Tilts the displayed spectrum by 4.5 dB per octave around 1 kHz: 2 kHz gains 4.5 dB and
        // 500 Hz loses as much. The reduction is left untilted, since it is read against the dB
        // marks.
        spectrumOut[(size_t) i] = s + 4.5f * std::log2 (f / 1000.0f);
    }
}

juce::String VexilGraph::edgeText (float hz)
{
    // 440 Hz reads "440 Hz", 1234 Hz "1.23 kHz" and 12345 Hz "12.3 kHz".
    if (hz < 1000.0f)
        return juce::String (roundEven (hz)) + " Hz";
    return readout::fixedText (hz / 1000.0f, hz < 10000.0f ? 2 : 1) + " kHz";
}

juce::String VexilGraph::warningText() const
{
    // The level alone decides whether to warn; the connection flag only picks the wording. A NaN
    // level fails the comparison and gives no warning.
    if (!(sidechainLevelDb < -80.0f))
        return {};
    return juce::String (sidechainConnected ? "NO SIDECHAIN SIGNAL" : "SIDECHAIN NOT CONNECTED") +
           "  -  send the other track to this plugin's sidechain";
}

// Returns 0 for the low edge, 1 for the high one and -1 for neither. Only the horizontal distance
// counts, so an edge can be grabbed at any height, and a tie goes to the low edge.
int VexilGraph::edgeAt (int mx) const
{
    const GraphGeometry geometry (getWidth(), getHeight());
    const float dLo = std::abs ((float) mx - geometry.xOf (edgeHz (0)));
    const float dHi = std::abs ((float) mx - geometry.xOf (edgeHz (1)));
    if (std::min (dLo, dHi) > (float) kHitDistance)
        return -1;
    return dHi < dLo ? 1 : 0;
}

void VexilGraph::mouseMove (const juce::MouseEvent& e)
{
    const int edge = edgeAt (e.x);
    if (edge == hoverEdge)
        return;
    hoverEdge = edge;
    setMouseCursor (edge >= 0 ? juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor)
                              : juce::MouseCursor());
    // Hover is not part of Shown, so the timer would not notice this change.
    repaint();
}

void VexilGraph::mouseExit (const juce::MouseEvent&)
{
    hoverEdge = -1;
    repaint();
}

void VexilGraph::mouseDown (const juce::MouseEvent& e)
{
    dragEdge = edgeAt (e.x);
    // The gesture stays open until mouseUp, so the host can treat the whole drag as one change.
    if (auto* p = parameter (dragEdge))
        p->beginChangeGesture();
}

void VexilGraph::mouseDrag (const juce::MouseEvent& e)
{
    auto* p = parameter (dragEdge);
    if (p == nullptr)
        return;

    // The edge follows the pointer's absolute position, without a grab offset.
    const float f = GraphGeometry (getWidth(), getHeight()).hzAt ((float) e.x);

    // An edge stops at the other one rather than pushing it, keeping hi at least kMinRatio times
    // lo. Were the ratio 2 and hi at 4000 Hz, lo would stop at 2000 Hz.
    float v = 0.0f;
    if (dragEdge == 0)
        v = f < band::kLowestHz ? band::kLowestHz : std::min (f, edgeHz (1) / band::kMinRatio);
    else
        v = f < band::kMinRatio * edgeHz (0) ? band::kMinRatio * edgeHz (0) : std::min (f, band::kHighestHz);

    setPlainValue (*p, v);
    repaint();
}

void VexilGraph::mouseUp (const juce::MouseEvent&)
{
    if (auto* p = parameter (dragEdge))
        p->endChangeGesture();
    dragEdge = -1;
}

void VexilGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    // JUCE sends the double click after the second mouseUp, which has already ended the drag's
    // gesture and cleared dragEdge; hence the new hit-test and a gesture of its own.
    if (auto* p = parameter (edgeAt (e.x)))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->getDefaultValue());
        p->endChangeGesture();
    }
}

void VexilGraph::paint (juce::Graphics& g)
{
    const GraphGeometry geometry (getWidth(), getHeight());
    const float left = geometry.left(), top = geometry.top(), b = geometry.bottom();
    const float pw = geometry.width, ph = geometry.height;
    const float midY = geometry.middle();
    const float xLo = geometry.xOf (edgeHz (0)), xHi = geometry.xOf (edgeHz (1));

    const auto panel = zk::kPanel;
    g.setColour (juce::Colour ((juce::uint8) (panel.getRed() * 0.8f), (juce::uint8) (panel.getGreen() * 0.8f),
                               (juce::uint8) (panel.getBlue() * 0.8f), panel.getAlpha()));
    g.fillRoundedRectangle (left, top, pw, ph, 6.0f);

    g.setFont (juce::FontOptions (10.0f, juce::Font::plain));
    for (const float f : { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f })
    {
        const float x = geometry.xOf (f);
        if (ph > 0.0f)
        {
            g.setColour (zk::kCream.withAlpha ((juce::uint8) 0x12));
            // Rounding to a whole pixel keeps the one-pixel line from smearing over two columns.
            g.fillRect ((float) roundEven (x), top, 1.0f, ph);
        }
        g.setColour (zk::kCream.withAlpha ((juce::uint8) 0x66));
        const auto label =
            f < 1000.0f ? juce::String (roundEven (f)) : juce::String (roundEven (f / 1000.0f)) + "k";
        g.drawText (label, juce::Rectangle<float> (x - 16.0f, b + 1.0f, 32.0f, 12.0f),
                    juce::Justification::centred, true);
    }

    for (const int d : { 6, 12, 18 })
    {
        // In a plot 300 pixels high a dB takes 10 pixels, so these marks lie 60, 120 and 180 below
        // the top.
        const float y = geometry.reductionY ((float) d);
        if (pw > 0.0f)
        {
            g.setColour (zk::kHairline);
            g.fillRect (left, (float) roundEven (y), pw, 1.0f);
        }
        g.setColour (zk::kOrange.withAlpha ((juce::uint8) 0x8C));
        g.drawText ("-" + juce::String (d), juce::Rectangle<float> (left + 3.0f, y - 11.0f, 24.0f, 10.0f),
                    juce::Justification::centredLeft, true);
    }

    {
        const juce::Graphics::ScopedSaveState clip (g);
        // Reduction beyond 30 dB would run past the plot's bottom, and strokes overhang its
        // borders; the clip cuts both and ends with this block.
        g.reduceClipRegion (GraphGeometry::kMargin, GraphGeometry::kTop, roundEven (pw), roundEven (ph));

        // Closes the curve along a base line so that one path serves both fill and stroke: the
        // spectrum stands on the bottom, the reduction hangs from the top.
        const auto curve = [&] (float baseY, auto yOf)
        {
            juce::Path path;
            path.startNewSubPath (left, baseY);
            for (int i = 0; i < GraphGeometry::kPoints; ++i)
                path.lineTo (geometry.pointX (i), yOf ((size_t) i));
            path.lineTo (geometry.right(), baseY);
            path.closeSubPath();
            return path;
        };
        const juce::PathStrokeType::JointStyle mitred = juce::PathStrokeType::mitered;

        const auto input = curve (b, [&] (size_t i) { return geometry.spectrumY (inputHeight (i)); });
        g.setColour (zk::kCyan.withAlpha ((juce::uint8) 0x29));
        g.fillPath (input);
        g.setColour (zk::kCyan.withAlpha ((juce::uint8) 0xBF));
        g.strokePath (input, juce::PathStrokeType (1.2f, mitred, juce::PathStrokeType::butt));

        if (active)
        {
            const auto cut = curve (top, [&] (size_t i) { return geometry.reductionY (reduction[i]); });
            g.setColour (zk::kOrange.withAlpha ((juce::uint8) 0x73));
            g.fillPath (cut);
            g.setColour (zk::kOrange);
            g.strokePath (cut, juce::PathStrokeType (1.4f, mitred, juce::PathStrokeType::butt));
        }

        // Dims everything outside the band. It has to follow the curves to cover them and precede
        // the handles to leave those bright.
        g.setColour (zk::kBg.withAlpha ((juce::uint8) 0x99));
        g.fillRect (left, top, xLo - left, ph);
        g.fillRect (xHi, top, geometry.right() - xHi, ph);
    }

    g.setFont (juce::FontOptions (11.0f, juce::Font::bold));
    for (const int edge : { 0, 1 })
    {
        const bool lit = dragEdge == edge || hoverEdge == edge;
        const float x = edge == 0 ? xLo : xHi;
        const float side = edge == 0 ? 0.0f : -14.0f; // the handle lies inside the band
        const auto colour = zk::kCream.withAlpha ((juce::uint8) (lit ? 0xFF : 0xBF));

        g.setColour (colour);
        if (lit)
            g.fillRect (x - 1.5f, top, 3.0f, ph);
        else
            g.fillRect (x - 1.0f, top, 2.0f, ph);
        g.fillRoundedRectangle (x + side, midY - 16.0f, 14.0f, 32.0f, 3.0f);

        g.setColour (zk::kBg);
        // Three grip lines centred in the handle: 4 pixels in from each side of its 14, and 5
        // apart around the middle.
        for (const float gy : { -5.5f, -0.5f, 4.5f })
            g.fillRect (x + (edge == 0 ? 4.0f : -10.0f), midY + gy, 6.0f, 1.0f);

        g.setColour (zk::kCream.withAlpha ((juce::uint8) 0xE6));
        if (edge == 0)
            g.drawText (edgeText (edgeHz (0)), juce::Rectangle<float> (x + 6.0f, b - 18.0f, 70.0f, 14.0f),
                        juce::Justification::centredLeft, true);
        else
            g.drawText (edgeText (edgeHz (1)), juce::Rectangle<float> (x - 76.0f, b - 18.0f, 70.0f, 14.0f),
                        juce::Justification::centredRight, true);
    }

    if (const auto warning = warningText(); warning.isNotEmpty())
    {
        g.setColour (zk::kCreamDim);
        g.setFont (juce::FontOptions (12.5f, juce::Font::plain));
        g.drawText (warning,
                    juce::Rectangle<float> (left, top + 0.62f * ph, pw, std::max (0.38f * ph - 22.0f, 0.0f)),
                    juce::Justification::centred, true);
    }
}

void VexilGraph::timerCallback()
{
    snapshot (feed.spectrum.view(), reduction, inputSpectrum);
    active = bypass == nullptr || bypass->load() < 0.5f;
    sidechainLevelDb = feed.scLevelDb.load();
    sidechainConnected = feed.scConnected.load();

    const auto now = shownNow();
    if (!now.same (requested))
        repaint();
    // Kept for the next tick to compare with, so an unchanged picture costs no repaint.
    requested = now;
}

bool VexilGraph::Shown::same (const Shown& other) const noexcept
{
    // Exact comparison, without a tolerance, so even slow drifts reach the screen.
    const std::equal_to<float> equal;
    return inputHeight == other.inputHeight && reduction == other.reduction && active == other.active &&
           warned == other.warned && connected == other.connected && equal (lo, other.lo) &&
           equal (hi, other.hi);
}

VexilGraph::Shown VexilGraph::shownNow() const
{
    Shown now;
    for (size_t i = 0; i < (size_t) GraphGeometry::kPoints; ++i)
    {
        now.inputHeight[i] = inputHeight (i);
        // paint hides the reduction while bypassed, so it counts as zero here and its changes
        // cause no repaint.
        now.reduction[i] = active ? reduction[i] : 0.0f;
    }
    now.active = active;
    now.warned = warningText().isNotEmpty();
    now.connected = sidechainConnected;
    now.lo = edgeHz (0);
    now.hi = edgeHz (1);
    return now;
}

// Reads the parameter afresh on each call and converts its normalised value to Hz. Without a
// parameter the edge falls back to its end of the allowed range.
float VexilGraph::edgeHz (int edge) const
{
    const auto* p = parameter (edge);
    if (p == nullptr)
        return edge == 0 ? band::kLowestHz : band::kHighestHz;
    return p->convertFrom0to1 (p->getValue());
}
} // namespace vexil::detail
