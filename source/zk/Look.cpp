/*
 * Paints buttons, combo boxes and rotary knobs from the palette and from each component's own
 * state, size and colours. The constructor fills in the default colours; the drawing methods then
 * look most of them up through the component, so a colour set on a single control wins. Button
 * backgrounds branch into a flat or a raised style, and button text gains a power symbol on
 * request. Nothing is stored between calls, so every shape is worked out again from the current
 * bounds.
 */
#include "zk/Look.h"

#include "zk/Palette.h"

namespace zk
{
namespace
{
const juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// Angles are in radians, clockwise from 12 o'clock, as JUCE measures them for arcs.
void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to,
                const juce::PathStrokeType& stroke)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, stroke);
}

void drawFlatBackground (juce::Graphics& g, juce::Button& button, juce::Colour base, bool over, bool down)
{
    // The inset keeps the 0.7 wide outline, which is centred on this edge, within the button's
    // bounds.
    const auto r = button.getLocalBounds().toFloat().reduced (0.75f);
    if (over || down)
        base = base.brighter (down ? 0.12f : 0.06f);

    g.setColour (base);
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (button.getToggleState() ? juce::Colours::white.withAlpha ((juce::uint8) 0x59)
                                         : kCream.withAlpha ((juce::uint8) 0x52));
    g.drawRoundedRectangle (r, 6.0f, 0.7f);
}

void drawRaisedBackground (juce::Graphics& g, juce::Button& button, juce::Colour base, bool over, bool down)
{
    const bool on = button.getToggleState();
    // The height gives up two pixels so that the shadow fits below: a button 24 high has its face
    // from 0.5 to 22.5 and its shadow down to 23.5. The lower limit of 0 keeps tiny buttons from
    // producing negative sizes.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, (float) button.getWidth() - 1.0f),
                                    juce::jmax (0.0f, (float) button.getHeight() - 2.0f));
    // On low buttons the corner shrinks to half the height, so the two roundings on a side can't
    // overlap.
    const float corner = juce::jmin (6.0f, r.getHeight() / 2.0f);
    if (over && !down)
        base = base.brighter (0.08f);

    if (!down)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x61));
        g.fillRoundedRectangle (r.translated (0.0f, 1.0f), corner);
    }

    // A pressed face sinks by half a pixel and its light comes from below.
    const auto face = down ? r.withY (1.0f) : r;
    const auto light = base.brighter (on ? 0.14f : 0.13f);
    const auto dark = base.darker (on ? 0.14f : 0.2f);
    // Both gradient points share x = 0, which makes the blend purely vertical; swapping the two
    // colours is what turns the light around for a pressed button.
    g.setGradientFill (
        { down ? dark : light, 0.0f, face.getY(), down ? light : dark, 0.0f, face.getBottom(), false });
    g.fillRoundedRectangle (face, corner);

    if (!down)
    {
        // Only the top edge of this outline survives the clip: a highlight along the lip.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (juce::roundToInt (face.getX()), juce::roundToInt (face.getY()),
                            juce::roundToInt (face.getWidth()), juce::roundToInt (juce::jmax (corner, 2.0f)));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (on ? 0x38 : 0x12)));
        g.drawRoundedRectangle (face.reduced (0.6f), corner, 1.0f);
    }

    // Buttons borrow the combo box outline colour, so setting that id on a button changes its
    // border. A button that is switched on gets a fully transparent outline instead.
    const auto outline = button.findColour (juce::ComboBox::outlineColourId);
    g.setColour (on ? outline.withAlpha ((juce::uint8) 0) : outline);
    g.drawRoundedRectangle (face, corner, 1.0f);
}
} // namespace

// These are fallbacks for components that set no colour of their own. The rotary fill colour is
// left out because drawRotarySlider supplies its own default.
Look::Look()
{
    setColour (juce::Slider::textBoxTextColourId, kCream);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, kCream);
    setColour (juce::ComboBox::backgroundColourId, kPanel);
    setColour (juce::ComboBox::textColourId, kCream);
    setColour (juce::ComboBox::outlineColourId, kCyan.withAlpha ((juce::uint8) 0x80));
    setColour (juce::ComboBox::arrowColourId, kCyan);
    setColour (juce::PopupMenu::backgroundColourId, kPanel);
    setColour (juce::PopupMenu::textColourId, kCream);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, kCyan.withAlpha ((juce::uint8) 0x4C));
    setColour (juce::TextButton::buttonColourId, kPanel);
    setColour (juce::TextButton::buttonOnColourId, kCyan);
    setColour (juce::TextButton::textColourOffId, kCream);
    setColour (juce::TextButton::textColourOnId, kBg);
    setColour (juce::ComboBox::buttonColourId, kPanel);
}

