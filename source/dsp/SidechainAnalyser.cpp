/*
 * Sums the power around each bin from running totals, so a wide band costs no more than a narrow
 * one, then adds the tilt worked out in prepare().
 */
#include "SidechainAnalyser.h"

#include "FastMath.h"
#include "WideVectors.h"

#include <algorithm>
#include <cmath>

namespace vexil
{
void SidechainAnalyser::prepare (int numBins, double binHz, float norm)
{
    const auto n = (size_t) numBins;
    cumPower.assign (n + 1, 0.0);
    firstBin.resize (n);
    lastBin.resize (n);
    tilt.resize (n);
    level.assign (n, 0.0f);
    windowNorm = norm;

    const auto binWidth = (float) binHz;

    for (int k = 0; k < numBins; ++k)
    {
        // Bin 200 gets 23 and so spans bins 177 to 223.
        const int halfWidth = std::max (1, (int) std::nearbyint (0.115f * (float) k));
        firstBin[(size_t) k] = std::max (k - halfWidth, 0);
        lastBin[(size_t) k] = std::min (k + halfWidth, numBins - 1);
        // Held at about -13 dB below 50 Hz, which also keeps bin 0 from log2 (0).
        tilt[(size_t) k] = 3.0f * std::log2 (std::max ((float) k * binWidth, 50.0f) / 1000.0f);
    }
}

VEXIL_KERNEL void SidechainAnalyser::analyseBins (const float* spectrum) noexcept
{
    const auto n = level.size();

    double sum = 0.0;
    cumPower[0] = 0.0;
    for (size_t k = 0; k < n; ++k)
    {
        const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
        sum += (double) (re * re + im * im);
        cumPower[k + 1] = sum;
    }

    for (size_t k = 0; k < n; ++k)
    {
        // cumPower[i] sums the bins below i, so the + 1 takes in lastBin itself.
        const auto power = (float) (cumPower[(size_t) lastBin[k] + 1] - cumPower[(size_t) firstBin[k]]);
        // The 1e-20 keeps silence above zero, which powerToDb needs: it reads -200 dB plus tilt.
        level[k] = fastmath::powerToDb (power * windowNorm * windowNorm * 0.6667f + 1e-20f) + tilt[k];
    }
}

VEXIL_WIDE_TARGET void SidechainAnalyser::analyseWide (const float* spectrum) noexcept
{
    analyseBins (spectrum);
}

void SidechainAnalyser::analyse (const float* spectrum) noexcept
{
    if (wideVectors::inUse())
        analyseWide (spectrum);
    else
        analyseBins (spectrum);
}
} // namespace vexil
