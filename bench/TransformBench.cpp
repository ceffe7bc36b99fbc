// The transforms of one hop (3 forward, 2 inverse real transforms of 1024 points)
// with each kind of plan, on the plug-in's aligned in-place buffers:
//   transforms_stored    - the plans the plug-in makes (shipped wisdom)
//   transforms_measured  - plans measured in this process, as the plug-in once made
//   transforms_estimated - FFTW's estimate, where the wisdom does not apply
#include "WithoutShippedWisdom.h"
#include "dsp/AlignedBuffer.h"
#include "dsp/RealFft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <array>
#include <random>
#include <utility>

namespace
{
constexpr int kN = 1024, kHopsPerBlock = 4;

vexil::AlignedFloats noiseInput()
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    vexil::AlignedFloats x ((size_t) (2 * kN));
    for (auto& v : x)
        v = noise (rng);
    return x;
}

void runHops (benchmark::State& state, fftwf_plan forward, fftwf_plan inverse)
{
    const auto input = noiseInput();
    std::array<vexil::AlignedFloats, 5> frames;
    for (auto& f : frames)
        f = input;
    for (auto _ : state)
    {
        for (int hop = 0; hop < kHopsPerBlock; ++hop)
        {
            // Fresh samples each time, as the plug-in windows fresh ones; the
            // copies are the same for every kind of plan.
            for (int t = 0; t < 5; ++t)
            {
                auto* data = frames[(size_t) t].data();
                std::copy_n (input.data(), kN + 2, data);
                if (t < 3)
                    fftwf_execute_dft_r2c (forward, data, reinterpret_cast<fftwf_complex*> (data));
                else
                    fftwf_execute_dft_c2r (inverse, reinterpret_cast<fftwf_complex*> (data), data);
            }
        }
        benchmark::DoNotOptimize (frames[4][0]);
    }
    state.SetItemsProcessed (state.iterations() * kHopsPerBlock);
}

void withPlans (benchmark::State& state, unsigned flags, bool withoutWisdom)
{
    vexil::AlignedFloats scratch ((size_t) (2 * kN), 0.0f);
    auto* bins = reinterpret_cast<fftwf_complex*> (scratch.data());
    const auto plan = [&]
    {
        return std::pair { fftwf_plan_dft_r2c_1d (kN, scratch.data(), bins, flags),
                           fftwf_plan_dft_c2r_1d (kN, bins, scratch.data(), flags) };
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
