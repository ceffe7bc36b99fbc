#include "Estoi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>

namespace vexil::cli
{
namespace
{
constexpr int fftOrder = 9, fftSize = 1 << fftOrder; // 512 points: each frame zero-padded to twice its length
constexpr double dynamicRangeDb = 40.0, lowestCentreHz = 150.0;

// The authors' MATLAB hanning (256): a Hann without its zero end-points. The
// paper says only "Hann"; this one keeps the published scores comparable.
const std::array<float, Estoi::frameLength>& window()
{
    static const auto w = []
    {
        std::array<float, Estoi::frameLength> values {};
        for (int n = 0; n < Estoi::frameLength; ++n)
            values[(size_t) n] =
                (float) (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * (n + 1) / (Estoi::frameLength + 1)));
        return values;
    }();
    return w;
}

double windowedEnergy (const float* samples)
{
    double energy = 0.0;
    for (int n = 0; n < Estoi::frameLength; ++n)
    {
        const double x = samples[n] * window()[(size_t) n];
        energy += x * x;
    }
    return energy;
}

// One-third octave band b spans the DFT bins [first, end), from the bin
// nearest its lower edge to the one before the bin nearest its upper edge.
struct BandBins
{
    int first, end;
};

const std::array<BandBins, Estoi::bands>& bandBins()
{
    static const auto table = []
    {
        std::array<BandBins, Estoi::bands> bins {};
        const double binHz = Estoi::sampleRate / fftSize;
        for (int b = 0; b < Estoi::bands; ++b)
        {
            const double centre = lowestCentreHz * std::pow (2.0, b / 3.0);
            const auto nearest = [binHz] (double hz) { return (int) std::lround (hz / binHz); };
            bins[(size_t) b] = { nearest (centre * std::pow (2.0, -1.0 / 6.0)),
                                 nearest (centre * std::pow (2.0, 1.0 / 6.0)) };
        }
        return bins;
    }();
    return table;
}

// A constant vector (zero norm, once its mean is gone) normalises to zero and
// adds nothing to the score. (The authors' code adds noise of the order of
// 1e-16 instead, to the same effect.)
double inverseOrZero (double norm)
{
    return norm > 0.0 ? 1.0 / norm : 0.0;
}
} // namespace

Estoi::Estoi (double loudestCleanFrame)
    : threshold (loudestCleanFrame * std::pow (10.0, -dynamicRangeDb / 10.0))
    , fft (RealFft::create (fftOrder))
    , frame ((size_t) fftSize, 0.0f)
    , spectrum ((size_t) (fftSize + 2), 0.0f)
{
    if (fft == nullptr)
        throw std::bad_alloc();
    pendingClean.reserve ((size_t) frameLength);
    pendingProcessed.reserve ((size_t) frameLength);
}

void Estoi::add (const float* cleanSamples, const float* processedSamples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        pendingClean.push_back (cleanSamples[i]);
        pendingProcessed.push_back (processedSamples[i]);
        if (pendingClean.size() == (size_t) frameLength)
            frameDue();
    }
}

// Every whole frame counts, the last one too (the authors' code stops a frame
// short of the end); a partial frame at the end is left out.
void Estoi::frameDue()
{
    // A frame is silent by the clean signal alone and is dropped from both.
    if (windowedEnergy (pendingClean.data()) > threshold)
    {
        std::array<float, frameLength> windowedClean, windowedProcessed;
        for (int n = 0; n < frameLength; ++n)
        {
            windowedClean[(size_t) n] = pendingClean[(size_t) n] * window()[(size_t) n];
            windowedProcessed[(size_t) n] = pendingProcessed[(size_t) n] * window()[(size_t) n];
        }
        keep (windowedClean.data(), windowedProcessed.data());
    }
    pendingClean.erase (pendingClean.begin(), pendingClean.begin() + hop);
    pendingProcessed.erase (pendingProcessed.begin(), pendingProcessed.begin() + hop);
}

void Estoi::keep (const float* windowedClean, const float* windowedProcessed)
{
    // The front frame is complete once the next kept frame overlaps its second half.
    const int at = anyKept ? hop : 0;
    for (int n = 0; n < frameLength; ++n)
    {
        keptClean[(size_t) (at + n)] += windowedClean[n];
        keptProcessed[(size_t) (at + n)] += windowedProcessed[n];
    }
    if (anyKept)
        analyseKeptFront();
    anyKept = true;
}

