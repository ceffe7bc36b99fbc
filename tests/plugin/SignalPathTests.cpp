/*
 * Runs known signals through ProcessorRig, or in one test straight through a VexilProcessor, and
 * compares samples, tone levels and published values with what the signal path must give. A test
 * sets parameters, runs main and sidechain, then reads the output and the rig's processor. Noise
 * comes from fixed seeds, so a repeated call with the same arguments stands in for a stored copy.
 * Fresh spectrum bins need a living Watch, so tests that read them create it before the audio
 * runs. The latency equals the analysis size N, so output sample i is held against input sample i
 * - N.
 */
#include "ProcessorRig.h"
#include "dsp/WideVectors.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace
{
using Signal = ProcessorRig::Signal;

struct ReconstructionCase
{
    double rate;
    int mainChannels, sidechainChannels;
    int expectedLatency;
};

// A silent sidechain asks for no reduction, which leaves only analysis and resynthesis in the
// path. What comes out must then be the input, N samples late, for mono and stereo and for both
// analysis sizes.
TEST (SignalPath, WithoutReductionTheOutputIsTheInputDelayedByExactlyN)
{
    const ReconstructionCase cases[] = {
        { 48000, 2, 2, 1024 }, { 48000, 1, 1, 1024 }, { 48000, 2, 0, 1024 },
        { 96000, 2, 2, 2048 }, { 96000, 1, 0, 2048 }, { 44100, 1, 2, 1024 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.mainChannels) + " main, " +
                      juce::String (c.sidechainChannels) + " sidechain");
        ProcessorRig rig (c.mainChannels, c.sidechainChannels, c.rate);
        ASSERT_EQ (rig.latency(), c.expectedLatency);

        // Six times N leaves five times N samples to compare once the latency has passed.
        const int n = c.expectedLatency, length = 6 * n;
        const auto input = noiseSignal (c.mainChannels, length, 0.5f, 7);
        // With no sidechain bus this is a signal without channels rather than a silent one.
        const auto silentSidechain =
            Signal ((size_t) c.sidechainChannels, std::vector<float> ((size_t) length));
        // 333 shares no factor with 1024 or 2048, so block edges keep falling at different places
        // within a frame.
        const auto output = rig.run (input, silentSidechain, 333);

        double worst = 0.0, worstHead = 0.0;
        for (int ch = 0; ch < c.mainChannels; ++ch)
        {
            // The first N outputs precede the first input sample, so they are checked against
            // silence and not against the input.
            for (int i = 0; i < n; ++i)
                worstHead = std::max (worstHead, (double) std::abs (output[(size_t) ch][(size_t) i]));
            for (int i = n; i < length; ++i)
                worst = std::max (worst, (double) std::abs (output[(size_t) ch][(size_t) i] -
                                                            input[(size_t) ch][(size_t) (i - n)]));
        }
        EXPECT_LT (worstHead, 1e-6);
        // The samples may differ by the rounding of the forward and inverse transforms, while the
        // reduction below must be exactly zero.
        EXPECT_LT (worst, 2e-6);
        EXPECT_EQ (rig.processor.grDb.load(), 0.0f);
    }
}

