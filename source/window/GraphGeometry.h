#pragma once

#include "LogFrequencyAxis.h"

#include <algorithm>

namespace vexil::detail
{
// Where the band graph draws in a component of a given size: the plot between
// a margin left and right, frequency across it on the log axis with the display
// points spread evenly, reduction in dB down from its top and the input
// spectrum's dB up from its bottom. Painting, dragging and hit-testing all map
// through here.
class GraphGeometry
{
public:
    static constexpr int kPoints = 300;
    static constexpr int kLastPoint = kPoints - 1;
    static constexpr int kMargin = 14; // left and right of the plot
    static constexpr int kTop = 8;
    static constexpr int kBelow = 22; // under the plot, for the frequency labels

    GraphGeometry (int componentWidth, int componentHeight) noexcept
        : width ((float) std::max (componentWidth - 2 * kMargin, 0))
        , height ((float) std::max (componentHeight - kTop - kBelow, 0))
        , dbStep (kDeepestFraction * height / kDeepestDb)
    {
    }

    float left() const noexcept { return (float) kMargin; }
    float right() const noexcept { return left() + width; }
    float top() const noexcept { return (float) kTop; }
    float bottom() const noexcept { return top() + height; }
    float middle() const noexcept { return top() + 0.5f * height; }

    // ---- frequency, across

    static float pointFrequency (int i) noexcept { return axis().hzAt ((float) (i / (double) kLastPoint)); }
    float pointX (int i) const noexcept { return left() + (float) i * width / (float) kLastPoint; }

    float xOf (float hz) const noexcept { return left() + width * axis().logOf (hz) / axis().logSpan; }

    // The frequency under x, held to the axis; a plot without width has
    // everything left of its margin at the bottom and the rest at the top.
    float hzAt (float x) const noexcept
    {
        const float t = width > 0.0f ? (x - left()) / width : (x < left() ? -1.0f : 1.0f);
        return t < 0.0f ? axis().lowHz : axis().hzAt (std::min (t, 1.0f));
    }

    static const LogFrequencyAxis& axis() noexcept
    {
        static const LogFrequencyAxis full;
        return full;
    }

    // ---- dB, down and up

    // The reduction scale: kDeepestDb reaches down this fraction of the plot.
    static constexpr float kDeepestDb = 18.0f;
    static constexpr float kDeepestFraction = 0.6f;

    float reductionY (float db) const noexcept { return top() + db * dbStep; }

    // The input spectrum's height, 0 .. 1 of the plot: -96 dB to -12 dB.
    static float spectrumHeight (float db) noexcept { return std::clamp ((db + 96.0f) / 84.0f, 0.0f, 1.0f); }
    float spectrumY (float heightFraction) const noexcept { return bottom() - height * heightFraction; }

    const float width, height; // of the plot
    const float dbStep;        // pixels per dB of reduction
};
} // namespace vexil::detail
