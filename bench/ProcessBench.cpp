// Processing cost against its floor, measured side by side in one run:
//   process/R       - VexilProcessor::processBlock at R Hz, stereo main and sidechain,
//                     512-sample blocks, reduction active in nearly every bin
//   process_watched/R - the same with a window open (its spectrum worked out too)
//   process_baseline/R - the same without a window, on the baseline vectors (no AVX2)
//   fftw_floor/N    - raw FFTW with measured plans on aligned buffers doing one hop's
//                     3 forward and 2 inverse real transforms of N points, copying
//                     only the spectrum each inverse consumes
//   plugin_transforms/N - the same transforms through the plug-in's own RealFft
//   juce_fallback   - juce::dsp::FFT's own engine doing the 48 kHz transforms
//   instances/K     - K processors each taking one block in turn, as in a session
//   window_paint/.. - the window a host receives: one 33 ms refresh, painted
//                     offscreen where it asks to be repainted, with audio still or moving
// The summary prints per hop times, the ratios, the cost per instance per second of
// audio and the paint time per frame.
#include "FirstPreparation.h"
#include "ParameterAccess.h"
#include "ParameterTable.h"
#include "VexilProcessor.h"
#include "VoiceOverNoise.h"
#include "WithoutShippedWisdom.h"
#include "dsp/WideVectors.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <juce_dsp/juce_dsp.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <utility>

namespace
{
constexpr int kBlock = 512;

int fftSizeAt (double rate)
{
    return 1 << vexil::analysis::orderForSampleRate (rate);
}

int hopsPerBlock (double rate)
{
    return kBlock / (fftSizeAt (rate) / 8);
}

// Loud noise on main and sidechain: nearly every bin is reduced, the worst case.
juce::AudioBuffer<float> loudNoise (int channels, int samples, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    juce::AudioBuffer<float> source (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            source.setSample (ch, i, noise (rng));
    return source;
}

struct Instance
{
    explicit Instance (double rate)
    {
        vexil::setPlainValue (processor.apvts, vexil::idOf (vexil::Param::thr), -80.0f);
        vexil::setPlainValue (processor.apvts, vexil::idOf (vexil::Param::amt), 18.0f);
        processor.prepareToPlay (rate, kBlock);
    }

    VexilProcessor processor;
};

void runProcess (benchmark::State& state, bool windowOpen, bool wideVectors = true)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    vexil::wideVectors::use (wideVectors);
    const auto rate = (double) state.range (0);
    Instance instance (rate);
    std::optional<vexil::PublishedSpectrum::Watch> window;
    if (windowOpen)
        window.emplace (instance.processor.display.spectrum);
    const auto source = loudNoise (4, kBlock * 64, 1);

    juce::AudioBuffer<float> block (4, kBlock);
    juce::MidiBuffer midi;
    int offset = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 4; ++ch)
            block.copyFrom (ch, 0, source, ch, offset, kBlock);
        offset = (offset + kBlock) % source.getNumSamples();
        instance.processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * hopsPerBlock (rate));
    state.counters["reductionDb"] = instance.processor.grDb.load();
    vexil::wideVectors::use (true);
}

void process (benchmark::State& state)
{
    runProcess (state, false);
}

// With a window open the spectrum it draws is worked out on every frame too.
void processWatched (benchmark::State& state)
{
    runProcess (state, true);
}

// What a processor without AVX2 runs.
void processBaseline (benchmark::State& state)
{
    if (!vexil::wideVectors::available())
    {
        state.SkipWithError ("this processor has no wide vectors; process/ is the baseline");
        return;
    }
    runProcess (state, false, false);
}