// Framing must depend on the count of samples alone, not on how the host cuts them, so the renders
// are compared with == and no tolerance.
TEST (SignalPath, BlockSizesDoNotChangeTheOutputByOneBit)
{
    constexpr int length = 48000;
    const auto main = noiseSignal (2, length, 0.3f, 11);
    auto sidechain = noiseSignal (2, length, 0.5f, 21);
    for (auto& ch : sidechain) // bursts, so the envelopes attack and release
        for (int i = 0; i < length; ++i)
            ch[(size_t) i] *= (i / 6000) % 2 == 0 ? 1.0f : 0.0f;

    // A new rig for each render, so no envelope or buffer content carries over from the variant
    // before.
    const auto render = [&] (std::function<int()> blockSize)
    {
        ProcessorRig rig;
        rig.set (Param::thr, -60.0f);
        rig.set (Param::amt, 12.0f);
        rig.set (Param::lo, 200.0f);
        rig.set (Param::hi, 6000.0f);
        return rig.run (main, sidechain, std::move (blockSize));
    };

    const auto reference = render ([] { return 512; });
    std::mt19937 rng (5);
    std::uniform_int_distribution<int> sizes (0, 3000);
    // The sizes lie below, above and across the 1024-sample frame; the random one also returns 0,
    // and an empty block must not shift anything.
    const std::pair<const char*, std::function<int()>> variants[] = {
        { "1", [] { return 1; } },
        { "7", [] { return 7; } },
        { "1021 (prime)", [] { return 1021; } },
        { "4096", [] { return 4096; } },
        { "random, with empty blocks", [&] { return sizes (rng); } },
    };
    for (const auto& [name, blockSize] : variants)
        EXPECT_TRUE (render (blockSize) == reference) << "block size " << name;
}

// Both tones are in the main signal but only 1 kHz is in the sidechain and inside the band. The
// output must lose the full amount at 1 kHz and practically nothing at 8 kHz.
TEST (SignalPath, ReducesInBandFrequenciesWhereTheSidechainIsLoud)
{
    // 1 kHz in the sidechain, main at 1 kHz and 8 kHz; band 500 .. 2000 Hz.
    constexpr double rate = 48000;
    constexpr int length = 48000;
    ProcessorRig rig (2, 1, rate);
    rig.set (Param::lo, 500.0f);
    rig.set (Param::hi, 2000.0f);
    rig.set (Param::thr, -40.0f);
    rig.set (Param::amt, 9.0f);

    const auto tone = sine (1000.0, rate, length, 0.1f) + sine (8000.0, rate, length, 0.1f);
    const vexil::PublishedSpectrum::Watch watch (rig.processor.display.spectrum);
    const auto output = rig.run ({ tone, tone }, { sine (1000.0, rate, length, 0.5f) });

    // Starting half a second in gives the envelopes time to settle. 9600 samples are 200 periods
    // of 1 kHz and 1600 of 8 kHz, so neither tone leaks into the measurement of the other.
    const int from = length / 2, span = 9600; // whole periods of both tones
    // The input is measured one latency earlier, at 24000 - 1024 = 22976, so both levels describe
    // the same stretch of signal.
    const double before1k = toneLevelDb (tone, 1000.0, rate, from - rig.latency(), span);
    const double before8k = toneLevelDb (tone, 8000.0, rate, from - rig.latency(), span);
    // The sidechain's peak of 0.5 is about -6 dB, far above the -40 dB threshold, so the whole 9
    // dB must be reached.
    EXPECT_NEAR (toneLevelDb (output[0], 1000.0, rate, from, span) - before1k, -9.0, 0.3);
    EXPECT_NEAR (toneLevelDb (output[0], 8000.0, rate, from, span) - before8k, 0.0, 0.05);
    EXPECT_NEAR (rig.processor.grDb.load(), 9.0f, 0.05f);

    const auto view = rig.processor.display.spectrum.view();
    // The bin is frequency times N over rate: 1000 * 1024 / 48000 = 21.33 gives 21, and 8000 gives
    // 170.67, so 171.
    const int bin1k = (int) std::lround (1000.0 * 1024 / rate),
              bin8k = (int) std::lround (8000.0 * 1024 / rate);
    EXPECT_GT (view.grBins[bin1k].load(), 8.0f); // 1 kHz falls between two bins; both are ducked
    EXPECT_EQ (view.grBins[bin8k].load(), 0.0f);
    // 20 * log10 (0.1) = -20 dB; the tolerance is wide because a tone between two bins reads a
    // little low in each.
    EXPECT_NEAR (view.mainBins[bin1k].load(), -20.0f, 1.5f); // 0.1 amplitude, before reduction
}

