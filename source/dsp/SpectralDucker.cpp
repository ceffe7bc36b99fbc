#include "SpectralDucker.h"

#include "FastMath.h"
#include "RawValue.h"
#include "WideVectors.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vexil
{
// The published arrays are sized once, for the largest transform any rate gets.
static_assert ((1 << analysis::orderForSampleRate (1.0e9)) / 2 + 1 <= PublishedSpectrum::kMaxBins,
               "the published arrays hold every bin of the largest transform");

SpectralDucker::SpectralDucker (const RawParameterValues& c, const DuckerOutputs& o, TransformMaker maker)
    : outputs (o)
    , makeTransform (std::move (maker))
{
    // Checked here once, so no frame or block has to.
    for (size_t i = 0; i < controls.size(); ++i)
    {
        jassert (c[i] != nullptr);
        controls[i] = c[i];
    }
}

SpectralDucker::BandEdges SpectralDucker::readBandEdges() const noexcept
{
    return { valueOf (control (Param::lo)), valueOf (control (Param::hi)) };
}

GainSettings SpectralDucker::readGainSettings() const noexcept
{
    return {
        valueOf (control (Param::amt)), valueOf (control (Param::thr)),  valueOf (control (Param::att)),
        valueOf (control (Param::rel)), isOn (control (Param::relAuto)), isOn (control (Param::bypass))
    };
}

SpectralDucker::MixTargets SpectralDucker::readMixTargets() const noexcept
{
    return { isOn (control (Param::bypass)) ? 1.0f : 0.0f, isOn (control (Param::listen)) ? 1.0f : 0.0f,
             valueOf (control (Param::out)) };
}

void SpectralDucker::prepare (double sampleRate) noexcept
{
    // Hosts prepare from their own code; nothing may be thrown back at them.
    try
    {
        allocate (sampleRate);
    }
    catch (...)
    {
        fft.reset();
    }
}

void SpectralDucker::allocate (double sampleRate)
{
    sampleRateHz = sampleRate;
    const int fftOrder = analysis::orderForSampleRate (sampleRate);
    fftSize = 1 << fftOrder;
    hopSize = fftSize / 8;
    numBins = fftSize / 2 + 1;

    if (fft == nullptr || fft->getSize() != fftSize)
    {
        fft.reset();
        fft = makeTransform (fftOrder);
        if (fft == nullptr)
            return;
    }

    // Square-root periodic Hann: analysis times synthesis window is a Hann window,
    // and Hann windows N/8 apart add up to 4.
    const auto n = (size_t) fftSize;
    window.resize (n);
    synthesisWindow.resize (n);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        window[i] = std::sqrt (0.5f - 0.5f * std::cos (6.2831855f * (float) i / (float) fftSize));
        sum += window[i];
    }
    windowNorm = (float) (2.0 / sum);

    // 0.25 undoes the overlap of four; 1/N is the scaling the inverse transform
    // leaves out. Both are powers of two, so folding them in here rounds exactly
    // as scaling each frame would.
    for (size_t i = 0; i < n; ++i)
        synthesisWindow[i] = window[i] * 0.25f / (float) fftSize;

    for (auto* ring : { &inRing[0], &inRing[1], &outRing[0], &outRing[1] })
        ring->assign (n, 0.0f);
    for (auto* work : { &frame[0], &frame[1], &scFrame })
        work->assign (n, 0.0f);
    for (auto* bins : { &spectrum[0], &spectrum[1], &scSpectrum })
        bins->assign (n + 2, 0.0f);
    scRing.assign (n, 0.0f);
    for (auto* run : { &dryRun[0], &dryRun[1], &wetRun[0], &wetRun[1] })
        run->assign ((size_t) hopSize, 0.0f);
    displayDb.assign ((size_t) numBins, -120.0f);
    displayWatched = false;
    binGain.assign ((size_t) numBins, 1.0f);

    const double binHz = sampleRate / fftSize;
    band.prepare (numBins);
    analyser.prepare (numBins, binHz, windowNorm);
    gains.prepare (numBins, hopSize, sampleRate);
    outputs.spectrum->prepare (numBins, fftSize, sampleRate);

    writePos = 0;
    hopCounter = 0;
    scPower = 0.0f;
    scAverageCoeff = 1.0f - std::exp (-1.0f / ((float) sampleRateHz * 0.1f));
    outputs.grDb->store (0.0f);
    outputs.scLevelDb->store (-120.0f);

    const auto targets = readMixTargets();
    bypassMix.reset (sampleRate, 0.03);
    bypassMix.setCurrentAndTargetValue (targets.bypass);
    listenMix.reset (sampleRate, 0.03);
    listenMix.setCurrentAndTargetValue (targets.listen);
    outGain.reset (sampleRate, 0.05);
    outGainDb = targets.outDb;
    outGain.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (outGainDb));
}