// Every instance has its own state and its own stretch of material, so with
// many of them the working set outgrows the caches as it does in a session.
void instances (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto count = (int) state.range (0);
    std::vector<std::unique_ptr<Instance>> all;
    for (int i = 0; i < count; ++i)
        all.push_back (std::make_unique<Instance> (48000.0));
    const auto source = loudNoise (4, kBlock * (count + 16), 3);

    juce::AudioBuffer<float> block (4, kBlock);
    juce::MidiBuffer midi;
    int offset = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            const int start = (offset + i * kBlock) % (source.getNumSamples() - kBlock + 1);
            for (int ch = 0; ch < 4; ++ch)
                block.copyFrom (ch, 0, source, ch, start, kBlock);
            all[(size_t) i]->processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }
        offset = (offset + kBlock) % source.getNumSamples();
    }
    state.SetItemsProcessed (state.iterations() * count);
}

// One hop's transforms as the plug-in does them: three forward transforms of
// windowed frames and two inverses of spectra it has just written. Forward
// transforms read their input without changing it, so the frame stays in place;
// an inverse consumes its input, so each gets a fresh copy of the spectrum, the
// one write the plug-in's gain stage also makes.
void fftwFloor (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    const auto complexCount = (size_t) (n / 2 + 1);
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    auto* frame = fftwf_alloc_real ((size_t) n);
    auto* spectrum = fftwf_alloc_complex (complexCount);
    auto* work = fftwf_alloc_complex (complexCount);
    auto* output = fftwf_alloc_real ((size_t) n);
    for (int i = 0; i < n; ++i)
        frame[i] = noise (rng);

    const auto [forward, inverse] = withoutShippedWisdom (
        [&]
        {
            return std::pair { fftwf_plan_dft_r2c_1d (n, frame, spectrum, FFTW_MEASURE),
                               fftwf_plan_dft_c2r_1d (n, work, output, FFTW_MEASURE) };
        });
    // Planning may scribble over the buffers.
    for (int i = 0; i < n; ++i)
        frame[i] = noise (rng);
    fftwf_execute (forward);

    const int hops = hopsPerBlock (n == 1024 ? 48000.0 : 96000.0);
    for (auto _ : state)
    {
        for (int hop = 0; hop < hops; ++hop)
        {
            for (int t = 0; t < 3; ++t)
                fftwf_execute_dft_r2c (forward, frame, spectrum);
            for (int t = 0; t < 2; ++t)
            {
                std::copy_n (&spectrum[0][0], 2 * complexCount, &work[0][0]);
                fftwf_execute_dft_c2r (inverse, work, output);
            }
        }
        benchmark::DoNotOptimize (output[0]);
    }
    state.SetItemsProcessed (state.iterations() * hops);
    fftwf_destroy_plan (forward);
    fftwf_destroy_plan (inverse);
    fftwf_free (frame);
    fftwf_free (spectrum);
    fftwf_free (work);
    fftwf_free (output);
}

// The same transforms through the plug-in's own RealFft and its shipped plans,
// each inverse on a freshly written spectrum as the plug-in's gain stage leaves it.
void pluginTransforms (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    const auto fft =
        vexil::RealFft::create (n == 1024 ? vexil::analysis::kOrder : vexil::analysis::kHighRateOrder);
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    vexil::AlignedFloats frame ((size_t) n), spectrum ((size_t) (n + 2)), work ((size_t) (n + 2)),
        output ((size_t) n);
    for (auto& x : frame)
        x = noise (rng);
    fft->forward (frame.data(), spectrum.data());

    const int hops = hopsPerBlock (n == 1024 ? 48000.0 : 96000.0);
    for (auto _ : state)
    {
        for (int hop = 0; hop < hops; ++hop)
        {
            for (int t = 0; t < 3; ++t)
                fft->forward (frame.data(), spectrum.data());
            for (int t = 0; t < 2; ++t)
            {
                std::copy (spectrum.begin(), spectrum.end(), work.begin());
                fft->inverseUnscaled (work.data(), output.data());
            }
        }
        benchmark::DoNotOptimize (output[0]);
    }
    state.SetItemsProcessed (state.iterations() * hops);
}

