/*
 * Turns the fraction done into a whole percentage and redraws the status line only when that
 * number changes.
 */
#include "ProgressBar.h"

namespace vexil::cli
{
void ProgressBar::update (double fraction)
{
    const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    line.show ("rendering " + progressBar (percent, 40) + " " + juce::String (percent) + "%");
}

juce::String progressBar (int percent, int width)
{
    // Integer division rounds down: 42 percent of 40 characters fills 16.
    const int filled = percent * width / 100;
    return "[" + juce::String::repeatedString ("#", filled) +
           juce::String::repeatedString (" ", width - filled) + "]";
}
} // namespace vexil::cli
