#pragma once

#include <vector>

namespace vexil
{
// Turns one sidechain spectrum into a level per bin: the power of about a third
// of an octave around the bin, in dB, tilted by +3 dB per octave around 1 kHz.
class SidechainAnalyser final
{
public:
    void prepare (int numBins, double binHz, float windowNorm);

    // spectrum holds bins 0 .. numBins-1 as (re, im) pairs.
    void analyse (const float* spectrum) noexcept;

    const float* levels() const noexcept { return level.data(); }

private:
    void analyseBins (const float* spectrum) noexcept;
    void analyseWide (const float* spectrum) noexcept;

    // Running sums stay in double: in single precision a loud low bin swamps the
    // quiet bins above it and their differences cancel to nothing.
    std::vector<double> cumPower;
    std::vector<int> firstBin, lastBin;
    std::vector<float> tilt, level;
    float windowNorm = 1.0f;
};
} // namespace vexil
