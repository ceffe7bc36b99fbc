/*
 * Draws a render as one 1400 x 1000 picture and saves it as PNG. drawPlot() stacks three panels
 * over the same time and frequency range: for each it paints the map pixel by pixel, lays frame,
 * grid and band edges over it, and at the end adds the colour scales on the right. Axes ties
 * pixels to Hz for both steps, so map and grid line up. Colours come from ramps over 0 to 1, and
 * small functions bring dB into that range.
 */
#include "Plot.h"

#include "LogFrequencyAxis.h"
#include "common/CliError.h"
#include "zk/Palette.h"

namespace vexil::cli
{
namespace
{
// The dB range the spectrum ramp spans: -50 dB lands halfway, at 0.5, and levels outside it take
// the end colours.
constexpr float spectrumFloorDb = -100.0f, spectrumTopDb = 0.0f;

juce::Colour spectrumColour (float t) // 0 .. 1
{
    t = juce::jlimit (0.0f, 1.0f, t);
    // Each piece starts at the colour the one before ended on, so the ramp has no jumps. At 0.5
    // the result lies (0.5 - 0.35) / 0.4 = 0.375 of the way from the darkened blue to cyan.
    if (t < 0.35f)
        return zk::kPanel.interpolatedWith (zk::kBlue.darker (0.3f), t / 0.35f);
    if (t < 0.75f)
        return zk::kBlue.darker (0.3f).interpolatedWith (zk::kCyan, (t - 0.35f) / 0.4f);
    return zk::kCyan.interpolatedWith (zk::kCream, (t - 0.75f) / 0.25f);
}

juce::Colour reductionColour (float t)
{
    t = juce::jlimit (0.0f, 1.0f, t);
    if (t < 0.5f)
        return zk::kPanel.interpolatedWith (zk::kOrange.darker (0.5f), t / 0.5f);
    return zk::kOrange.darker (0.5f).interpolatedWith (zk::kOrange.brighter (0.6f), (t - 0.5f) / 0.5f);
}

struct Axes
{
    juce::Rectangle<int> area;
    double seconds;
    LogFrequencyAxis frequency;

