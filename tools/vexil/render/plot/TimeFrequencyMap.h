#pragma once

#include <cstddef>
#include <vector>

namespace vexil::cli
{
// Values in dB over time (columns) and frequency (linear bins from 0 Hz to
// half the sample rate).
struct TimeFrequencyMap
{
    TimeFrequencyMap() = default;
    TimeFrequencyMap (int numColumns, int numBins, float initial)
        : columns (numColumns)
        , bins (numBins)
        , values ((std::size_t) (numColumns * numBins), initial)
    {
    }

    float& at (int column, int bin) { return values[(std::size_t) (column * bins + bin)]; }
    float at (int column, int bin) const { return values[(std::size_t) (column * bins + bin)]; }
    bool empty() const { return values.empty(); }

    int columns = 0, bins = 0;
    std::vector<float> values;
};

} // namespace vexil::cli
