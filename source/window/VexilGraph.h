#pragma once

#include "DisplayFeed.h"
#include "GraphGeometry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class VexilProcessor;

namespace vexil::detail
{
// The strip under the editor: input spectrum, per-frequency reduction and the
// band, on a log axis from 30 Hz to 20 kHz. It polls the display feed every
// 33 ms; dragging an edge moves `lo` or `hi`. Of the processor it reads only
// the display feed and the parameters.
class VexilGraph final : public juce::Component, public juce::Timer
{
public:
    static constexpr int kHitDistance = 16;

    using Points = std::array<float, GraphGeometry::kPoints>;

    explicit VexilGraph (VexilProcessor& processor);
    ~VexilGraph() override;

    // Copies the published per-bin values into the display points; leaves them
    // untouched while the processor has no arrays yet.
    static void snapshot (const PublishedSpectrum::View& view, Points& reductionOut, Points& spectrumOut);

    // Read-out of an edge: "250 Hz", "1.50 kHz", "12.5 kHz".
    static juce::String edgeText (float hz);

    // The line shown under a silent sidechain, or empty.
    juce::String warningText() const;

    // Nearest edge within reach of x: 0 lo, 1 hi, -1 none; a tie goes to lo.
    int edgeAt (int mx) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    void paint (juce::Graphics& g) override;

    // Repaints only when the new values change what is drawn. Always the whole
    // graph: JUCE shades some edge pixels one step differently when a shape is
    // painted within a smaller area.
    void timerCallback() override;

    const DisplayFeed& feed;
    PublishedSpectrum::Watch spectrumWatch;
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
        float lo = -1.0f, hi = -1.0f;

        bool same (const Shown& other) const noexcept;
    };

    Shown shownNow() const;

    float inputHeight (size_t i) const noexcept { return GraphGeometry::spectrumHeight (inputSpectrum[i]); }

    juce::RangedAudioParameter* parameter (int edge) const noexcept
    {
        return edge == 0 ? loParameter : edge == 1 ? hiParameter : nullptr;
    }

    // The edge's value in Hz; an absent parameter sits at its end of the axis.
    float edgeHz (int edge) const;

    const std::atomic<float>* bypass;
    Shown requested; // as of the last refresh, which asked for any repaint it needed

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexilGraph)
};
} // namespace vexil::detail
