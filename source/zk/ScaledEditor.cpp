/*
 * Wraps another editor in a window with a strip on top and a button that steps through three
 * sizes. The factor is read from a small text file on construction and written back on each click.
 * Both paths end in apply, which transforms the inner editor and fits the outer window around it;
 * apply also runs when the inner editor changes its own bounds.
 */
#include "zk/ScaledEditor.h"

#include "zk/Palette.h"

#include <cmath>

namespace zk
{
namespace
{
// An optional sign then decimal digits; 0 when there are none.
long long leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long long value = 0;
    // The limit ends the loop after at most seven digits, so a long run of digits can't overflow.
    // Reading stops at the first other character, so "85%" gives 85.
    for (; p.isDigit() && value < 1000000; ++p)
        value = value * 10 + (*p - '0');
    return negative ? -value : value;
}

float factorFromFile()
{
    const auto file = uiScaleFile();
    const auto text = file.existsAsFile() ? file.loadFileAsString().trim() : juce::String();
    // Only the two reduced sizes are recognised; a missing file, an empty one or a value such as
    // 80 means full size.
    switch (leadingInteger (text))
    {
    case 85:
        return 0.85f;
    case 75:
        return 0.75f;
    default:
        return 1.0f;
    }
}

int percent (float factor)
{
    return juce::roundToInt (factor * 100.0f);
}

// Nearest integer, halves to even (the default rounding mode).
int roundEven (float v)
{
    // 304.5 becomes 304 and 301.5 becomes 302.
    return (int) std::nearbyint (v);
}
} // namespace

juce::File uiScaleFile()
{
    // On macOS this special location is the user's Library folder, which is why Application
    // Support is added by hand.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support")
        .getChildFile ("Zakolm Audio")
        .getChildFile ("window-size.txt");
}

ScaledEditor::ScaledEditor (juce::AudioProcessor& owner, juce::AudioProcessorEditor* innerWindow)
    : ScaledEditor (owner, std::unique_ptr<juce::AudioProcessorEditor> (innerWindow))
{
}

ScaledEditor::ScaledEditor (juce::AudioProcessor& owner, std::unique_ptr<juce::AudioProcessorEditor> owned)
    : juce::AudioProcessorEditor (owner)
    , inner (std::move (owned))
{
    // The inner editor is dereferenced here and in apply, so it must not be null.
    addAndMakeVisible (*inner);

    sizeButton.setColour (juce::TextButton::buttonColourId, kPanel);
    sizeButton.setColour (juce::TextButton::textColourOffId, kCream.withAlpha ((juce::uint8) 0xB2));
    sizeButton.setTooltip ("Window size");
    sizeButton.onClick = [this] { cycle(); };
    addAndMakeVisible (sizeButton);

    scale = factorFromFile();
    apply();
    // Places the button even if apply left the size unchanged and so triggered no resize.
    resized();
}

ScaledEditor::~ScaledEditor() = default;

void ScaledEditor::apply()
{
    // Changing the inner editor's bounds or transform calls childBoundsChanged, which would start
    // apply again without this flag.
    applying = true;
    inner->setBounds (0, 0, inner->getWidth(), inner->getHeight());
    // Scaling comes first, so the strip's height stays the same at every factor.
    inner->setTransform (juce::AffineTransform::scale (scale).translated (0.0f, (float) kStrip));
    sizeButton.setButtonText (juce::String (percent (scale)) + "%");
    // Uses the inner editor's unscaled size: 800 by 500 at 0.75 gives 600 by 375 plus the strip.
    setBounds (getX(), getY(), roundEven ((float) inner->getWidth() * scale),
               roundEven ((float) inner->getHeight() * scale) + kStrip);
    sizeButton.toFront (false);
    applying = false;
}

void ScaledEditor::cycle()
{
    // Steps from 1.0 to 0.85 to 0.75 and back. The limits lie between the factors, so no exact
    // float comparison is needed.
    scale = scale > 0.9f ? 0.85f : scale > 0.8f ? 0.75f : 1.0f;

    // Failures are silent: the open window still takes the new factor.
    const auto file = uiScaleFile();
    if (file.getParentDirectory().createDirectory().wasOk())
    {
        // The text goes to a temporary file that then replaces the target, so a failed write
        // leaves the previous setting in place.
        juce::TemporaryFile temp (file);
        if (temp.getFile().replaceWithText (juce::String (percent (scale)), false, false, nullptr))
            temp.overwriteTargetFileWithTemporary();
    }
    apply();
}

void ScaledEditor::paint (juce::Graphics& g)
{
    g.fillAll (kBg);
    g.setColour (kHairline);
    g.fillRect (0, kStrip - 1, getWidth(), 1);
}

void ScaledEditor::resized()
{
    sizeButton.setBounds (getWidth() - 50, 4, 44, 18);
}

void ScaledEditor::childBoundsChanged (juce::Component* child)
{
    if (child == inner.get() && !applying)
        apply();
}
} // namespace zk
