/*
 * Draws the input spectrum with the reduction applied to it, and lets the user drag the two band
 * edges. A timer tick copies the processor's atomics into plain members, and paint() draws the
 * curves from those, while edge positions are read live from the parameters. Each tick also
 * condenses what paint() would show into a Shown and asks for a repaint only if it differs from
 * the previous one, so anything new drawn from polled values has to enter Shown as well. The mouse
 * handlers write the parameters inside change gestures, and drawing and dragging share one log
 * axis with 14-pixel side margins.
 */
#pragma once

#include "VexilProcessor.h"
#include "zk/Palette.h"
#include "zk/ReadoutText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace vexil::detail
{
inline const juce::Colour kOrange { 0xFFFF9F43 };

// The strip under the editor: input spectrum, per-frequency reduction and the
// band, on a log axis from 30 Hz to 20 kHz. It polls the processor every 33 ms;
// dragging an edge moves `lo` or `hi`.
class VexilGraph final : public juce::Component, public juce::Timer
{
public:
    // Point 0 and point 299 sit on the two ends of the axis, so a change here must also reach the
    // literal 299 in pointFrequency() and in the curve lambda of paint().
    static constexpr int kPoints = 300;
    // The two spans below are figures derived from these ends; moving an end means updating both,
    // or xOf() and pointFrequency() stop agreeing.
    static constexpr float kMinHz = 30.0f, kMaxHz = 20000.0f;
    static constexpr float kLogSpan = 6.5022902f; // ln (20000 / 30)
    static constexpr float kSpan = 666.6667f;     // 20000 / 30
    // In pixels to either side of an edge line, which takes in the whole 14-pixel handle.
    static constexpr int kHitDistance = 16;
    // The least hi / lo a drag aims to keep: with lo at 200 Hz, hi stops at 300 Hz.
    static constexpr float kMinRatio = 1.5f;

    using Points = std::array<float, kPoints>;

    explicit VexilGraph (VexilProcessor& p)
        : processor (p)
        , spectrumWatch (p.getPublishedSpectrum())
        , loParameter (p.apvts.getParameter ("lo"))
        , hiParameter (p.apvts.getParameter ("hi"))
        , bypass (p.apvts.getRawParameterValue ("bypass"))
    {
        // Lies below the bottom of the plot (-96 dB), so the input curve stays flat until
        // snapshot() finds published arrays.
        inputSpectrum.fill (-120.0f);
        reduction.fill (0.0f);
        startTimer (33);
        // Fills the members at once, so the first paint need not wait for the first tick.
        timerCallback();
    }

    // Ends the polling before any member is torn down, since a tick reads the processor and writes
    // the point arrays.
    ~VexilGraph() override { stopTimer(); }

    // Neighbouring points differ by an equal ratio, about 2.2 percent, from 30 Hz at i = 0 to 20
    // kHz at i = 299.
    static float pointFrequency (int i) noexcept { return kMinHz * std::pow (kSpan, (float) (i / 299.0)); }

    // x of a frequency in a graph of the given width.
    static float xOf (float hz, int width) noexcept
    {
        // At width 728 the plot is 700 wide, and 1 kHz falls at 14 + 700 * 3.507 / 6.502, about
        // 391.5.
        return 14.0f + plotWidth (width) * std::log (hz / kMinHz) / kLogSpan;
    }

    // Copies the published per-bin values into the display points; leaves them
    // untouched while the processor has no arrays yet.
    static void snapshot (const vexil::PublishedSpectrum::View& view, Points& reductionOut,
                          Points& spectrumOut)
    {
        const int n = view.numBins;
        // The interpolation below needs two bins, and the negated comparison also turns away a NaN
        // sample rate.
        if (!view.exists() || n < 2 || view.fftSize <= 0 || !(view.sampleRateHz > 0.0))
            return;

        const double binWidth = view.sampleRateHz / view.fftSize;
        // Each bin is loaded atomically on its own with no order between bins, so one refresh may
        // mix values from two updates.
        const auto at = [n] (const std::atomic<float>* bins, int k)
        { return bins[std::clamp (k, 0, n - 1)].load (std::memory_order_relaxed); };

        for (int i = 0; i < kPoints; ++i)
        {
            const float f = pointFrequency (i);
            const double p = f / binWidth;
            // The point covers the bins within about 2 percent of its frequency. With 48 kHz and
            // an FFT of 4096, bins are 11.72 Hz apart: 1 kHz is p = 85.33 and takes bins 83 to 88,
            // while 30 Hz is p = 2.56 and takes only 2 and 3.
            int l = (int) std::floor (p / 1.02);
            l = l < 0 ? 0 : std::min (l, n - 2);
            const int h = (int) std::ceil (p * 1.02);
            // As l is at most n - 2, u ends at least one above it and never passes the last bin.
            const int u = l >= h ? l + 1 : std::min (h, n - 1);

            float r = 0.0f, s = -120.0f;
            if (u - l < 2)
            {
                // With so few bins per point, taking the maximum would draw steps, so the two bins
                // are blended. Far above the last bin l stays at n - 2 and t clamps to 1, which
                // holds the last bin's value.
                const float t = std::clamp ((float) (p - l), 0.0f, 1.0f);
                r = at (view.grBins, l) + t * (at (view.grBins, u) - at (view.grBins, l));
                s = at (view.mainBins, l) + t * (at (view.mainBins, u) - at (view.mainBins, l));
            }
            else
            {
                // Where several bins share a point the largest wins, so a narrow peak is not
                // averaged away between points.
                for (int k = l; k <= u; ++k)
                {
                    r = std::max (r, at (view.grBins, k));
                    s = std::max (s, at (view.mainBins, k));
                }
            }
            reductionOut[(size_t) i] = r;
            // Tilts the displayed spectrum by 4.5 dB per octave around 1 kHz: 2 kHz gains 4.5 dB
            // and 500 Hz loses as much. The reduction is not tilted.
            spectrumOut[(size_t) i] = s + 4.5f * std::log2 (f / 1000.0f);
        }
    }

    // Read-out of an edge: "250 Hz", "1.50 kHz", "12.5 kHz".
    static juce::String edgeText (float hz)
    {
        // The unit is picked before rounding, so 999.6 reads "1000 Hz".
        if (hz < 1000.0f)
            return juce::String (roundEven (hz)) + " Hz";
        return zk::fixedText (hz / 1000.0f, hz < 10000.0f ? 2 : 1) + " kHz";
    }

    // The line shown under a silent sidechain, or empty.
    juce::String warningText() const
    {
        // Negated so that a NaN level gives no warning; exactly -80 dB gives none either.
        if (!(sidechainLevelDb < -80.0f))
            return {};
        return juce::String (sidechainConnected ? "NO SIDECHAIN SIGNAL" : "SIDECHAIN NOT CONNECTED") +
               "  -  send the other track to this plugin's sidechain";
    }

    // Nearest edge within reach of x: 0 lo, 1 hi, -1 none; a tie goes to lo.
    int edgeAt (int mx) const
    {
        // Only the horizontal distance counts, so an edge can be grabbed at any height.
        const float dLo = std::abs ((float) mx - xOf (edgeHz (0), getWidth()));
        const float dHi = std::abs ((float) mx - xOf (edgeHz (1), getWidth()));
        if (std::min (dLo, dHi) > (float) kHitDistance)
            return -1;
        return dHi < dLo ? 1 : 0;
    }

    void mouseMove (const juce::MouseEvent& e) override
    {
        const int edge = edgeAt (e.x);
        // Most moves stay over the same edge or none, and need neither a new cursor nor a repaint.
        if (edge == hoverEdge)
            return;
        hoverEdge = edge;
        setMouseCursor (edge >= 0 ? juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor)
                                  : juce::MouseCursor());
        repaint();
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        hoverEdge = -1;
        repaint();
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        // The edge is chosen once and kept until mouseUp(), so the gesture ends on the parameter
        // it began on even if the pointer passes the other edge.
        dragEdge = edgeAt (e.x);
        if (auto* p = parameter (dragEdge))
            p->beginChangeGesture();
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        auto* p = parameter (dragEdge);
        if (p == nullptr)
            return;

        // The edge follows the pointer's absolute position, without a grab offset.
        const float pw = plotWidth (getWidth());
        // Position along the plot, 0 to 1. At width 728 and x = 364 it is 0.5, which gives 30 *
        // sqrt (666.67), about 775 Hz. A plot without width would divide by zero, so there the
        // pointer's side picks an end of the axis.
        const float t = pw > 0.0f ? ((float) e.x - 14.0f) / pw : (e.x < 14 ? -1.0f : 1.0f);
        const float f = t < 0.0f ? kMinHz : kMinHz * std::pow (kSpan, std::min (t, 1.0f));

        float v = 0.0f;
        // The dragged edge stops against the other instead of pushing it: with hi at 1200 Hz, lo
        // goes no higher than 800 Hz.
        if (dragEdge == 0)
            v = f < kMinHz ? kMinHz : std::min (f, edgeHz (1) / kMinRatio);
        else
            v = f < kMinRatio * edgeHz (0) ? kMinRatio * edgeHz (0) : std::min (f, kMaxHz);

        p->setValueNotifyingHost (p->convertTo0to1 (v));
        // Shows the move at once, ahead of the next tick.
        repaint();
    }

    void mouseUp (const juce::MouseEvent&) override
    {
        if (auto* p = parameter (dragEdge))
            p->endChangeGesture();
        dragEdge = -1;
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (auto* p = parameter (edgeAt (e.x)))
        {
            // JUCE calls this after the second mouseUp(), when the click's own gesture has ended,
            // so the two do not nest.
            p->beginChangeGesture();
            p->setValueNotifyingHost (p->getDefaultValue());
            p->endChangeGesture();
        }
    }

    void paint (juce::Graphics& g) override
    {
        const int width = getWidth();
        const float pw = plotWidth (width);
        // The plot leaves 8 pixels above and 22 below for the frequency labels. At a height of 230
        // it is 200 high and b is 208.
        const float ph = (float) std::max (std::max (getHeight() - 16, 0) - 14, 0);
        const float b = 8.0f + ph;
        // Pixels per dB of reduction: 18 dB fill 60 percent of the plot, so a height of 200 gives
        // 6.67, and anything beyond 30 dB runs off the bottom.
        const float k = 0.6f * ph / 18.0f;
        const float midY = 8.0f + 0.5f * ph;
        const float xLo = xOf (edgeHz (0), width), xHi = xOf (edgeHz (1), width);

        const auto panel = zk::kPanel;
        g.setColour (juce::Colour ((juce::uint8) (panel.getRed() * 0.8f),
                                   (juce::uint8) (panel.getGreen() * 0.8f),
                                   (juce::uint8) (panel.getBlue() * 0.8f), panel.getAlpha()));
        g.fillRoundedRectangle (14.0f, 8.0f, pw, ph, 6.0f);

        g.setFont (juce::FontOptions (10.0f, juce::Font::plain));
        for (const float f : { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f })
        {
            const float x = xOf (f, width);
            if (ph > 0.0f)
            {
                g.setColour (zk::kCream.withAlpha ((juce::uint8) 0x12));
                // Rounded to a whole unit to keep the one-unit line crisp; its label stays centred
                // on the exact x.
                g.fillRect ((float) roundEven (x), 8.0f, 1.0f, ph);
            }
            g.setColour (zk::kCream.withAlpha ((juce::uint8) 0x66));
            const auto label =
                f < 1000.0f ? juce::String (roundEven (f)) : juce::String (roundEven (f / 1000.0f)) + "k";
            g.drawText (label, juce::Rectangle<float> (x - 16.0f, b + 1.0f, 32.0f, 12.0f),
                        juce::Justification::centred, true);
        }

        for (const int d : { 6, 12, 18 })
        {
            const float y = 8.0f + (float) d * k;
            if (pw > 0.0f)
            {
                g.setColour (zk::kCream.withAlpha ((juce::uint8) 0x0F));
                g.fillRect (14.0f, (float) roundEven (y), pw, 1.0f);
            }
            g.setColour (kOrange.withAlpha ((juce::uint8) 0x8C));
            g.drawText ("-" + juce::String (d), juce::Rectangle<float> (17.0f, y - 11.0f, 24.0f, 10.0f),
                        juce::Justification::centredLeft, true);
        }

        {
            // The clip holds the curves and the shading inside the plot and is lifted at the end
            // of this block, since the handles and texts drawn later may reach past it.
            const juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (14, 8, roundEven (pw), roundEven (ph));

            const auto curve = [&] (float baseY, auto yOf)
            {
                juce::Path path;
                // Starting and ending on baseY closes the shape, so the same path serves for the
                // fill and the outline. The input rises from the bottom b, and the reduction hangs
                // from the top at 8.
                path.startNewSubPath (14.0f, baseY);
                for (int i = 0; i < kPoints; ++i)
                    path.lineTo (14.0f + (float) i * pw / 299.0f, yOf ((size_t) i));
                path.lineTo (14.0f + pw, baseY);
                path.closeSubPath();
                return path;
            };
            const juce::PathStrokeType::JointStyle mitred = juce::PathStrokeType::mitered;

            const auto input = curve (b, [&] (size_t i) { return b - ph * inputHeight (i); });
            g.setColour (zk::kCyan.withAlpha ((juce::uint8) 0x29));
            g.fillPath (input);
            g.setColour (zk::kCyan.withAlpha ((juce::uint8) 0xBF));
            g.strokePath (input, juce::PathStrokeType (1.2f, mitred, juce::PathStrokeType::butt));

            if (active)
            {
                const auto cut = curve (8.0f, [&] (size_t i) { return 8.0f + reduction[i] * k; });
                g.setColour (kOrange.withAlpha ((juce::uint8) 0x73));
                g.fillPath (cut);
                g.setColour (kOrange);
                g.strokePath (cut, juce::PathStrokeType (1.4f, mitred, juce::PathStrokeType::butt));
            }

            // Laid over both curves, so outside the band they are dimmed but still visible.
            g.setColour (zk::kBg.withAlpha ((juce::uint8) 0x99));
            g.fillRect (14.0f, 8.0f, xLo - 14.0f, ph);
            g.fillRect (xHi, 8.0f, 14.0f + pw - xHi, ph);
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
                g.fillRect (x - 1.5f, 8.0f, 3.0f, ph);
            else
                g.fillRect (x - 1.0f, 8.0f, 2.0f, ph);
            g.fillRoundedRectangle (x + side, midY - 16.0f, 14.0f, 32.0f, 3.0f);

            g.setColour (zk::kBg);
            // Three grip lines, 6 wide and centred in the 14-wide handle: 4 from its left side for
            // lo, and x - 10 is likewise 4 in from x - 14 for hi.
            for (const float gy : { -5.5f, -0.5f, 4.5f })
                g.fillRect (x + (edge == 0 ? 4.0f : -10.0f), midY + gy, 6.0f, 1.0f);

            g.setColour (zk::kCream.withAlpha ((juce::uint8) 0xE6));
            if (edge == 0)
                g.drawText (edgeText (edgeHz (0)), juce::Rectangle<float> (x + 6.0f, b - 18.0f, 70.0f, 14.0f),
                            juce::Justification::centredLeft, true);
            else
                g.drawText (edgeText (edgeHz (1)),
                            juce::Rectangle<float> (x - 76.0f, b - 18.0f, 70.0f, 14.0f),
                            juce::Justification::centredRight, true);
        }

        if (const auto warning = warningText(); warning.isNotEmpty())
        {
            g.setColour (zk::kCream.withAlpha ((juce::uint8) 0x99));
            g.setFont (juce::FontOptions (12.5f, juce::Font::plain));
            // In a plot 200 high this box runs from y = 132 to 186, which keeps it above the edge
            // read-outs that start at 190.
            g.drawText (
                warning,
                juce::Rectangle<float> (14.0f, 8.0f + 0.62f * ph, pw, std::max (0.38f * ph - 22.0f, 0.0f)),
                juce::Justification::centred, true);
        }
    }

    // Repaints only when the new values change what is drawn. Always the whole
    // graph: JUCE shades some edge pixels one step differently when a shape is
    // painted within a smaller area.
    void timerCallback() override
    {
        snapshot (processor.getPublishedSpectrum().view(), reduction, inputSpectrum);
        // Without a bypass parameter the graph counts as active.
        active = bypass == nullptr || bypass->load() < 0.5f;
        sidechainLevelDb = processor.scLevelDb.load();
        sidechainConnected = processor.scConnected.load();

        const auto now = shownNow();
        // A drag or a change by the host is noticed here too, because Shown carries both edge
        // frequencies.
        if (!now.same (requested))
            repaint();
        requested = now;
    }

    VexilProcessor& processor;
    vexil::PublishedSpectrum::Watch spectrumWatch;
    juce::RangedAudioParameter* loParameter;
    juce::RangedAudioParameter* hiParameter;
    Points inputSpectrum {};
    Points reduction {};
    float sidechainLevelDb = -120.0f;
    bool active = true;
    bool sidechainConnected = false;
    int dragEdge = -1;
    int hoverEdge = -1;

private:
    // What a refresh can change on screen, in the form paint() draws it.
    struct Shown
    {
        Points inputHeight {}; // of the input curve, 0 .. 1 of the plot
        Points reduction {};   // all zero while inactive, when none is drawn
        bool active = false, warned = false, connected = false;
        // Below the axis, so the first refresh differs from this initial value and asks for a
        // paint.
        float lo = -1.0f, hi = -1.0f;

        bool same (const Shown& other) const noexcept
        {
            // Exact comparison without a tolerance: the smallest change in a drawn value repaints.
            const std::equal_to<float> equal;
            return inputHeight == other.inputHeight && reduction == other.reduction &&
                   active == other.active && warned == other.warned && connected == other.connected &&
                   equal (lo, other.lo) && equal (hi, other.hi);
        }
    };

    Shown shownNow() const
    {
        Shown now;
        for (size_t i = 0; i < (size_t) kPoints; ++i)
        {
            now.inputHeight[i] = inputHeight (i);
            now.reduction[i] = active ? reduction[i] : 0.0f;
        }
        now.active = active;
        // Only whether the warning shows is kept, so a level moving on one side of -80 dB causes
        // no repaint.
        now.warned = warningText().isNotEmpty();
        now.connected = sidechainConnected;
        now.lo = edgeHz (0);
        now.hi = edgeHz (1);
        return now;
    }

    float inputHeight (size_t i) const noexcept
    {
        // Maps -96 dB to 0 and -12 dB to 1, so -54 dB is halfway. Changes beyond either end clamp
        // to the same height and cause no repaint.
        return std::clamp ((inputSpectrum[i] + 96.0f) / 84.0f, 0.0f, 1.0f);
    }

    // Takes off both 14-pixel margins; at 28 pixels or less it is 0 and xOf() puts every frequency
    // at 14.
    static float plotWidth (int width) noexcept { return (float) std::max (width - 28, 0); }

    // Nearest integer, halves to even (the default rounding mode).
    static int roundEven (float v) noexcept { return (int) std::nearbyint (v); }

    juce::RangedAudioParameter* parameter (int edge) const noexcept
    {
        // Null for -1, which is how the mouse handlers do nothing when no edge is held.
        return edge == 0 ? loParameter : edge == 1 ? hiParameter : nullptr;
    }

    // The edge's value in Hz; an absent parameter sits at its end of the axis.
    float edgeHz (int edge) const
    {
        const auto* p = parameter (edge);
        if (p == nullptr)
            return edge == 0 ? kMinHz : kMaxHz;
        // The parameter holds a normalised 0 to 1 value, which its own range turns into Hz.
        return p->convertFrom0to1 (p->getValue());
    }

    const std::atomic<float>* bypass;
    Shown requested; // as of the last refresh, which asked for any repaint it needed

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexilGraph)
};
} // namespace vexil::detail