// The display values cost time on every frame, so they are worked out only while
// something watches; the sound and the meter value do not depend on it.
TEST (SignalPath, PublishesTheSpectrumOnlyWhileWatchedAndNeverChangesTheSound)
{
    constexpr double rate = 48000.0;
    constexpr int length = 24000;
    const auto tone = sine (1000.0, rate, length, 0.1f);
    const auto voice = sine (1000.0, rate, length, 0.5f);
    const int bin1k = (int) std::lround (1000.0 * 1024 / rate);

    // The two rigs get the same settings and signals and differ only in the watch, so any
    // difference in sound or meter comes from it.
    ProcessorRig watched, unwatched;
    for (auto* rig : { &watched, &unwatched })
    {
        rig->set (Param::thr, -40.0f);
        rig->set (Param::amt, 9.0f);
    }
    // Taken once and read again after later runs: the view shows the live bins, not a copy of
    // them.
    const auto view = unwatched.processor.display.spectrum.view();

    // Held in an optional so that the watch can be ended in the middle of the test.
    std::optional<vexil::PublishedSpectrum::Watch> watch;
    watch.emplace (watched.processor.display.spectrum);
    EXPECT_EQ (watched.run ({ tone, tone }, { voice, voice }),
               unwatched.run ({ tone, tone }, { voice, voice }));
    EXPECT_EQ (watched.processor.grDb.load(), unwatched.processor.grDb.load());
    EXPECT_EQ (view.grBins[bin1k].load(), 0.0f); // as prepared
    EXPECT_EQ (view.mainBins[bin1k].load(), -120.0f);

    // A watch that starts late sees the spectrum at once, not after a slow rise.
    const vexil::PublishedSpectrum::Watch late (unwatched.processor.display.spectrum);
    // 128 samples are under 3 ms at 48 kHz. A display that had to climb from -120 dB at its usual
    // pace could not be near -20 dB by then.
    const auto shortTone = sine (1000.0, rate, 128, 0.1f), shortVoice = sine (1000.0, rate, 128, 0.5f);
    unwatched.run ({ shortTone, shortTone }, { shortVoice, shortVoice });
    EXPECT_GT (view.grBins[bin1k].load(), 8.0f);
    EXPECT_NEAR (view.mainBins[bin1k].load(), -20.0f, 1.5f);

    // Once nobody watches, the last values stay.
    watch.reset();
    const auto shown = watched.processor.display.spectrum.view().mainBins[bin1k].load();
    // If the bins were still worked out, 4096 samples of silence would pull this one down from its
    // last value.
    watched.run ({ std::vector<float> (4096), std::vector<float> (4096) }, {});
    EXPECT_EQ (watched.processor.display.spectrum.view().mainBins[bin1k].load(), shown);
}

// Processors with AVX2 run a second copy of the per-bin loops, built for wider
// vectors; it must give exactly the bits of the baseline copy, or a render
// would depend on the machine it ran on.
TEST (SignalPath, WideVectorsGiveExactlyTheBaselineBits)
{
    if (!vexil::wideVectors::available())
        GTEST_SKIP() << "this processor has no wide vectors";

    struct Result
    {
        ProcessorRig::Signal output;
        std::vector<float> published;
        float grDb;
    };
    // Renders the same scene with one of the two copies and gathers whatever could differ:
    // samples, bins and the meter value.
    const auto render = [] (double rate, bool wide)
    {
        // The choice is made through a free function, not per rig, so it is set before the rig is
        // built and the two renders run one after the other.
        vexil::wideVectors::use (wide);
        constexpr int length = 30000;
        ProcessorRig rig (2, 2, rate);
        rig.set (Param::thr, -60.0f);
        rig.set (Param::amt, 12.0f);
        const vexil::PublishedSpectrum::Watch watch (rig.processor.display.spectrum);
        int blocks = 0;
        Result r;
        r.output = rig.run (noiseSignal (2, length, 0.3f, 21), noiseSignal (2, length, 0.5f, 22),
                            [&]
                            {
                                // The gain starts to move at the 20th block, after 19 * 509 = 9671
                                // of the 30000 samples, so one render covers both the steady and
                                // the moving gain.
                                if (++blocks == 20) // a moving output gain takes the per-sample path
                                    rig.set (Param::out, -6.0f);
                                return 509;
                            });
        const auto view = rig.processor.display.spectrum.view();
        for (int k = 0; k < view.numBins; ++k)
            r.published.insert (r.published.end(), { view.grBins[k].load(), view.mainBins[k].load() });
        r.grDb = rig.processor.grDb.load();
        return r;
    };

    // The two rates select the two analysis sizes, so the loops run over 513 and over 1025 bins.
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto baseline = render (rate, false), wide = render (rate, true);
        EXPECT_TRUE (wide.output == baseline.output);
        EXPECT_TRUE (wide.published == baseline.published);
        EXPECT_EQ (wide.grDb, baseline.grDb);
    }
}

