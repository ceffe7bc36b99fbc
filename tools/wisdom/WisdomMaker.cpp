// Plans the analysis transforms and writes FFTW's wisdom for them:
//   vexil-wisdom OUT.txt
// The plug-in ships that file and plans from it, so it never measures at run
// time. The planner times each transform on its own, which does not always pick
// the plan that is fastest in the plug-in's loop, so several candidates are
// planned and the one that runs one hop's transforms fastest is kept.
#include "dsp/AlignedBuffer.h"
#include "dsp/AnalysisSize.h"

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>

namespace
{
struct Candidate
{
    std::string wisdom;
    double hopMicroseconds = std::numeric_limits<double>::infinity();
};

// Best of several rounds: one hop's 3 forward and 2 inverse transforms, out of
// place, each inverse on a freshly written spectrum, as the plug-in runs them.
double timeHop (fftwf_plan forward, fftwf_plan inverse, int size)
{
    vexil::AlignedFloats frame ((size_t) size), spectrum ((size_t) (size + 2)), work ((size_t) (size + 2));
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (float) ((i * 7919) % 1000) / 1000.0f - 0.5f;
    auto* bins = reinterpret_cast<fftwf_complex*> (spectrum.data());
    auto* workBins = reinterpret_cast<fftwf_complex*> (work.data());
    vexil::AlignedFloats output ((size_t) size);

    double best = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 30; ++round)
    {
        constexpr int hops = 200;
        const auto start = std::chrono::steady_clock::now();
        for (int hop = 0; hop < hops; ++hop)
            for (int t = 0; t < 5; ++t)
            {
                if (t < 3)
                    fftwf_execute_dft_r2c (forward, frame.data(), bins);
                else
                {
                    std::copy (spectrum.begin(), spectrum.end(), work.begin());
                    fftwf_execute_dft_c2r (inverse, workBins, output.data());
                }
            }
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        best = std::min (best, took.count() / hops);
    }
    return best;
}

Candidate plan (int size, unsigned flags)
{
    fftwf_forget_wisdom();
    vexil::AlignedFloats samples ((size_t) size, 0.0f), binData ((size_t) (size + 2), 0.0f);
    auto* bins = reinterpret_cast<fftwf_complex*> (binData.data());
    auto forward = fftwf_plan_dft_r2c_1d (size, samples.data(), bins, flags);
    auto inverse = fftwf_plan_dft_c2r_1d (size, bins, samples.data(), flags);
    if (forward == nullptr || inverse == nullptr)
        return {};

    Candidate c;
    c.hopMicroseconds = timeHop (forward, inverse, size);
    char* text = fftwf_export_wisdom_to_string();
    c.wisdom = text;
    fftwf_free (text);
    fftwf_destroy_plan (forward);
    fftwf_destroy_plan (inverse);
    return c;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: vexil-wisdom OUT.txt\n");
        return 2;
    }

    // The sizes the signal path uses (below and above 50 kHz), out of place and
    // 64-byte aligned, exactly as it plans them.
    std::string chosen[2];
    const int sizes[2] = { 1 << vexil::analysis::kOrder, 1 << vexil::analysis::kHighRateOrder };
    for (int s = 0; s < 2; ++s)
    {
        Candidate best;
        for (const unsigned flags : { FFTW_MEASURE, FFTW_MEASURE, FFTW_PATIENT, FFTW_PATIENT, FFTW_PATIENT })
        {
            auto c = plan (sizes[s], flags);
            std::printf ("size %d, %s plan: %.2f us per hop\n", sizes[s],
                         flags == FFTW_PATIENT ? "patient" : "measured", c.hopMicroseconds);
            if (c.hopMicroseconds < best.hopMicroseconds)
                best = std::move (c);
        }
        if (best.wisdom.empty())
        {
            std::fprintf (stderr, "vexil-wisdom: FFTW could not plan size %d\n", sizes[s]);
            return 1;
        }
        chosen[s] = best.wisdom;
    }

    fftwf_forget_wisdom();
    for (const auto& w : chosen)
        fftwf_import_wisdom_from_string (w.c_str());
    if (fftwf_export_wisdom_to_filename (argv[1]) == 0)
    {
        std::fprintf (stderr, "vexil-wisdom: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
