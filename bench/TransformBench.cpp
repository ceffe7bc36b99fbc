// The transforms of one hop (3 forward, 2 inverse real transforms of 1024 points)
// with each kind of plan, out of place on aligned buffers as the plug-in runs them:
//   transforms_stored    - the plans the plug-in makes (shipped wisdom)
//   transforms_measured  - plans measured in this process, as the plug-in once made
//   transforms_estimated - FFTW's estimate, where the wisdom does not apply
#include "WithoutShippedWisdom.h"
#include "dsp/AlignedBuffer.h"
#include "dsp/RealFft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <random>
#include <utility>

namespace
{
constexpr int kN = 1024, kHopsPerBlock = 4;

// One hop as the plug-in runs it: forward transforms of a windowed frame, out
// of place, and inverses of a freshly written spectrum (an inverse uses its
// input as scratch). The copies are the same for every kind of plan.
struct Buffers
{
    vexil::AlignedFloats frame = vexil::AlignedFloats ((size_t) kN),
                         spectrum = vexil::AlignedFloats ((size_t) (kN + 2), 0.0f),
                         work = vexil::AlignedFloats ((size_t) (kN + 2), 0.0f),
                         output = vexil::AlignedFloats ((size_t) kN);

    Buffers()
    {
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (auto& v : frame)
            v = noise (rng);
    }

    fftwf_complex* bins() { return reinterpret_cast<fftwf_complex*> (spectrum.data()); }
    fftwf_complex* workBins() { return reinterpret_cast<fftwf_complex*> (work.data()); }
};

void runHops (benchmark::State& state, fftwf_plan forward, fftwf_plan inverse)
{
    Buffers b;
    fftwf_execute_dft_r2c (forward, b.frame.data(), b.bins());
    for (auto _ : state)
    {
        for (int hop = 0; hop < kHopsPerBlock; ++hop)
        {
            for (int t = 0; t < 3; ++t)
                fftwf_execute_dft_r2c (forward, b.frame.data(), b.bins());
            for (int t = 0; t < 2; ++t)
            {
                std::copy (b.spectrum.begin(), b.spectrum.end(), b.work.begin());
                fftwf_execute_dft_c2r (inverse, b.workBins(), b.output.data());
            }
        }
        benchmark::DoNotOptimize (b.output[0]);
    }
    state.SetItemsProcessed (state.iterations() * kHopsPerBlock);
}

void withPlans (benchmark::State& state, unsigned flags, bool withoutWisdom)
{
    Buffers b;
    const auto plan = [&]
    {
        return std::pair { fftwf_plan_dft_r2c_1d (kN, b.frame.data(), b.bins(), flags),
                           fftwf_plan_dft_c2r_1d (kN, b.bins(), b.frame.data(), flags) };
    };
    const auto [forward, inverse] = withoutWisdom ? withoutShippedWisdom (plan) : plan();
    if (forward == nullptr || inverse == nullptr)
    {
        state.SkipWithError ("no such plan here");
        return;
    }
    runHops (state, forward, inverse);
    fftwf_destroy_plan (forward);
    fftwf_destroy_plan (inverse);
}

void storedPlans (benchmark::State& state)
{
    const auto fft = vexil::RealFft::create (10);
    state.counters["fromWisdom"] = fft->usesStoredPlans() ? 1 : 0;
    withPlans (state, FFTW_WISDOM_ONLY | FFTW_MEASURE, false);
}

void measuredPlans (benchmark::State& state)
{
    withPlans (state, FFTW_MEASURE, true);
}

void estimatedPlans (benchmark::State& state)
{
    withPlans (state, FFTW_ESTIMATE, true);
}
} // namespace

BENCHMARK (storedPlans)->Name ("transforms_stored")->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (measuredPlans)->Name ("transforms_measured")->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (estimatedPlans)->Name ("transforms_estimated")->Unit (benchmark::kMicrosecond)->MinTime (1.0);
