// What the editor draws itself: header, sections, group panels, meters and knob overlays.
#include "zk/Editor.h"

#include "readout/ReadoutText.h"
#include "zk/Palette.h"

namespace zk
{
namespace
{
// Draws everything on the editor that is not a child component, in two passes. paint() runs
// beneath the children and lays down background, header, section titles, group panels and bars,
// then any overlay on top of those. paintOverChildren() runs after the children and adds arcs
// around the knobs. The bars show values the timer has smoothed or read their sources directly,
// while the knob arcs advance their own smoothing on every paint. An active overlay suppresses
// sections, groups and knob arcs, but not the bars.
juce::Font boldFont (float height)
{
    return juce::FontOptions (height, juce::Font::bold);
}

void drawText (juce::Graphics& g, const juce::String& text, float x, float y, float w, float h,
               juce::Justification justification)
{
    g.drawText (text, juce::Rectangle<float> (x, y, w, h), justification, true);
}

// Fraction of a vertical meter's height, measured from the top or from the bottom.
float meterY (float y, float h, float fraction, bool fromTop)
{
    // With y = 100 and h = 200, a fraction of 0.25 gives 150 from the top and 250 from the bottom.
    // Values out of range stick to the nearer edge.
    const float f = juce::jlimit (0.0f, 1.0f, fraction);
    return fromTop ? y + f * h : y + h - f * h;
}

// Centre-zero bar: orange below zero, cyan above, with a cream centre line.
void paintBipolarBar (juce::Graphics& g, juce::Rectangle<float> r, float fraction)
{
    const float f = juce::jlimit (-1.0f, 1.0f, fraction);
    const float half = r.getHeight() / 2.0f;
    // Full deflection fills one half only: a fraction of 0.5 on a 200 px bar is 50 px long. The
    // centre line is drawn last so it stays visible over the fill and at zero.
    const float len = std::abs (f) * half;
    g.setColour (f < 0.0f ? kOrange : kCyan);
    g.fillRect (r.getX(), f >= 0.0f ? r.getY() + half - len : r.getY() + half, r.getWidth(), len);
    g.setColour (kCream);
    g.fillRect (r.getX() - 5.0f, r.getY() + half - 1.0f, r.getWidth() + 10.0f, 2.0f);
}

void paintTicks (juce::Graphics& g, juce::Rectangle<float> r, float step, float range, float labelOffset,
                 bool fromTop)
{
    // Saved and restored because the callers draw their readouts afterwards with the font that was
    // set before the ticks.
    const auto font = g.getCurrentFont();
    g.setFont (juce::FontOptions (9.5f));
    // step must be positive or the loop would not end; the callers check that. Stopping 0.01 short
    // of the range keeps a tick off the far edge despite rounding: step 6 in a range of 24 gives
    // 6, 12 and 18.
    for (float t = step; t < range - 0.01f; t += step)
    {
        const float yt = meterY (r.getY(), r.getHeight(), t / range, fromTop);
        g.setColour (kShadow);
        g.fillRect (r.getX(), yt - 0.5f, r.getWidth(), 1.0f);
        g.setColour (kCreamMark);
        g.fillRect (r.getX() - 4.0f, yt - 0.5f, 3.0f, 1.0f);
        drawText (g, juce::String (juce::roundToInt (labelOffset + t)), r.getX() - 25.0f, yt - 6.0f, 19.0f,
                  12.0f, juce::Justification::centredRight);
    }
    g.setFont (font);
}

// "top\nbottom": the part after the first line break replaces the default bottom text.
void paintReadouts (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text,
                    const juce::String& defaultBottom, float margin)
{
    // Text without a line break is all top readout. Text ending in a break has an empty bottom
    // part, which blanks the default.
    const auto top = text.upToFirstOccurrenceOf ("\n", false, false);
    const auto bottom =
        text.contains ("\n") ? text.fromFirstOccurrenceOf ("\n", false, false) : defaultBottom;
    const float width = juce::jmax (r.getWidth() + 2.0f * margin, 0.0f);
    drawText (g, bottom, r.getX() - margin, r.getBottom() + 2.0f, width, 16.0f, juce::Justification::centred);
    drawText (g, top, r.getX() - margin, r.getY() - 18.0f, width, 16.0f, juce::Justification::centred);
}

// Positions are proportions of the knob's travel, from 0 at the start angle to 1 at the end angle,
// so callers never handle angles. From 0.25 to 0.5 strokes the second quarter of the sweep.
struct KnobArcs
{
    float cx, cy, innerRadius, outerRadius, start, range, position;

