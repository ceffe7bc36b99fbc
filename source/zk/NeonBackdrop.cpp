/*
 * Paints colour glows and two strand bundles into a cached image and copies that image behind the
 * editor. The editor installs a painter that calls paint, which renders afresh only when the cache
 * is missing or has the wrong size. Rendering goes from back to front: base fill if opaque, glows,
 * ribbons, and in the see-through variant a dark halo behind the logo. Each ribbon gets its shape
 * from strandPoint, which both the fills and the strokes sample.
 */
#include "zk/NeonBackdrop.h"

#include "zk/Palette.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace zk
{
namespace
{
const juce::Colour kViolet { 0xFFB45CFF };
const juce::Colour kDeepViolet { 0xFF7A3CFF };

// The gradient is transparent from the radius outwards, so filling the whole area leaves no
// visible edge. The middle stop makes the falloff steep: a glow of alpha 0.32 is down to 0.096 at
// half the radius.
void glowSpot (juce::Graphics& g, juce::Rectangle<float> area, juce::Point<float> centre, float radius,
               juce::Colour colour, float alpha)
{
    juce::ColourGradient gradient (colour.withAlpha (alpha), centre, colour.withAlpha (0.0f),
                                   centre.translated (radius, 0.0f), true);
    gradient.addColour (0.5, colour.withAlpha (0.3f * alpha));
    g.setGradientFill (gradient);
    g.fillRect (area);
}

juce::ColourGradient strandGradient (const Ribbon& r, bool bright, float opacity)
{
    const float q = r.intensity * opacity;
    juce::ColourGradient gradient (kCyan.withAlpha ((bright ? 0.9f : 0.45f) * q), r.start,
                                   kViolet.withAlpha ((bright ? 1.0f : 0.6f) * q), r.end, false);
    // Just before the middle the colour is violet with 35 percent cyan mixed in, so the change of
    // hue isn't a plain blend of the two ends.
    gradient.addColour (0.45, kViolet.interpolatedWith (kCyan, 0.35f).withAlpha ((bright ? 1.0f : 0.5f) * q));
    return gradient;
}

juce::Path strandPath (const Ribbon& r, int j, int steps)
{
    juce::Path path;
    path.startNewSubPath (r.strandPoint (j, 0.0f));
    for (int i = 1; i <= steps; ++i)
        path.lineTo (r.strandPoint (j, (float) i / (float) steps));
    return path;
}

void drawRibbon (juce::Graphics& g, const Ribbon& r)
{
    // Strands are filled in pairs, 0 with 1, 2 with 3 and so on; with seven strands the last one
    // has no partner and is only stroked. Each outline runs forward along one strand and back
    // along the other, so the closed shape doesn't cross over between its ends.
    for (int j = 0; j + 1 < r.strands; j += 2)
    {
        juce::Path pair;
        pair.startNewSubPath (r.strandPoint (j, 0.0f));
        for (int i = 1; i <= 120; ++i)
            pair.lineTo (r.strandPoint (j, (float) i / 120.0f));
        for (int i = 120; i >= 0; --i)
            pair.lineTo (r.strandPoint (j + 1, (float) i / 120.0f));
        pair.closeSubPath();
        g.setGradientFill (juce::ColourGradient (kCyan.withAlpha (0.1f * r.intensity), r.start,
                                                 kViolet.withAlpha (0.16f * r.intensity), r.end, false));
        g.fillPath (pair);
    }

    for (int j = 0; j < r.strands; ++j)
    {
        const bool bright = j == 0 || j == 3;
        const auto path = strandPath (r, j, 160);
        if (bright)
        {
            // A wide, faint stroke goes under the sharp one to give the bright strands a glow.
            g.setGradientFill (strandGradient (r, true, 0.16f));
            g.strokePath (
                path, juce::PathStrokeType (5.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
        g.setGradientFill (strandGradient (r, bright, 1.0f));
        g.strokePath (path, juce::PathStrokeType (bright ? 1.3f : 0.7f, juce::PathStrokeType::mitered,
                                                  juce::PathStrokeType::butt));
    }
}
} // namespace

juce::Point<float> Ribbon::strandPoint (int j, float t) const noexcept
{
    // The envelope vanishes at both ends; returning them directly keeps A and E exact in float.
    if (t <= 0.0f)
        return start;
    if (t >= 1.0f)
        return end;
    const auto d = end - start;
    // The lower limit of 1 avoids a division by zero when start and end coincide.
    const float length = std::max (std::hypot (d.x, d.y), 1.0f);
    const juce::Point<float> normal { -d.y / length, d.x / length };
    // Maps the strands to 0..1 across the bundle, so at least two are needed or this divides by
    // zero. With 7 strands and a spread of 56, strand 0 has a base of -28, strand 3 of 0 and
    // strand 6 of 28.
    const float u = (float) j / (float) (strands - 1);
    const float base = (u - 0.5f) * spread;
    const float pi = juce::MathConstants<float>::pi;
    // Rounding can take the sine slightly below 0 near the end, and a negative base with a
    // fractional exponent gives NaN.
    const float envelope = std::pow (std::max (std::sin (pi * t), 0.0f), 1.3f);
    // The first term fans the strands out and varies their spacing by up to 35 percent; the second
    // swings the bundle sideways, with a small phase shift from strand to strand.
    const float offset = base * envelope * (1.0f + 0.35f * std::sin (5.0f * t + 2.0f * u)) +
                         amplitude * envelope * std::sin (0.9f * u + phase + 2.0f * pi * frequency * t);
    return start + d * t + normal * offset;
}

NeonBackdrop::NeonBackdrop (const Editor& owner, bool isOpaque)
    : editor (owner)
    , opaque (isOpaque)
{
}

void NeonBackdrop::paint (juce::Graphics& g, juce::Rectangle<int> area)
{
    const int w = area.getWidth(), h = area.getHeight();
    // Size is the only thing that makes the cache stale. A change to anything else that render
    // reads, such as the logo offset, shows up only after the cache is rendered again.
    if (!cache.isValid() || cache.getWidth() != 2 * w || cache.getHeight() != 2 * h)
    {
        // An empty area always gets here, since a valid cache never has a side of 0, so the
        // divisions below can't be by zero.
        if (w <= 0 || h <= 0)
            return;
        render (area.toFloat());
    }
    if (g.isClipEmpty())
        return;
    g.drawImageTransformed (cache, juce::AffineTransform::scale ((float) w / (float) cache.getWidth(),
                                                                 (float) h / (float) cache.getHeight())
                                       .translated ((float) area.getX(), (float) area.getY()));
}

void NeonBackdrop::render (juce::Rectangle<float> area)
{
    // The image must start out transparent because the see-through variant has no base fill.
    cache = juce::Image (juce::Image::ARGB, 2 * (int) area.getWidth(), 2 * (int) area.getHeight(), true);
    juce::Graphics g (cache);
    // Lets everything below work in editor units while filling twice as many pixels each way.
    g.addTransform (juce::AffineTransform::scale (2.0f, 2.0f));

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float R = x + w, B = y + h;
    const float k = opaque ? 1.0f : 0.55f;

    if (opaque)
    {
        g.setGradientFill (
            juce::ColourGradient (juce::Colour (0xFF09111A), x, y, juce::Colour (0xFF15122A), R, B, false));
        g.fillRect (area);
    }

    glowSpot (g, area, { x - 40.0f, B - 125.0f }, 200.0f, kCyan, 0.18f * k);
    glowSpot (g, area, { x + 30.0f, B - 35.0f }, 230.0f, kViolet, 0.32f * k);
    glowSpot (g, area, { R - 90.0f, y - 40.0f }, 250.0f, kViolet, 0.24f * k);
    glowSpot (g, area, { R - 300.0f, y - 60.0f }, 200.0f, kCyan, 0.08f * k);
    if (opaque)
    {
        glowSpot (g, area, { x + 260.0f, B + 120.0f }, 520.0f, kDeepViolet, 0.22f);
        glowSpot (g, area, { R + 60.0f, y + h / 2.0f }, 420.0f, kViolet, 0.12f);
        glowSpot (g, area, { x - 120.0f, y + h / 2.0f - 80.0f }, 420.0f, kCyan, 0.10f);
    }
    else
    {
        // Fades the glows into the background colour over the bottom 44 pixels, reaching it 2
        // pixels before the edge.
        g.setGradientFill (
            juce::ColourGradient (kBg.withAlpha (0.0f), 0.0f, B - 44.0f, kBg, 0.0f, B - 2.0f, false));
        g.fillRect (x, B - 44.0f, w, 44.0f);
    }

    if (opaque)
    {
        // The values after the two points are amplitude, frequency, phase, strand count, spread
        // and intensity, in the order Ribbon declares them.
        drawRibbon (
            g, { { x - 50.0f, B - 125.0f }, { x + 290.0f, B + 40.0f }, 16.0f, 0.62f, 2.5f, 7, 56.0f, 0.85f });
        drawRibbon (
            g, { { R - 520.0f, y + 34.0f }, { R + 40.0f, y + 2.0f }, 16.0f, 1.0f, 0.3f, 6, 26.0f, 0.8f * k });
    }
    else
    {
        drawRibbon (
            g,
            { { x - 50.0f, B - 90.0f }, { x + 186.0f, B - 14.0f }, 10.0f, 0.62f, 2.5f, 6, 34.0f, 0.85f * k });
        drawRibbon (
            g, { { R - 330.0f, y + 34.0f }, { R + 40.0f, y + 2.0f }, 11.0f, 1.0f, 0.3f, 6, 16.0f, 0.8f * k });

        // Drawn last so it also dims the ribbons behind the logo. It stays dense up to 0.62 of its
        // radius of 135, about 84 pixels, then fades out.
        const juce::Point<float> logo { x + 95.0f, y + h / 2.0f + (float) editor.logoOffsetY };
        juce::ColourGradient halo (kBg.withAlpha ((juce::uint8) 0xEB), logo, kBg.withAlpha (0.0f),
                                   logo.translated (135.0f, 0.0f), true);
        halo.addColour (0.62, kBg.withAlpha ((juce::uint8) 0xCC));
        g.setGradientFill (halo);
        g.fillRect (area);
    }
}

bool neonRequested()
{
    // Setting ZK_NEON=0 therefore switches it on as well.
    return std::getenv ("ZK_NEON") != nullptr;
}

void Editor::setNeonBackdrop (bool opaque)
{
    // The lambda shares ownership, so the cache lives as long as the painter. The backdrop refers
    // back to this editor, so the painter must not be used after the editor is gone.
    auto backdrop = std::make_shared<NeonBackdrop> (*this, opaque);
    backdropPainter = [backdrop] (juce::Graphics& g, juce::Rectangle<int> area)
    { backdrop->paint (g, area); };
    repaint();
}
} // namespace zk