// The level is a mean power: a full-scale sine has 10 * log10 (0.5) = -3.01 dB. Averaging it with
// a silent second channel halves its amplitude, which takes off another 6.02 dB and gives -9.03.
TEST (SignalPath, MonoSidechainIsUsedAsIsAndStereoIsAveraged)
{
    struct Case
    {
        int sidechainChannels;
        float expectedDb; // a full-scale sine in channel 0 only
    };
    for (const auto& c : { Case { 1, -3.01f }, Case { 2, -9.03f } })
    {
        ProcessorRig rig (2, c.sidechainChannels);
        constexpr int length = 48000;
        Signal sidechain ((size_t) c.sidechainChannels, std::vector<float> (length));
        sidechain[0] = sine (440.0, 48000, length, 1.0f);
        rig.run (noiseSignal (2, length, 0.1f, 3), sidechain);

        EXPECT_NEAR (rig.processor.scLevelDb.load(), c.expectedDb, 0.05f) << c.sidechainChannels;
        EXPECT_TRUE (rig.processor.scConnected.load());
        // Channels from 2 on brought the sidechain into the block; they must come back cleared and
        // not leak towards the host.
        for (int ch = 2; ch < rig.lastBlock.getNumChannels(); ++ch)
            EXPECT_EQ (rig.lastBlock.getMagnitude (ch, 0, rig.lastBlock.getNumSamples()), 0.0f)
                << "channel " << ch;
    }
}

// Being connected is a matter of the bus, not of the signal: a silent sidechain counts as
// connected, a missing one does not.
TEST (SignalPath, ConnectionFollowsTheSidechainBus)
{
    ProcessorRig rig (2, 0);
    const auto main = noiseSignal (2, 4800, 0.1f, 1);
    rig.run (main, {});
    EXPECT_FALSE (rig.processor.scConnected.load());

    rig.setLayout (2, 2);
    // An amplitude of 0 makes this silence on a bus that exists.
    rig.run (main, noiseSignal (2, 4800, 0.0f, 1));
    EXPECT_TRUE (rig.processor.scConnected.load());
    EXPECT_LT (rig.processor.scLevelDb.load(), -100.0f); // connected but silent sinks towards -120
}

// Renders one second of a loud ducking scene with the given parameter changes.
Signal duckingScene (ProcessorRig& rig, std::initializer_list<std::pair<Param, float>> settings)
{
    rig.set (Param::thr, -60.0f);
    rig.set (Param::amt, 12.0f);
    // Applied after the defaults above, so a caller can override those too.
    for (auto [param, value] : settings)
        rig.set (param, value);
    constexpr int length = 48000;
    // Callers make the same input again from seed 40 and amplitude 0.3, so these arguments and
    // theirs must change together.
    return rig.run (noiseSignal (2, length, 0.3f, 40), noiseSignal (2, length, 0.5f, 50));
}