void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                 const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                                 bool shouldDrawButtonAsDown)
{
    // Multiplying keeps any transparency the colour already has: a disabled button with alpha 0.8
    // is drawn at 0.4.
    const auto base = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    // Only the presence of the property counts, so setting it to false still selects the flat
    // style.
    if (button.getProperties().contains ("zkFlat"))
        drawFlatBackground (g, button, base, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    else
        drawRaisedBackground (g, button, base, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void Look::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown)
{
    if (!button.getProperties().contains ("zkPower"))
    {
        LookAndFeel_V2::drawButtonText (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    const bool on = button.getToggleState();
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    // The symbol follows the height up to 13 pixels across. A button 22 high gives d = 12 and r =
    // 6, with the centre at x = 15 and y = 11.5.
    const float d = juce::jmin (h - 10.0f, 13.0f);
    const float r = d / 2.0f;
    const float cx = 9.0f + r;
    const float cy = h / 2.0f + 0.5f;

    g.setColour (on ? juce::Colours::white : kCyan);
    // Starting and ending 0.62 radians away from 12 o'clock leaves a gap of 1.24 radians, about 71
    // degrees, at the top for the vertical bar to pass through.
    strokeArc (g, cx, cy, r, 0.62f, juce::MathConstants<float>::twoPi - 0.62f, roundStroke (1.6f));
    g.drawLine (cx, cy - r - 1.5f, cx, cy - 0.5f, 1.6f);

    g.setColour (
        button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // The ring ends at x = 9 + d, so the text area starts 3 pixels after it and stops 5 before the
    // right edge. With d = 12 and a width of 80 it starts at 24 and is 51 wide; on a very narrow
    // button it drops to 0 rather than going negative.
    const float textX = d + 12.0f;
    const float textW = juce::jmax (0.0f, juce::jmax (0.0f, w - textX) - 5.0f);
    g.drawText (button.getButtonText(), juce::Rectangle<float> (textX, 0.0f, textW, h),
                juce::Justification::centred, true);
}

// The button rectangle passed in is ignored; the arrow is placed from the right edge instead, 8
// pixels wide and 4 high, around the middle of the height.
void Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                         juce::ComboBox& box)
{
    const auto r = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (0.75f);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (r, 5.0f, 0.7f);

    const auto midY = (float) height / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath ((float) width - 19.0f, midY - 2.0f);
    chevron.lineTo ((float) width - 15.0f, midY + 2.0f);
    chevron.lineTo ((float) width - 11.0f, midY - 2.0f);
    // This replaces the alpha of the arrow colour instead of scaling it, so a transparency set on
    // that colour has no effect here.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId)
                     .withAlpha ((juce::uint8) (box.isEnabled() ? 0xE6 : 0x33)));
    g.strokePath (chevron, roundStroke (1.5f));
}

void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // All radii derive from the shorter side s. A 72 by 72 area gives s = 60, a body radius of 19
    // and a ring radius of 27. The ring's stroke of 5 then covers 24.5 to 29.5, which stays inside
    // the 30 available and clear of the body. Below s = 22 the body radius turns negative, which
    // is why the later parts test their radius before drawing.
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (6.0f);
    const float s = juce::jmin (area.getWidth(), area.getHeight());
    const float cx = area.getCentreX();
    const float cy = area.getCentreY();
    const float bodyRadius = (s - 22.0f) / 2.0f;
    const float ringRadius = s / 2.0f - 3.0f;
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    const float shadowRadius = bodyRadius + 8.0f;
    if (shadowRadius > 0.0f)
    {
        juce::ColourGradient shadow (juce::Colours::black.withAlpha ((juce::uint8) 0x99), cx, cy + 3.5f,
                                     juce::Colours::transparentBlack, cx + shadowRadius, cy + 3.5f, true);
        // The dark stop sits just inside the body's edge, so the fade shows outside it: with a
        // body radius of 19 it is 0.92 * 19 / 27, about 0.65. A negative body radius would give a
        // position below 0, which a gradient doesn't accept, hence the limit.
        shadow.addColour (juce::jlimit (0.0, 1.0, 0.92 * bodyRadius / shadowRadius), kShadow);
        g.setGradientFill (shadow);
        g.fillEllipse (cx - shadowRadius, cy + 3.5f - shadowRadius, 2.0f * shadowRadius, 2.0f * shadowRadius);
    }

    // The full track goes down first and the value arc covers it from the start angle up to the
    // current one.
    g.setColour (kPanel.brighter (0.25f));
    strokeArc (g, cx, cy, ringRadius, rotaryStartAngle, rotaryEndAngle, roundStroke (5.0f));
    // The slider itself is asked first because findColour alone would fall back to the stock
    // colour of the base look and never reach cyan.
    g.setColour (slider.isColourSpecified (juce::Slider::rotarySliderFillColourId)
                     ? slider.findColour (juce::Slider::rotarySliderFillColourId)
                     : kCyan);
    strokeArc (g, cx, cy, ringRadius, rotaryStartAngle, angle, roundStroke (5.0f));

    if (bodyRadius > 0.0f)
    {
        g.setGradientFill ({ juce::Colour (0xFF4A546C), cx, cy - bodyRadius, juce::Colour (0xFF07090D), cx,
                             cy + bodyRadius, false });
        g.fillEllipse (cx - bodyRadius, cy - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius);
    }

    // The rim is 11 percent of the body but at least 2 pixels, a floor that applies below a body
    // radius of about 18.2. For 19 the rim is 2.09 and the cap radius 16.91.
    const float rim = juce::jmax (0.11f * bodyRadius, 2.0f);
    const float capRadius = juce::jmax (2.0f * bodyRadius - 2.0f * rim, 0.0f) / 2.0f;
    if (capRadius > 0.0f)
    {
        // The gradient's centre lies up and to the left of the knob's centre, so the cap seems lit
        // from there.
        juce::ColourGradient cap (juce::Colour (0xFF353D52), cx - 0.4f * capRadius, cy - 0.55f * capRadius,
                                  kBg, cx + 0.5f * capRadius, cy + 1.05f * capRadius, true);
        cap.addColour (0.55, juce::Colour (0xFF1C2130));
        g.setGradientFill (cap);
        g.fillEllipse (cx - capRadius, cy - capRadius, 2.0f * capRadius, 2.0f * capRadius);
    }

    const float bevelRadius = capRadius - 0.8f;
    if (bevelRadius > 0.0f)
    {
        // Butt ends stop the bevel exactly at its angles. The light arc is centred on 12 o'clock
        // and the dark one on pi, which is 6 o'clock.
        const juce::PathStrokeType bevel (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        const float pi = juce::MathConstants<float>::pi;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x29));
        strokeArc (g, cx, cy, bevelRadius, -1.25f, 1.25f, bevel);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
        strokeArc (g, cx, cy, bevelRadius, pi - 1.1f, pi + 1.1f, bevel);
    }

    // Drawn pointing to 12 o'clock around the origin, then turned into place.
    const auto toKnob = juce::AffineTransform::rotation (angle).translated (cx, cy);
    juce::Path pointerShadow;
    // Negative y points outwards here. With a cap radius of 16.91 the needle runs from -13.91 to
    // about -5.46, and this shadow reaches about one pixel past it on every side. It has to be
    // filled first so the needle lies on top.
    pointerShadow.addRoundedRectangle (-2.6f, 2.0f - capRadius, 5.2f, capRadius / 2.0f + 2.0f, 2.6f);
    g.setColour (kShadow);
    g.fillPath (pointerShadow, toKnob);
    juce::Path needle;
    needle.addRoundedRectangle (-1.5f, 3.0f - capRadius, 3.0f, capRadius / 2.0f, 1.5f);
    g.setColour (kCream);
    g.fillPath (needle, toKnob);
}
} // namespace zk