void SpectralDucker::process (float* const* main, int numMain, const float* const* sidechain,
                              int numSidechain, int numSamples) noexcept
{
    if (wideVectors::inUse())
        processWide (main, numMain, sidechain, numSidechain, numSamples);
    else
        processSamples (main, numMain, sidechain, numSidechain, numSamples);
}

VEXIL_WIDE_TARGET void SpectralDucker::processWide (float* const* main, int numMain,
                                                    const float* const* sidechain, int numSidechain,
                                                    int numSamples) noexcept
{
    processSamples (main, numMain, sidechain, numSidechain, numSamples);
}

VEXIL_KERNEL void SpectralDucker::processSamples (float* const* main, int numMain,
                                                  const float* const* sidechain, int numSidechain,
                                                  int numSamples) noexcept
{
    const int numCh = std::min (numMain, 2);
    const int scCh = std::min (numSidechain, 2);

    const auto targets = readMixTargets();
    bypassMix.setTargetValue (targets.bypass);
    listenMix.setTargetValue (targets.listen);
    if (!std::equal_to<float>() (targets.outDb, outGainDb))
    {
        outGainDb = targets.outDb;
        outGain.setTargetValue (juce::Decibels::decibelsToGain (targets.outDb));
    }

    // Work in runs that end at the next frame: a run never crosses the end of
    // the rings (N is a whole number of hops), and the frame at its end only
    // touches samples that later runs read.
    for (int start = 0; start < numSamples;)
    {
        const int length = std::min (numSamples - start, hopSize - hopCounter);
        const auto pos = (size_t) writePos;

        // A non-finite sample would stay in the running averages and envelopes
        // for good; it counts as silence instead.
        float* sc = scRing.data() + pos;
        if (scCh == 2)
            for (int j = 0; j < length; ++j)
            {
                const float s = (sidechain[0][start + j] + sidechain[1][start + j]) * 0.5f;
                sc[j] = std::isfinite (s) ? s : 0.0f;
            }
        else if (scCh == 1)
            for (int j = 0; j < length; ++j)
                sc[j] = std::isfinite (sidechain[0][start + j]) ? sidechain[0][start + j] : 0.0f;
        else
            std::fill_n (sc, length, 0.0f);

        // The one truly sequential loop; everything else here vectorises.
        for (int j = 0; j < length; ++j)
            scPower += scAverageCoeff * (sc[j] * sc[j] - scPower);

        for (int ch = 0; ch < numCh; ++ch)
        {
            float* in = inRing[(size_t) ch].data() + pos;
            float* out = outRing[(size_t) ch].data() + pos;
            float* dry = dryRun[(size_t) ch].data();
            float* wet = wetRun[(size_t) ch].data();
            const float* x = main[ch] + start;
            for (int j = 0; j < length; ++j)
            {
                dry[j] = in[j];
                in[j] = x[j];
                wet[j] = out[j];
                out[j] = 0.0f;
            }
        }

        writeOutput (main, numCh, start, length);

        writePos = (writePos + length) % fftSize;
        hopCounter += length;
        start += length;

        if (hopCounter == hopSize)
        {
            hopCounter = 0;
            runFrame (numCh);
            if (auto* observer = reductionObserver.load (std::memory_order_acquire))
                observer->frameReduced (gains.reduction(), numBins, start);
        }
    }

    outputs.scLevelDb->store (10.0f * std::log10 (scPower + 1e-12f));
}

VEXIL_KERNEL void SpectralDucker::writeOutput (float* const* main, int numCh, int start, int length) noexcept
{
    const auto mix = [] (float dry, float wet, float beta, float lambda, float gamma)
    { return (wet * (1.0f - lambda) + (dry - wet) * lambda) * gamma * (1.0f - beta) + dry * beta; };

    if (!(bypassMix.isSmoothing() || listenMix.isSmoothing() || outGain.isSmoothing()))
    {
        // Steady controls: the same arithmetic, in a loop the compiler vectorises.
        const float beta = bypassMix.getCurrentValue();
        const float lambda = listenMix.getCurrentValue();
        const float gamma = outGain.getCurrentValue();
        for (int ch = 0; ch < numCh; ++ch)
        {
            const float* dry = dryRun[(size_t) ch].data();
            const float* wet = wetRun[(size_t) ch].data();
            float* y = main[ch] + start;
            for (int j = 0; j < length; ++j)
                y[j] = mix (dry[j], wet[j], beta, lambda, gamma);
        }
        return;
    }

    // The smoothers advance on every sample, with or without main channels.
    for (int j = 0; j < length; ++j)
    {
        const float beta = bypassMix.getNextValue();
        const float lambda = listenMix.getNextValue();
        const float gamma = outGain.getNextValue();
        for (int ch = 0; ch < numCh; ++ch)
            main[ch][start + j] =
                mix (dryRun[(size_t) ch][(size_t) j], wetRun[(size_t) ch][(size_t) j], beta, lambda, gamma);
    }
}