    void stroke (juce::Graphics& g, float radius, float from, float to, float width) const
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, start + from * range, start + to * range, true);
        g.strokePath (arc, { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }
};

// The same knob geometry the look draws, in the editor's coordinates.
KnobArcs knobArcs (juce::Slider& slider)
{
    const auto layout = slider.getLookAndFeel().getSliderLayout (slider);
    // The layout is relative to the slider, whereas the arcs are painted by its parent, hence the
    // shift by the slider's position.
    const auto area = layout.sliderBounds.translated (slider.getX(), slider.getY()).toFloat().reduced (6.0f);
    const float s = juce::jmin (area.getWidth(), area.getHeight());
    const auto rotary = slider.getRotaryParameters();
    // Values follow the field order of KnobArcs. The radii lie on either side of the dial's edge,
    // far enough apart that a 5 px inner stroke and a 3 px outer stroke do not touch.
    return { area.getCentreX(),
             area.getCentreY(),
             s / 2.0f - 3.0f,
             s / 2.0f + 3.5f,
             rotary.startAngleRadians,
             rotary.endAngleRadians - rotary.startAngleRadians,
             (float) slider.valueToProportionOfLength (slider.getValue()) };
}
} // namespace

void Editor::paint (juce::Graphics& g)
{
    g.fillAll (kBg);
    if (backdropPainter)
        backdropPainter (g, getLocalBounds());

    paintHeader (g);
    if (!overlayActive)
    {
        paintSections (g);
        paintGroups (g);
    }
    if (!grMeterHidden)
        paintGainReductionMeter (g);

    // paintMeter() relies on this font for its readouts and does not set one itself, so anything
    // that changes the font in between has to restore it.
    g.setColour (kCream);
    g.setFont (juce::FontOptions (12.0f));
    for (const auto& meter : meters)
        paintMeter (g, meter);

    // Painted last so the overlay covers whatever lies inside its area.
    if (overlayActive && overlayPainter)
        overlayPainter (g, overlayArea);
}

void Editor::paintHeader (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int leftW = juce::jmin (w, 190);
    if (logo.isValid())
        g.drawImageWithin (logo, 12, logoOffsetY + 12, juce::jmax (leftW - 24, 0), juce::jmax (h - 24, 0),
                           juce::RectanglePlacement::centred);

    const auto titleFont = boldFont (22.0f);
    g.setColour (kCyan);
    g.setFont (titleFont);
    g.drawText (title, leftW + 8, 0, juce::jmax (w - leftW - 8, 0), juce::jmin (h, 44),
                juce::Justification::centredLeft, true);

    // Measured with the same font the title was drawn in, so the latency text starts 22 px after
    // the title's end, whatever its length.
    const float titleWidth = juce::GlyphArrangement::getStringBounds (titleFont, title).getWidth();
    // Storing the value that is about to be printed is what stops timerCallback() from asking for
    // a header repaint on every tick.
    shownLatency = processor.getLatencySamples();
    g.setColour (kCream.withAlpha ((juce::uint8) 0x73));
    g.setFont (boldFont (10.5f));
    g.drawText (readout::latencyText (shownLatency, processor.getSampleRate()),
                leftW + juce::roundToInt (titleWidth) + 22, 15, 150, 14, juce::Justification::centredLeft,
                true);
}

void Editor::paintSections (juce::Graphics& g)
{
    const int width = columns * 104 - 12;
    for (const auto& section : sections)
    {
        g.setColour (kCyan);
        g.setFont (boldFont (15.0f));
        // Section positions count from the grid's top, so 48 is added for the header. The title is
        // inset 6 px from the grid's left edge, and the rule below lies on the last pixel row of
        // its 24 px box.
        g.drawText (section.title.toUpperCase(), 196, section.y + 48, width, 24,
                    juce::Justification::centredLeft, true);
        g.setColour (kCyan.withAlpha ((juce::uint8) 0x59));
        g.fillRect (196, section.y + 71, width, 1);
    }
}

void Editor::paintGroups (juce::Graphics& g)
{
    for (const auto& [first, last] : groups)
    {
        // Both indices must name existing controls. Top and height come from the first control
        // alone, so a group is expected to lie within one row.
        const auto& a = *controls[first];
        const auto& b = *controls[last];
        const float l = (float) (a.x + 193);
        const float t = (float) (a.y + 47);
        // The panel sits 3 px inside the cells on each side: a single control at x = 0 spans 193
        // to 291, and each further column adds 104.
        const float r = l + (float) (b.x - a.x + 98);
        const float bottom = t + (float) (a.height + 10);

        // A knob followed only by buttons gets a tab: full height around the knob,
        // a narrower band around the buttons.
        bool tab = last > first && a.slider != nullptr;
        // One control that has a knob, or lacks a button, ends the loop and selects the plain
        // rounded panel. A group of one never becomes a tab.
        for (int i = first + 1; tab && i <= last && i < controls.size(); ++i)
            tab = controls[i]->button != nullptr && controls[i]->slider == nullptr;

        juce::Path shape;
        if (tab)
        {
            // The narrowing starts 8 px before the first cell ends and takes 40 px, with both
            // curve handles halfway along.
            const float xn = (float) (a.x + 286);
            const float xe = xn + 40.0f;
            const float xm = xn + 20.0f;
            // This is the centre of the cell body below its 18 px label, where layoutCell()
            // centres the buttons. The band reaches 46 px up and 26 px down from it because
            // grouped buttons carry their label above them.
            const float mid = (float) (a.y + 66 + (a.height - 18) / 2);
            const float nt = mid - 46.0f;
            const float nb = mid + 26.0f;
            // Traced clockwise from just after the top left corner. The two cubic curves join the
            // tall knob part to the band, and the quadratic ones round the outer corners.
            shape.startNewSubPath (l + 8.0f, t);
            shape.lineTo (xn, t);
            shape.cubicTo (xm, t, xm, nt, xe, nt);
            shape.lineTo (r - 8.0f, nt);
            shape.quadraticTo (r, nt, r, nt + 8.0f);
            shape.lineTo (r, nb - 8.0f);
            shape.quadraticTo (r, nb, r - 8.0f, nb);
            shape.lineTo (xe, nb);
            shape.cubicTo (xm, nb, xm, bottom, xn, bottom);
            shape.lineTo (l + 8.0f, bottom);
            shape.quadraticTo (l, bottom, l, bottom - 8.0f);
            shape.lineTo (l, t + 8.0f);
            shape.quadraticTo (l, t, l + 8.0f, t);
            shape.closeSubPath();
        }
        else
        {
            shape.addRoundedRectangle (l, t, r - l, bottom - t, 8.0f);
        }

        g.setColour (kCyan.withAlpha ((juce::uint8) 0x08));
        g.fillPath (shape);
        g.setColour (kCyan.withAlpha ((juce::uint8) 0x2E));
        g.strokePath (shape, { 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });
    }
}

void Editor::paintGainReductionMeter (juce::Graphics& g)
{
    const auto r = grMeterBounds.toFloat();
    g.setColour (kPanel);
    g.fillRoundedRectangle (r, 4.0f);

    if (grScaleSource)
    {
        // A scale below 1 is treated as 1, which also avoids dividing by zero. A level of 3 on a
        // scale of 6 fills half of the upper half.
        paintBipolarBar (g, r, grLevel / juce::jmax (grScaleSource(), 1.0f));
    }
    else
    {
        // Reduction hangs from the top edge unless inverted.
        const float len = juce::jlimit (0.0f, 1.0f, grLevel / grRange) * r.getHeight();
        g.setColour (kCyan);
        // A level of 6 in a range of 24 covers a quarter of the height. Inverted, the same length
        // stands on the bottom edge instead.
        g.fillRoundedRectangle (r.getX(), grInverted ? r.getBottom() - len : r.getY(), r.getWidth(), len,
                                4.0f);

        if (grTickStep > 0.0f)
        {
            // Ticks count from the edge the bar grows from, so the direction flag is the opposite
            // of grInverted.
            paintTicks (g, r, grTickStep, grRange, 0.0f, !grInverted);
            // gainReductionShown() applies the same tick condition to the alert, so a change to
            // when this line is drawn belongs there too. Values up to 0.05 draw nothing.
            if (grAlertSource)
                if (const float v = grAlertSource(); v > 0.05f)
                {
                    g.setColour (kOrange);
                    g.fillRect (r.getX() - 3.0f,
                                meterY (r.getY(), r.getHeight(), v / grRange, !grInverted) - 1.0f,
                                r.getWidth() + 6.0f, 2.0f);
                }
        }
    }

    g.setColour (kCream);
    g.setFont (juce::FontOptions (12.0f));
    // The level is held as a positive amount of reduction and negated for display: 6 is passed on
    // as -6. A status text replaces this, and can replace the subtitle too.
    paintReadouts (g, r, statusText ? statusText() : readout::decibelText (-grLevel), subtitle, 24.0f);
}

// value must be set; threshold, alert, marker and caption are optional. Apart from the bipolar
// bar, positions are divided by maximum minus minimum, so the two limits must differ.
void Editor::paintMeter (juce::Graphics& g, const Meter& meter)
{
    const auto r = meter.bounds.toFloat();
    const float lo = meter.minimum;
    const float hi = meter.maximum;
    const float x = r.getX();
    const float y = r.getY();
    const float w = r.getWidth();
    const float h = r.getHeight();
    g.setColour (kPanel);
    g.fillRoundedRectangle (r, 4.0f);

    if (meter.bipolar)
    {
        // Only the maximum scales this bar: -6 with a maximum of 12 gives -0.5, half of the lower
        // half. Threshold band and ticks are not drawn for it.
        paintBipolarBar (g, r, meter.value() / hi);
    }
    else
    {
        const float v = meter.value();
        if (meter.threshold)
        {
            // The band spans from the threshold up to the meter's top edge.
            const float y0 = meterY (y, h, (meter.threshold() - lo) / (hi - lo), false);
            const float y1 = y;
            const auto dim = kCream.withAlpha ((juce::uint8) 0x73);
            g.setColour (kCream.withAlpha ((juce::uint8) 0x1A));
            g.fillRect (x, y1, w, y0 - y1);
            g.setColour (dim);
            g.fillRect (x - 4.0f, y1, 3.0f, y0 - y1);
            g.fillRect (x + w + 1.0f, y1, 3.0f, y0 - y1);
            // The line and its caption appear only when there is text; the shaded band and side
            // marks are drawn either way.
            if (meter.thresholdText.isNotEmpty())
            {
                g.fillRect (x - 8.0f, y0 - 1.0f, w + 16.0f, 2.0f);
                const auto font = g.getCurrentFont();
                g.setColour (kCreamText);
                g.setFont (boldFont (10.5f));
                drawText (g, meter.thresholdText, x - 44.0f, y0 - 7.0f, 33.0f, 14.0f,
                          juce::Justification::centredRight);
                g.setFont (font);
            }
        }

        g.setColour (meter.alert && meter.alert() ? kOrange : kCyan);
        // For -15 in a range of -60 to 0, fv is 0.75 and empty 0.25, so the fill covers the lower
        // three quarters. Values beyond the range leave the bar empty or full.
        const float fv = (v - lo) / (hi - lo);
        const float empty = fv < 0.0f ? 1.0f : 1.0f - juce::jmin (fv, 1.0f);
        const float len = juce::jmax (h - empty * h, 0.0f);
        g.fillRoundedRectangle (x, meter.fromTop ? y : y + empty * h, w, len, 4.0f);

        // The minimum is passed as label offset so the ticks read as real values: step 12 from -60
        // starts with -48.
        if (meter.tickStep > 0.0f)
            paintTicks (g, r, meter.tickStep, hi - lo, lo, meter.fromTop);
    }

    if (meter.marker)
    {
        const bool draggable = static_cast<bool> (meter.setValue);
        const float thickness = draggable ? 4.0f : 2.0f;
        const float overhang = draggable ? 9.0f : 5.0f;
        // Measured from the bottom even for bars that fill from the top. That is the inverse of
        // the mapping in mouseDrag(), so a marker that reports the value just set lies under the
        // pointer.
        const float yp = meterY (y, h, (meter.marker() - lo) / (hi - lo), false);
        g.setColour (meter.tickStep > 0.0f ? kOrange : kCream);
        g.fillRoundedRectangle (x - overhang, yp - thickness / 2.0f, w + 2.0f * overhang, thickness, 1.5f);
    }

    g.setColour (kCream);
    paintReadouts (g, r, meter.caption ? meter.caption() : readout::decibelText (meter.value()), meter.label,
                   26.0f);
}

void Editor::paintOverChildren (juce::Graphics& g)
{
    if (overlayActive)
        return;

    // Several controls may share an id, and hidden knobs are skipped. Since the smoothing is done
    // inside paintOne, a record with no visible knob keeps its old level.
    const auto forEachKnob = [this] (const juce::String& id, auto&& paintOne)
    {
        for (auto* k : controls)
            if (k->id == id && k->slider != nullptr && k->slider->isVisible())
                paintOne (*k->slider, knobArcs (*k->slider));
    };

    for (auto& record : knobLevels)
        forEachKnob (record.id,
                     [&] (juce::Slider&, const KnobArcs& knob)
                     {
                         const float l = juce::jlimit (0.0f, 1.0f, record.source());
                         record.level = record.level < l ? l : 0.85f * record.level + 0.15f * l;
                         if (record.level <= 0.004f)
                             return;
                         // The arc grows backwards from the end of the travel. Level 0.6 gives z =
                         // 0.4; with the knob at 0.7, cream covers 0.7 to 1 and orange 0.4 to 0.7,
                         // the part that reaches below the knob's position. At level 0.2 only
                         // cream from 0.8 is left.
                         const float z = 1.0f - record.level;
                         const float p = knob.position;
                         if (const float s0 = juce::jmax (p, z); s0 < 0.999f)
                         {
                             g.setColour (kCreamMark);
                             knob.stroke (g, knob.innerRadius, s0, 1.0f, 5.0f);
                         }
                         if (p > z + 0.004f)
                         {
                             g.setColour (kOrange);
                             knob.stroke (g, knob.innerRadius, z, p, 5.0f);
                         }
                     });

    for (auto& record : knobThresholds)
        forEachKnob (
            record.id,
            [&] (juce::Slider& slider, const KnobArcs& knob)
            {
                // The source is in the slider's own units, so it is limited to the slider's range
                // and then converted, which places it on the same scale as the knob position.
                const float q = (float) slider.valueToProportionOfLength (
                    juce::jlimit (slider.getMinimum(), slider.getMaximum(), (double) record.source()));
                // Falls by a fixed 0.02 per paint, so a drop across the whole travel takes about
                // 50 paints, and it never goes below the current target.
                record.level = record.level < q ? q : juce::jmax (record.level - 0.02f, q);
                if (record.level < 0.004f)
                    return;
                g.setColour (kCreamDim);
                // With the knob at 0.5 and the level at 0.7, cream runs from 0 to 0.5 and orange
                // marks the excess from 0.5 to 0.7.
                knob.stroke (g, knob.outerRadius, 0.0f, juce::jmin (knob.position, record.level), 3.0f);
                if (record.level > knob.position + 0.004f)
                {
                    g.setColour (kOrange);
                    knob.stroke (g, knob.outerRadius, knob.position, record.level, 3.0f);
                }
            });

    for (auto& record : knobMeters)
        forEachKnob (record.id,
                     [&] (juce::Slider&, const KnobArcs& knob)
                     {
                         // scale is a divisor and must not be zero.
                         const float f = juce::jlimit (0.0f, 1.0f, record.source() / record.scale);
                         record.level = record.level < f ? f : 0.8f * record.level + 0.2f * f;
                         // The full track is drawn even at rest, so the ring stays visible when
                         // the level is zero. The orange part then grows back from the end of the
                         // travel.
                         g.setColour (kPanel.brighter (0.12f));
                         knob.stroke (g, knob.outerRadius, 0.0f, 1.0f, 2.5f);
                         if (record.level > 0.004f)
                         {
                             g.setColour (kOrange);
                             knob.stroke (g, knob.outerRadius, 1.0f - record.level, 1.0f, 2.5f);
                         }
                     });
}
} // namespace zk
