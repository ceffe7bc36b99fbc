// Processing cost against its floor, measured side by side in one run:
//   process       - VexilProcessor::processBlock, 48 kHz, stereo main and sidechain,
//                   512-sample blocks, reduction active in nearly every bin
//   fftw_floor    - raw FFTW with measured plans doing the same 3 forward and 2
//                   inverse real transforms per hop, nothing else
//   juce_fallback - juce::dsp::FFT's own engine doing the same transforms
// Times are per hop (128 samples); the summary prints the ratios and the
// real-time factor.
#include "FirstPreparation.h"
#include "VexilProcessor.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <juce_dsp/juce_dsp.h>

#include <map>
#include <random>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512, kN = 1024, kHop = kN / 8;
constexpr int kHopsPerBlock = kBlock / kHop;

void setParameter (VexilProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void process (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    VexilProcessor processor;
    setParameter (processor, "thr", -80.0f);
    setParameter (processor, "amt", 18.0f);
    processor.prepareToPlay (kRate, kBlock);

    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    juce::AudioBuffer<float> source (4, kBlock * 64);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (ch, i, noise (rng));

    juce::AudioBuffer<float> block (4, kBlock);
    juce::MidiBuffer midi;
    int offset = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 4; ++ch)
            block.copyFrom (ch, 0, source, ch, offset, kBlock);
        offset = (offset + kBlock) % source.getNumSamples();
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * kHopsPerBlock);
    state.counters["reductionDb"] = processor.grDb.load();
}

// Each transform starts from fresh data, so values stay in the range real audio
// has instead of growing by N on every round trip.
std::vector<float> noiseFrame()
{
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> frame (2 * kN + 2);
    for (auto& x : frame)
        x = noise (rng);
    return frame;
}

void fftwFloor (benchmark::State& state)
{
    const auto input = noiseFrame();
    auto* data = fftwf_alloc_real (2 * kN + 2);
    auto* bins = reinterpret_cast<fftwf_complex*> (data);
    auto forward = fftwf_plan_dft_r2c_1d (kN, data, bins, FFTW_MEASURE);
    auto inverse = fftwf_plan_dft_c2r_1d (kN, bins, data, FFTW_MEASURE);

    for (auto _ : state)
    {
        for (int hop = 0; hop < kHopsPerBlock; ++hop)
        {
            for (int t = 0; t < 5; ++t)
            {
                std::copy (input.begin(), input.end(), data);
                if (t < 3)
                    fftwf_execute_dft_r2c (forward, data, bins);
                else
                    fftwf_execute_dft_c2r (inverse, bins, data);
            }
        }
        benchmark::DoNotOptimize (data[0]);
    }
    state.SetItemsProcessed (state.iterations() * kHopsPerBlock);
    fftwf_destroy_plan (forward);
    fftwf_destroy_plan (inverse);
    fftwf_free (data);
}

void juceFallback (benchmark::State& state)
{
    const auto input = noiseFrame();
    juce::dsp::FFT fft (10);
    std::vector<float> data (2 * kN + 2);
    for (auto _ : state)
    {
        for (int hop = 0; hop < kHopsPerBlock; ++hop)
        {
            for (int t = 0; t < 5; ++t)
            {
                std::copy (input.begin(), input.end(), data.begin());
                if (t < 3)
                    fft.performRealOnlyForwardTransform (data.data(), false);
                else
                    fft.performRealOnlyInverseTransform (data.data());
            }
        }
        benchmark::DoNotOptimize (data[0]);
    }
    state.SetItemsProcessed (state.iterations() * kHopsPerBlock);
}

BENCHMARK (process)->Name ("process")->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (fftwFloor)->Name ("fftw_floor")->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (juceFallback)->Name ("juce_fallback")->Unit (benchmark::kMicrosecond)->MinTime (1.0);

// Keeps each run's time per hop so the summary can compare them.
class SummaryReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            perHopUs[run.run_name.function_name] = run.GetAdjustedRealTime() / kHopsPerBlock;
    }

    std::map<std::string, double> perHopUs;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    const auto firstPreparations = measureFirstPreparations();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    const auto& t = reporter.perHopUs;
    if (t.count ("process") && t.count ("fftw_floor") && t.count ("juce_fallback"))
    {
        const double hopUs = 1e6 * kHop / kRate;
        std::printf ("\nper hop: process %.2f us, fftw floor %.2f us, juce fallback transforms %.2f us\n",
                     t.at ("process"), t.at ("fftw_floor"), t.at ("juce_fallback"));
        std::printf ("process / fftw floor = %.2f (target <= 2.5)\n", t.at ("process") / t.at ("fftw_floor"));
        std::printf ("real-time factor = %.0fx (one hop of audio lasts %.1f us)\n", hopUs / t.at ("process"),
                     hopUs);
    }
    std::printf ("first preparation of an instance:");
    for (const auto& first : firstPreparations)
        std::printf ("  %.1f kHz %.2f ms", first.rate / 1000.0, first.milliseconds);
    std::printf ("\n");
    benchmark::Shutdown();
    return 0;
}