void juceFallback (benchmark::State& state)
{
    constexpr int n = 1024;
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> input (2 * n);
    for (auto& x : input)
        x = noise (rng);
    juce::dsp::FFT fft (10);
    std::vector<float> data (2 * n);
    for (auto _ : state)
    {
        for (int hop = 0; hop < hopsPerBlock (48000.0); ++hop)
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
    state.SetItemsProcessed (state.iterations() * hopsPerBlock (48000.0));
}

// Records what the window asks to repaint, as a host's window would collect it.
class DirtyRegion final : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        everything = true;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        region.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::RectangleList<int> region;
    bool everything = false;
};

// One refresh of the open window: every timer of the window ticks, then the
// window is painted into an offscreen image, clipped to what it asked to repaint.
// Moving: 33 ms of music ducked under a voice that comes and goes runs first.
void windowPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bool moving = state.range (0) != 0;
    constexpr double rate = 48000.0;

    VexilProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, kBlock);
    processor.prepareToPlay (rate, kBlock);
    vexil::setPlainValue (processor.apvts, vexil::idOf (vexil::Param::lo), 200.0f);
    vexil::setPlainValue (processor.apvts, vexil::idOf (vexil::Param::hi), 5000.0f);
    vexil::setPlainValue (processor.apvts, vexil::idOf (vexil::Param::amt), 12.0f);

    std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());
    window->setVisible (true);
    auto* dirty = new DirtyRegion();
    window->setCachedComponentImage (dirty);
    std::vector<juce::Timer*> timers;
    for (auto* component : window->getChildren())
        for (auto* child : component->getChildren())
            if (auto* timer = dynamic_cast<juce::Timer*> (child))
                timers.push_back (timer);

    juce::Image image (juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
    juce::AudioBuffer<float> block (4, kBlock);
    juce::MidiBuffer midi;
    VoiceOverNoise material (rate);
    int blocks = 0;
    const auto runAudio = [&]
    {
        for (int b = 0; b < 3; ++b, ++blocks)
        {
            material.fill (block, (blocks / 40) % 2 == 0 ? 0.3f : 0.0f); // the voice comes and goes
            processor.processBlock (block, midi);
        }
    };

    // Settle: a still window has shown everything once already.
    for (int i = 0; i < 60; ++i)
    {
        if (moving)
            runAudio();
        for (auto* timer : timers)
            timer->timerCallback();
    }
    dirty->region.clear();
    dirty->everything = false;

    double paintedPixels = 0.0;
    for (auto _ : state)
    {
        if (moving)
        {
            state.PauseTiming();
            runAudio();
            state.ResumeTiming();
        }
        for (auto* timer : timers)
            timer->timerCallback();

        if (dirty->everything)
            dirty->region = window->getLocalBounds();
        if (!dirty->region.isEmpty())
        {
            juce::Graphics g (image);
            g.reduceClipRegion (dirty->region);
            window->paintEntireComponent (g, true);
            for (const auto& r : dirty->region)
                paintedPixels += r.getWidth() * r.getHeight();
        }
        dirty->region.clear();
        dirty->everything = false;
    }
    state.counters["pixelsPerFrame"] = paintedPixels / (double) state.iterations();
    window->setCachedComponentImage (nullptr);
}

BENCHMARK (process)
    ->Name ("process")
    ->Arg (48000)
    ->Arg (96000)
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (1.0);
BENCHMARK (processWatched)
    ->Name ("process_watched")
    ->Arg (48000)
    ->Arg (96000)
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (1.0);
BENCHMARK (processBaseline)
    ->Name ("process_baseline")
    ->Arg (48000)
    ->Arg (96000)
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (1.0);
BENCHMARK (fftwFloor)
    ->Name ("fftw_floor")
    ->Arg (1024)
    ->Arg (2048)
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (1.0);
BENCHMARK (pluginTransforms)
    ->Name ("plugin_transforms")
    ->Arg (1024)
    ->Arg (2048)
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (1.0);
BENCHMARK (juceFallback)->Name ("juce_fallback")->Unit (benchmark::kMicrosecond)->MinTime (0.5);
BENCHMARK (instances)
    ->Name ("instances")
    ->Arg (1)
    ->Arg (8)
    ->Arg (32)
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (1.0);
BENCHMARK (windowPaint)
    ->Name ("window_paint")
    ->ArgName ("moving")
    ->Arg (0)
    ->Arg (1)
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (1.0);