    // Pixel y grows downwards, so fraction 0 of the axis sits on the bottom edge and 1 on the top.
    float yForHz (float hz) const
    {
        const float t = frequency.fractionOf (hz);
        return (float) area.getBottom() - t * (float) area.getHeight();
    }
    float hzForY (float y) const
    {
        const float t = ((float) area.getBottom() - y) / (float) area.getHeight();
        return frequency.hzAt (t);
    }
};

void drawMap (juce::Image& image, const Axes& axes, const TimeFrequencyMap& map, double sampleRate,
              const std::function<juce::Colour (float)>& colourFor)
{
    const auto a = axes.area;
    // The bins run from 0 Hz to half the sample rate inclusive, so 1025 of them at 48 kHz lie
    // 48000 / 2048 = 23.4 Hz apart.
    const double binHz = sampleRate / (2.0 * (map.bins - 1));
    for (int y = a.getY(); y < a.getBottom(); ++y)
    {
        // the bins this pixel row covers, so narrow rows at the top take their loudest bin
        const float hzTop = axes.hzForY ((float) y), hzBottom = axes.hzForY ((float) y + 1.0f);
        // With bins 23.4 Hz apart, a row from 1000 to 1010 Hz spans 42.7 to 43.1 and reads bins 42
        // to 44. Rounding outwards and holding binHigh at binLow or above leaves at least one bin
        // to read, even where a bin is taller than a row.
        const int binLow = juce::jlimit (0, map.bins - 1, (int) std::floor (hzBottom / binHz));
        const int binHigh = juce::jlimit (binLow, map.bins - 1, (int) std::ceil (hzTop / binHz));
        for (int x = a.getX(); x < a.getRight(); ++x)
        {
            // With 1000 columns on 1160 pixels some columns show twice; the last pixel, at offset
            // 1159, gives column 999.
            const int column = (int) ((juce::int64) (x - a.getX()) * map.columns / a.getWidth());
            float value = -1.0e9f;
            for (int k = binLow; k <= binHigh; ++k)
                value = std::max (value, map.at (column, k));
            image.setPixelAt (x, y, colourFor (value));
        }
    }
}

juce::String hzLabel (float hz)
{
    return hz >= 1000.0f ? juce::String (hz / 1000.0f, 0) + "k" : juce::String ((int) hz);
}

// Up to a dozen grid lines at round times, however long the render.
double timeStep (double seconds)
{
    if (seconds <= 60)
        return seconds > 20 ? 5.0 : seconds > 8 ? 2.0 : 1.0;
    for (double step : { 10.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0 })
        if (seconds / step <= 12)
            return step;
    // Past six hours the step is in whole hours: 50 hours give ceil (50 / 12) = 5, so ten
    // intervals.
    return 3600.0 * std::ceil (seconds / 3600.0 / 12.0);
}

// Rounds to whole seconds first: 75 becomes 1:15 and 3725 becomes 1:02:05.
juce::String timeLabel (double t)
{
    const auto whole = juce::roundToInt (t);
    if (whole < 60)
        return juce::String (whole) + " s";
    const auto twoDigits = [] (int n) { return juce::String (n).paddedLeft ('0', 2); };
    return (whole >= 3600 ? juce::String (whole / 3600) + ":" + twoDigits (whole / 60 % 60)
                          : juce::String (whole / 60)) +
           ":" + twoDigits (whole % 60);
}

void drawFrame (juce::Graphics& g, const Axes& axes, const juce::String& title, const PlotData& data,
                bool timeLabels)
{
    const auto a = axes.area.toFloat();
    g.setColour (zk::kCream.withAlpha (0.5f));
    g.drawRect (a, 1.0f);

    g.setFont (juce::FontOptions (13.0f));
    for (float hz : { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f })
    {
        if (hz > axes.frequency.highHz)
            continue;
        const float y = axes.yForHz (hz);
        g.setColour (zk::kCream.withAlpha (0.12f));
        g.drawHorizontalLine ((int) y, a.getX(), a.getRight());
        g.setColour (zk::kCream.withAlpha (0.8f));
        g.drawText (hzLabel (hz), juce::Rectangle<float> (a.getX() - 46.0f, y - 8.0f, 40.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    const double step = timeStep (axes.seconds);
    // The length may fall a hair short of a round time; the small margin keeps the line at the
    // right edge.
    for (double t = 0; t <= axes.seconds + 1e-9; t += step)
    {
        const float x = a.getX() + (float) (t / axes.seconds) * a.getWidth();
        g.setColour (zk::kCream.withAlpha (0.12f));
        g.drawVerticalLine ((int) x, a.getY(), a.getBottom());
        if (timeLabels)
        {
            g.setColour (zk::kCream.withAlpha (0.8f));
            g.drawText (timeLabel (t), juce::Rectangle<float> (x - 30.0f, a.getBottom() + 4.0f, 60.0f, 16.0f),
                        juce::Justification::centred);
        }
    }

    // band edges, dashed
    const float dashes[] = { 6.0f, 4.0f };
    g.setColour (zk::kCream.withAlpha (0.85f));
    for (float edge : { data.bandLo, data.bandHi })
    {
        // An edge within 2% of either end of the axis would merge with the frame, so it gets no
        // line.
        if (edge <= LogFrequencyAxis::lowHz * 1.02f || edge >= axes.frequency.highHz * 0.98f)
            continue;
        const float y = axes.yForHz (edge);
        g.drawDashedLine (juce::Line<float> (a.getX(), y, a.getRight(), y), dashes, 2, 1.2f);
    }

    g.setColour (zk::kCream);
    g.setFont (juce::FontOptions (15.0f, juce::Font::bold));
    g.drawText (title, juce::Rectangle<float> (a.getX(), a.getY() - 22.0f, a.getWidth(), 20.0f),
                juce::Justification::centredLeft);

    // Turns the text a quarter turn about the centre of its own rectangle, so it reads upwards;
    // restoring the state keeps later drawing level.
    g.saveState();
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, a.getX() - 62.0f,
                                                     a.getCentreY()));
    g.setFont (juce::FontOptions (13.0f));
    g.setColour (zk::kCream.withAlpha (0.8f));
    g.drawText ("frequency (Hz)",
                juce::Rectangle<float> (a.getX() - 62.0f - 60.0f, a.getCentreY() - 8.0f, 120.0f, 16.0f),
                juce::Justification::centred);
    g.restoreState();
}

// Here colourFor takes 0 to 1, not dB as in drawMap(); low and high serve the labels alone.
void drawScale (juce::Graphics& g, juce::Rectangle<int> area,
                const std::function<juce::Colour (float)>& colourFor, float low, float high,
                const juce::String& unit)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        // Dividing by the height less one makes the bottom row exactly 0 and the top row exactly
        // 1.
        const float t = (float) (area.getBottom() - 1 - y) / (float) (area.getHeight() - 1);
        g.setColour (colourFor (t));
        g.drawHorizontalLine (y, (float) area.getX(), (float) area.getRight());
    }
    g.setColour (zk::kCream.withAlpha (0.5f));
    g.drawRect (area);
    g.setColour (zk::kCream.withAlpha (0.85f));
    g.setFont (juce::FontOptions (12.0f));
    for (int i = 0; i <= 4; ++i)
    {
        const float t = (float) i / 4.0f;
        const float y = (float) area.getBottom() - t * (float) area.getHeight();
        g.drawText (juce::String (low + t * (high - low), 0) + " " + unit,
                    juce::Rectangle<float> ((float) area.getRight() + 4.0f, y - 8.0f, 70.0f, 16.0f),
                    juce::Justification::centredLeft);
    }
}
} // namespace

