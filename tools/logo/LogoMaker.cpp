// Draws resources/logo.png: a row of spectrum bars, the ones in the middle
// carved down into a V, the plug-in's initial and its job in one picture.
#include "zk/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
// Works on a fixed 360-pixel square, transparent outside the disc. The layers go down in order:
// disc, ring, bars, baseline, each covering what lies under it.
juce::Image drawLogo()
{
    constexpr int size = 360;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);

    const auto disc = juce::Rectangle<float> (8.0f, 8.0f, size - 16.0f, size - 16.0f);
    g.setGradientFill (juce::ColourGradient (zk::kPanel.brighter (0.25f), disc.getCentreX(), disc.getY(),
                                             zk::kBg, disc.getCentreX(), disc.getBottom(), false));
    g.fillEllipse (disc);
    g.setColour (zk::kCyan.withAlpha (0.55f));
    // A stroke is centred on its path, so 6 wide on a path 3 inside the disc puts its outer edge
    // on the disc's edge.
    g.drawEllipse (disc.reduced (3.0f), 6.0f);

    // Bars: a gentle spectrum, with a V cut out of the middle.
    constexpr int numBars = 11;
    const float left = 78.0f, right = 282.0f, base = 262.0f;
    // 204 / 11 is about 18.5 per bar, of which 3 on each side stay empty.
    const float pitch = (right - left) / numBars;
    for (int i = 0; i < numBars; ++i)
    {
        const float t = (float) i / (numBars - 1);
        const float full = 150.0f - 40.0f * std::abs (t - 0.45f) + 14.0f * std::sin (t * 9.0f);
        // 1 at the middle bar, falling to 0 beyond about 0.38 from it. With t in steps of 0.1, the
        // two bars at each end stay whole and seven are cut.
        const float carve = juce::jmax (0.0f, 1.0f - std::abs (t - 0.5f) * 2.6f);
        // The middle bar keeps 22 percent: about 134 shrinks to 30.
        const float height = full * (1.0f - 0.78f * carve);
        const auto bar =
            juce::Rectangle<float> (left + i * pitch + 3.0f, base - height, pitch - 6.0f, height);

        g.setColour (zk::kCyan.interpolatedWith (zk::kCream, 0.15f * (1.0f - carve)));
        g.fillRoundedRectangle (bar, 3.0f);

        if (carve > 0.0f)
        {
            const float removed = full - height;
            g.setColour (zk::kOrange.withAlpha (0.35f + 0.45f * carve));
            // Fills the carved-off part, less a gap of 5. The least carved bar loses about 26, so
            // the height stays positive.
            g.fillRoundedRectangle (bar.withY (base - full).withHeight (removed - 5.0f), 3.0f);
        }
    }

    g.setColour (zk::kCream.withAlpha (0.85f));
    g.fillRoundedRectangle (left, base + 10.0f, right - left, 6.0f, 3.0f);
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vexil-logo OUT.png\n";
        return 2;
    }

    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // A FileOutputStream appends to an existing file, so an old picture has to go first.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream (drawLogo(), stream))
    {
        std::cerr << "vexil-logo: cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