// Listen gives the delayed input minus the ducked output, so the two runs added together must
// restore the input, N samples late.
TEST (SignalPath, ListenOutputsWhatTheReductionTakesOut)
{
    ProcessorRig normal, listening;
    listening.set (Param::listen, 1.0f);
    listening.processor.prepareToPlay (48000, 512); // listen on from the start: no fade
    const auto ducked = duckingScene (normal, {});
    const auto removed = duckingScene (listening, { { Param::listen, 1.0f } });
    const auto input = noiseSignal (2, 48000, 0.3f, 40);

    double worst = 0, removedEnergy = 0;
    // Starts at N = 1024, since i - 1024 would wrap around below that.
    for (size_t i = 1024; i < 48000; ++i)
    {
        worst = std::max (worst, (double) std::abs (ducked[0][i] + removed[0][i] - input[0][i - 1024]));
        removedEnergy += removed[0][i] * removed[0][i];
    }
    EXPECT_LT (worst, 2e-6);
    EXPECT_GT (removedEnergy, 100.0); // the reduction really is at work
}

// Copies the samples from from up to but not including to, so slices that share a border join
// without gap or overlap.
Signal slice (const Signal& s, int from, int to)
{
    Signal part;
    for (const auto& ch : s)
        part.emplace_back (ch.begin() + from, ch.begin() + to);
    return part;
}

TEST (SignalPath, BypassFadesToTheDelayedInputIn30MsIgnoringOutputGain)
{
    // 30 ms at 48 kHz are 0.03 * 48000 = 1440 samples; n is the latency.
    constexpr int length = 48000, switchAt = 24000, fade = 1440, n = 1024;
    const auto input = noiseSignal (2, length, 0.3f, 40);
    const auto sidechain = noiseSignal (2, length, 0.5f, 50);

    ProcessorRig rig;
    rig.set (Param::thr, -60.0f);
    rig.set (Param::amt, 12.0f);
    rig.set (Param::out, -12.0f);
    // The signals are cut at the switch and run in two calls on one rig, so frames and envelopes
    // carry on across it.
    rig.run (slice (input, 0, switchAt), slice (sidechain, 0, switchAt));
    const float reductionBefore = rig.processor.grDb.load();
    EXPECT_NEAR (reductionBefore, 12.0f, 0.5f);

    rig.set (Param::bypass, 1.0f);
    // The readout drops to zero with the parameter, while grDb goes on following the envelopes and
    // is read again at the end.
    EXPECT_EQ (rig.processor.makeGainReductionGetter()(), 0.0f); // at once
    const auto tail = rig.run (slice (input, switchAt, length), slice (sidechain, switchAt, length));

    // after the fade: exactly the input, N samples late, without the -12 dB
    for (int i = fade; i < length - switchAt; ++i)
        ASSERT_EQ (tail[0][(size_t) i], input[0][(size_t) (switchAt + i - n)]) << i;
    // half way through the fade it is still partly the processed signal
    EXPECT_NE (tail[0][fade / 2], input[0][(size_t) (switchAt + fade / 2 - n)]);

    // the envelopes release rather than drop: after 0.5 s, 120 ms automatic
    // release and then half the 600 ms hold envelope leave a few dB
    const float after = rig.processor.grDb.load();
    EXPECT_GT (after, 0.5f);
    EXPECT_LT (after, 0.5f * reductionBefore);
}
} // namespace