juce::Image drawPlot (const PlotData& data)
{
    constexpr int width = 1400, height = 1000, left = 90, right = 150, top = 60, gap = 46, bottom = 50;
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (zk::kBg);

    g.setColour (zk::kCream);
    g.setFont (juce::FontOptions (20.0f, juce::Font::bold));
    g.drawText (data.title, juce::Rectangle<int> (left, 12, width - left - right, 26),
                juce::Justification::centredLeft);

    const int panelHeight = (height - top - bottom - 2 * gap) / 3;
    // A file holds nothing above half its sample rate, so a low rate gets a shorter axis.
    const float topHz = std::min (band::kHighestHz, (float) data.sampleRate * 0.5f);
    const auto spectrum = [] (float db)
    { return spectrumColour ((db - spectrumFloorDb) / (spectrumTopDb - spectrumFloorDb)); };
    // The floor of 0.1 keeps the division finite when nothing was reduced. With a maximum of 6 dB,
    // 3 dB falls at 0.5, the middle of the ramp.
    const auto reduction = [max = std::max (0.1f, data.maxReductionDb)] (float db)
    { return reductionColour (db / max); };

    struct Row
    {
        const TimeFrequencyMap* map;
        juce::String title;
        std::function<juce::Colour (float)> colour;
    };
    const Row rows[] = {
        { &data.input, "Main input", spectrum },
        { &data.output, "Output", spectrum },
        { &data.reduction, "Reduction applied (dB taken out)", reduction },
    };

    for (int r = 0; r < 3; ++r)
    {
        const Axes axes { { left, top + r * (panelHeight + gap), width - left - right, panelHeight },
                          data.seconds,
                          LogFrequencyAxis (topHz) };
        // The map overwrites its pixels, so the frame and grid have to come after it. An empty map
        // leaves a framed blank panel.
        if (!rows[r].map->empty())
            drawMap (image, axes, *rows[r].map, data.sampleRate, rows[r].colour);
        drawFrame (g, axes, rows[r].title, data, r == 2);
    }

    const auto scaleArea = [&] (int row)
    { return juce::Rectangle<int> (width - right + 18, top + row * (panelHeight + gap), 16, panelHeight); };
    // Both spectrograms share one scale, which runs on through the gap between them: 2 * 266 + 46
    // = 578 pixels high.
    drawScale (g, scaleArea (0).getUnion (scaleArea (1)), spectrumColour, spectrumFloorDb, spectrumTopDb,
               "dB");
    drawScale (g, scaleArea (2), reductionColour, 0.0f, data.maxReductionDb, "dB");

    g.setColour (zk::kCream.withAlpha (0.8f));
    g.setFont (juce::FontOptions (13.0f));
    g.drawText ("time", juce::Rectangle<int> (left, height - 24, width - left - right, 18),
                juce::Justification::centred);
    return image;
}

void writePlot (const PlotData& data, const juce::File& png)
{
    // The inner block closes the stream before the file is moved; on a throw, temp deletes what
    // was written.
    const juce::TemporaryFile temp (png);
    {
        auto stream = temp.getFile().createOutputStream();
        juce::PNGImageFormat format;
        if (stream == nullptr || !format.writeImageToStream (drawPlot (data), *stream))
            throw CliError (("cannot write " + png.getFullPathName()).toStdString());
    }
    if (!temp.overwriteTargetFileWithTemporary())
        throw CliError (("cannot replace " + png.getFullPathName()).toStdString());
}
} // namespace vexil::cli