// Keeps each run's time per item so the summary can compare them.
class SummaryReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            const auto items = run.counters.find ("items_per_second");
            const auto name = run.run_name.function_name + "/" + run.run_name.args;
            perItemUs[name] = items != run.counters.end() && items->second.value > 0.0
                                  ? 1e6 / items->second.value
                                  : run.GetAdjustedRealTime();
        }
    }

    std::map<std::string, double> perItemUs;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    const auto firstPreparations = measureFirstPreparations();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    const auto& t = reporter.perItemUs;
    const auto has = [&t] (const char* name) { return t.count (name) != 0; };
    std::printf ("\n");
    for (const auto& [rate, n] : { std::pair { 48000, 1024 }, std::pair { 96000, 2048 } })
    {
        const auto process = "process/" + std::to_string (rate);
        const auto floor = "fftw_floor/" + std::to_string (n);
        if (!has (process.c_str()) || !has (floor.c_str()))
            continue;
        const double hopUs = 1e6 * (n / 8) / rate;
        std::printf (
            "%d Hz (N = %d), per hop: process %.2f us, fftw floor %.2f us, ratio %.2f (target <= 2.0), "
            "real-time factor %.0fx\n",
            rate, n, t.at (process), t.at (floor), t.at (process) / t.at (floor), hopUs / t.at (process));
        if (const auto watched = "process_watched/" + std::to_string (rate); has (watched.c_str()))
            std::printf ("    with a window open: process %.2f us per hop (%.2fx the floor)\n",
                         t.at (watched), t.at (watched) / t.at (floor));
        if (const auto baseline = "process_baseline/" + std::to_string (rate); has (baseline.c_str()))
            std::printf ("    without AVX2: process %.2f us per hop (%.2fx the floor)\n", t.at (baseline),
                         t.at (baseline) / t.at (floor));
        if (const auto own = "plugin_transforms/" + std::to_string (n); has (own.c_str()))
            std::printf ("    the plug-in's own transforms: %.2f us per hop (%.2fx the floor)\n", t.at (own),
                         t.at (own) / t.at (floor));
    }
    if (has ("juce_fallback/") && has ("fftw_floor/1024"))
        std::printf ("juce fallback transforms per hop: %.2f us (%.1fx the floor)\n", t.at ("juce_fallback/"),
                     t.at ("juce_fallback/") / t.at ("fftw_floor/1024"));

    constexpr double blockSeconds = kBlock / 48000.0;
    for (const int count : { 1, 8, 32 })
        if (const auto name = "instances/" + std::to_string (count); has (name.c_str()))
            std::printf ("%2d instance%s at 48 kHz: %.5f CPU seconds per instance per second of audio\n",
                         count, count == 1 ? " " : "s", t.at (name) * 1e-6 / blockSeconds);

    for (const auto& [name, what] :
         { std::pair { "window_paint/moving:0", "still" }, std::pair { "window_paint/moving:1", "moving" } })
        if (has (name))
            std::printf (
                "window refresh and paint, %s: %.1f us per frame (%.2f %% of a core at 30 frames/s)\n", what,
                t.at (name), t.at (name) * 30.0 * 1e-4);

    std::printf ("first preparation of an instance:");
    for (const auto& first : firstPreparations)
        std::printf ("  %.1f kHz %.2f ms", first.rate / 1000.0, first.milliseconds);
    std::printf ("\n");
    benchmark::Shutdown();
    return 0;
}
