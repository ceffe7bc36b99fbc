// Pixel placement: the grid under the header, header buttons, meters, rings and mini toggles.
#include "zk/Editor.h"

namespace zk
{
namespace
{
// Turns the window size into bounds in two stages. resized() fixes the header, the grid cells and
// the vertical bars, using cells of constant width that do not stretch with the window.
// placeRings() runs later, from the timer, and derives ring and mini toggle positions from the
// knobs and labels already placed, so it depends on the first stage. It also hides both while an
// overlay is active.
int miniToggleWidth (const juce::String& text)
{
    const int n = text.length();
    return n < 2 ? 18 : (n <= 4 ? 32 : 40);
}

void layoutCell (Editor::Control& k, int left, int top,
                 const std::vector<std::pair<juce::String, int>>& widening)
{
    const int x = left + k.x;
    const int y = top + k.y;
    const int h = k.height;
    // The label takes up to 18 px and the body gets the rest: a height of 100 leaves hw = 82
    // starting at m. Very low cells end with an empty body, not a negative one.
    const int lh = juce::jmin (h, 18);
    const int m = y + lh;
    const int hw = h - lh;
    k.label.setBounds (x, y, 104, lh);

    if (k.hasSuffixButton)
    {
        // The knob shrinks to make room for its override button underneath.
        const int bh = juce::jmin (hw, 20);
        // A body of 82 px gives the knob 62 and the button 20. When less than 20 px is left, the
        // button keeps its size and is centred on that space. Both components must exist here.
        const int hk = hw - bh;
        k.button->setBounds (x + 14, m + hk - (20 - bh) / 2, 76, 20);
        k.slider->setBounds (x, m, 104, hk);
    }
    else
    {
        if (k.slider != nullptr)
            k.slider->setBounds (x, m, 104, hw);
        if (k.button != nullptr)
        {
            const int by = m + (hw - 28) / 2;
            k.button->setBounds (x + 6, by, 92, 28);
            // Without a knob of its own above it, the button has its label moved down to sit 4 px
            // over it.
            if (k.slider == nullptr || k.grouped)
                k.label.setBounds (x, m + (hw - 18) / 2 - 27, 104, 18);
            if (k.grouped)
                k.button->setBounds (x + 10, by, 84, 28);
        }
    }

    if (k.combo != nullptr)
    {
        int cx = x + 6;
        int cw = 92;
        for (const auto& [id, extra] : widening)
            if (id == k.id)
            {
                // Widening grows to the left and keeps the right edge: 40 extra pixels move the
                // box from x + 6 to x - 34, still ending at x + 98.
                cx -= extra;
                cw = juce::jmax (cw + extra, 0);
            }
        k.combo->setBounds (cx, m + (hw - 26) / 2, cw, 26);
        k.label.setBounds (cx + cw / 2 - 52, m + hw / 2 - 36, 104, 18);
    }
}
} // namespace

void Editor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int left = juce::jmin (w, 190);
    const int top = juce::jmin (h, 48);
    const int gridWidth = columns * 104;

    overlayArea = { 190, 48, gridWidth, h - 56 };
    if (headerExtra != nullptr)
        headerExtra->setBounds (gridWidth - 2, 11, 88, 24);

    int rw = w - left;
    const int rh = h - top;
    // Strips are handed out from the right edge, so walking backwards keeps the meters in list
    // order from left to right. Each strip is 76 px with the 22 px bar centred in it; the gain
    // reduction bar gets what rw leaves.
    for (auto meter = meters.rbegin(); meter != meters.rend(); ++meter)
    {
        const int mw = juce::jmin (rw, 76);
        meter->bounds = { left + rw - mw + 27, top + 18, juce::jmax (mw - 54, 0), juce::jmax (rh - 44, 0) };
        rw -= mw;
    }

    if (grMeterHidden)
    {
        grMeterBounds = {};
    }
    else
    {
        const int gw = juce::jmin (rw, 70);
        grMeterBounds = { left + rw - gw + 24, top + 18, juce::jmax (gw - 48, 0), juce::jmax (rh - 44, 0) };
    }

    if (powerButton != nullptr)
        powerButton->setBounds (gridWidth + 84, 11, 98, 24);

    for (auto* k : controls)
        layoutCell (*k, left, top, comboWidening);
}

void Editor::placeRings()
{
    for (auto& ref : rings)
    {
        const auto* slider = ref.control->slider.get();
        if (slider == nullptr)
            continue;
        const auto s = slider->getBounds();
        ref.ring->setBounds (s.getX() - 4, s.getY() - 4, juce::jmax (s.getWidth() + 8, 0),
                             juce::jmax (s.getHeight() + 8, 0));
        ref.ring->setVisible (slider->isVisible() && !overlayActive);
    }

    for (auto mini = minis.begin(); mini != minis.end(); ++mini)
    {
        const auto& label = mini->control->label;
        const auto l = label.getBounds();
        const int width = miniToggleWidth (mini->button->getButtonText());
        // Measuring text shapes it, far too costly for every refresh: only on a change.
        const auto font = label.getFont();
        const auto text = label.getText();
        if (text != mini->measuredText || font != mini->measuredFont)
        {
            mini->measuredWidth = juce::roundToInt (juce::GlyphArrangement::getStringWidth (font, text));
            mini->measuredText = text;
            mini->measuredFont = font;
        }
        const int tw = mini->measuredWidth;
        const int cx = l.getX() + l.getWidth() / 2;

        // A second toggle on the same label goes to the left of its text.
        const bool second =
            std::any_of (minis.begin(), mini, [&] (const MiniRef& m) { return m.control == mini->control; });
        // For a label at 0, 104 wide, with 40 px of text and an 18 px toggle, the first goes to
        // max(76, 90) = 90 and the second to min(10, -4) = -4. Longer text pushes them further
        // outwards.
        const int x = second ? juce::jmin (cx - tw / 2 - width - 4, l.getX() - 4)
                             : juce::jmax (cx + tw / 2 + 4, l.getX() + l.getWidth() - width + 4);
        mini->button->setBounds (x, l.getY() + 2, width, 14);
        mini->button->setVisible (label.isVisible() && !overlayActive);
    }
}
} // namespace zk