VEXIL_KERNEL void SpectralDucker::windowInto (float* dest, const float* ring) const noexcept
{
    // oldest sample first: writePos already points past the newest one
    const int firstPart = fftSize - writePos;
    for (int j = 0; j < firstPart; ++j)
        dest[j] = ring[writePos + j] * window[(size_t) j];
    for (int j = firstPart; j < fftSize; ++j)
        dest[j] = ring[j - firstPart] * window[(size_t) j];
}

VEXIL_KERNEL void SpectralDucker::overlapAdd (float* ring, const float* samples) const noexcept
{
    const int firstPart = fftSize - writePos;
    for (int j = 0; j < firstPart; ++j)
        ring[writePos + j] += samples[j] * synthesisWindow[(size_t) j];
    for (int j = firstPart; j < fftSize; ++j)
        ring[j - firstPart] += samples[j] * synthesisWindow[(size_t) j];
}

VEXIL_KERNEL void SpectralDucker::updateDisplaySpectrum (int numCh) noexcept
{
    // The louder channel per bin, as a running maximum from zero over the channels.
    const auto bins = (size_t) numBins;
    const float* a = spectrum[0].data();
    const float* b = spectrum[1].data();
    const auto binPower = [] (const float* data, size_t k)
    { return data[2 * k] * data[2 * k] + data[2 * k + 1] * data[2 * k + 1]; };

    // A frame holding a non-finite input sample shows as silence rather than
    // leaving the slowly falling display stuck. The displayed spectrum rises at
    // once and falls slowly.
    const auto show = [this] (size_t k, float mainPower)
    {
        const float power = mainPower * windowNorm * windowNorm + 1e-20f;
        const float now = std::isfinite (power) ? fastmath::powerToDb (power) : -120.0f;
        const float old = displayDb[k];
        displayDb[k] = now > old ? now : old + 0.06f * (now - old);
    };

    if (numCh == 2)
        for (size_t k = 0; k < bins; ++k)
            show (k, std::max (std::max (0.0f, binPower (a, k)), binPower (b, k)));
    else if (numCh == 1)
        for (size_t k = 0; k < bins; ++k)
            show (k, std::max (0.0f, binPower (a, k)));
    else
        for (size_t k = 0; k < bins; ++k)
            show (k, 0.0f);
}

VEXIL_KERNEL void SpectralDucker::publish (const float* reductionDb, int numCh) noexcept
{
    auto& published = *outputs.spectrum;
    const bool watched = published.isWatched();
    // A display that starts watching sees the spectrum rise at once, not old peaks fall.
    if (watched && !displayWatched)
        std::fill (displayDb.begin(), displayDb.end(), -120.0f);
    displayWatched = watched;
    if (!watched)
        return;

    updateDisplaySpectrum (numCh);

    // Published in a plain loop of its own: atomic stores keep any loop they are in
    // from vectorising.
    for (size_t k = 0; k < (size_t) numBins; ++k)
        published.setBin ((int) k, reductionDb[k], displayDb[k]);
}

// Inlined into both copies of the sample loop, so it is built for each.
VEXIL_KERNEL void SpectralDucker::runFrame (int numCh) noexcept
{
    const auto bins = (size_t) numBins;

    const auto edges = readBandEdges();
    band.update (edges.lo, edges.hi, (float) (sampleRateHz / fftSize));

    for (size_t ch = 0; ch < (size_t) numCh; ++ch)
    {
        windowInto (frame[ch].data(), inRing[ch].data());
        fft->forward (frame[ch].data(), spectrum[ch].data());
    }

    windowInto (scFrame.data(), scRing.data());
    fft->forward (scFrame.data(), scSpectrum.data());
    analyser.analyse (scSpectrum.data());

    const auto settings = readGainSettings();
    const float largest = gains.process (analyser.levels(), band.weights(), settings);
    const float* reductionDb = gains.reduction();

    publish (reductionDb, numCh);
    outputs.grDb->store (largest);

    if (numCh == 0)
        return;

    // Bins reduced by less than 0.01 dB stay exactly as analysed.
    for (size_t k = 0; k < bins; ++k)
        binGain[k] = reductionDb[k] >= 0.01f ? fastmath::reductionToGain (reductionDb[k]) : 1.0f;

    for (size_t ch = 0; ch < (size_t) numCh; ++ch)
    {
        auto* pairs = spectrum[ch].data();
        for (size_t k = 0; k < bins; ++k)
        {
            pairs[2 * k] *= binGain[k];
            pairs[2 * k + 1] *= binGain[k];
        }
        fft->inverseUnscaled (pairs, frame[ch].data());
        overlapAdd (outRing[ch].data(), frame[ch].data());
    }
}
} // namespace vexil