namespace
{
// One bad sample, then clean input: after 2N samples the output and every
// published value are exactly what a clean run gives.
TEST (SignalPath, NonFiniteSamplesLeaveNoTraceAfterTwoFrames)
{
    constexpr int length = 24000, badAt = 6000, n = 1024;
    const auto clean = [] (bool sidechain)
    { return sidechain ? noiseSignal (2, length, 0.5f, 50) : noiseSignal (2, length, 0.3f, 40); };

    // The rig is returned along with the output because its published values are read afterwards.
    // The watch ends with this function, but the last bins stay.
    const auto render = [&] (ProcessorRig::Signal main, ProcessorRig::Signal side)
    {
        auto rig = std::make_unique<ProcessorRig>();
        rig->set (Param::thr, -60.0f);
        rig->set (Param::amt, 12.0f);
        const vexil::PublishedSpectrum::Watch watch (rig->processor.display.spectrum);
        auto out = rig->run (main, side);
        return std::pair { std::move (rig), std::move (out) };
    };

    for (bool inSidechain : { true, false })
        for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            // The reference has a zero where the bad sample was, since that is how a bad sample
            // must be treated. In the sidechain both channels are zeroed, because one bad channel
            // drops the whole mono sample; in the main signal only the affected channel is. The
            // copy is made before the bad value goes in.
            auto main = clean (false), side = clean (true);
            // a bad sidechain sample silences that sample of the mono mix
            auto zeroed = inSidechain ? side : main;
            zeroed[0][badAt] = 0.0f;
            if (inSidechain)
                zeroed[1][badAt] = 0.0f;
            auto& poisoned = inSidechain ? side : main;
            poisoned[0][badAt] = bad;

            auto [rig, out] = render (main, side);
            auto [cleanRig, reference] = inSidechain ? render (main, zeroed) : render (zeroed, side);
            SCOPED_TRACE ((inSidechain ? "sidechain " : "main ") + juce::String (bad));

            for (int ch = 0; ch < 2; ++ch)
                for (int i = badAt + 2 * n; i < length; ++i)
                    ASSERT_EQ (out[(size_t) ch][(size_t) i], reference[(size_t) ch][(size_t) i]) << i;

            auto& p = rig->processor;
            EXPECT_EQ (p.grDb.load(), cleanRig->processor.grDb.load());
            EXPECT_EQ (p.scLevelDb.load(), cleanRig->processor.scLevelDb.load());
            const auto view = p.display.spectrum.view(),
                       cleanView = cleanRig->processor.display.spectrum.view();
            for (int k = 0; k < view.numBins; ++k)
            {
                EXPECT_EQ (view.grBins[k].load(), cleanView.grBins[k].load()) << k;
                EXPECT_TRUE (std::isfinite (view.mainBins[k].load())) << k;
            }
        }
}
// Without memory for its transforms the plug-in must not throw into the host:
// it passes the main signal through untouched and reports no latency.
TEST (SignalPath, WithoutTransformsTheMainInputPassesUntouched)
{
    int attempts = 0;
    bool outOfMemory = true;
    // The processor gets its transforms from this function; a null result stands for the failed
    // allocation.
    VexilProcessor processor (
        [&] (int order)
        {
            ++attempts;
            return outOfMemory ? nullptr : vexil::RealFft::create (order);
        });
    for (const double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        EXPECT_NO_THROW (processor.prepareToPlay (rate, 512));
        EXPECT_EQ (processor.getLatencySamples(), 0);

        // Channels 0 and 1 are the main signal and 2 and 3 the sidechain, as in a host's shared
        // buffer.
        juce::AudioBuffer<float> block (4, 512);
        const auto main = noiseSignal (2, 512, 0.5f, 3), side = noiseSignal (2, 512, 0.9f, 4);
        for (int ch = 0; ch < 2; ++ch)
        {
            block.copyFrom (ch, 0, main[(size_t) ch].data(), 512);
            block.copyFrom (2 + ch, 0, side[(size_t) ch].data(), 512);
        }
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (block.getSample (ch, i), main[(size_t) ch][(size_t) i]) << ch << ", " << i;
        EXPECT_EQ (processor.grDb.load(), 0.0f);
    }
    // One call per preparation: it gives up at the first null, and an earlier failure does not
    // keep the next preparation from asking.
    EXPECT_EQ (attempts, 2); // each preparation tries again

    outOfMemory = false;
    // The same instance must recover once memory is there, with its usual latency.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 1024);
}
} // namespace