void Estoi::analyseKeptFront()
{
    const auto column = (size_t) (frames % segmentFrames);
    analyse (keptClean.data(), clean[column]);
    analyse (keptProcessed.data(), processed[column]);
    ++frames;
    if (frames >= segmentFrames)
        scoreSegment();

    for (auto* kept : { &keptClean, &keptProcessed })
    {
        std::copy (kept->begin() + hop, kept->end(), kept->begin());
        std::fill (kept->end() - hop, kept->end(), 0.0f);
    }
}

// The band envelopes of a frame of the kept signal: the square root of the
// power summed over each band's bins, the frame windowed once more.
void Estoi::analyse (const float* samples, Envelope& envelope)
{
    for (int n = 0; n < frameLength; ++n)
        frame[(size_t) n] = samples[n] * window()[(size_t) n];
    fft->forward (frame.data(), spectrum.data());
    for (int b = 0; b < bands; ++b)
    {
        double power = 0.0;
        for (int k = bandBins()[(size_t) b].first; k < bandBins()[(size_t) b].end; ++k)
        {
            const double re = spectrum[(size_t) (2 * k)], im = spectrum[(size_t) (2 * k + 1)];
            power += re * re + im * im;
        }
        envelope[(size_t) b] = std::sqrt (power);
    }
}

// The last 30 frames: each band's row normalised in clean and in processed,
// then each frame's column of those; the score is the mean over the frames of
// the columns' inner products. (Sums over all frames, so the ring's order
// does not matter.)
void Estoi::scoreSegment()
{
    struct Rows
    {
        Envelope mean {}, scale {};
    };
    const auto rowsOf = [] (const std::array<Envelope, segmentFrames>& columns)
    {
        Rows rows;
        for (const auto& column : columns)
            for (int b = 0; b < bands; ++b)
                rows.mean[(size_t) b] += column[(size_t) b] / segmentFrames;
        Envelope norm {};
        for (const auto& column : columns)
            for (int b = 0; b < bands; ++b)
            {
                const auto x = column[(size_t) b] - rows.mean[(size_t) b];
                norm[(size_t) b] += x * x;
            }
        for (int b = 0; b < bands; ++b)
            rows.scale[(size_t) b] = inverseOrZero (std::sqrt (norm[(size_t) b]));
        return rows;
    };
    const auto cleanRows = rowsOf (clean), processedRows = rowsOf (processed);

    // Each column's inner product once both are normalised, from sums in one
    // pass: (sum uv - sum u sum v / B) / sqrt (centred sum uu * centred sum vv).
    double sum = 0.0;
    for (int n = 0; n < segmentFrames; ++n)
    {
        double su = 0.0, sv = 0.0, suu = 0.0, svv = 0.0, suv = 0.0;
        for (int b = 0; b < bands; ++b)
        {
            const auto u =
                (clean[(size_t) n][(size_t) b] - cleanRows.mean[(size_t) b]) * cleanRows.scale[(size_t) b];
            const auto v = (processed[(size_t) n][(size_t) b] - processedRows.mean[(size_t) b]) *
                           processedRows.scale[(size_t) b];
            su += u;
            sv += v;
            suu += u * u;
            svv += v * v;
            suv += u * v;
        }
        const auto normU = std::sqrt (std::max (0.0, suu - su * su / bands));
        const auto normV = std::sqrt (std::max (0.0, svv - sv * sv / bands));
        sum += (suv - su * sv / bands) * inverseOrZero (normU) * inverseOrZero (normV);
    }
    scoreSum += sum / segmentFrames;
    ++segments;
}

double Estoi::finish()
{
    if (anyKept)
        analyseKeptFront(); // the last kept frame has no successor
    anyKept = false;
    return segments > 0 ? scoreSum / (double) segments : std::numeric_limits<double>::quiet_NaN();
}

void LoudestFrame::add (const float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        pending.push_back (samples[i]);
        if (pending.size() == (size_t) Estoi::frameLength)
        {
            loudest = std::max (loudest, windowedEnergy (pending.data()));
            pending.erase (pending.begin(), pending.begin() + Estoi::hop);
        }
    }
}
} // namespace vexil::cli
